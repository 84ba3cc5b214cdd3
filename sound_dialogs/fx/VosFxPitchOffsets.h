#pragma once
// The pitch-offset knobs several tone generators share: semitones (12 steps,
// -6..6), octaves (10 steps, -5..5) and cents (200 steps, -100..100) as plain
// integers, each with its value label ("%d", "%d", "%d cents"). A kind gives
// the three ids. User-interface thread.
#include <cstdint>

class KxDialog;
class KxGadget;
class VosFxTextWriter;

struct VosFxPitchOffsets
{
    enum
    {
        kSemitones,
        kOctaves,
        kCents,
        kCount
    };
    int32_t ids[kCount] = {};
    KxGadget* knobs[kCount] = {};
    KxGadget* labels[kCount] = {};
    int32_t values[kCount] = {};

    // "semioffsetslider", "octaveoffsetslider", "microoffsetslider" and their labels.
    void Find(const KxDialog& dialog);
    void SetDefaults();
    // True when id is one of the three (its value is stored as given).
    bool SetParameter(int32_t id, int32_t value);
    // Steps, positions (a value beyond a knob at its nearest end) and labels.
    void UpdateControls();
    // True when gadget is one of the three: its value follows its position
    // and its label is rewritten.
    bool Moved(KxGadget* gadget);
    // "%d=%d;" of the three in the order semitones, octaves, cents; default 0.
    void Write(VosFxTextWriter& writer) const;
    void WriteLabels();
};
