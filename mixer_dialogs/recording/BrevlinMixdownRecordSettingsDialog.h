#pragma once
// BrevlinMixdownRecordSettingsDialog ("Mix Recording Settings"): edits the
// mixer's mix recording record in place: the live recording's rate and
// channels (limited to the engine's output rate), its bars and the shared
// format, the mixdown's rate (Stereo items only) and bars, and the file-name
// preface. Opened from the mixdown recording dialog. Message thread.
#include "mixer_dialogs/recording/BrevlinRecordingSettingsDialog.h"

class BrevlinMixdownRecordValues;

class BrevlinMixdownRecordSettingsDialog : public BrevlinRecordingSettingsDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_mixdownrecord_settings/gui.xml";

    BrevlinMixdownRecordSettingsDialog(VosAppBrevlin* app, KxWidget* parent, BrevlinMixdownRecordValues* values);
    // Builds and opens the dialog on parent; null (released, record untouched)
    // when it cannot be built.
    static BrevlinMixdownRecordSettingsDialog* Show(VosAppBrevlin* app, KxWidget* parent,
                                                    BrevlinMixdownRecordValues* values);
    const char* GetName() const override { return "BrevlinMixdownRecordSettingsDialog"; }
    // The live and the mixdown "Format" lists choose the one format both
    // record in: a choice in either shows in the other.
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;

protected:
    void Fill() override;
    void Apply() override;
    char* NameField(size_t* size) override;
    char* FolderField(size_t* size) override;

private:
    BrevlinMixdownRecordValues* m_values;
    bool m_mirroring = false;
};
