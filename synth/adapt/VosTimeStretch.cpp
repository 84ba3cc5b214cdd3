#include "synth/adapt/VosTimeStretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "sound/dsp/KxResample.h"
#include "sound/dsp/VosMixKernels.h"
#include "synth/adapt/VosPcmConvert.h"

namespace {

constexpr int32_t kOne = 0x1000000;

// The input with silence on both sides, as the period search and crossfades
// look one period back and one window ahead.
class PaddedInput
{
public:
    PaddedInput(const int32_t* data, int32_t count) : m_data(data), m_count(count) {}
    int32_t At(int64_t i) const { return i >= 0 && i < m_count ? m_data[i] : 0; }

    // The period at position pos: the lag with the smallest sum of
    // |x[i] - x[i - lag]| >> 16 over one longest period, the shortest on ties.
    int32_t Period(int32_t pos, int32_t shortest, int32_t longest) const
    {
        if (pos >= longest && static_cast<int64_t>(pos) + longest <= m_count)
            return DspFindPeriod(m_data + pos, longest, shortest, longest);
        int32_t best = shortest;
        int64_t bestSum = INT32_MAX;
        for (int32_t lag = shortest; lag <= longest; ++lag)
        {
            int64_t sum = 0;
            for (int32_t i = 0; i < longest; ++i)
            {
                const int64_t d = static_cast<int64_t>(At(static_cast<int64_t>(pos) + i)) -
                                  At(static_cast<int64_t>(pos) + i - lag);
                sum += (d < 0 ? -d : d) >> 16;
            }
            sum = std::min<int64_t>(sum, INT32_MAX);
            if (sum < bestSum)
            {
                bestSum = sum;
                best = lag;
            }
        }
        return best;
    }

private:
    const int32_t* m_data;
    int32_t m_count;
};

inline int32_t Mix(int32_t a, int32_t weightA, int32_t b, int32_t weightB)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * weightA + static_cast<int64_t>(b) * weightB) >> 24);
}

// A cut end fades out over a few milliseconds: long enough that the last
// frames hold no step, short enough that little of the sound is lost.
constexpr int32_t kFadeMs = 3;

double Loudest(const int32_t* samples, int64_t count, int32_t stride)
{
    double peak = 0.0;
    for (int64_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(samples[i * stride])));
    return peak;
}

// Whether a sound whose end was cut off stops louder than it ends by itself
// (its last millisecond against the sound's own last millisecond): then the
// stop is a click and it is faded. A sound that stops where it would end
// anyway (in silence, a decay, a loop's own last level) keeps its end.
bool EndsInAClick(const int32_t* made, int64_t madeCount, const int32_t* sound, int64_t soundCount, int32_t stride,
                  int32_t sampleRate)
{
    const int64_t window = std::max(1, sampleRate / 1000);
    const int64_t last = std::min(window, madeCount), own = std::min(window, soundCount);
    return Loudest(made + (madeCount - last) * stride, last, stride) >
           1.25 * Loudest(sound + (soundCount - own) * stride, own, stride) + 0.02 * Loudest(sound, soundCount, stride);
}

// The last fade of frames frames (channels interleaved) fall to silence along
// a raised cosine; the last frame is 0.
void FadeOut(int32_t* samples, int32_t frames, int32_t channels, int32_t sampleRate)
{
    const int32_t fade = std::max(1, std::min(sampleRate / 1000 * kFadeMs, frames / 16));
    for (int32_t j = 0; j < fade; ++j)
    {
        const double gain = 0.5 + 0.5 * std::cos(M_PI * (j + 1) / fade);
        int32_t* frame = samples + static_cast<size_t>(frames - fade + j) * channels;
        for (int32_t c = 0; c < channels; ++c)
            frame[c] = static_cast<int32_t>(frame[c] * gain);
    }
}

// The frames input too short to stretch takes once resampled to the pitch.
int32_t ResampledFrames(int32_t inputFrames, double pitch)
{
    const double made = std::ceil(static_cast<double>(inputFrames) / pitch);
    return made >= kVosStretchMaxFrames ? kVosStretchMaxFrames : std::max(1, static_cast<int32_t>(made));
}

