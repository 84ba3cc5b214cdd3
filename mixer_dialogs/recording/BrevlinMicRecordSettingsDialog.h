#pragma once
// BrevlinMicRecordSettingsDialog ("Mic Recording Settings"): edits the
// mixer's microphone recording record in place: the rate (mono, limited to
// the input's highest rate), the format, count-in and duration bars, the
// preface; the "Sample" box is the inverse of the microphone-loop flag and
// "Input FX" switches the capture's input effect (both only on apply);
// "inputfxbutton" opens the FX slot editor on the capture's input effect.
// Opened from the microphone recording dialog. Message thread.
#include "mixer_dialogs/recording/BrevlinRecordingSettingsDialog.h"

class BrevlinMicRecordValues;

class BrevlinMicRecordSettingsDialog : public BrevlinRecordingSettingsDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_micrecord_settings/gui.xml";

    BrevlinMicRecordSettingsDialog(VosAppBrevlin* app, KxWidget* parent, BrevlinMicRecordValues* values);
    static BrevlinMicRecordSettingsDialog* Show(VosAppBrevlin* app, KxWidget* parent, BrevlinMicRecordValues* values);
    const char* GetName() const override { return "BrevlinMicRecordSettingsDialog"; }

protected:
    void Fill() override;
    void Apply() override;
    char* NameField(size_t* size) override;
    char* FolderField(size_t* size) override;
    void OnOtherButton(KxWidget* gadget) override;

private:
    BrevlinMicRecordValues* m_values;
};
