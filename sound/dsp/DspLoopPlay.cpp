#include "sound/dsp/DspLoopPlay.h"

#include <type_traits>

#include "base/KxFixed.h"
#include "sound/dsp/DspWideKernels.h"

#ifdef DSP_WIDE_KERNELS
#include <immintrin.h>
#endif

namespace {

#ifdef DSP_WIDE_KERNELS
// Eight frames at a time of a stretch whose pairs are (position - 1,
// position), over 16-bit samples: one 32-bit read at the pair's first sample
// holds both. The same integer sums and products as the portable loop (none
// overflows 32 bits before the 64-bit gain product, whose bits 24..55 are
// kept), so the output is identical. Answers the frames done, a multiple of 8.
DSP_WIDE_TARGET int64_t PlayPairsWide(int32_t* out, const int16_t* samples, int64_t frames,
                                                      int64_t position, int64_t step, uint32_t gain, uint32_t gainStep)
{
    const int64_t groups = frames / 8;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i laneSteps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(step)));
    const __m256i laneGains = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int32_t>(gainStep)));
    const __m256i sevenBits = _mm256_set1_epi32(0x7F);
    const int32_t* base = reinterpret_cast<const int32_t*>(samples);
    for (int64_t g = 0; g < groups; ++g) {
        const __m256i offsets =
            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(position & 0xFFFFFF)), laneSteps);
        const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>((position >> 24) - 1)),
                                               _mm256_srli_epi32(offsets, 24));
        // Byte address samples + 2 x index: the sample before the position and the one at it.
        const __m256i pair = _mm256_i32gather_epi32(base, index, 2);
        const __m256i a = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
        const __m256i b = _mm256_srai_epi32(pair, 16);
        const __m256i fraction = _mm256_and_si256(_mm256_srli_epi32(offsets, 17), sevenBits);
        // before + (difference >> 7) x fraction, with before = a << 9 and difference >> 7 = (b - a) << 2.
        const __m256i value = _mm256_add_epi32(_mm256_slli_epi32(a, 9),
                                               _mm256_mullo_epi32(_mm256_slli_epi32(_mm256_sub_epi32(b, a), 2),
                                                                  fraction));
        const __m256i gains = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(gain)), laneGains);
        const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(gains, value), 24);
        const __m256i odd =
            _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(gains, 32), _mm256_srli_epi64(value, 32)), 8);
        const __m256i product = _mm256_blend_epi32(even, odd, 0xAA);
        int32_t* at = out + 8 * g;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                            _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), product));
        position += 8 * step;
        gain += 8 * gainStep;
    }
    return groups * 8;
}
#endif

inline int32_t Widen(const int16_t* s, int64_t i)
{
    return static_cast<int32_t>(s[i]) * 512;  // << 9
}

inline int32_t Widen(const uint8_t* s, int64_t i)
{
    return (static_cast<int32_t>(s[i]) - 128) * 131072;  // << 17
}

constexpr int32_t kFractionBits = 24;
constexpr int32_t kFractionMask = 0xFFFFFF;

// The playing state in locals: the output may alias the state as far as the
// compiler knows, which made it reload them every frame.
struct PlayLocals
{
    int32_t current, previous, fraction, gain, before, difference;
    int32_t stepInteger, stepFraction, gainStep, loopEnd, loopLength;
    bool stops;
};

inline void Store(DspLoopPlayState* st, const PlayLocals& l)
{
    st->current = l.current;
    st->previous = l.previous;
    st->positionFraction = l.fraction;
    st->gain = l.gain;
}

// Frame by frame from frame `from`: any state the caller hands over.
template <typename Sample>
int32_t PlayEach(int32_t* output, const Sample* samples, DspLoopPlayState* st, PlayLocals& l, int32_t from,
                 int32_t frames)
{
    for (int32_t i = from; i < frames; ++i) {
        const int32_t value = l.before + (l.difference >> 7) * (l.fraction >> 17);
        output[i] = static_cast<int32_t>(static_cast<uint32_t>(output[i]) +
                                         static_cast<uint32_t>(FixedMultiply(l.gain, value)));
        l.gain = static_cast<int32_t>(static_cast<uint32_t>(l.gain) + static_cast<uint32_t>(l.gainStep));

        const int32_t sum = l.stepFraction + l.fraction;
        const int32_t advance = l.stepInteger + (sum >> 24);
        l.fraction = sum & kFractionMask;
        if (advance <= 0)
            continue;
        l.current += advance;
        l.previous = l.current - 1;
        while (l.current >= l.loopEnd) {
            if (l.stops) {
                Store(st, l);
                return DSP_LOOP_FINISHED;
            }
            const bool onEnd = l.current == l.loopEnd;
            l.current -= l.loopLength;
            // Landing exactly on the end joins the loop's last sample to its first.
            l.previous = onEnd ? l.loopEnd - 1 : l.current - 1;
        }
        l.before = Widen(samples, l.previous);
        l.difference = Widen(samples, l.current) - l.before;
    }
    Store(st, l);
    return DSP_LOOP_PLAYING;
}

