/*
 * Offers a sound context's dialog stack, strings and host menu to the toolkit by registering this
 * object with the application context. Register holds the returned block until Unregister, which
 * the destructor also calls, releases it. The dialog and string calls forward to the sound
 * context; without one they do nothing or return null.
 */
#include "sound/VosToolkitServices.h"

#include "base/KxNda.h"
#include "sound/VosContext.h"
#include "sound/VosHostMenuClass.h"

VosToolkitServices::VosToolkitServices(VosContext* context) : m_context(context) {}

VosToolkitServices::~VosToolkitServices() { Unregister(); }

bool VosToolkitServices::Register()
{
    // A held block means this object is already registered, so repeated calls succeed without
    // registering again.
    if (m_block) return true;
    if (!m_context) return false;
    m_block = KxRegisterSoundServices(m_context->GetAppContext(), this);
    return m_block != nullptr;
}

void VosToolkitServices::Unregister()
{
    if (m_block) m_block->Release();
    // Cleared so that the destructor, running after an explicit Unregister, does not release the
    // block twice.
    m_block = nullptr;
}

void VosToolkitServices::PushDialog(KxWidget* dialog)
{
    if (m_context && dialog) m_context->PushDialog(dialog);
}

void VosToolkitServices::PopDialog(KxWidget* dialog)
{
    if (m_context && dialog) m_context->PopDialog(dialog);
}

const StringResource* VosToolkitServices::GetStringResource()
{
    return m_context ? m_context->GetStringResource() : nullptr;
}

KxWidget* VosToolkitServices::TopDialog() { return m_context ? m_context->TopDialog() : nullptr; }

void VosToolkitServices::SetSoftKeys(KxWidget* owner, const KxSoftKeys& keys)
{
    // Null labels become empty text, and all six values are stored even when no host menu exists
    // to receive them.
    m_left = keys.left ? keys.left : "";
    m_leftShort = keys.leftShort ? keys.leftShort : "";
    m_right = keys.right ? keys.right : "";
    m_rightShort = keys.rightShort ? keys.rightShort : "";
    m_leftCode = keys.leftCode;
    m_rightCode = keys.rightCode;
    (void)owner;  // the owner is the dialog on top, which the menu finds itself on a press
    if (m_context && m_context->GetHostMenu())
        m_context->GetHostMenu()->SetSoftKeys(m_left.c_str(), m_leftShort.c_str(), m_leftCode, m_right.c_str(),
                                              m_rightShort.c_str(), m_rightCode);
}