// Pitch by linear interpolation alone, for input too short to stretch: the
// sound keeps its shape and takes input / pitch frames, cut or padded with
// silence to the output length. Answers whether the cut left a click.
bool ResampleOnly(const int32_t* input, int32_t inputFrames, int32_t channels, int32_t* output, int32_t outputFrames,
                  double pitch, int32_t sampleRate)
{
    const int32_t frames = std::min(outputFrames, ResampledFrames(inputFrames, pitch));
    for (int32_t j = 0; j < outputFrames; ++j)
        for (int32_t c = 0; c < channels; ++c)
        {
            int32_t v = 0;
            if (j < frames)
            {
                const double at = j * pitch;
                const int32_t k = std::min(static_cast<int32_t>(at), inputFrames - 1);
                const double f = at - k;
                const double a = input[static_cast<size_t>(k) * channels + c];
                const double b = k + 1 < inputFrames ? input[(static_cast<size_t>(k) + 1) * channels + c] : 0.0;
                v = static_cast<int32_t>(a + (b - a) * f);
            }
            output[static_cast<size_t>(j) * channels + c] = v;
        }
    if (frames >= ResampledFrames(inputFrames, pitch))
        return false;
    for (int32_t c = 0; c < channels; ++c)
        if (EndsInAClick(output + c, frames, input + c, inputFrames, channels, sampleRate))
            return true;
    return false;
}

int32_t ToFixed24(double v)
{
    const double f = v * kOne;
    return f >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(f);
}

// What one stretch made: the output samples written and the input samples
// at the end it did not reach (fewer than one period).
struct Stretched
{
    int32_t written = 0;
    int32_t unused = 0;
};

// Stretches input into target samples of output by ratio (8.24), repeating
// or dropping whole periods n input samples apart. The output begins with the
// input's own start (the period before the input is silence: nothing to
// repeat or drop there), and the end lands within one period of the input's
// end: a step repeats or drops a period only while the rest of the input is
// short of the rest of the output or exceeds it by a period, and the last
// steps take every repeat still needed, so the output is filled and never
// runs out of input. Input shorter than two periods is copied.
Stretched Stretch(const int32_t* input, int32_t inputSamples, int32_t* output, int32_t target,
                  int32_t shortestPeriod, int32_t longestPeriod, int32_t ratio)
{
    Stretched result;
    if (target <= 0 || inputSamples <= 0)
        return result;
    const int64_t N = inputSamples;
    const PaddedInput in(input, inputSamples);
    int64_t p = 0;   // input position
    int64_t o = 0;   // output position
    auto copy = [&](int64_t count) {
        std::memcpy(output + o, input + p, static_cast<size_t>(count) * sizeof(int32_t));
        o += count;
        p += count;
    };

    if (ratio == kOne)
    {
        copy(std::min<int64_t>(target, N));
    }
    else if (ratio > kOne)
    {
        const int32_t denominator = (ratio - kOne) >> 4;  // r - 1 in 12.20
        while (p < N && o < target)
        {
            const int32_t L = in.Period(static_cast<int32_t>(p), shortestPeriod, longestPeriod);
            const int64_t n = denominator > 0 ? (static_cast<int64_t>(L) << 20) / denominator : N;
            const int32_t step = kOne / L;
            int64_t deficit = (target - o) - (N - p);
            bool moved = false;
            if (deficit > 0 && p >= L && N - p >= L)
            {
                // Repeat one period: from the signal at p into the period before
                // it. The run that reaches the input's last (longest) period
                // makes every repeat still needed.
                int64_t repeats = N - p - n < longestPeriod ? (deficit + L - 1) / L : 1;
                for (; repeats > 0 && o < target; --repeats)
                    for (int32_t k = 0; k < L && o < target; ++k, ++o)
                        output[o] = Mix(in.At(p + k - L), (k + 1) * step, in.At(p + k), (L - k) * step);
                deficit = (target - o) - (N - p);
                moved = true;
            }
            int64_t m = std::min<int64_t>({n, N - p, target - o});
            // A repeat still to come needs a period of input after it.
            if (deficit > 0)
                m = std::min<int64_t>(m, std::max<int64_t>(0, N - p - longestPeriod));
            if (m == 0 && !moved)
                m = std::min<int64_t>(N - p, target - o);  // too short to repeat: what is left
            copy(m);
        }
    }
    else
    {
        const int32_t fraction = ratio >> 4;                // r in 12.20
        const int32_t denominator = (kOne - ratio) >> 4;    // 1 - r in 12.20
        bool first = true;
        while (p < N && o < target)
        {
            const int32_t L = in.Period(static_cast<int32_t>(p), shortestPeriod, longestPeriod);
            const int64_t n = denominator > 0 ? (static_cast<int64_t>(L) * fraction) / denominator : N;
            const int32_t step = kOne / L;
            int64_t excess = (N - p) - (target - o);
            // The first run takes the first period too (what the first drop
            // would skip is the silence before the input).
            int64_t m = std::min<int64_t>({first ? L + n : n, N - p, target - o});
            bool moved = false;
            if (!first && excess >= L && o >= L)
            {
                // Drop periods: the last L output samples fade into the signal
                // that far on. One a step; the run that fills the output drops
                // every period still to drop. They fade from what they hold
                // (the input before p, unless a run shorter than a period left
                // part of the last crossfade there).
                const int64_t skip = (m == target - o ? excess / L : 1) * L;
                for (int32_t k = 0; k < L; ++k)
                    output[o - L + k] =
                        Mix(output[o - L + k], (L - k) * step, in.At(p + skip + k - L), (k + 1) * step);
                p += skip;
                excess -= skip;
                moved = true;
                m = std::min<int64_t>({n, N - p, target - o});
            }
            // A drop still to come needs the output unfilled and a period of it to fade.
            if (excess >= L && m == target - o && o + m - 1 >= longestPeriod)
                --m;
            if (m == 0 && !moved)
                m = std::min<int64_t>(N - p, target - o);  // nothing to drop from: what is left
            copy(m);
            first = false;
        }
    }
    result.written = static_cast<int32_t>(o);
    result.unused = static_cast<int32_t>(N - p);
    return result;
}

}  // namespace

