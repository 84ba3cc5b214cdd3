#pragma once
// The comb-and-allpass reverb's dialog: a preset (1024 = 0..4, 8..31) whose
// eight reverb values the unit derives itself, or a user-defined reverb (32)
// whose eight values (1027..1034) travel in the texts; dry (0) and wet (1)
// apart from both. Option 1, the sample rate, rescales a preset's cutoffs
// (relative to 44100 Hz). User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Reverb : public VosFxDialog
{
public:
    explicit VosFxDialog_Reverb(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);
    const char* GetName() const override { return "VosFxDialog_Reverb"; }
    // Option 1: the sample rate in Hz (0; -999 for a rate of 0 or below,
    // which would leave the cutoffs without a scale); others -996.
    int32_t SetOption(int32_t option, int64_t value) override;

    static constexpr int32_t kUserDefined = 32;
    // The knobs in the order of their values below.
    enum Knob
    {
        kTime,
        kDamping,
        kWidth,
        kCombs,
        kAllpass,
        kLowPass,
        kHighPass,
        kPredelay,
        kWet,
        kDry,
        kKnobs
    };
    struct State : VosFxDialogState
    {
        KxGadget* typeList = nullptr;
        KxGadget* knobs[kKnobs] = {};
        KxGadget* labels[kKnobs] = {};
        int32_t sampleRate = 0;
        int32_t rateRatio = 0, inverseRateRatio = 0;  // 8.24
        int32_t type = 0;
        int32_t values[kKnobs] = {};  // 8.24, the two counts plain
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/reverb/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override;
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    static void OnType(KxGadget* gadget, void* state);
    static void OnKnob(KxGadget* gadget, void* state);
    void LoadPreset(bool cutoffsOnly);
    void SetKnob(int32_t k);
    void WriteLabel(int32_t k);

    State m_state;
};
