/*
 * Declares a dialog with one State that the static slider handlers and the virtual load, show and
 * write steps all share, so a value has a single home between slider and text.
 */
#pragma once
// The overdrive's dialog: drive gain 0..100 (1024) with dry (0) and wet (1)
// levels, all 8.24 at 3 places. No options. User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Overdrive : public VosFxDialog
{
public:
    explicit VosFxDialog_Overdrive(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);

    struct State : VosFxDialogState
    {
        KxGadget* gainSlider = nullptr;
        KxGadget* wetSlider = nullptr;
        KxGadget* drySlider = nullptr;
        KxGadget* gainLabel = nullptr;
        KxGadget* wetLabel = nullptr;
        KxGadget* dryLabel = nullptr;
        // These zeros only hold until SetDefaults runs, which sets a gain of 50 and full wet.
        int32_t gain = 0, wet = 0, dry = 0;
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/overdrive/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override;
    // The base class reaches the same m_state that the handlers cast back to State.
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    static void OnGain(KxGadget* gadget, void* state);
    static void OnWet(KxGadget* gadget, void* state);
    static void OnDry(KxGadget* gadget, void* state);
    void WriteLabels();

    State m_state;
};