int32_t VosTimeStretch(const int32_t* input, int32_t inputSamples, int32_t* output, int32_t outputCapacity,
                       int32_t shortestPeriod, int32_t longestPeriod, int32_t ratio)
{
    if (!input || !output || inputSamples <= 0 || outputCapacity <= 0 || ratio <= 0 || shortestPeriod <= 0 ||
        longestPeriod < shortestPeriod)
        return 0;
    const float targetReal = static_cast<float>(ratio) * (1.0f / kOne) * static_cast<float>(inputSamples);
    // The target never exceeds the caller's capacity.
    const int32_t target =
        targetReal >= static_cast<float>(outputCapacity) ? outputCapacity : static_cast<int32_t>(targetReal);
    return Stretch(input, inputSamples, output, target, shortestPeriod, longestPeriod, ratio).written;
}

int32_t VosTimePitchLength(int32_t inputFrames, int32_t sampleRate, float pitchRatio)
{
    if (inputFrames <= 0 || sampleRate < kVosStretchMinRate || sampleRate > kVosStretchMaxRate ||
        !std::isfinite(pitchRatio) || pitchRatio < 1.0f / kVosStretchMaxPitchRatio ||
        pitchRatio > kVosStretchMaxPitchRatio)
        return inputFrames;
    const double stageFrames = pitchRatio < 1.0f ? inputFrames / static_cast<double>(pitchRatio) : inputFrames;
    return stageFrames < 2.0 * (sampleRate / 50) ? ResampledFrames(inputFrames, pitchRatio) : inputFrames;
}

