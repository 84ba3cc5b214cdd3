#include "synth/engine/HvSynthUtil.h"

#include "sound/dsp/DspFixedMath.h"

namespace {

constexpr int32_t kSemitones[13] = {1048576, 1110927, 1176986, 1246974, 1321122, 1399681, 1482910,
                                    1571088, 1664510, 1763487, 1868350, 1979447, 2097152};

// Wrapping 32-bit sum: blocks of hostile content may overflow, which must not
// be undefined behaviour.
inline int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t Sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

void FilterPart(int32_t* samples, int32_t frames, int32_t* left, int32_t* right, int32_t channels)
{
    for (int32_t f = 0; f < frames; ++f) {
        for (int32_t c = 0; c < channels; ++c) {
            int32_t* h = c == 0 ? left : right;
            int32_t& x = samples[f * channels + c];
            const int32_t x0 = x;
            const int32_t o = Sub(Sub(Add(h[0] >> 1, h[1] >> 1), h[2] >> 3), x0 >> 3);
            x = Add(o, o >> 1);
            h[3] = h[2];
            h[2] = h[1];
            h[1] = h[0];
            h[0] = x0;
        }
    }
}

}  // namespace

void HvSynthSendAdd(int32_t count, const int32_t* source, int32_t* destination, int32_t level)
{
    if (level <= 0 || count <= 0 || !source || !destination)
        return;
    if (level >= 127) {
        for (int32_t i = 0; i < count; ++i)
            destination[i] = Add(destination[i], source[i]);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        destination[i] = Add(destination[i], static_cast<int32_t>(static_cast<uint32_t>(source[i] >> 7) *
                                                                  static_cast<uint32_t>(level)));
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
    const int32_t frac = pitch & 0xFFFFF;
    const int32_t whole = pitch >> 20;
    int32_t octave = whole / 12;
    int32_t k = whole % 12;
    if (k < 0) {
        k += 12;
        --octave;
    }
    const int64_t r = kSemitones[k] + MulFixed20(kSemitones[k + 1] - kSemitones[k], frac);
    if (octave >= 0) {
        if (octave > 11)
            return INT32_MAX;
        const int64_t up = r << octave;
        return up > INT32_MAX ? INT32_MAX : static_cast<int32_t>(up);
    }
    return -octave > 31 ? 0 : static_cast<int32_t>(r >> -octave);
}
