#include "sound/dsp/DspLoopPlay.h"

#include "base/KxFixed.h"

namespace {

inline int32_t Widen(const int16_t* s, int32_t i)
{
    return static_cast<int32_t>(s[i]) * 512;  // << 9
}

inline int32_t Widen(const uint8_t* s, int32_t i)
{
    return (static_cast<int32_t>(s[i]) - 128) * 131072;  // << 17
}

template <typename Sample>
int32_t Play(int32_t* output, const Sample* samples, DspLoopPlayState* st)
{
    if (!output || !samples || !st)
        return DSP_LOOP_FINISHED;
    int32_t current = st->current;
    int32_t previous = st->previous;
    int32_t fraction = st->positionFraction;
    int32_t gain = st->gain;
    int32_t before = Widen(samples, previous);
    int32_t difference = Widen(samples, current) - before;

    auto store = [&]() {
        st->current = current;
        st->previous = previous;
        st->positionFraction = fraction;
        st->gain = gain;
    };

    // The state's constants in locals: the output may alias the state as far
    // as the compiler knows, which made it reload them every frame.
    const int32_t frames = st->frames, stepInteger = st->stepInteger, stepFraction = st->stepFraction;
    const int32_t gainStep = st->gainStep, loopEnd = st->loopEnd, loopLength = st->loopLength;
    const bool stops = loopLength < 1 || (st->stopAtEnd && (!st->holdUntilRelease || st->released));
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t value = before + (difference >> 7) * (fraction >> 17);
        output[i] = static_cast<int32_t>(static_cast<uint32_t>(output[i]) +
                                         static_cast<uint32_t>(FixedMultiply(gain, value)));
        gain = static_cast<int32_t>(static_cast<uint32_t>(gain) + static_cast<uint32_t>(gainStep));

        const int32_t sum = stepFraction + fraction;
        const int32_t advance = stepInteger + (sum >> 24);
        fraction = sum & 0xFFFFFF;
        if (advance <= 0)
            continue;
        current += advance;
        previous = current - 1;
        while (current >= loopEnd) {
            if (stops) {
                store();
                return DSP_LOOP_FINISHED;
            }
            const bool onEnd = current == loopEnd;
            current -= loopLength;
            // Landing exactly on the end joins the loop's last sample to its first.
            previous = onEnd ? loopEnd - 1 : current - 1;
        }
        before = Widen(samples, previous);
        difference = Widen(samples, current) - before;
    }
    store();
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
