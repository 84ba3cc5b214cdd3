/*
 * Replaces samples in place with the sum of several moving taps on a circular delay line. For each
 * frame every voice first advances its triangle, then interpolates between two neighbouring line
 * entries. The shifted sum becomes the output, and the dry input plus that output times the
 * feedback goes into the line at the write index. Phase, direction and write index live in the
 * caller's state, so a stream continues from block to block.
 */
#include "sound/dsp/DspChorus.h"

#include "base/KxFixed.h"

namespace {

// With no voices the per-voice arrays may be null; the output is then silence, while the line
// still takes in the input.
bool Usable(const DspModDelayState* s)
{
    return s && s->line && s->lineLength > 0 && s->voiceCount >= 0 &&
           (s->voiceCount == 0 || (s->direction && s->phase && s->increment));
}

// Moves one voice's triangle on by one sample.
inline void Sweep(DspModDelayState* s, int32_t v)
{
    if (s->direction[v]) {
        s->phase[v] += s->increment[v];
        // Reflects the overshoot so the triangle keeps its slope: with depth 10 the top is 40960,
        // and 40900 + 100 = 41000 comes back as 81920 - 41000 = 40920, falling.
        if (s->phase[v] >= s->depth * 4096) {
            s->phase[v] = s->depth * 8192 - s->phase[v];
            s->direction[v] = 0;
        }
    } else {
        s->phase[v] -= s->increment[v];
        if (s->phase[v] < 0) {
            s->phase[v] = -s->phase[v];
            s->direction[v] = 1;
        }
    }
}

// Read index of a voice, brought into the line.
inline int32_t ReadIndex(const DspModDelayState* s, int32_t writeIndex, int32_t v)
{
    int64_t f = static_cast<int64_t>(s->baseOffset) + writeIndex + (s->phase[v] >> 12);
    // The remainder keeps the dividend's sign, hence the correction below: length 1000, write
    // index 10, base offset -300 and phase 0 give -290, then 710, the entry written 300 samples
    // earlier.
    f %= s->lineLength;
    if (f < 0)
        f += s->lineLength;
    return static_cast<int32_t>(f);
}

inline int32_t Wrap(uint32_t v)
{
    return static_cast<int32_t>(v);
}

inline int32_t Diff(int32_t a, int32_t b)
{
    return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

void DspChorusMono(int32_t* samples, int32_t n, DspModDelayState* s)
{
    if (!samples || !Usable(s))
        return;
    int32_t w = s->writeIndex;
    if (w < 0 || w >= s->lineLength)
        w = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t sum = 0;
        for (int32_t v = 0; v < s->voiceCount; ++v) {
            Sweep(s, v);
            const int32_t f = ReadIndex(s, w, v);
            const int32_t f1 = f + 1 == s->lineLength ? 0 : f + 1;
            const int32_t frac = (s->phase[v] & 0xFFF) << 12;
            const int32_t diff = Diff(s->line[f1], s->line[f]);
            sum += static_cast<uint32_t>(s->line[f]) + static_cast<uint32_t>(FixedMultiply(diff, frac));
        }
        const int32_t out = static_cast<int32_t>(sum) >> (s->outputShift & 31);
        // Stored after all voices have read and before samples[i] is overwritten, because the line
        // needs the dry input.
        s->line[w] = Wrap(static_cast<uint32_t>(samples[i]) + static_cast<uint32_t>(FixedMultiply(out, s->feedback)));
        samples[i] = out;
        if (++w == s->lineLength)
            w = 0;
    }
    s->writeIndex = w;
}

void DspChorusStereo(int32_t* frames, int32_t n, DspModDelayState* s)
{
    if (!frames || !Usable(s))
        return;
    int32_t w = s->writeIndex;
    if (w < 0 || w >= s->lineLength)
        w = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t left = 0;
        uint32_t right = 0;
        for (int32_t v = 0; v < s->voiceCount; ++v) {
            Sweep(s, v);
            const int32_t f = ReadIndex(s, w, v);
            const int32_t f1 = f + 1 == s->lineLength ? 0 : f + 1;
            // Seven bits of fraction here against twelve in mono: the difference is shifted down
            // by 7 first, so a 32-bit product suffices. Phase 0x800 gives h = 64, half of 128.
            const uint32_t h = static_cast<uint32_t>((s->phase[v] >> 5) & 0x7F);
            const int32_t* a = s->line + 2 * f;
            const int32_t* b = s->line + 2 * f1;
            left += static_cast<uint32_t>(a[0]) + h * static_cast<uint32_t>(Diff(b[0], a[0]) >> 7);
            right += static_cast<uint32_t>(a[1]) + h * static_cast<uint32_t>(Diff(b[1], a[1]) >> 7);
        }
        const int32_t outLeft = static_cast<int32_t>(left) >> (s->outputShift & 31);
        const int32_t outRight = static_cast<int32_t>(right) >> (s->outputShift & 31);
        s->line[2 * w] = Wrap(static_cast<uint32_t>(frames[2 * i]) +
                              static_cast<uint32_t>(FixedMultiply(outLeft, s->feedback)));
        s->line[2 * w + 1] = Wrap(static_cast<uint32_t>(frames[2 * i + 1]) +
                                  static_cast<uint32_t>(FixedMultiply(outRight, s->feedback)));
        frames[2 * i] = outLeft;
        frames[2 * i + 1] = outRight;
        if (++w == s->lineLength)
            w = 0;
    }
    s->writeIndex = w;
}
