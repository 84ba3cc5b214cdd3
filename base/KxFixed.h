#pragma once
#include <cstdint>

// Fixed-point helpers for the three formats in use: 8.24 (signals, gains, rule
// values), 16.16 (rates, depths, envelope points) and 20.12 (layout scales).
// Results are the low 32 bits of the exact integer operation: no rounding and no
// saturation. Float conversions clamp only where the plain cast would be
// undefined (out of range, NaN gives 0). Any thread, audio thread included.

namespace kx_fixed_detail
{
// Low 32 bits of a 64-bit value, without relying on implementation-defined casts.
inline int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

inline int32_t ShiftLeft(int32_t x, int bits) { return static_cast<int32_t>(static_cast<uint32_t>(x) << bits); }

// Truncates toward zero; out-of-range values stick to the nearest int32 limit.
inline int32_t TruncToInt32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}
} // namespace kx_fixed_detail

// ---- 8.24 (1.0 = 16777216)

inline int32_t KxFloatToFix24(float x) { return kx_fixed_detail::TruncToInt32(static_cast<double>(x * 16777216.0f)); }
inline int32_t KxDoubleToFix24(double x) { return kx_fixed_detail::TruncToInt32(x * 16777216.0); }
inline float KxFix24ToFloat(int32_t x) { return static_cast<float>(x) * (1.0f / 16777216.0f); }
// Arithmetic shift: rounds toward minus infinity, so -1 gives -1.
inline int32_t KxFix24ToInt(int32_t x) { return x >> 24; }
inline int32_t KxFix24ToFix16(int32_t x) { return x >> 8; }

// 8.24 product; the factors are taken by reference as the callers pass lvalues.
inline int32_t FixedMultiply(const int32_t& a, const int32_t& b)
{
    return kx_fixed_detail::Low32((static_cast<int64_t>(a) * b) >> 24);
}

// 8.24 quotient a / b, truncated toward zero. A zero divisor gives the largest
// value of a's sign (0 for 0 / 0) instead of a division fault.
inline int32_t KxFixDiv24(int32_t a, int32_t b)
{
    if (b == 0)
        return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
    return kx_fixed_detail::Low32((static_cast<int64_t>(a) * 16777216) / b);
}

// ---- 16.16 (1.0 = 65536)

inline int32_t KxFloatToFix16(float x) { return kx_fixed_detail::TruncToInt32(static_cast<double>(x * 65536.0f)); }
inline int32_t IntToFixed16(int32_t x) { return kx_fixed_detail::ShiftLeft(x, 16); }
inline int32_t KxFix16ToInt(int32_t x) { return x >> 16; }
inline float KxFix16ToFloat(int32_t x) { return static_cast<float>(x) * (1.0f / 65536.0f); }
inline int32_t KxFixMul16(int32_t a, int32_t b) { return kx_fixed_detail::Low32((static_cast<int64_t>(a) * b) >> 16); }

// ---- 20.12 (1.0 = 4096)

inline int32_t FloatToFixed12(float x) { return kx_fixed_detail::TruncToInt32(static_cast<double>(x * 4096.0f)); }
inline int32_t IntToFixed12(int32_t x) { return kx_fixed_detail::ShiftLeft(x, 12); }
inline int32_t FixedToInt12(int32_t x) { return x >> 12; }
inline float Fixed12ToFloat(int32_t x) { return static_cast<float>(x) * (1.0f / 4096.0f); }
inline int32_t FixedMul12(int32_t a, int32_t b) { return kx_fixed_detail::Low32((static_cast<int64_t>(a) * b) >> 12); }
