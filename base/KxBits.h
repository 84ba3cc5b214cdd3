#pragma once
#include <cstdint>

// Number of significant bits of x: 0 for 0, 1 for 1, 2 for 2 and 3, ...,
// 32 from 2^31 up. Any thread.
inline int KxBitLength(uint32_t x)
{
    int n = 0;
    if (x >= 0x10000u) { x >>= 16; n += 16; }
    if (x >= 0x100u) { x >>= 8; n += 8; }
    if (x >= 0x10u) { x >>= 4; n += 4; }
    if (x >= 0x4u) { x >>= 2; n += 2; }
    if (x >= 0x2u) { x >>= 1; n += 1; }
    return n + static_cast<int>(x);
}

// True when the host stores the low byte of a 32-bit integer first.
inline bool KxIsLittleEndian()
{
    const uint32_t one = 1;
    return *reinterpret_cast<const unsigned char*>(&one) == 1;
}
