/*
 * Finds a knob's index and scales values to knob positions.
 */
#include "sound_dialogs/fx/VosFxKnobs.h"

#include "sound_dialogs/fx/VosFxTextWriter.h"

int32_t VosFxIndexOf(KxGadget* const* knobs, int32_t count, const KxGadget* gadget)
{
    // Missing knobs are null entries, which a null gadget must not match.
    for (int32_t i = 0; gadget && i < count; ++i)
        if (knobs[i] == gadget) return i;
    return -1;
}

int32_t VosFxTruncatedPosition(int32_t value, float stepsPerUnit)
{
    return VosFxClampToInt(static_cast<double>(static_cast<float>(value) / 16777216.0f * stepsPerUnit));
}
