/*
 * Keeps three whole-number offsets in step with their knobs and labels, using one table whose rows
 * follow the order of the enum. A knob counts from 0, so a value is shown at value + offset and
 * read back as position - offset. Find has to fill the gadget pointers before UpdateControls or
 * Moved can work with them. SetParameter only stores, so UpdateControls must follow it to show the
 * new value.
 */
#include "sound_dialogs/fx/VosFxPitchOffsets.h"

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxKnobs.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"

namespace
{
struct itchOffsetsRow
{
    const char* slider;
    const char* label;
    int32_t steps;
    int32_t offset;  // position = value + offset
};
const itchOffsetsRow kitchOffsetsRows[VosFxPitchOffsets::kCount] = {
    {"semioffsetslider", "semioffsetlabel", 12, 6},
    {"octaveoffsetslider", "octaveoffsetlabel", 10, 5},
    {"microoffsetslider", "microoffsetlabel", 200, 100},
};
}  // namespace

void VosFxPitchOffsets::Find(const KxDialog& dialog) { VosFxFindKnobs(dialog, kitchOffsetsRows, kCount, knobs, labels); }

void VosFxPitchOffsets::SetDefaults()
{
    for (int32_t& v : values) v = 0;
}

bool VosFxPitchOffsets::SetParameter(int32_t id, int32_t value)
{
    for (int32_t i = 0; i < kCount; ++i)
        if (ids[i] == id)
        {
            values[i] = value;
            return true;
        }
    return false;
}

void VosFxPitchOffsets::UpdateControls()
{
    for (int32_t i = 0; i < kCount; ++i)
    {
        VosGadget::SetRange(knobs[i], 0, kitchOffsetsRows[i].steps);
        // Summed as a double so that a stored value near the int32 limit cannot overflow before
        // the clamp; semitones -6 lands on position 0 and 6 on 12.
        VosGadget::SetPosition(knobs[i], VosFxClampToInt(double(values[i]) + kitchOffsetsRows[i].offset));
    }
    WriteLabels();
}

void VosFxPitchOffsets::WriteLabels()
{
    VosFxSetLabel(labels[kSemitones], "%d", values[kSemitones]);
    VosFxSetLabel(labels[kOctaves], "%d", values[kOctaves]);
    VosFxSetLabel(labels[kCents], "%d cents", values[kCents]);
}

bool VosFxPitchOffsets::Moved(KxGadget* gadget)
{
    const int32_t i = VosFxIndexOf(knobs, kCount, gadget);
    if (i < 0) return false;
    // Octave position 3 reads back as 3 - 5 = -2.
    values[i] = VosGadget::GetPosition(gadget) - kitchOffsetsRows[i].offset;
    WriteLabels();
    return true;
}

void VosFxPitchOffsets::Write(VosFxTextWriter& writer) const
{
    for (int32_t i = 0; i < kCount; ++i) writer.Int(ids[i], values[i], 0);
}
