#pragma once
// The control LFO's dialog: the oscillator's waveform controls, the
// beat-sync code (1346) from the delay's list, "use MIDI note" (1031) and
// random levels when synced (1347). A sync code hides the note box; the
// random waveform has no sync. No options. User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/fx/VosFxWaveControls.h"

class VosFxDialog_Lfo : public VosFxDialog
{
public:
    explicit VosFxDialog_Lfo(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);
    const char* GetName() const override { return "VosFxDialog_Lfo"; }

    struct State : VosFxDialogState
    {
        VosFxWaveControls wave;
        KxGadget* syncList = nullptr;
        KxGadget* noteBox = nullptr;
        KxGadget* randomBox = nullptr;
        int32_t syncCode = 0;
        int32_t useMidiNote = 0;
        int32_t randomLevels = 0;
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/c/lfo/gui.xml"; }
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
    static void OnType(KxGadget* gadget, void* state);
    static void OnSync(KxGadget* gadget, void* state);

    State m_state;
};
