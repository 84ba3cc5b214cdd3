#include "sound_dialogs/file/IKxAlertResult_GemvaneSave.h"

#include "sound_dialogs/file/VosAppSylbrinDialog_File_Gemvane.h"
#include "toolkit/core/KxHostSurface.h"

IKxAlertResult_GemvaneSave::IKxAlertResult_GemvaneSave(VosAppSylbrinDialog_File_Gemvane* panel, const char* text)
    : m_panel(panel), m_surface(panel ? panel->GetSurface() : nullptr), path(text ? text : "")
{
}

void IKxAlertResult_GemvaneSave::OnAlertResult(IKxAlertResult*, int32_t, bool firstButton)
{
    // A panel closed while the question was open is gone: nothing to save from.
    if (firstButton && m_panel && m_surface && m_surface->IsWidgetAlive(m_panel)) m_panel->SaveToPath(path.GetText());
    delete this;
}
