#pragma once
// The amplifier's dialog: gain as a linear factor (1024, 2 places) on a
// decibel knob, pan -1.0..1.0 (1027, 2 places), phase and pan inversion
// (1026, 1029) and the X/Y pad switch (2048, remembered by the dialog only)
// that shows a pad driving pan and gain together in place of every other
// control. No options. User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Amplifier : public VosFxDialog
{
public:
    explicit VosFxDialog_Amplifier(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);
    const char* GetName() const override { return "VosFxDialog_Amplifier"; }

    struct State : VosFxDialogState
    {
        KxGadget* ok = nullptr;
        KxGadget* cancel = nullptr;
        KxGadget* scaleLabel = nullptr;
        KxGadget* scaleSlider = nullptr;
        KxGadget* invertPhaseBox = nullptr;
        KxGadget* panLabel = nullptr;
        KxGadget* panSlider = nullptr;
        KxGadget* panInvertBox = nullptr;
        KxGadget* xyBox = nullptr;
        KxGadget* xyPanel = nullptr;
        int32_t gain = 0;         // 8.24 factor
        int32_t invertPhase = 0;
        int32_t pan = 0;          // 8.24, -1.0 .. 1.0
        int32_t panInvert = 0;
        bool reporting = true;    // off while the pad moves both knobs
    };
    const State& Values() const { return m_state; }

    // The gain knob's position for a gain (0 for a gain of 0 or below).
    static int32_t GainPosition(int32_t gain);
    // The gain of a knob position.
    static int32_t GainOfPosition(int32_t position);
    // The pan knob's position for a pan, and the pan of a position.
    static int32_t PanPosition(int32_t pan);
    static int32_t PanOfPosition(int32_t position);

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/amplifier/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override;
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    static void OnScale(KxGadget* gadget, void* state);
    static void OnPan(KxGadget* gadget, void* state);
    static void OnInvertPhase(KxGadget* gadget, void* state);
    static void OnPanInvert(KxGadget* gadget, void* state);
    static void OnXyBox(KxGadget* gadget, void* state);
    static void OnXyPanel(KxGadget* gadget, void* state);
    void Report();
    void WriteGainLabel();
    void WritePanLabel();
    // Shows the pad alone, or every control without it.
    void ApplyXySwitch();
    void SetPanFromPosition(int32_t position);
    void SetGainFromKnob();

    State m_state;
};
