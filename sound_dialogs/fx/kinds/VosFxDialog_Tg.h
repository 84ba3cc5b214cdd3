#pragma once
// The wavetable voice's dialog: the default MIDI bank and patch (1340 = 1)
// or an override bank (1341) and patch (1342) chosen from two lists, and the
// pitch offsets (1033..1035). It binds no handler table: its gadgets report
// to the dialog's own OnButton, OnSliderChanged and OnListNotify, and its
// setter is SetOption (0 for every id; the sample rate is ignored).
// User-interface thread.
#include <string>

#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/fx/VosFxPitchOffsets.h"

class VosFxDialog_Tg : public VosFxDialog
{
public:
    explicit VosFxDialog_Tg(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);
    const char* GetName() const override { return "VosFxDialog_Tg"; }
    int32_t SetOption(int32_t option, int64_t value) override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnSliderChanged(KxWidget* gadget, uint64_t parameter, int32_t value) override;
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;

    // "%03d-%s": the patch number and the General MIDI name of program n.
    static std::string FormatPatchListItem(int32_t n);

    struct State : VosFxDialogState
    {
        KxGadget* useDefaultBox = nullptr;
        KxGadget* bankList = nullptr;
        KxGadget* patchList = nullptr;
        VosFxPitchOffsets offsets;
        int32_t useDefault = 1, bank = 0, patch = 0;
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/tg/wavetable/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override { return nullptr; }
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    State m_state;
};
