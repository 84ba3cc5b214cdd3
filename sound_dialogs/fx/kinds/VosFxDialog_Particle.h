#pragma once
// The particle voice's dialog: frequency (1280, Hz), harmonics, frequency
// velocity and amplitude (1281..1283), the attack, sustain, decay and pause
// times as fractions of 10 s (1284..1287), the number of elements (1291),
// play notes (1292) and the pitch offsets (1288, 1289; the fine offset 1290
// in 8.24). No dry or wet, no options. User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Particle : public VosFxDialog
{
public:
    explicit VosFxDialog_Particle(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);
    const char* GetName() const override { return "VosFxDialog_Particle"; }

    static constexpr int32_t kKnobs = 12;
    struct State : VosFxDialogState
    {
        KxGadget* knobs[kKnobs] = {};
        KxGadget* labels[kKnobs] = {};
        KxGadget* notesBox = nullptr;
        int32_t values[kKnobs] = {};  // in the texts' order, play notes apart
        int32_t playNotes = 1;
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/tg/particle/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override;
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    static void OnKnob(KxGadget* gadget, void* state);
    static void OnBox(KxGadget* gadget, void* state);
    void WriteLabel(int32_t k);

    State m_state;
};
