#pragma once
// The fast reverb's dialog: reverb time in ms (1026, integer), depth (1027),
// dry (0) and wet (1) at 3 places; the three levels count as default when
// they print like their defaults. No options. User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Fastreverb : public VosFxDialog
{
public:
    explicit VosFxDialog_Fastreverb(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);

    struct State : VosFxDialogState
    {
        KxGadget* timeSlider = nullptr;
        KxGadget* depthSlider = nullptr;
        KxGadget* wetSlider = nullptr;
        KxGadget* drySlider = nullptr;
        KxGadget* timeLabel = nullptr;
        KxGadget* depthLabel = nullptr;
        KxGadget* wetLabel = nullptr;
        KxGadget* dryLabel = nullptr;
        int32_t time = 0, depth = 0, wet = 0, dry = 0;
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/fastreverb/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override;
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    static void OnKnob(KxGadget* gadget, void* state);
    void WriteLabels();

    State m_state;
};
