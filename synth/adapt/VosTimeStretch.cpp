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

// Pitch by linear interpolation alone, for input too short to stretch: the
// sound keeps its shape and takes input / pitch frames, cut or padded with
// silence to the output length.
void ResampleOnly(const int32_t* input, int32_t inputFrames, int32_t channels, int32_t* output, int32_t outputFrames,
                  double pitch)
{
    const double made = static_cast<double>(inputFrames) / pitch;
    const int32_t frames = static_cast<int32_t>(std::min<double>(outputFrames, std::max(1.0, std::ceil(made))));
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
}

int32_t ToFixed24(double v)
{
    const double f = v * kOne;
    return f >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(f);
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
    if (target <= 0)
        return 0;
    if (ratio == kOne)
    {
        const int32_t n = std::min(target, inputSamples);
        std::memcpy(output, input, static_cast<size_t>(n) * sizeof(int32_t));
        return n;
    }

    const PaddedInput in(input, inputSamples);
    int32_t p = 0;   // input position
    int64_t o = 0;   // output position
    int64_t written = 0;
    auto put = [&](int64_t at, int32_t value) {
        if (at >= 0 && at < target)
        {
            output[at] = value;
            written = std::max(written, at + 1);
        }
    };

    if (ratio > kOne)
    {
        const int32_t denominator = (ratio - kOne) >> 4;  // r - 1 in 12.20
        while (p < inputSamples && o < target)
        {
            const int32_t L = in.Period(p, shortestPeriod, longestPeriod);
            const int64_t n = denominator > 0 ? (static_cast<int64_t>(L) << 20) / denominator : inputSamples;
            const int32_t step = kOne / L;
            // Repeat one period: from the signal at p into the period before it.
            for (int32_t k = 0; k < L && o < target; ++k, ++o)
                put(o, Mix(in.At(static_cast<int64_t>(p) + k - L), (k + 1) * step, in.At(static_cast<int64_t>(p) + k),
                           (L - k) * step));
            const int64_t m = std::min<int64_t>(n, target - o);
            for (int64_t k = 0; k < m; ++k)
                put(o + k, in.At(p + k));
            o += m;
            p = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(p) + m, INT32_MAX));
            if (m < n)
                break;
        }
    }
    else
    {
        const int32_t fraction = ratio >> 4;                // r in 12.20
        const int32_t denominator = (kOne - ratio) >> 4;    // 1 - r in 12.20
        o = in.Period(0, shortestPeriod, longestPeriod);
        while (p < inputSamples && o < target)
        {
            const int32_t L = in.Period(p, shortestPeriod, longestPeriod);
            const int64_t n = denominator > 0 ? (static_cast<int64_t>(L) * fraction) / denominator : inputSamples;
            const int32_t step = kOne / L;
            o -= L;
            // Drop one period: the last L output samples fade into the signal one period on.
            for (int32_t k = 0; k < L; ++k)
                put(o + k, Mix(in.At(static_cast<int64_t>(p) + k - L), (L - k) * step,
                               in.At(static_cast<int64_t>(p) + k), (k + 1) * step));
            o += L;
            p += L;
            const int64_t m = std::min<int64_t>(n, target - o);
            for (int64_t k = 0; k < m; ++k)
                put(o + k, in.At(p + k));
            o += m;
            p = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(p) + m, INT32_MAX));
            if (m < n)
                break;
        }
    }
    return static_cast<int32_t>(written);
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
        ResampleOnly(input, inputFrames, channels, output, outputFrames, pitchRatio);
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
    for (int32_t c = 0; c < channels; ++c)
    {
        int32_t* a = buffers[2 * c] + longest;
        int32_t* b = buffers[2 * c + 1] + longest;
        for (int32_t f = 0; f < inputFrames; ++f)
            a[f] = input[static_cast<size_t>(f) * channels + c];
        if (pitch == kOne)
        {
            VosTimeStretch(a, inputFrames, b, capacity, shortest, longest, time);
            results[c] = b;
        }
        else if (pitch < kOne)
        {
            // Resampling by P lengthens and lowers; the stretch by T x P restores the length.
            KxResample resampler(1, pitch);
            const int32_t resampled = resampler.Process(a, inputFrames, b, std::min<int32_t>(
                                                                                capacity, static_cast<int32_t>(inputFrames / pitchRatio)));
            std::memset(a, 0, static_cast<size_t>(capacity) * sizeof(int32_t));
            VosTimeStretch(b, resampled, a, capacity, shortest, longest, stretch);
            results[c] = a;
        }
        else
        {
            const int32_t stretched = VosTimeStretch(a, inputFrames, b, capacity, shortest, longest, stretch);
            std::memset(a, 0, static_cast<size_t>(capacity) * sizeof(int32_t));
            KxResample resampler(1, pitch);
            resampler.Process(b, stretched, a, std::min(capacity, outputFrames));
            results[c] = a;
        }
    }

    if (channels == 1)
        std::memcpy(output, results[0], static_cast<size_t>(outputFrames) * sizeof(int32_t));
    else
        VosInterleave(results[0], results[1], outputFrames, output);
    for (int32_t i = 0; i < 2 * channels; ++i)
        KxFree(buffers[i]);
    return true;
}
