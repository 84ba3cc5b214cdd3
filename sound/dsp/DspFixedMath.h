#pragma once
// Fixed-point math for the synthesizer and effect units: square root, base-2
// exponential and logarithm as short polynomials after a shift, a table-driven
// power of two for pitch and time work, and block scaling. Values are 8.24
// (1.0 = 0x1000000) unless said otherwise. Any thread, audio thread included.
#include <cstdint>

// In place: 2 channels scale 2 x frames samples, any other value frames samples.
void DspScaleFrames(int32_t* samples, int32_t frames, int32_t gain, int32_t channels);

// Square root; 0 for x <= 0. About 1.00929 for 1.0, 10.0063 for 100.0.
int32_t FixedSqrt(int32_t x);
// 2^x; 0x7FFFFFFF from 7.0 up, 0 below -24.0.
int32_t Exp2Fixed(int32_t x);
// log2(x) with an offset of about +0.0204; 0x80000000 for x < 1.
int32_t Log2Fixed(int32_t x);
// 2^x in 12.20 (1.0 = 2^20) from a 65-entry table with linear interpolation.
// Saturates at 0x7FFFFFFF from x = 11 up (2^11 does not fit 12.20); 0 far
// below and for NaN.
int32_t Exp2Interpolated(double x);

// 20-bit fixed-point product (64-bit intermediate).
inline int32_t MulFixed20(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 20);
}
