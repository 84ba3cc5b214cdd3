/*
 * Compresses and limits a block sample by sample. SetParameter and SetFormat store values and
 * raise m_recompute; the next Process copies them under the sound lock, lets Recompute turn them
 * into a Derived record of gains and coefficients, and works from its local copies for the whole
 * block. Each sample goes through Detect, which updates the channel's envelope, and then Compute,
 * which chooses the gain from it. Envelopes and mean squares carry over from block to block until
 * Init zeroes them.
 */
#include "synth/units/VosFxPCompressor.h"

#include <cstring>

#include "sound/VosContext.h"
#include "sound/dsp/DspFixedMath.h"
#include "synth/fx/VosFxFixed.h"
#include "synth/units/VosFxEffectLimits.h"

const char* const kVosCompressorMicrophonePreset =
    "<fxm> <unit t=\"compressor\" p=\"1024=0;1025=.022;1026=.344;1027=2.6;1028=-20.;1029=-2.;1030=6.4;1031=6.4\"/>"
    "</fxm>";

namespace {

constexpr int32_t kCompressorUnity = 0x1000000;
constexpr int32_t kTwelve = 0xC000000;
// This is a gain of about 127, just inside the 128 at which 8.24 ends.
constexpr int32_t kOnsetLimit = 2757496;  // 16.16 decibels, just over 42 dB

enum : int32_t
{
    kParamMode = 1024,
    kParamAttack,
    kParamRelease,
    kParamRatio,
    kParamThreshold,
    kParamLimit,
    kParamInputGain,
    kParamOutputGain,
};

// Each index is the parameter id minus 1024, so this list must keep the order of the ids above.
enum : int32_t
{
    kMode = 0,
    kAttack,
    kRelease,
    kRatio,
    kThreshold,
    kLimit,
    kInputGain,
    kCompressorOutputGain,
};

inline int32_t CompressorSaturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

inline int32_t CompressorClamp(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}

inline int64_t CompressorMul(int64_t a, int64_t b)
{
    return (a * b) >> 24;
}

// 1 - 2^-k: the one-pole coefficient of k = 1 / (rate x time).
int32_t Coefficient(int64_t k)
{
    return kCompressorUnity - Exp2Fixed(-CompressorSaturate(k));
}

// In place, held at the ends of 8.24 rather than wrapped.
void Scale(int32_t* block, int32_t n, int32_t gain)
{
    for (int32_t i = 0; i < n; ++i)
        block[i] = CompressorSaturate(CompressorMul(block[i], gain));
}

struct CompressorSoundLock
{
    explicit CompressorSoundLock(VosContext* context) : context(context) { VosLockContext(context); }
    ~CompressorSoundLock() { VosUnlockContext(context); }
    VosContext* context;
};

} // namespace

VosFxP* VosFxPCompressor::Construct(const VosFxInitRecord*)
{
    return new VosFxPCompressor;
}

bool VosFxPCompressor::Init(const VosFxInitRecord* record)
{
    m_soundContext = record && record->size >= static_cast<int32_t>(sizeof(VosFxInitRecord)) ? record->context : nullptr;
    m_ownFormat = VosFxFormat{};
    m_timeScale = 0;
    m_usable = 0;
    std::memset(m_parameters, 0, sizeof m_parameters);
    m_derived = Derived{};
    m_parameters[kMode] = 0;
    m_parameters[kAttack] = 16777;        // 0.001 s
    m_parameters[kRelease] = 1677721;     // 0.1 s
    m_parameters[kRatio] = 2 * kCompressorUnity;
    m_parameters[kThreshold] = static_cast<int32_t>(0xF6000000);  // -10 dB
    m_parameters[kLimit] = static_cast<int32_t>(0xFD000000);      // -3 dB
    m_parameters[kInputGain] = 0;
    m_parameters[kCompressorOutputGain] = 0;
    m_meanSquare[0] = m_meanSquare[1] = 0;
    m_envelope[0] = m_envelope[1] = 0;
    // m_derived is all zero here and must not be used before the first block recomputes it.
    m_recompute = 1;
    if (!VosFxP::Init(record))
        return false;
    m_soundContext = m_context;
    return true;
}

int32_t VosFxPCompressor::SetFormat(const VosFxFormat* format)
{
    if (!format)
        return -999;
    std::memcpy(&m_ownFormat, format, sizeof m_ownFormat);
    m_usable = VosFxFormatUsable(m_ownFormat) ? 1 : 0;
    if (!m_usable)
        return -999;
    // 16 / rate instead of 1 / rate keeps four more bits, 5592 rather than 349 at 48000 Hz;
    // Recompute shifts them out again.
    m_timeScale = static_cast<int32_t>((int64_t(16) << 24) / m_ownFormat.sampleRate);
    // The time coefficients depend on the rate.
    CompressorSoundLock lock(m_soundContext);
    m_recompute = 1;
    return 0;
}

