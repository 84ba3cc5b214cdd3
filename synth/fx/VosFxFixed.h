#pragma once
// Small fixed-point helpers of the effect, control and tone-generator units:
// format conversions, wide multiplies and ratios, decibels to gain, the
// 0..100 clamp, random values from the linear congruential generator, the
// velocity curve. Formats: 8.24 (1.0 = 0x1000000: signals, gains, levels),
// 12.20 (pitches, phases, steps), 16.16 (hertz) and 20.12. Multiplies form the
// full product and shift it arithmetically (toward minus infinity); ratios
// truncate toward zero; 32-bit results keep the low 32 bits. No state. Any
// thread, audio thread included. (The sound-lock wrappers are VosLockContext
// and VosUnlockContext of sound/VosContext.h; the record copies are members
// of the records in synth/fx/VosFxUnit.h.)
#include <cstdint>

#include "base/KxFixed.h"
#include "base/KxRandom.h"

// Integer to 12.20.
inline int32_t IntToFixed20(int32_t a) { return kx_fixed_detail::ShiftLeft(a, 20); }
// 8.24 to 12.20.
inline int32_t Fixed24To20(int32_t a) { return a >> 4; }
// a x (b as 8.24) in single precision, truncated toward zero (saturated).
inline int32_t MulIntByFixed(int32_t a, int32_t b)
{
    const float product = static_cast<float>(a) * (static_cast<float>(b) * (1.0f / 16777216.0f));
    return kx_fixed_detail::TruncToInt32(static_cast<double>(product));
}
inline float IntToFloat(int32_t a) { return static_cast<float>(a); }

// (a x b) >> 24 with a 64-bit a; the product is formed in 128 bits.
// The low 64 bits are kept when the result does not fit.
inline int64_t MulFixed24Wide(int64_t a, int64_t b)
{
    const __int128 product = static_cast<__int128>(a) * b;
    return static_cast<int64_t>(static_cast<uint64_t>(product >> 24));
}
inline int64_t MulFixed24(int64_t a, int32_t b) { return MulFixed24Wide(a, b); }

// (a x 65536) / b and (a x 4096) / b, truncated toward zero. A zero divisor
// gives the largest value of a's sign (0 for 0 / 0) instead of a fault.
inline int32_t RatioFixed16(int32_t a, int32_t b)
{
    if (b == 0)
        return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
    return kx_fixed_detail::Low32((static_cast<int64_t>(a) * 65536) / b);
}
inline int32_t RatioFixed12(int32_t a, int32_t b)
{
    if (b == 0)
        return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
    return kx_fixed_detail::Low32((static_cast<int64_t>(a) * 4096) / b);
}

// 8.24 limited to 0..100.0.
inline int32_t ClampFixed100(int32_t a)
{
    return a < 0 ? 0 : (a > 0x64000000 ? 0x64000000 : a);
}

// 8.24 decibels to an 8.24 gain, 10^(x / 20) through Exp2Fixed: exactly 1.0
// at 0 dB; 0x7FFFFFFF above about +42 dB, 0 below about -144 dB.
int32_t DbToGainFixed(int32_t decibels);

// Advances the generator; its new state's low 24 bits: 0 <= r < 1.0.
inline int32_t RandomUnit24(KxRandom& generator)
{
    return static_cast<int32_t>(generator.Next() & 0xFFFFFF);
}
// Advances the generator; -1.0 <= r < 1.0.
inline int32_t RandomBipolar24(KxRandom& generator)
{
    return static_cast<int32_t>(generator.Next() & 0x1FFFFFF) - 0x1000000;
}

// The velocity curve: 128 8.24 gains, entry v = floor(2^24 x 2^(40 log10(v /
// 127) / 6)), entry 0 = 0, entry 127 = 1.0. Also the control envelope's curve.
const int32_t* GetVelocityCurve();
// The curve's entry for a velocity limited to 0..127.
int32_t VelocityToGain(int32_t velocity);
