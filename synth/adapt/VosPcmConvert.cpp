/*
 * Converts PCM samples to and from 8.24 fixed point and changes between mono and stereo. The
 * functions that take channel counts choose one of the From structs, and ConvertChannels takes the
 * sample arithmetic from it, so the channel loops are written once. They return the number of
 * samples written, while the plain converters return the pointer after the last sample, ready for
 * the next call.
 */
#include "synth/adapt/VosPcmConvert.h"

#include <cstring>

namespace {

// Left shifts through unsigned so negative samples stay defined.
inline int32_t ShiftUp(int32_t v, int shift)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) << shift);
}

// One sample of each source kind to 8.24, and the pair average of each kind.
struct From16
{
    using T = int16_t;
    // Full scale 32768 times 512 is 2^24, which is 1.0 in 8.24; 16384 becomes 8388608, or 0.5.
    static int32_t One(T v) { return ShiftUp(v, 9); }
    // Half of the 512 factor does the averaging, so no half step is lost: 1 and 2 give 768, which
    // is 1.5 times 512.
    static int32_t Pair(T l, T r) { return (static_cast<int32_t>(l) + r) * 256; }
};
struct From8
{
    using T = int8_t;
    static int32_t One(T v) { return ShiftUp(v, 17); }
    static int32_t Pair(T l, T r) { return (static_cast<int32_t>(l) + r) * 65536; }
};
struct From32
{
    using T = int32_t;
    static int32_t One(T v) { return v; }
    static int32_t Pair(T l, T r)
    {
        // Added in 64 bits because two large samples can overflow 32. The shift rounds down, so a
        // sum of -3 gives -2.
        return static_cast<int32_t>((static_cast<int64_t>(l) + r) >> 1);
    }
};

template <typename K>
int32_t ConvertChannels(const typename K::T* source, int32_t* destination, int32_t frames, int32_t s, int32_t d)
{
    if (frames <= 0 || !source || !destination)
        return 0;
    // The product frames * s must fit 32 bits; 100 frames of 6 channels give 600 samples.
    if (s == d && s > 0 && s <= 64)
    {
        const int32_t n = frames * s;
        for (int32_t i = 0; i < n; ++i)
            destination[i] = K::One(source[i]);
        return n;
    }
    if (s == 1 && d == 2)
    {
        // Writes run ahead of the reads, so source and destination must not share memory here.
        for (int32_t i = 0; i < frames; ++i)
            destination[2 * i] = destination[2 * i + 1] = K::One(source[i]);
        return frames * 2;
    }
    if (s == 2 && d == 1)
    {
        for (int32_t i = 0; i < frames; ++i)
            destination[i] = K::Pair(source[2 * i], source[2 * i + 1]);
        return frames;
    }
    // Other combinations, such as 3 to 2 channels, write nothing, and the 0 tells the caller so.
    return 0;
}

}  // namespace

// A count of zero or less converts nothing and returns destination itself. Unlike ConvertChannels,
// this does not test the pointers.
int32_t* VosPcm16ToFixed(const int16_t* source, int32_t* destination, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        destination[i] = ShiftUp(source[i], 9);
    return count > 0 ? destination + count : destination;
}

int32_t* VosPcm8ToFixed(const int8_t* source, int32_t* destination, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        destination[i] = ShiftUp(source[i], 17);
    return count > 0 ? destination + count : destination;
}

const int32_t* VosFixedToPcmU8(const int32_t* source, int32_t count, uint8_t* destination)
{
    // Undoes the shift of 17 and moves the centre to 128: 0 gives 128, -2^24 gives 0 and 2^24 - 1
    // gives 255. Samples must lie in that range, as nothing is clamped.
    for (int32_t i = 0; i < count; ++i)
        destination[i] = static_cast<uint8_t>((source[i] >> 17) + 128);
    return count > 0 ? source + count : source;
}

// destination needs room for 2 * frames samples.
void VosInterleave(const int32_t* left, const int32_t* right, int32_t frames, int32_t* destination)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        destination[2 * i] = left[i];
        destination[2 * i + 1] = right[i];
    }
}

void VosDeinterleave(const int32_t* source, int32_t frames, int32_t* left, int32_t* right)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        left[i] = source[2 * i];
        right[i] = source[2 * i + 1];
    }
}

int32_t VosPcm16ToFixedChannels(const int16_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                                int32_t destinationChannels)
{
    return ConvertChannels<From16>(source, destination, frames, sourceChannels, destinationChannels);
}

int32_t VosPcm8ToFixedChannels(const int8_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                               int32_t destinationChannels)
{
    return ConvertChannels<From8>(source, destination, frames, sourceChannels, destinationChannels);
}

int32_t VosFixedToFixedChannels(const int32_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                                int32_t destinationChannels)
{
    return ConvertChannels<From32>(source, destination, frames, sourceChannels, destinationChannels);
}
