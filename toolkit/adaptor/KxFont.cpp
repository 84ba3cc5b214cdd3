#include "toolkit/adaptor/KxFont.h"

#include "base/KxUtf8.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxHostSurface.h"

void KxFont::Release()
{
    KxGuiAdaptor* adaptor = m_adaptor;
    if (m_cached && adaptor && adaptor->ForgetFontIfLast(this))
    {
        m_cached = false;
        // Paint and resize code holding the tree lock may release fonts too:
        // the lock is re-entrant.
        KxHostSurface* surface = adaptor->GetSurface();
        if (surface) surface->LockTree();
        KxBase::Release();
        if (surface) surface->UnlockTree();
        return;
    }
    KxBase::Release();
}

bool KxFont::Init(KxGuiAdaptor* adaptor, int32_t size)
{
    if (!KxBase::Init()) return false;
    m_adaptor = adaptor;
    m_size = size;
    return true;
}

int32_t KxFont::CharCount(const char* text) { return text ? KxUtf8CharCount(text) : 0; }
