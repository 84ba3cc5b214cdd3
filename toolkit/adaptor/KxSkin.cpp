/*
 * Publishes a skin to its context in two places, a named data block and the current-skin pointer,
 * and withdraws it from both on destruction.
 */
#include "toolkit/adaptor/KxSkin.h"

#include "base/KxContext.h"
#include "base/KxToolkitServices.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"

KxSkin::KxSkin(KxGuiAdaptor* adaptor, const char* name) : m_adaptor(adaptor), m_name(name ? name : "")
{
    KxBase::Init();
}

KxSkin::~KxSkin() { Unregister(true); }

bool KxSkin::Register()
{
    KxContext* context = m_adaptor ? m_adaptor->GetContext() : nullptr;
    if (!context) return false;
    Unregister(false);
    if (!context->AddNda(kKxSkinNdaName, this, 1)) return false;
    context->SetSkin(this);
    return true;
}

void KxSkin::Unregister(bool onlyThis)
{
    KxContext* context = m_adaptor ? m_adaptor->GetContext() : nullptr;
    if (!context) return;
    KxNda* block = context->FindNda(kKxSkinNdaName);
    // Checking the block's data lets a replaced skin be destroyed without removing its successor's
    // block.
    if (block && (!onlyThis || block->GetData() == this)) block->Release();
    if (context->GetSkin() == this) context->SetSkin(nullptr);
}
