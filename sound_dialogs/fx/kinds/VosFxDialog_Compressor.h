#pragma once
// The compressor's dialog: detector peak or RMS (1024, integer), attack and
// release times (1025, 1026), ratio (1027), compression and limiter
// thresholds (1028, 1029), input and output gains (1030, 1031), 8.24 at 3
// places. No options. User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Compressor : public VosFxDialog
{
public:
    explicit VosFxDialog_Compressor(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);

    // The seven knobs, in the texts' order after the detector.
    enum : int32_t
    {
        kAttack,
        kRelease,
        kRatio,
        kCompThreshold,
        kLimitThreshold,
        kInputGain,
        kOutputGain,
        kKnobs
    };
    struct State : VosFxDialogState
    {
        KxGadget* peak = nullptr;
        KxGadget* rms = nullptr;
        KxGadget* sliders[kKnobs] = {};
        KxGadget* labels[kKnobs] = {};
        int32_t detector = 0;
        int32_t values[kKnobs] = {};
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/compressor/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override;
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    static void OnPeak(KxGadget* gadget, void* state);
    static void OnRms(KxGadget* gadget, void* state);
    static void OnKnob(KxGadget* gadget, void* state);
    void WriteLabels();

    State m_state;
};