int32_t VosFxPCompressor::SetParameter(int32_t id, int64_t value)
{
    if (id < kParamMode || id > kParamOutputGain)
        return VosFxP::SetParameter(id, value);
    CompressorSoundLock lock(m_soundContext);
    m_recompute = 1;
    m_parameters[id - kParamMode] = static_cast<int32_t>(value);
    return 0;
}

intptr_t VosFxPCompressor::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/compressor/gui2");
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Compressor");
        default: return VosFxP::GetInfo(selector);
    }
}

void VosFxPCompressor::Recompute(const int32_t* p, Derived& d) const
{
    // Nothing below divides by a time, ratio or level outside these ranges.
    const int32_t attack = p[kAttack] < kVosCompressorMinTime ? kVosCompressorMinTime : p[kAttack];
    const int32_t release = p[kRelease] < kVosCompressorMinTime ? kVosCompressorMinTime : p[kRelease];
    const int32_t ratio = p[kRatio] < kVosCompressorMinRatio ? kVosCompressorMinRatio : p[kRatio];
    const int32_t thresholdDb = CompressorClamp(p[kThreshold], kVosCompressorMinLevelDb, kVosCompressorMaxLevelDb);
    const int32_t limitDb = CompressorClamp(p[kLimit], kVosCompressorMinLevelDb, kVosCompressorMaxLevelDb);
    const int32_t inputDb = CompressorClamp(p[kInputGain], kVosCompressorMinLevelDb, kVosCompressorMaxLevelDb);
    const int32_t outputDb = CompressorClamp(p[kCompressorOutputGain], kVosCompressorMinLevelDb, kVosCompressorMaxLevelDb);

    const int64_t scaled = static_cast<int64_t>(m_timeScale) << 24;
    // For 0.001 s at 48000 Hz, 5592 << 24 over 16777, shifted down by 4, is 349504, or about 1/48
    // in 8.24. The gap to the target shrinks by 2^-k per sample, so half of it closes in 48
    // samples.
    const int64_t ka = (scaled / attack) >> 4;
    int64_t kr;
    // In RMS mode the mean square already lags by the attack time, so the envelope gets only the
    // rest of the release. With no rest, k goes to the top of its range and the envelope falls
    // almost at once.
    if (p[kMode] == 0)
        kr = (scaled / release) >> 4;
    else
        kr = attack < release ? (scaled / (release - attack)) >> 4 : INT32_MAX;
    d.attackCoefficient = Coefficient(ka);
    d.releaseCoefficient = Coefficient(kr);

    d.inputGain = DbToGainFixed(inputDb);
    d.outputGain = DbToGainFixed(outputDb);
    d.thresholdLevel = DbToGainFixed(thresholdDb);
    d.limitLevel = DbToGainFixed(limitDb);

    d.inverseRatio = CompressorSaturate((int64_t(1) << 48) / ratio);
    d.inverseRatioLess1 = d.inverseRatio - kCompressorUnity;
    // 1/T is kept in 20.12 because it outgrows 8.24 once the threshold is under about -42 dB.
    d.inverseThreshold = (int64_t(kCompressorUnity) * 4096) / d.thresholdLevel;
    d.inverseLimit = (int64_t(kCompressorUnity) * 4096) / d.limitLevel;

    // Solves T + (x - T) / R = L for x: with T = -10, L = -3 and R = 2 it is (-3 + 5) / 0.5 = 4
    // dB. The decibels are in 16.16 since a high ratio can take x past 128. With the threshold at
    // or above the limit, the onset is the limit itself and the ratio never comes into play.
    if (thresholdDb < limitDb)
    {
        // 16.16 decibels of input at which the compressed output reaches the limit.
        const int64_t x = (((static_cast<int64_t>(limitDb >> 8)) - CompressorMul(thresholdDb >> 8, kCompressorUnity - d.inverseRatio)) *
                           kCompressorUnity) / d.inverseRatio;
        // No envelope can exceed an onset of INT32_MAX, so the limiter never acts; an onset of 0
        // limits every envelope above zero.
        if (x > kOnsetLimit)
            d.limitOnset = INT32_MAX;
        else if (x < -kOnsetLimit)
            d.limitOnset = 0;
        else
            d.limitOnset = DbToGainFixed(static_cast<int32_t>(x) * 256);
    }
    else
        d.limitOnset = d.limitLevel;
}

