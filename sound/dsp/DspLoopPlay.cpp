#include "sound/dsp/DspLoopPlay.h"

#include "base/KxFixed.h"

namespace {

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
        for (int64_t k = same; k < stretch; ++k) {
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
