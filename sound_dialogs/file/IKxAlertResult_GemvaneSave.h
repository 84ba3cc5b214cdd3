#pragma once
// IKxAlertResult_GemvaneSave: the answer to the composer-file panel's
// "Overwrite file?" question. It keeps its own copy of the path taken when
// the question was asked; "Ok" saves the panel's document there, and the
// object deletes itself after either answer. The panel is only reached while
// it is still alive. User-interface (JUCE message) thread.
#include <cstdint>

#include "base/KxString.h"
#include "toolkit/dialogs/KxDialogResults.h"

class KxHostSurface;
class VosAppSylbrinDialog_File_Gemvane;

class IKxAlertResult_GemvaneSave : public IKxAlertResult
{
public:
    IKxAlertResult_GemvaneSave(VosAppSylbrinDialog_File_Gemvane* panel, const char* path);
    ~IKxAlertResult_GemvaneSave() override = default;

    // firstButton ("Ok"): saves to the stored path; then deletes itself.
    void OnAlertResult(IKxAlertResult* sender, int32_t id, bool firstButton) override;

    const char* GetPath() const { return path.GetText(); }

private:
    VosAppSylbrinDialog_File_Gemvane* m_panel;
    KxHostSurface* m_surface;
    KxString path;
};