int32_t VosFxPCompressor::Detect(int32_t channel, int32_t sample, const Derived& d, int32_t rms)
{
    int32_t& envelope = m_envelope[channel];
    // Widened first, as the magnitude of INT32_MIN does not fit in 32 bits.
    const int64_t a = sample < 0 ? -static_cast<int64_t>(sample) : sample;
    if (!rms)
    {
        const int64_t c = envelope < a ? d.attackCoefficient : d.releaseCoefficient;
        envelope = CompressorSaturate(CompressorMul(kCompressorUnity - c, envelope) + CompressorMul(c, a));
        return envelope;
    }
    // Samples beyond about 11.3 square to more than 128 and are held at the top of 8.24.
    const int64_t square = CompressorSaturate(CompressorMul(sample, sample));
    const int32_t m = CompressorSaturate(CompressorMul(kCompressorUnity - d.attackCoefficient, m_meanSquare[channel]) +
                               CompressorMul(d.attackCoefficient, square));
    const int32_t r = FixedSqrt(m);
    // A rise is taken at once because the attack is already in the mean square; only the fall is
    // smoothed.
    if (envelope >= r)
        envelope = CompressorSaturate(CompressorMul(kCompressorUnity - d.releaseCoefficient, envelope) + CompressorMul(d.releaseCoefficient, r));
    else
        envelope = r;
    m_meanSquare[channel] = m;
    return envelope;
}

int32_t VosFxPCompressor::Compute(int32_t envelope, int32_t sample, const Derived& d)
{
    // Tested first, since above the onset the limit replaces the ratio. The onset is never
    // negative, so the envelope divided by is positive. A limit of 0.708 and an envelope of 2.0
    // give a gain of 0.354.
    if (d.limitOnset < envelope)
        // The output envelope is held at the limit.
        return CompressorSaturate(CompressorMul(sample, (static_cast<int64_t>(d.limitLevel) << 24) / envelope));
    // For T = 0.316, R = 2 and an envelope of 1.0, the relative level is 3.162 and its log2 1.66;
    // times -0.5 that is -0.83, and 2^-0.83 = 0.562. The gain of -5 dB takes away half of the 10
    // dB above the threshold.
    if (d.thresholdLevel < envelope)
    {
        // (e / T)^(1/R - 1); e / T comes in 20.12, read as 8.24 and put right by 12.0.
        const int32_t relative = CompressorSaturate(CompressorMul(envelope, d.inverseThreshold));
        const int64_t exponent = CompressorMul(d.inverseRatioLess1, static_cast<int64_t>(Log2Fixed(relative)) + kTwelve);
        return CompressorSaturate(CompressorMul(sample, Exp2Fixed(CompressorSaturate(exponent))));
    }
    return sample;
}

int32_t VosFxPCompressor::Process(int32_t* block, void* blockContext)
{
    if (!block || !m_usable)
        return 0;
    int32_t parameters[kParameterCount];
    Derived derived;
    int32_t recompute;
    {
        CompressorSoundLock lock(m_soundContext);
        std::memcpy(parameters, m_parameters, sizeof parameters);
        derived = m_derived;
        recompute = m_recompute;
    }
    if (recompute)
    {
        Recompute(parameters, derived);
        CompressorSoundLock lock(m_soundContext);
        m_derived = derived;
        m_recompute = 0;
    }

    const int32_t n = m_ownFormat.samplesPerBlock;
    // The detector sees this gain when it reads the block, but a key signal is not scaled.
    if (parameters[kInputGain] != 0)
        Scale(block, n, derived.inputGain);

    const int32_t* detector = block;
    const VosFxKeySignalBlock* key = static_cast<const VosFxKeySignalBlock*>(blockContext);
    if (key && key->size == static_cast<int32_t>(sizeof(VosFxKeySignalBlock)) && key->tag == VosFxKeySignalBlock::kTag &&
        key->keySignal)
        detector = key->keySignal;

    const int32_t rms = parameters[kMode] != 0;
    if (m_ownFormat.channels == 2)
    {
        for (int32_t i = 0; i + 1 < n; i += 2)
        {
            // Detect must read a sample before Compute overwrites it, as the detector may be the
            // block itself.
            const int32_t left = Detect(0, detector[i], derived, rms);
            block[i] = Compute(left, block[i], derived);
            const int32_t right = Detect(1, detector[i + 1], derived, rms);
            block[i + 1] = Compute(right, block[i + 1], derived);
        }
    }
    else
    {
        for (int32_t i = 0; i < n; ++i)
            block[i] = Compute(Detect(0, detector[i], derived, rms), block[i], derived);
    }

    // This comes after the limiter, so a positive output gain can lift the signal above the limit.
    if (parameters[kCompressorOutputGain] != 0)
        Scale(block, n, derived.outputGain);
    return 0;
}