bool VosTimePitchStretch(const int32_t* input, int32_t inputFrames, int32_t channels, int32_t* output,
                         int32_t outputFrames, int32_t sampleRate, float pitchRatio)
{
    if (!input || !output || inputFrames <= 0 || outputFrames <= 0 || inputFrames > kVosStretchMaxFrames ||
        outputFrames > kVosStretchMaxFrames || (channels != 1 && channels != 2) ||
        sampleRate < kVosStretchMinRate || sampleRate > kVosStretchMaxRate || !std::isfinite(pitchRatio) ||
        pitchRatio < 1.0f / kVosStretchMaxPitchRatio || pitchRatio > kVosStretchMaxPitchRatio)
        return false;

    const int32_t shortest = sampleRate / 100;
    const int32_t longest = sampleRate / 50;
    // The period search needs two windows of signal: on less it finds the
    // silence around the input, and the stretch drops or fades the sound.
    const double stageFrames = pitchRatio < 1.0f ? inputFrames / static_cast<double>(pitchRatio) : inputFrames;
    if (stageFrames < 2.0 * longest)
    {
        if (ResampleOnly(input, inputFrames, channels, output, outputFrames, pitchRatio, sampleRate))
            FadeOut(output, outputFrames, channels, sampleRate);
        return true;
    }
    const float timeRatio = static_cast<float>(outputFrames) / static_cast<float>(inputFrames);
    const int32_t time = ToFixed24(timeRatio);
    const int32_t pitch = ToFixed24(pitchRatio);
    const int32_t stretch = ToFixed24(static_cast<double>(timeRatio) * pitchRatio);
    const double k = std::max({1.0, 1.0 / pitchRatio, static_cast<double>(timeRatio) * pitchRatio});
    const double capacityReal = std::max(inputFrames, outputFrames) * k;
    if (capacityReal > 16.0 * kVosStretchMaxFrames)
        return false;
    const int32_t capacity = static_cast<int32_t>(capacityReal) + 1;
    const size_t bufferSamples = static_cast<size_t>(capacity) + 2 * static_cast<size_t>(longest);

    // Per channel: the input copy and the output, zero-filled, data after one longest period.
    int32_t* buffers[4] = {};
    for (int32_t i = 0; i < 2 * channels; ++i)
    {
        buffers[i] = static_cast<int32_t*>(KxMalloc(bufferSamples * sizeof(int32_t)));
        if (!buffers[i])
        {
            for (int32_t j = 0; j < i; ++j)
                KxFree(buffers[j]);
            return false;
        }
        std::memset(buffers[i], 0, bufferSamples * sizeof(int32_t));
    }

    int32_t* results[2] = {};
    bool cut = false;  // the stretch cut the sound's end off, leaving a click
    for (int32_t c = 0; c < channels; ++c)
    {
        int32_t* a = buffers[2 * c] + longest;
        int32_t* b = buffers[2 * c + 1] + longest;
        for (int32_t f = 0; f < inputFrames; ++f)
            a[f] = input[static_cast<size_t>(f) * channels + c];
        if (pitch == kOne)
        {
            const Stretched made = Stretch(a, inputFrames, b, outputFrames, shortest, longest, time);
            cut = cut || (made.unused > 0 && EndsInAClick(b, made.written, a, inputFrames, 1, sampleRate));
            results[c] = b;
        }
        else if (pitch < kOne)
        {
            // Resampling by P lengthens and lowers; the stretch by T x P restores the length.
            KxResample resampler(1, pitch);
            const int32_t resampled = resampler.Process(a, inputFrames, b, std::min<int32_t>(
                                                                                capacity, static_cast<int32_t>(inputFrames / pitchRatio)));
            std::memset(a, 0, static_cast<size_t>(capacity) * sizeof(int32_t));
            const Stretched made = Stretch(b, resampled, a, outputFrames, shortest, longest, stretch);
            cut = cut || (made.unused > 0 && EndsInAClick(a, made.written, b, resampled, 1, sampleRate));
            results[c] = a;
        }
        else
        {
            // Stretched to what the resampling by P reads for the output's frames.
            const double last = static_cast<double>(outputFrames) * pitch / kOne - 1.0;  // where the last frame reads
            const int32_t stretchedFrames =
                static_cast<int32_t>(std::min<double>(capacity + longest, std::floor(last) + 2.0));
            const Stretched made = Stretch(a, inputFrames, b, stretchedFrames, shortest, longest, stretch);
            cut = cut || (made.unused > 0 && EndsInAClick(b, made.written, a, inputFrames, 1, sampleRate));
            std::memset(a, 0, static_cast<size_t>(capacity) * sizeof(int32_t));
            KxResample resampler(1, pitch);
            const int32_t resampled = resampler.Process(b, made.written, a, std::min(capacity, outputFrames));
            // The resampler's last frame holds the last one it was given: read it where it falls.
            const int32_t k = static_cast<int32_t>(last);
            if (resampled == outputFrames && k + 1 < made.written)
                a[outputFrames - 1] = static_cast<int32_t>(b[k] + (static_cast<double>(b[k + 1]) - b[k]) * (last - k));
            results[c] = a;
        }
    }

    if (channels == 1)
        std::memcpy(output, results[0], static_cast<size_t>(outputFrames) * sizeof(int32_t));
    else
        VosInterleave(results[0], results[1], outputFrames, output);
    if (cut)
        FadeOut(output, outputFrames, channels, sampleRate);
    for (int32_t i = 0; i < 2 * channels; ++i)
        KxFree(buffers[i]);
    return true;
}
