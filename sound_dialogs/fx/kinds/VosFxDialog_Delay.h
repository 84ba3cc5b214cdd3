#pragma once
// The multi-tap delay's dialog: taps (1024) and the time multiplier (1025)
// as integers, fine time, decay, ping-pong frequency and phase (1026..1029),
// dry (0) and wet (1) at 3 places, counted default when they print like
// their defaults, and the beat-sync code (1046) from the list the LFO shares.
// A multiplier move ends the beat sync. No options. User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Delay : public VosFxDialog
{
public:
    explicit VosFxDialog_Delay(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);
    const char* GetName() const override { return "VosFxDialog_Delay"; }

    // The knobs in the order of their values (the texts put the code first).
    enum Knob
    {
        kTaps,
        kMultiplier,
        kFine,
        kDecay,
        kPingPongFrequency,
        kPingPongPhase,
        kDry,
        kWet,
        kKnobs
    };
    struct State : VosFxDialogState
    {
        KxGadget* knobs[kKnobs] = {};
        KxGadget* labels[kKnobs] = {};
        KxGadget* syncList = nullptr;
        int32_t values[kKnobs] = {};
        int32_t syncCode = 0;
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/delay/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override;
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    static void OnKnob(KxGadget* gadget, void* state);
    static void OnSync(KxGadget* gadget, void* state);
    static void OnReset(KxGadget* gadget, void* state);
    void SetKnobs();
    void WriteLabels();

    State m_state;
};
