#pragma once
// The waveform controls the oscillator and the LFO dialogs share: the
// waveform list (1280, seven items), the frequency knob on its five-segment
// scale (1028, thousandths of a hertz, 2150 positions), amplitude and phase
// (1281, 1282), the three shape ratios in whole percents (1283..1285) and
// the minimum and maximum (1288, 1289, -1.0..1.0 in steps of 0.02).
// User-interface thread.
#include <cstdint>

class KxDialog;
class KxGadget;
class VosFxTextWriter;

struct VosFxWaveControls
{
    enum Knob
    {
        kFrequency,
        kAmplitude,
        kPhase,
        kUpDownRatio,
        kSquareRatio,
        kSlantRatio,
        kMinimum,
        kMaximum,
        kKnobs
    };
    static constexpr int32_t kRandomWave = 6;
    static constexpr int32_t kFrequencySteps = 2150;

    KxGadget* typeList = nullptr;
    KxGadget* knobs[kKnobs] = {};
    KxGadget* labels[kKnobs] = {};
    int32_t waveType = 0;
    int32_t values[kKnobs] = {};

    void Find(const KxDialog& dialog);
    void SetDefaults();
    // True when id is one of the waveform ids (stored as given).
    bool SetParameter(int32_t id, int32_t value);
    // The list's items (item 6 reads lastItem) with waveType selected, the
    // knobs' steps and positions, the labels; then the list takes only
    // choices and passes keys past its ends on.
    void UpdateControls(const char* lastItem);
    // True when gadget is one of the knobs: its value follows its position
    // and its label is rewritten.
    bool Moved(KxGadget* gadget);
    // The chosen waveform's index (selected), or -1 (see VosFxChosenItem).
    int32_t Chosen(KxGadget* gadget);
    // "1280=..;" / "1028=..;" and the seven 8.24 values at 3 places, each
    // non-default when it differs from its default.
    void WriteType(VosFxTextWriter& writer) const;
    void WriteFrequency(VosFxTextWriter& writer) const;
    void WriteLevels(VosFxTextWriter& writer) const;

    // The scale: a position's frequency in thousandths of a hertz, and the
    // position of a frequency (nearest, within 0..2150).
    static int32_t FrequencyOf(int32_t position);
    static int32_t PositionOf(int32_t frequency);

private:
    void WriteLabel(int32_t k);
};
