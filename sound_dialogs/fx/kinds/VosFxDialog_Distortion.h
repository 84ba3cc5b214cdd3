#pragma once
// The distortion's dialog: cut X (1024), cut Y (1025) and cut max (1026) in
// 0.01 steps of 167772, dry (0) and wet (1), all 8.24 at 3 places. The
// dialog's cut max default is 0.75 (the unit starts at 0.7): the first
// report sets the unit to it. No options. User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Distortion : public VosFxDialog
{
public:
    explicit VosFxDialog_Distortion(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);

    static constexpr int32_t kCutStep = 167772;  // 0.01, truncated
    enum : int32_t
    {
        kCutX,
        kCutY,
        kCutMax,
        kWet,
        kDry,
        kValues
    };
    struct State : VosFxDialogState
    {
        KxGadget* sliders[kValues] = {};
        KxGadget* labels[kValues] = {};
        int32_t values[kValues] = {};
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/distortion/gui.xml"; }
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
