#include "synth/fx/VosFxFixed.h"

#include "sound/dsp/DspFixedMath.h"
#include "sound/dsp/VosDspTables.h"

int32_t DbToGainFixed(int32_t decibels)
{
    // x / 20 as x x 0.05 (838860), then x log2(10) (0x35269E1), both 8.24.
    const int64_t twentieth = (static_cast<int64_t>(decibels) * 838860) >> 24;
    const int64_t exponent = (twentieth * 0x35269E1) >> 24;
    return Exp2Fixed(kx_fixed_detail::Low32(exponent));
}

const int32_t* GetVelocityCurve()
{
    // The same 128 values as the MIDI gain table.
    return GetMidiGainTable();
}

int32_t VelocityToGain(int32_t velocity)
{
    const int32_t v = velocity < 0 ? 0 : (velocity > 127 ? 127 : velocity);
    return GetVelocityCurve()[v];
}
