/*
 * Does the engine's sample arithmetic: mixing a tick into its output and send buses, spreading
 * mono to stereo, smoothing finished blocks and turning a pitch into a frequency ratio. The mixing
 * and spreading functions check their arguments, let an eight-at-a-time kernel do the bulk when
 * DspWideKernelsOn allows it, and finish the tail in a portable loop that has to give
 * bit-identical results. Sums wrap instead of saturating. The one thing carried between calls is
 * the filter history, which the caller owns and passes in.
 */
#include "synth/engine/HvSynthUtil.h"

#include "sound/dsp/DspFixedMath.h"
#include "sound/dsp/DspWideKernels.h"

#ifdef DSP_WIDE_KERNELS
#include <immintrin.h>
#endif

namespace {

// The thirteenth entry, twice the first, lets SemitonesToRatio read kSemitones[k + 1] at k = 11
// without a special case.
constexpr int32_t kSemitones[13] = {1048576, 1110927, 1176986, 1246974, 1321122, 1399681, 1482910,
                                    1571088, 1664510, 1763487, 1868350, 1979447, 2097152};

// Wrapping 32-bit sum: blocks of hostile content may overflow, which must not
// be undefined behaviour.
inline int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Wraps like Add, so the filter's differences stay defined for extreme samples too.
inline int32_t Sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Each output is 1.5 x (h[0]/2 + h[1]/2 - h[2]/8 - x/8), which is where the 3/4 and -3/16 taps
// come from, made of shifts and sums only. With a steady input of 800 the bracket is 400 + 400 -
// 100 - 100 = 600 and the output 600 + 300 = 900, the 9/8 gain.
void FilterPart(int32_t* samples, int32_t frames, int32_t* left, int32_t* right, int32_t channels)
{
    for (int32_t f = 0; f < frames; ++f) {
        for (int32_t c = 0; c < channels; ++c) {
            int32_t* h = c == 0 ? left : right;
            int32_t& x = samples[f * channels + c];
            // The raw input is saved because x is overwritten in place, and the history must hold
            // inputs, not outputs.
            const int32_t x0 = x;
            const int32_t o = Sub(Sub(Add(h[0] >> 1, h[1] >> 1), h[2] >> 3), x0 >> 3);
            x = Add(o, o >> 1);
            // Shifted oldest first, as the other order would copy the new sample into every word.
            // The sum above reads h[0] to h[2] only.
            h[3] = h[2];
            h[2] = h[1];
            h[1] = h[0];
            h[0] = x0;
        }
    }
}

// What a send adds of a sample at a level 1..126.
inline int32_t SendPart(int32_t x, int32_t level)
{
    // Shifting before multiplying keeps the product within 32 bits at these levels, at the cost of
    // the low seven bits: 1000 at level 64 gives 7 x 64 = 448, not 500.
    return static_cast<int32_t>(static_cast<uint32_t>(x >> 7) * static_cast<uint32_t>(level));
}

#ifdef DSP_WIDE_KERNELS
// The wide forms below do the portable loops' wrapping 32-bit sums and
// products eight samples at a time; each answers how many it did (a multiple
// of 8), the caller finishes the rest.
inline __m256i DSP_WIDE_TARGET Load8(const int32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline void DSP_WIDE_TARGET Store8(int32_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// A send's share of eight samples: as they are at 127, else >> 7 x level.
inline __m256i DSP_WIDE_TARGET SendPart8(__m256i x, int32_t level)
{
    return level >= 127 ? x : _mm256_mullo_epi32(_mm256_srai_epi32(x, 7), _mm256_set1_epi32(level));
}

DSP_WIDE_TARGET int32_t MixRangeWide(const int32_t* tick, int32_t count, int32_t* to, int32_t* reverb,
                                     int32_t reverbLevel, int32_t* chorus, int32_t chorusLevel)
{
    // Rounds down to a multiple of 8: of 21 samples 16 are done here and 5 are left to the
    // caller's loop.
    const int32_t done = count & ~7;
    for (int32_t i = 0; i < done; i += 8) {
        const __m256i x = Load8(tick + i);
        Store8(to + i, _mm256_add_epi32(Load8(to + i), x));
        if (reverb)
            Store8(reverb + i, _mm256_add_epi32(Load8(reverb + i), SendPart8(x, reverbLevel)));
        if (chorus)
            Store8(chorus + i, _mm256_add_epi32(Load8(chorus + i), SendPart8(x, chorusLevel)));
    }
    return done;
}

DSP_WIDE_TARGET int32_t SendAddWide(int32_t count, const int32_t* source, int32_t* destination, int32_t level)
{
    const int32_t done = count & ~7;
    for (int32_t i = 0; i < done; i += 8)
        Store8(destination + i, _mm256_add_epi32(Load8(destination + i), SendPart8(Load8(source + i), level)));
    return done;
}

// Frames (left, right) from eight mono samples at gains left and right.
DSP_WIDE_TARGET int32_t StereoWide(const int32_t* mono, int32_t frames, int32_t* stereo, bool scaled, int32_t left,
                                   int32_t right)
{
    const int32_t done = frames & ~7;
    const __m256i l = _mm256_set1_epi32(left), r = _mm256_set1_epi32(right);
    for (int32_t i = 0; i < done; i += 8) {
        const __m256i x = Load8(mono + i);
        __m256i a = x, b = x;
        if (scaled) {
            const __m256i y = _mm256_srai_epi32(x, 7);
            a = _mm256_mullo_epi32(y, l);
            b = _mm256_mullo_epi32(y, r);
        }
        // The unpack instructions work inside each 128-bit half, so the frames come out as 0, 1,
        // 4, 5 and 2, 3, 6, 7. The two permutes then join the lower halves (0 to 3) and the upper
        // halves (4 to 7) to restore time order.
        const __m256i low = _mm256_unpacklo_epi32(a, b);   // frames 0, 1 | 4, 5
        const __m256i high = _mm256_unpackhi_epi32(a, b);  // frames 2, 3 | 6, 7
        Store8(stereo + 2 * i, _mm256_permute2x128_si256(low, high, 0x20));
        Store8(stereo + 2 * i + 8, _mm256_permute2x128_si256(low, high, 0x31));
    }
    return done;
}
#endif

// Adds one contiguous run. A null bus is skipped; a bus that is given needs a level above 0, which
// HvSynthMixTick ensures by clearing the pointer otherwise.
void MixRange(const int32_t* tick, int32_t count, int32_t* to, int32_t* reverb, int32_t reverbLevel,
              int32_t* chorus, int32_t chorusLevel)
{
    int32_t i = 0;
#ifdef DSP_WIDE_KERNELS
    if (DspWideKernelsOn())
        i = MixRangeWide(tick, count, to, reverb, reverbLevel, chorus, chorusLevel);
#endif
    for (; i < count; ++i) {
        const int32_t x = tick[i];
        to[i] = Add(to[i], x);
        if (reverb)
            reverb[i] = Add(reverb[i], reverbLevel >= 127 ? x : SendPart(x, reverbLevel));
        if (chorus)
            chorus[i] = Add(chorus[i], chorusLevel >= 127 ? x : SendPart(x, chorusLevel));
    }
}

}  // namespace

void HvSynthSendAdd(int32_t count, const int32_t* source, int32_t* destination, int32_t level)
{
    if (level <= 0 || count <= 0 || !source || !destination)
        return;
    int32_t i = 0;
#ifdef DSP_WIDE_KERNELS
    if (DspWideKernelsOn())
        i = SendAddWide(count, source, destination, level);
#endif
    // Full level has its own path because SendPart at 127 would give 127/128 of the sample and
    // lose its low bits.
    if (level >= 127) {
        for (; i < count; ++i)
            destination[i] = Add(destination[i], source[i]);
        return;
    }
    for (; i < count; ++i)
        destination[i] = Add(destination[i], SendPart(source[i], level));
}

// The split counts samples, not frames. With 882 samples and a split of 600, position takes
// samples 0 to 599 and accumulation takes 600 to 881 from its own start, while the send buses run
// on unbroken and so are advanced by 600 for the second part.
void HvSynthMixTick(const int32_t* tick, int32_t samples, int32_t split, int32_t* position, int32_t* accumulation,
                    int32_t* reverb, int32_t reverbLevel, int32_t* chorus, int32_t chorusLevel)
{
    if (!tick || samples <= 0)
        return;
    if (reverbLevel <= 0)
        reverb = nullptr;
    if (chorusLevel <= 0)
        chorus = nullptr;
    // Held to 0..samples so that neither part gets a negative count or reads outside the tick.
    split = split < 0 ? 0 : (split > samples ? samples : split);
    // Without a position buffer this part is skipped whole, its sends included; the same goes for
    // accumulation below.
    if (split > 0 && position)
        MixRange(tick, split, position, reverb, reverbLevel, chorus, chorusLevel);
    if (samples > split && accumulation)
        MixRange(tick + split, samples - split, accumulation, reverb ? reverb + split : nullptr, reverbLevel,
                 chorus ? chorus + split : nullptr, chorusLevel);
}

// The output takes 2 x frames words and must not overlap the input: writing frame 0 already fills
// word 1, where the next mono sample would be.
void HvSynthMonoToStereo(const int32_t* mono, int32_t frames, int32_t* stereo, bool scaled, int32_t left,
                         int32_t right)
{
    if (!mono || !stereo || frames <= 0)
        return;
    int32_t i = 0;
#ifdef DSP_WIDE_KERNELS
    if (DspWideKernelsOn())
        i = StereoWide(mono, frames, stereo, scaled, left, right);
#endif
    for (; i < frames; ++i) {
        if (scaled) {
            const int32_t x = mono[i] >> 7;
            stereo[2 * i] = static_cast<int32_t>(static_cast<uint32_t>(left) * static_cast<uint32_t>(x));
            stereo[2 * i + 1] = static_cast<int32_t>(static_cast<uint32_t>(right) * static_cast<uint32_t>(x));
        } else
            stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    }
}

void HvSynthSmoothingFir(int32_t* block, HvSynthSmoothingState* state, int32_t* accumulation, int32_t n,
                         int32_t total, int32_t channels)
{
    if (!block || !state || n < 0)
        return;
    const int32_t ch = channels == 2 ? 2 : 1;
    int32_t* left = &state->words[0];
    int32_t* right = &state->words[4];
    if (n < total && accumulation) {
        // Both parts share one history, so the order matters: the last inputs of the block are
        // what the first accumulated frames are filtered against, and the seam stays inaudible.
        FilterPart(block, n, left, right, ch);
        FilterPart(accumulation, total - n, left, right, ch);
    } else {
        FilterPart(block, n, left, right, ch);
    }
}

int32_t HvSynthSemitoneTableEntry(int32_t k)
{
    return k < 0 ? kSemitones[0] : (k > 12 ? kSemitones[12] : kSemitones[k]);
}

int32_t SemitonesToRatio(int32_t pitch)
{
    // Masking and the arithmetic shift both round down, so a negative pitch splits into a lower
    // semitone plus a positive fraction: -0.5 becomes whole -1 and frac 0x80000.
    const int32_t frac = pitch & 0xFFFFF;
    const int32_t whole = pitch >> 20;
    int32_t octave = whole / 12;
    int32_t k = whole % 12;
    // Division truncates toward zero, so a negative remainder is moved up an octave. One semitone
    // down gives k = 11 and octave -1: 1979447 >> 1 = 989723, a ratio of about 0.944.
    if (k < 0) {
        k += 12;
        --octave;
    }
    const int64_t r = kSemitones[k] + MulFixed20(kSemitones[k + 1] - kSemitones[k], frac);
    if (octave >= 0) {
        // Returns before the shift count could pass the width of 64 bits; at 11 octaves even the
        // smallest r, 2^20, becomes 2^31 and saturates below.
        if (octave > 11)
            return INT32_MAX;
        const int64_t up = r << octave;
        return up > INT32_MAX ? INT32_MAX : static_cast<int32_t>(up);
    }
    // The test keeps the shift count valid for very low pitches.
    return -octave > 31 ? 0 : static_cast<int32_t>(r >> -octave);
}
