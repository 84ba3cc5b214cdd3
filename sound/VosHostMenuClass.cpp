#include "sound/VosHostMenuClass.h"

VosHostMenuClass::VosHostMenuClass(VosContext* context) : m_context(context)
{
    (void)m_context;
}

VosHostMenuClass::~VosHostMenuClass() = default;

void VosHostMenuClass::Clear()
{
    if (!m_enabled)
        return;
    m_keyOwner = nullptr;
    ++m_clearCount;
}

void VosHostMenuClass::UpdateHostMenu(KxWidget* dialog)
{
    m_keyOwner = dialog;
}
