/*
 * Sample loops for clipping, gain, format conversion, stereo layout, period search, exponential
 * lookup and panning on 8.24 buffers. Most gain routines treat zero and unity gain apart, which
 * saves the multiplication. The pan routines get their side gains from PanToGains, which reads the
 * shared pan curve, and fall back on VosGainApply when the pan stays centred. Nothing is
 * remembered between calls, so a ramp across blocks needs its start and end values from the
 * caller.
 */
#include "sound/dsp/VosMixKernels.h"

#include <cstdlib>
#include <cstring>

#include "base/KxFixed.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/dsp/VosFixedOps.h"


// ---------------------------------------------------------------------------
// Soft clipper

int32_t SoftClipSample(int32_t x)
{
    if (x > kSoftClipKnee)
    {
        if (x > kSoftClipCurveEnd)
            return vos_fixed_ops::Add(FixedMultiply(kSoftClipOuterSlope, x), kSoftClipCeiling);
        // d is the distance to the curve end. Its square vanishes there, so the curve meets the
        // ceiling exactly at that point.
        const int32_t d = x - kSoftClipCurveEnd;
        const int32_t dd = FixedMultiply(d, d);
        return kSoftClipCeiling - FixedMultiply(kSoftClipCoefficient, dd);
    }
    // Mirror of the positive side, with the signs of the curve and the ceiling reversed.
    if (x < -kSoftClipKnee)
    {
        if (x < -kSoftClipCurveEnd)
            return FixedMultiply(kSoftClipOuterSlope, x) - kSoftClipCeiling;
        const int32_t d = x + kSoftClipCurveEnd;
        const int32_t dd = FixedMultiply(d, d);
        return FixedMultiply(kSoftClipCoefficient, dd) - kSoftClipCeiling;
    }
    return x;
}

void SoftClip(int32_t* samples, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        samples[i] = SoftClipSample(samples[i]);
}

// ---------------------------------------------------------------------------
// Block gain

void VosMixAdd(int32_t n, int32_t* destination, const int32_t* source, int32_t gain)
{
    // Adding silence changes nothing, so the destination stays as it is; VosGainCopy clears it
    // instead.
    if (gain == 0)
        return;
    if (gain == kVosUnityGain)
    {
        for (int32_t i = 0; i < n; ++i)
            destination[i] = vos_fixed_ops::Add(destination[i], source[i]);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        destination[i] = vos_fixed_ops::Add(destination[i], FixedMultiply(source[i], gain));
}

void VosGainApply(int32_t n, int32_t* samples, int32_t gain)
{
    if (gain == kVosUnityGain || n <= 0)
        return;
    if (gain == 0)
    {
        std::memset(samples, 0, static_cast<size_t>(n) * sizeof(int32_t));
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        samples[i] = FixedMultiply(samples[i], gain);
}

void VosGainRamp(int32_t n, int32_t* samples, int32_t startGain, int32_t endGain)
{
    if (n <= 0 || (startGain == kVosUnityGain && endGain == kVosUnityGain))
        return;
    if (startGain == endGain)
    {
        VosGainApply(n, samples, startGain);  // 0 clears
        return;
    }
    // The difference is taken in 64 bits because two gains of opposite sign can lie further apart
    // than int32 holds.
    const float step = static_cast<float>(endGain - static_cast<int64_t>(startGain)) / 16777216.0f / n;
    float g = static_cast<float>(startGain) / 16777216.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        // Stepping before use makes the last sample land on the end gain, up to float rounding:
        // from 0 to 1.0 over 4 samples the gains are 0.25, 0.5, 0.75 and 1.0.
        g += step;
        samples[i] = kx_fixed_detail::TruncToInt32(static_cast<double>(static_cast<float>(samples[i]) * g));
    }
}

void VosGainCopy(int32_t n, int32_t* destination, const int32_t* source, int32_t gain)
{
    if (n <= 0)
        return;
    // The unity copy tolerates overlapping buffers. The scaling loop runs upwards, so a
    // destination starting inside the source, past its first sample, would make it read values
    // already scaled.
    if (gain == 0)
        std::memset(destination, 0, static_cast<size_t>(n) * sizeof(int32_t));
    else if (gain == kVosUnityGain)
        std::memmove(destination, source, static_cast<size_t>(n) * sizeof(int32_t));
    else
        for (int32_t i = 0; i < n; ++i)
            destination[i] = FixedMultiply(source[i], gain);
}

// ---------------------------------------------------------------------------
// 16-bit PCM

void VosPcm16ToFixed(int32_t n, int32_t* destination, const int16_t* source, int32_t gain)
{
    if (n <= 0)
        return;
    // A 16-bit sample of 16384 becomes 8388608, which is 0.5 in 8.24.
    if (gain == 0)
        std::memset(destination, 0, static_cast<size_t>(n) * sizeof(int32_t));
    else if (gain == kVosUnityGain)
        for (int32_t i = 0; i < n; ++i)
            destination[i] = vos_fixed_ops::FromPcm16(source[i]);
    else
        for (int32_t i = 0; i < n; ++i)
            destination[i] = FixedMultiply(vos_fixed_ops::FromPcm16(source[i]), gain);
}

void VosPcm16MonoToStereoFixed(int32_t n, int32_t* destination, const int16_t* source, int32_t gain)
{
    if (n <= 0)
        return;
    // n counts output samples, not frames: n 4 reads source samples 0, 0, 1 and 1.
    if (gain == 0)
        std::memset(destination, 0, static_cast<size_t>(n) * sizeof(int32_t));
    else if (gain == kVosUnityGain)
        for (int32_t i = 0; i < n; ++i)
            destination[i] = vos_fixed_ops::FromPcm16(source[i >> 1]);
    else
        for (int32_t i = 0; i < n; ++i)
            destination[i] = FixedMultiply(vos_fixed_ops::FromPcm16(source[i >> 1]), gain);
}

// ---------------------------------------------------------------------------
// Stereo layout

void DspInterleaveStereo(int32_t* frames, const int32_t* left, const int32_t* right, int32_t n)
{
    // n counts frames. The output must not share memory with left, since writing frame 0 would
    // destroy left[1] before it is read.
    for (int32_t i = 0; i < n; ++i)
    {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }
}

void DspDeinterleaveStereo(const int32_t* frames, int32_t* left, int32_t* right, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        left[i] = frames[2 * i];
        right[i] = frames[2 * i + 1];
    }
}

