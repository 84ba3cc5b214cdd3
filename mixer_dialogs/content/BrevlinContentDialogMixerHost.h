#pragma once
// The content dialog's host over the current mixer application: every call
// goes to VosAppBrevlin::GetCurrent () and does nothing once no mixer is
// current, so a dialog or cell composer dialog that outlives the mixer during
// a quit reaches nothing. One object serves the whole program. Message thread.
#include "mixer_dialogs/content/IBrevlinContentDialogHost.h"

class BrevlinContentDialogMixerHost : public IBrevlinContentDialogHost
{
public:
    static BrevlinContentDialogMixerHost& Get();

    void SetCellHarmonizeWithOthers(bool on) override;
    void SetCellOthersHarmonizeWithMe(bool on) override;
    void SetCellPitchOffset(int32_t semitones) override;
    void SetCellRoot(int32_t root) override;
    void SetSelectedCellRule(int32_t kind, const char* text, int32_t index) override;
    const char* GetMixRootName() const override;
    void OnCellDialogClosed() override;
    const GemvaneRule* GetSelectedCellRule() override;
    bool SelectedCellHasComposer() override;
    void OnCellContentDialogClosed(int32_t code) override;
    void EditCellDocument() override;
    void EditCellFxms() override;
    void EditCellEffects() override;
};
