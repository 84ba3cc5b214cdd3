/*
 * Brings a source block into an 8.24 destination block, changing between mono and stereo and
 * applying gains on the way. An entry function picks a reader for the sample type, Dispatch checks
 * the layouts and resolves the gain flags, and a table of function pointers yields the loop built
 * for that combination, so the loop has nothing left to decide per sample. No state is kept
 * between calls. When adding, the destination must already hold valid samples.
 */
#include "sound/dsp/VosPcmBlock.h"

#include "base/KxFixed.h"
#include "sound/dsp/VosFixedOps.h"

namespace {


// Readers: one sample, and the mono average of a frame's two samples. The
// PCM averages are exact ((l + r) << shift / 2); the 8.24 one sums in 32 bits.
struct Read16
{
    static int32_t Sample(const void* p, int32_t i) { return vos_fixed_ops::FromPcm16(static_cast<const int16_t*>(p)[i]); }
    static int32_t Average(const void* p, int32_t f, int32_t gain, bool withGain)
    {
        const int16_t* s = static_cast<const int16_t*>(p);
        // One sample is scaled by 512, so the sum of two times 256 is already their mean. Two
        // samples of 16384 give 32768 x 256 = 8388608, which is 0.5.
        const int32_t avg = (static_cast<int32_t>(s[2 * f]) + s[2 * f + 1]) * 256;
        return withGain ? FixedMultiply(avg, gain) : avg;
    }
};

struct Read8
{
    static int32_t Sample(const void* p, int32_t i) { return vos_fixed_ops::FromPcm8(static_cast<const int8_t*>(p)[i]); }
    static int32_t Average(const void* p, int32_t f, int32_t gain, bool withGain)
    {
        const int8_t* s = static_cast<const int8_t*>(p);
        // Two samples of -128 give -256 x 65536 = -16777216, exactly -1.0, so the product stays
        // well inside 32 bits.
        const int32_t avg = (static_cast<int32_t>(s[2 * f]) + s[2 * f + 1]) * 65536;
        return withGain ? FixedMultiply(avg, gain) : avg;
    }
};

struct Read32
{
    static int32_t Sample(const void* p, int32_t i) { return static_cast<const int32_t*>(p)[i]; }
    static int32_t Average(const void* p, int32_t f, int32_t gain, bool withGain)
    {
        const int32_t* s = static_cast<const int32_t*>(p);
        const int32_t sum = vos_fixed_ops::Add(s[2 * f], s[2 * f + 1]);
        // The halving comes after the gain, and the shift rounds negative odd values down: a sum
        // of -3 without gain becomes -2.
        return (withGain ? FixedMultiply(sum, gain) : sum) >> 1;
    }
};

template <bool Store>
inline void Put(int32_t* d, int32_t i, int32_t v)
{
    d[i] = Store ? v : vos_fixed_ops::Add(d[i], v);
}

template <bool Gain>
inline int32_t Scale(int32_t v, int32_t g)
{
    return Gain ? FixedMultiply(v, g) : v;
}

// Channel counts and flags are template arguments, so an instantiation runs one of the four
// branches. With a mono destination the left gain alone is used; right matters just for a stereo
// destination.
template <class R, int SrcCh, int DstCh, bool Gain, bool Store>
void MixLoop(const void* src, int32_t* dst, int32_t frames, int32_t left, int32_t right)
{
    if (SrcCh == DstCh && SrcCh == 1)
    {
        for (int32_t f = 0; f < frames; ++f)
            Put<Store>(dst, f, Scale<Gain>(R::Sample(src, f), left));
    }
    else if (SrcCh == DstCh)
    {
        for (int32_t f = 0; f < frames; ++f)
        {
            Put<Store>(dst, 2 * f, Scale<Gain>(R::Sample(src, 2 * f), left));
            Put<Store>(dst, 2 * f + 1, Scale<Gain>(R::Sample(src, 2 * f + 1), right));
        }
    }
    else if (SrcCh == 2)
    {
        for (int32_t f = 0; f < frames; ++f)
            Put<Store>(dst, f, R::Average(src, f, left, Gain));
    }
    else
    {
        for (int32_t f = 0; f < frames; ++f)
        {
            // Mono to stereo needs separate buffers: in place, the output of frame 0 would
            // overwrite sample 1 before it is read.
            const int32_t v = R::Sample(src, f);
            Put<Store>(dst, 2 * f, Scale<Gain>(v, left));
            Put<Store>(dst, 2 * f + 1, Scale<Gain>(v, right));
        }
    }
}

using LoopFn = void (*)(const void*, int32_t*, int32_t, int32_t, int32_t);

// Index: source channels - 1, destination channels - 1, gain, store.
template <class R>
struct LoopTable
{
    // Stereo into mono with a gain, overwriting the output, is loops[1][0][1][1]. Keep the nesting
    // in step with the index order in Dispatch; a swapped entry would still compile, because the
    // loops share one signature.
    static constexpr LoopFn loops[2][2][2][2] = {
        {{{MixLoop<R, 1, 1, false, false>, MixLoop<R, 1, 1, false, true>},
          {MixLoop<R, 1, 1, true, false>, MixLoop<R, 1, 1, true, true>}},
         {{MixLoop<R, 1, 2, false, false>, MixLoop<R, 1, 2, false, true>},
          {MixLoop<R, 1, 2, true, false>, MixLoop<R, 1, 2, true, true>}}},
        {{{MixLoop<R, 2, 1, false, false>, MixLoop<R, 2, 1, false, true>},
          {MixLoop<R, 2, 1, true, false>, MixLoop<R, 2, 1, true, true>}},
         {{MixLoop<R, 2, 2, false, false>, MixLoop<R, 2, 2, false, true>},
          {MixLoop<R, 2, 2, true, false>, MixLoop<R, 2, 2, true, true>}}},
    };
};
// Before C++17, a static constexpr array indexed at run time needs this definition outside the
// class to link.
template <class R>
constexpr LoopFn LoopTable<R>::loops[2][2][2][2];

template <class R>
void Dispatch(const VosPcmBlock* source, VosPcmBlock* destination, bool store)
{
    // Guards the table index, which has room for 1 and 2 channels. The frame count comes from the
    // destination and source->frames is not consulted, so the source must hold at least that many
    // frames.
    if (source->channels < 1 || source->channels > 2 || destination->channels < 1 || destination->channels > 2 ||
        destination->frames <= 0)
        return;
    bool gain = true;
    int32_t left = 0, right = 0;
    if (source->channelGainsFlag == 1)
    {
        left = source->leftGain;
        right = source->rightGain;
    }
    else if (source->singleGainFlag == 1)
    {
        left = right = source->gain;
    }
    else
    {
        // left and right stay 0 but do not silence anything, since the loops without gain skip the
        // multiplication.
        gain = false;
    }
    LoopTable<R>::loops[source->channels - 1][destination->channels - 1][gain][store](
        source->data, static_cast<int32_t*>(destination->data), destination->frames, left, right);
}

}  // namespace

void MixPcmToFixedPoint(const VosPcmBlock* source, VosPcmBlock* destination, bool store)
{
    if (source->bits == 16)
        Dispatch<Read16>(source, destination, store);
    else
        Dispatch<Read8>(source, destination, store);
}

void MixFixedBlock(const VosPcmBlock* source, VosPcmBlock* destination, int32_t mode)
{
    // The source is read as 32-bit words whatever its bits field says.
    Dispatch<Read32>(source, destination, mode == 1);
}