// n counts mono samples and the buffer needs room for 2 n values. With n 3, sample 2 goes to slots
// 4 and 5, then sample 1 to slots 2 and 3.
int32_t* DspMonoToStereoInPlace(int32_t n, int32_t* samples)
{
    // From the end down, so no mono sample is overwritten before it is read.
    for (int32_t k = n - 1; k >= 0; --k)
    {
        const int32_t v = samples[k];
        samples[2 * k] = v;
        samples[2 * k + 1] = v;
    }
    return samples;
}

// ---------------------------------------------------------------------------
// Period search

int32_t DspFindPeriod(const int32_t* samples, int32_t n, int32_t minimumLag, int32_t maximumLag)
{
    // Stays the answer when the lag range is empty or every sum reaches the 32-bit limit.
    int32_t best = minimumLag;
    int64_t bestSum = INT32_MAX;
    for (int32_t lag = minimumLag; lag <= maximumLag; ++lag)
    {
        int64_t sum = 0;
        for (int32_t i = 0; i < n; ++i)
        {
            // Looks back by the lag, so maximumLag samples must be readable before the start of
            // the buffer.
            const int64_t d = static_cast<int64_t>(samples[i]) - samples[i - lag];
            // Dropping 16 bits means differences below 65536 count as zero.
            sum += (d < 0 ? -d : d) >> 16;
        }
        if (sum > INT32_MAX)
            sum = INT32_MAX;  // a 32-bit sum would have wrapped here
        // The strict comparison keeps the smallest lag when several sums are equal.
        if (sum < bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Exponential lookup

namespace {

constexpr int32_t kExpLast = kVosExpTableSize - 1;
constexpr int32_t kLn127 = 0x4D81CA8;  // ln 127 in 8.24
constexpr int32_t kExpCeiling = 0x7F000000;  // 127.0

// Handles indexes past the table by multiplying entries. The first round only reduces the index,
// because value already holds the last entry: 5000 becomes table[4095] times table[904]. Callers
// pass indexes of at least 4096.
int32_t ExpChain(const int32_t* table, int64_t i)
{
    int32_t value = table[kExpLast];
    bool first = true;
    while (i >= kVosExpTableSize)
    {
        i -= kVosExpTableSize;
        if (!first)
            value = FixedMultiply(value, table[kExpLast]);
        first = false;
    }
    return FixedMultiply(value, table[i]);
}

}  // namespace

int32_t DspExpLookup(const int32_t* negativeTable, const int32_t* positiveTable, int32_t x)
{
    if (x >= 0)
    {
        // The tables hold 1024 entries per unit, so 1.0 (0x1000000) becomes index 1024.
        const int32_t i = x >> 14;
        if (i <= kExpLast)
            return positiveTable[i];
        // Larger results would soon leave the 8.24 range. The limit also keeps the index at 4960
        // or below, so the positive chain needs just one round.
        if (x > kLn127)
            return kExpCeiling;
        return ExpChain(positiveTable, i);
    }
    // Negating in 64 bits keeps the smallest int32 valid; it gives index 131072 and 32 rounds in
    // ExpChain.
    const int64_t i = (-static_cast<int64_t>(x)) >> 14;
    if (i <= kExpLast)
        return negativeTable[i];
    return ExpChain(negativeTable, i);
}

// ---------------------------------------------------------------------------
// Pan

int32_t PanToGains(int32_t pan, int32_t* rightGain)
{
    const int32_t* curve = GetDspPanCurve();
    pan = pan < 0 ? 0 : (pan > 127 ? 127 : pan);  // the curve has 129 entries
    int32_t left = kVosUnityGain;
    int32_t right = kVosUnityGain;
    // Only the side being panned away from is lowered; the other stays at unity. Pan 127 reads
    // entry 128 for the left and pan 0 reads it for the right, which silences that side.
    if (pan > kVosPanCentre)
        left = curve[2 * (pan - 63)];
    else if (pan < kVosPanCentre)
        right = curve[2 * (64 - pan)];
    if (rightGain)
        *rightGain = right;
    return left;
}

namespace {

void ApplyStereoGains(int32_t frames, int32_t* samples, int32_t left, int32_t right)
{
    for (int32_t f = 0; f < frames; ++f)
    {
        samples[2 * f] = FixedMultiply(samples[2 * f], left);
        samples[2 * f + 1] = FixedMultiply(samples[2 * f + 1], right);
    }
}

}  // namespace

void DspPanGain(int32_t n, int32_t* samples, int32_t pan, int32_t gain)
{
    if (n <= 0)
        return;
    if (gain == 0)
    {
        std::memset(samples, 0, static_cast<size_t>(n) * sizeof(int32_t));
        return;
    }
    if (pan != kVosPanCentre)
    {
        int32_t right = 0;
        const int32_t left = PanToGains(pan, &right);
        // Folding the gain into both side gains first leaves one multiplication per sample.
        ApplyStereoGains(n / 2, samples, FixedMultiply(left, gain), FixedMultiply(right, gain));
        return;
    }
    VosGainApply(n, samples, gain);  // unity does nothing
}

void DspPanGainRamp(int32_t n, int32_t* samples, int32_t endPan, int32_t startPan, int32_t endGain,
                    int32_t startGain)
{
    if (n <= 0)
        return;
    if (startGain == 0 && endGain == 0)
    {
        std::memset(samples, 0, static_cast<size_t>(n) * sizeof(int32_t));
        return;
    }
    if (startPan == kVosPanCentre && endPan == kVosPanCentre && startGain == endGain)
    {
        VosGainApply(n, samples, startGain);
        return;
    }
    const int32_t frames = n / 2;
    if (frames <= 0)
        return;
    // The reciprocal of the frame count in 8.24: 4 frames give 0x400000, so a ramp from 0 to 1.0
    // uses gains 0, 0.25, 0.5 and 0.75.
    const int32_t step = static_cast<int32_t>((1.0f / static_cast<float>(frames)) * 16777216.0f);
    const int32_t gainStep = FixedMultiply(vos_fixed_ops::Sub(endGain, startGain), step);
    int32_t g = startGain;
    const int64_t panSpan = static_cast<int64_t>(endPan) - startPan;
    for (int32_t f = 0; f < frames; ++f)
    {
        // The 64-bit product avoids overflow. Like the gain, the pan stops short of its end value,
        // which is left for the next block to start from: 0 to 64 over 4 frames gives 0, 16, 32
        // and 48.
        const int32_t pan = static_cast<int32_t>(startPan + panSpan * f / frames);
        int32_t right = 0;
        const int32_t left = PanToGains(pan, &right);
        samples[2 * f] = FixedMultiply(samples[2 * f], FixedMultiply(left, g));
        samples[2 * f + 1] = FixedMultiply(samples[2 * f + 1], FixedMultiply(right, g));
        g = vos_fixed_ops::Add(g, gainStep);
    }
}
