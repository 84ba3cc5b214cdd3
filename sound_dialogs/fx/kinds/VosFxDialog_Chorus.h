/*
 * Holds the chorus's values beside the gadgets that show them, in one State that is a member of
 * the dialog. The overrides give the VosFxDialog base the layout path, the handler table and the
 * steps that load, show and write the values. StateBase hands the base that same State, not a
 * copy, so base and handlers work on one set of values. The handlers are static and receive the
 * state as an untyped pointer.
 */
#pragma once
// The chorus's dialog: six presets (1024 = 0..5) or user-defined (32) rate,
// depth and feedback, which travel as 0..127 integers (1025..1027) and only
// in user mode; dry (0) and wet (1) written as raw 8.24 integers. No
// options. User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Chorus : public VosFxDialog
{
public:
    explicit VosFxDialog_Chorus(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);

    static constexpr int32_t kUserDefined = 32;
    struct State : VosFxDialogState
    {
        KxGadget* typeList = nullptr;
        KxGadget* rateSlider = nullptr;
        KxGadget* depthSlider = nullptr;
        KxGadget* feedbackSlider = nullptr;
        KxGadget* wetSlider = nullptr;
        KxGadget* drySlider = nullptr;
        KxGadget* rateLabel = nullptr;
        KxGadget* depthLabel = nullptr;
        KxGadget* feedbackLabel = nullptr;
        KxGadget* wetLabel = nullptr;
        KxGadget* dryLabel = nullptr;
        // Either a preset number or kUserDefined; a new State starts on preset 0.
        int32_t type = 0;
        float rate = 0.0f;      // millihertz
        float depth = 0.0f;     // microseconds
        float feedback = 0.0f;  // percent
        // Raw 8.24, where 16777216 is 1.0, unlike the floats above.
        int32_t wet = 0, dry = 0;
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/chorus/gui.xml"; }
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
    void LoadPreset();
    void SetKnobs();
    void WriteLabels();

    State m_state;
};
