#include "sound_dialogs/fx/VosFxKnobs.h"

#include <cmath>

#include "sound_dialogs/fx/VosFxTextWriter.h"

int32_t VosFxIndexOf(KxGadget* const* knobs, int32_t count, const KxGadget* gadget)
{
    for (int32_t i = 0; gadget && i < count; ++i)
        if (knobs[i] == gadget) return i;
    return -1;
}

int32_t VosFxRoundedPosition(int32_t value, double stepsPerUnit)
{
    return VosFxClampToInt(std::round(value / 16777216.0 * stepsPerUnit));
}
