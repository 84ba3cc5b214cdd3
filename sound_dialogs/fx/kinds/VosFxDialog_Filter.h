#pragma once
// The multi-mode filter's dialog: type (1024) and sections (1052), fixed
// cutoff (1025, Hz) and Q (1026, x 1000), a cutoff sweep (1027..1031, 1033),
// key tracking with its offsets (1032, 1042..1044), dry (0) and wet (1), and
// the X/Y pad switch (2048, dialog only) that shows a pad playing cutoff and
// Q together in place of every other control. The frequency knobs depend on
// the engine's sample rate (option 1). User-interface thread.
#include "sound_dialogs/fx/VosFxDialog.h"

class VosFxDialog_Filter : public VosFxDialog
{
public:
    explicit VosFxDialog_Filter(KxHostSurface* surface) : VosFxDialog(surface) {}
    static VosFxDialog* Make(KxHostSurface* surface);
    const char* GetName() const override { return "VosFxDialog_Filter"; }
    // Option 1: a lower rate first lowers the frequencies above half of it
    // and reports once; then the frequency knobs and the pad are re-ranged
    // (0). A rate of 0 or below is refused (-999), nothing changes; other
    // options -996.
    int32_t SetOption(int32_t option, int64_t value) override;

    struct State : VosFxDialogState
    {
        KxGadget* ok = nullptr;
        KxGadget* typeList = nullptr;
        KxGadget* phaseList = nullptr;
        KxGadget* qSlider = nullptr;
        KxGadget* sweepBox = nullptr;
        KxGadget* trackBox = nullptr;
        KxGadget* sectionsSlider = nullptr;
        KxGadget* cutFixedSlider = nullptr;
        KxGadget* cutMinSlider = nullptr;
        KxGadget* rangeSlider = nullptr;
        KxGadget* sweepRateSlider = nullptr;
        KxGadget* wetSlider = nullptr;
        KxGadget* drySlider = nullptr;
        KxGadget* octaveSlider = nullptr;
        KxGadget* semiSlider = nullptr;
        KxGadget* microSlider = nullptr;
        KxGadget* restartBox = nullptr;
        KxGadget* qLabel = nullptr;
        KxGadget* sectionsLabel = nullptr;
        KxGadget* cutFixedLabel = nullptr;
        KxGadget* cutMinLabel = nullptr;
        KxGadget* rangeLabel = nullptr;
        KxGadget* sweepRateLabel = nullptr;
        KxGadget* wetLabel = nullptr;
        KxGadget* dryLabel = nullptr;
        KxGadget* octaveLabel = nullptr;
        KxGadget* semiLabel = nullptr;
        KxGadget* microLabel = nullptr;
        KxGadget* xyBox = nullptr;
        KxGadget* xyPanel = nullptr;
        int32_t sampleRate = 22050;
        int32_t type = 1;        // 1 low, 2 band, 3 high, 4 notch
        int32_t phase = 0;       // sweep start phase 0..3
        int32_t q = 3100;        // Q x 1000
        int32_t sweepOn = 1;
        int32_t track = 0;
        int32_t sections = 1;
        int32_t cutFixed = 1500; // Hz
        int32_t cutMin = 200;    // Hz
        int32_t range = 4000;    // Hz
        int32_t sweepRate = 200; // millihertz
        int32_t wet = 0, dry = 0;
        int32_t octave = 0, cents = 0, semi = 0;
        int32_t restart = 0;
        bool reporting = true;   // off while the pad moves three knobs
    };
    const State& Values() const { return m_state; }

protected:
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/filter/gui.xml"; }
    const KxLayoutCallback* GetHandlers() const override;
    VosFxDialogState& StateBase() override { return m_state; }
    void FindGadgets() override;
    void SetDefaults() override;
    void SetParameter(int32_t id, int32_t value) override;
    void UpdateControls() override;
    void WriteTexts(VosFxTextWriter& writer) override;

private:
    static void OnKnob(KxGadget* gadget, void* state);
    static void OnList(KxGadget* gadget, void* state);
    static void OnBox(KxGadget* gadget, void* state);
    static void OnXyBox(KxGadget* gadget, void* state);
    static void OnXyPanel(KxGadget* gadget, void* state);
    void Report();
    // The knobs whose ranges follow the sample rate, set to their values.
    void RangeFrequencyKnobs();
    void WriteLabels();
    // Shows the pad alone, or every control without it.
    void ApplyXySwitch();
    // A knob's value from its position, its label rewritten.
    void KnobMoved(KxGadget* knob);
    // A cutoff knob's mapped value, its ends exact.
    int32_t CutoffOfKnob(KxGadget* knob) const;

    State m_state;
};