// The same frames, a stretch at a time: between loop wraps the read position
// is start + k x step in 64-bit fixed point, so no frame branches. Frames
// before the first whole-sample advance keep the entry's pair of samples
// (after a wrap the previous sample is the loop's last); after it the pair is
// always (position - 1, position). Sums, products and wraps are the frame by
// frame loop's, in the same order: the output is identical.
template <typename Sample>
int32_t Play(int32_t* output, const Sample* samples, DspLoopPlayState* st)
{
    if (!output || !samples || !st)
        return DSP_LOOP_FINISHED;
    PlayLocals l;
    l.current = st->current;
    l.previous = st->previous;
    l.fraction = st->positionFraction;
    l.gain = st->gain;
    l.before = Widen(samples, l.previous);
    l.difference = Widen(samples, l.current) - l.before;
    const int32_t frames = st->frames;
    l.stepInteger = st->stepInteger;
    l.stepFraction = st->stepFraction;
    l.gainStep = st->gainStep;
    l.loopEnd = st->loopEnd;
    l.loopLength = st->loopLength;
    l.stops = l.loopLength < 1 || (st->stopAtEnd && (!st->holdUntilRelease || st->released));

    // Steps and positions outside their fields' ranges take the frame by frame loop.
    if (l.stepInteger < 0 || l.stepFraction < 0 || l.stepFraction > kFractionMask)
        return PlayEach(output, samples, st, l, 0, frames);
    const int64_t step = (static_cast<int64_t>(l.stepInteger) << kFractionBits) + l.stepFraction;
#ifdef DSP_WIDE_KERNELS
    const bool wide = DspWideKernelsOn();
#endif
    int32_t i = 0;
    while (i < frames) {
        if (l.current < 0 || l.current >= l.loopEnd || l.fraction < 0 || l.fraction > kFractionMask)
            return PlayEach(output, samples, st, l, i, frames);
        const int64_t start = (static_cast<int64_t>(l.current) << kFractionBits) | l.fraction;
        // Frames whose position stays inside the loop, and those before the
        // first whole-sample advance.
        int64_t stretch = frames - i;
        int64_t same = stretch;
        if (step > 0) {
            const int64_t inside = ((static_cast<int64_t>(l.loopEnd) << kFractionBits) - 1 - start) / step + 1;
            stretch = inside < stretch ? inside : stretch;
            const int64_t first = ((static_cast<int64_t>(l.current + 1) << kFractionBits) - 1 - start) / step + 1;
            same = first < stretch ? first : stretch;
        }
        int32_t* out = output + i;
        uint32_t gain = static_cast<uint32_t>(l.gain);
        const uint32_t gainStep = static_cast<uint32_t>(l.gainStep);
        int64_t position = start;
        const int32_t before = l.before, scaled = l.difference >> 7;
        for (int64_t k = 0; k < same; ++k) {
            const int32_t value = before + scaled * static_cast<int32_t>((position >> 17) & 0x7F);
            out[k] = static_cast<int32_t>(static_cast<uint32_t>(out[k]) +
                                          static_cast<uint32_t>(FixedMultiply(static_cast<int32_t>(gain), value)));
            gain += gainStep;
            position += step;
        }
        int64_t k = same;
#ifdef DSP_WIDE_KERNELS
        // Eight lanes' offsets from a group's start stay inside 32 bits.
        if constexpr (std::is_same<Sample, int16_t>::value) {
            if (wide && step <= (int64_t(32) << kFractionBits) && stretch - k >= 8) {
                const int64_t done = PlayPairsWide(out + k, samples, stretch - k, position, step, gain, gainStep);
                k += done;
                position += done * step;
                gain += static_cast<uint32_t>(done) * gainStep;
            }
        }
#endif
        for (; k < stretch; ++k) {
            const int64_t at = position >> kFractionBits;
            const int32_t a = Widen(samples, at - 1);
            const int32_t value = a + ((Widen(samples, at) - a) >> 7) * static_cast<int32_t>((position >> 17) & 0x7F);
            out[k] = static_cast<int32_t>(static_cast<uint32_t>(out[k]) +
                                          static_cast<uint32_t>(FixedMultiply(static_cast<int32_t>(gain), value)));
            gain += gainStep;
            position += step;
        }
        i += static_cast<int32_t>(stretch);
        l.gain = static_cast<int32_t>(gain);
        l.fraction = static_cast<int32_t>(position & kFractionMask);
        const int32_t next = static_cast<int32_t>(position >> kFractionBits);
        if (next == l.current)
            continue;
        l.current = next;
        l.previous = next - 1;
        while (l.current >= l.loopEnd) {
            if (l.stops) {
                Store(st, l);
                return DSP_LOOP_FINISHED;
            }
            const bool onEnd = l.current == l.loopEnd;
            l.current -= l.loopLength;
            l.previous = onEnd ? l.loopEnd - 1 : l.current - 1;
        }
        l.before = Widen(samples, l.previous);
        l.difference = Widen(samples, l.current) - l.before;
    }
    Store(st, l);
    return DSP_LOOP_PLAYING;
}

} // namespace

int32_t DspLoopPlay16(int32_t* output, const int16_t* samples, DspLoopPlayState* state)
{
    return Play(output, samples, state);
}

int32_t DspLoopPlay8(int32_t* output, const uint8_t* samples, DspLoopPlayState* state)
{
    return Play(output, samples, state);
}
