#pragma once
// Small 32-bit helpers of the mixing kernels: sums that wrap as the hardware
// does (never undefined behaviour) and the PCM shifts into 8.24.
#include <cstdint>

namespace vos_fixed_ops
{
inline int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// 16-bit PCM enters shifted left 9, 8-bit signed PCM shifted left 17.
inline int32_t FromPcm16(int16_t s) { return static_cast<int32_t>(s) * 512; }
inline int32_t FromPcm8(int8_t s) { return static_cast<int32_t>(s) * 131072; }
} // namespace vos_fixed_ops
