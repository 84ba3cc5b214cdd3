/*
 * Filters blocks in place through a chain of second-order sections, one per band in use.
 * SetParameter stores values under the lock and, where the bands are affected, raises m_recompute;
 * the next Process call then derives the band count, base frequency and coefficients before it
 * touches samples. SetFormat supplies the work buffers and sets m_usable as its last step, and
 * until then blocks pass unchanged. Each channel alternates between two buffers, while a running
 * band's history carries its last two inputs and outputs into the next block.
 */
#include "synth/units/VosFxPEqualiser.h"

#include <cmath>
#include <cstring>

#include "sound/VosContext.h"
#include "sound/dsp/DspFixedMath.h"
#include "sound/dsp/DspIirFilter.h"
#include "synth/fx/VosFxFixed.h"
#include "synth/units/VosFxEffectLimits.h"

namespace {

constexpr int32_t kEqualiserUnity = 0x1000000;
constexpr int32_t kHalf = 0x800000;
constexpr int32_t kSqrt2 = 23726566;
constexpr int32_t kTwoPi = 0x6487ED8;
constexpr int32_t kDefaultLowest = 2048000;  // 31.25 Hz
constexpr int32_t kMaxLowestBand = INT32_MAX; // 16.16: just under 32768 Hz
// This is 1.0 x 1.0 before the shift, so dividing it by an 8.24 value gives the reciprocal in
// 8.24: by kSqrt2 it gives about 0.7071.
constexpr int64_t kUnitySquared = int64_t(1) << 48;

enum : int32_t
{
    kParamOn = 1024,
    kParamIgnored = 1025,
    kParamLowest = 1026,
    kParamOutput = 1027,
    kParamStep = 1028,
    kParamBandFirst = 1050,
    kParamBandLast = 1059,
};

inline int32_t EqualiserSaturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

inline int64_t EqualiserMul(int64_t a, int64_t b)
{
    return (a * b) >> 24;
}

// Releases the lock at the end of the scope, so the cases of SetParameter can return directly
// while they hold it.
struct EqualiserSoundLock
{
    explicit EqualiserSoundLock(VosContext* context) : context(context) { VosLockContext(context); }
    ~EqualiserSoundLock() { VosUnlockContext(context); }
    VosContext* context;
};

} // namespace

VosFxP* VosFxPEqualiser::Construct(const VosFxInitRecord*)
{
    return new VosFxPEqualiser;
}

VosFxPEqualiser::~VosFxPEqualiser()
{
    FreeBuffers();
}

void VosFxPEqualiser::FreeBuffers()
{
    for (int32_t*& buffer : m_buffers)
    {
        // The pointer is cleared right after it is freed, so a later call from Init, SetFormat or
        // the destructor cannot free the same memory twice.
        VosFxFreeSamples(buffer);
        buffer = nullptr;
    }
    m_bufferFrames = 0;
}

bool VosFxPEqualiser::Init(const VosFxInitRecord* record)
{
    m_ownFormat = VosFxFormat{};
    for (Band& band : m_bands)
    {
        band = Band{};
        band.gain = kEqualiserUnity;
    }
    m_on = 1;
    m_lowestBand = kDefaultLowest;
    m_divisor = kSqrt2;
    m_inverseDivisor = static_cast<int32_t>(kUnitySquared / kSqrt2);
    m_outputLevel = 0;
    m_outputGain = DbToGainFixed(0);
    m_step = 1;
    m_bandCount = 0;
    m_omega0 = 0;
    m_frequencyScale = 0;
    m_recompute = 1;
    m_usable = 0;
    FreeBuffers();
    if (!VosFxP::Init(record))
        return false;
    // Taken once the base Init has succeeded; SetParameter locks through this copy.
    m_soundContext = m_context;
    return true;
}

int32_t VosFxPEqualiser::SetFormat(const VosFxFormat* format)
{
    // A null format is refused before anything changes, so the previous format and buffers stay in
    // use.
    if (!format)
        return -999;
    std::memcpy(&m_ownFormat, format, sizeof m_ownFormat);
    FreeBuffers();
    // From here to the last step the unit counts as unusable, so an early return leaves Process
    // passing blocks through.
    m_usable = 0;
    if (!VosFxFormatUsable(m_ownFormat))
        return -999;
    // This is 256 / rate in 8.24. Multiplied by a 16.16 frequency and shifted by 24 it gives
    // cycles per sample in 8.24, as the 256 makes up the 8 bits between the two formats.
    m_frequencyScale = static_cast<int32_t>((int64_t(256) << 24) / m_ownFormat.sampleRate);
    const int32_t frames = m_ownFormat.framesPerBlock;
    for (int32_t*& buffer : m_buffers)
    {
        // The two extra slots at the front take the history samples that RunBands puts ahead of
        // the block.
        buffer = VosFxAllocSamples(static_cast<int64_t>(frames) + 2);
        if (!buffer)
        {
            FreeBuffers();
            return -998;
        }
    }
    m_bufferFrames = frames;
    ComputeBandCount();
    // The band coefficients depend on the rate too.
    m_recompute = 1;
    m_usable = 1;
    return 0;
}

void VosFxPEqualiser::ComputeBandCount()
{
    const int32_t rate = m_ownFormat.sampleRate;
    if (rate <= 0)
        return;
    // The whole number rate / F, then the floor of log2(0.98 r): every band
    // stays below 0.49 of the rate.
    const int64_t r = (static_cast<int64_t>(rate) * 65536) / m_lowestBand;
    // 64225 / 65536 is 0.98, so this is 0.98 r in 16.16. Read as 8.24 it is 256 times smaller,
    // which the 8.0 (0x8000000) added to the logarithm makes good. At 8000 Hz with the lowest band
    // at 31.25 Hz, r is 256, 0.98 r is 250.88 and its log2 about 7.97, which gives 7 bands: the
    // top one is at 2000 Hz, while an eighth at 4000 Hz would pass the limit of 3920 Hz.
    const int32_t scaled = EqualiserSaturate(((r * 65536) * 64225) >> 16);
    int32_t count = (Log2Fixed(scaled) + 0x8000000) >> 24;
    count = count < 0 ? 0 : (count > kMaxBands ? kMaxBands : count);
    m_bandCount = count;
    // Cycles per sample times 2 pi: 31.25 Hz at a rate of 44100 gives about 0.00445 radians.
    m_omega0 = EqualiserSaturate(EqualiserMul(EqualiserMul(m_lowestBand, m_frequencyScale), kTwoPi));
}

// Derives a peaking section that amounts to 1 + (gain - 1) / 2 x (1 - A), where A is a
// second-order all-pass. A is -1 at the centre, which gives the full gain, and 1 at zero frequency
// and at half the rate, which leaves the signal at 1.0 there.
void VosFxPEqualiser::ComputeBand(int32_t index)
{
    Band& band = m_bands[index];
    // Bands lie an octave apart, so each index doubles the angle: index 3 is at 8 times the lowest
    // band.
    const int64_t w = static_cast<int64_t>(m_omega0) << index;
    // The lower edge of the band: w / 1.414 for a width of one octave, w / 2 for two octaves.
    const int64_t w1 = EqualiserMul(w, m_inverseDivisor);
    const float scale = 1.0f / 16777216.0f;
    const int32_t c0 = static_cast<int32_t>(std::cos(static_cast<float>(w) * scale) * 16777216.0f);
    const int32_t s1 = static_cast<int32_t>(std::sin(static_cast<float>(w1) * scale) * 16777216.0f);
    const int32_t c1 = static_cast<int32_t>(std::cos(static_cast<float>(w1) * scale) * 16777216.0f);
    // w1 lies below w, and w stays under pi, so the cosine at w1 is not the smaller one and f is
    // not negative. That holds g at 0.5 or less and k at zero or more.
    const int64_t f = static_cast<int64_t>(c1) - c0;
    const int64_t denominator = (s1 + f) * 2;
    if (denominator <= 0)
    {
        // A band too low to design at this rate passes the signal unchanged.
        band.a[0] = kEqualiserUnity;
        band.a[1] = band.a[2] = 0;
        band.b[0] = kEqualiserUnity;
        band.b[1] = band.b[2] = 0;
        return;
    }
    const int64_t g = ((s1 - f) * kEqualiserUnity) / denominator;
    const int64_t h = -2 * EqualiserMul(g + kHalf, c0);
    const int64_t k = ((kHalf - g) >> 1) << 1;
    const int64_t beta = 2 * g;
    // The gain comes from the level's magnitude, so a cut gets the same m as the boost of its
    // size; the sign test below picks the direction.
    const int64_t m = EqualiserMul(k, static_cast<int64_t>(band.gain) - kEqualiserUnity);
    band.a[0] = kEqualiserUnity;
    if (band.level >= 0)
    {
        band.a[1] = EqualiserSaturate(h);
        band.a[2] = EqualiserSaturate(beta);
        band.b[0] = EqualiserSaturate(m + kEqualiserUnity);
        band.b[1] = EqualiserSaturate(h);
        band.b[2] = EqualiserSaturate(beta - m);
    }
    else
    {
        // The boost of the same size, inverted.
        const int64_t n = kUnitySquared / (m + kEqualiserUnity);
        // The feedback and feedforward sets of the boost change places here, each multiplied by n
        // = 1 / (1 + m) so that the leading feedback coefficient is 1.0 again.
        band.a[1] = EqualiserSaturate(EqualiserMul(n, h));
        band.a[2] = EqualiserSaturate(EqualiserMul(n, beta - m));
        band.b[0] = EqualiserSaturate(n);
        band.b[1] = EqualiserSaturate(EqualiserMul(n, h));
        band.b[2] = EqualiserSaturate(EqualiserMul(n, beta));
    }
}

// The divisor and the band count come first, since ComputeBand reads the inverse divisor and the
// m_omega0 that ComputeBandCount sets. Bands that the step passes over keep old coefficients,
// which are not read because RunBands takes the same stride.
void VosFxPEqualiser::Recompute()
{
    m_divisor = m_step == 2 ? 2 * kEqualiserUnity : kSqrt2;
    m_inverseDivisor = static_cast<int32_t>(kUnitySquared / m_divisor);
    ComputeBandCount();
    for (int32_t i = 0; i < m_bandCount; i += m_step)
        ComputeBand(i);
}

int32_t* VosFxPEqualiser::RunBands(int32_t channel, int32_t* first, int32_t* second, int32_t frames)
{
    int32_t* in = first;
    int32_t* out = second;
    // The signal so far is in the buffer called in. A band that runs writes to out and the two
    // change places, while a band at 0 dB skips the exchange, so in is the right result after the
    // loop whichever bands ran.
    for (int32_t i = 0; i < m_bandCount; i += m_step)
    {
        Band& band = m_bands[i];
        int32_t* history = band.history[channel];
        if (band.level == 0)
        {
            // A band switched on later starts from silence, not from old samples.
            std::memset(history, 0, sizeof band.history[channel]);
            continue;
        }
        // The second-order filter looks back two samples from its start, so the previous block's
        // last inputs and outputs go into the slots in front.
        in[0] = history[0];
        in[1] = history[1];
        out[0] = history[2];
        out[1] = history[3];
        IirFilter record{in + 2, out + 2, band.a, band.b, 2, 2, frames};
        IirFilter::Run(&record);
        // Samples start at slot 2, so these are the last two: 64 frames fill slots 2 to 65, and
        // slots 64 and 65 are kept. They have to be saved before the exchange, as the next running
        // band writes over this input buffer.
        history[0] = in[frames];
        history[1] = in[frames + 1];
        history[2] = out[frames];
        history[3] = out[frames + 1];
        int32_t* swap = in;
        in = out;
        out = swap;
    }
    return in + 2;
}

int32_t VosFxPEqualiser::Process(int32_t* block, void*)
{
    if (!block || !m_usable)
        return 0;
    // Several parameter changes between two blocks cost one recomputation. It comes ahead of the
    // m_on test, so the band count follows changes even while the unit is off.
    if (m_recompute)
    {
        Recompute();
        m_recompute = 0;
    }
    if (!m_on)
        return 0;
    const int32_t samples = m_ownFormat.samplesPerBlock;
    // The level is applied ahead of the bands, so a sample that it drives into saturation is
    // clipped before it is filtered.
    if (m_outputLevel != 0 && m_outputGain != kEqualiserUnity)
        for (int32_t i = 0; i < samples; ++i)
            block[i] = EqualiserSaturate(EqualiserMul(block[i], m_outputGain));
    const int32_t frames = m_bufferFrames;
    if (m_ownFormat.channels == 2)
    {
        int32_t* left = m_buffers[0] + 2;
        int32_t* right = m_buffers[2] + 2;
        for (int32_t i = 0; i < frames; ++i)
        {
            left[i] = block[2 * i];
            right[i] = block[2 * i + 1];
        }
        // Each channel has its own pair of buffers and its own history, so the left result
        // survives the run for the right channel.
        const int32_t* leftOut = RunBands(0, m_buffers[0], m_buffers[1], frames);
        const int32_t* rightOut = RunBands(1, m_buffers[2], m_buffers[3], frames);
        for (int32_t i = 0; i < frames; ++i)
        {
            block[2 * i] = leftOut[i];
            block[2 * i + 1] = rightOut[i];
        }
    }
    else
    {
        std::memcpy(m_buffers[0] + 2, block, static_cast<size_t>(frames) * sizeof(int32_t));
        const int32_t* out = RunBands(0, m_buffers[0], m_buffers[1], frames);
        if (out != block)
            std::memcpy(block, out, static_cast<size_t>(frames) * sizeof(int32_t));
    }
    return 0;
}

int32_t VosFxPEqualiser::SetParameter(int32_t id, int64_t value)
{
    const int32_t v = static_cast<int32_t>(value);
    if (id >= kParamBandFirst && id <= kParamBandLast)
    {
        EqualiserSoundLock lock(m_soundContext);
        // Held where the fixed-point coefficients still hold the gain.
        const int32_t level =
            v < -kVosEqualiserMaxLevelDb ? -kVosEqualiserMaxLevelDb : (v > kVosEqualiserMaxLevelDb ? kVosEqualiserMaxLevelDb : v);
        // Ids 1050..1059 map to bands 0..9, which is the whole of m_bands; a wider id range needs
        // a larger kMaxBands.
        Band& band = m_bands[id - kParamBandFirst];
        band.level = level;
        band.gain = DbToGainFixed(level < 0 ? -level : level);
        m_recompute = 1;
        return 0;
    }
    switch (id)
    {
        case kParamOn:
        {
            EqualiserSoundLock lock(m_soundContext);
            m_on = v;
            return 0;
        }
        case kParamIgnored: return 0;
        case kParamLowest:
        {
            EqualiserSoundLock lock(m_soundContext);
            if (v > 0)
            {
                // 65536000 is 1000 x 65536 and turns 8.24 kilohertz into 16.16 hertz: 0x1000000,
                // or 1 kHz, becomes 65536000, which is 1000 Hz. A value of zero or below leaves
                // the frequency as it was.
                const int64_t lowest = (static_cast<int64_t>(v) * 65536000) >> 24;
                m_lowestBand = lowest < kVosEqualiserMinLowestBand
                                   ? kVosEqualiserMinLowestBand
                                   : (lowest > kMaxLowestBand ? kMaxLowestBand : static_cast<int32_t>(lowest));
            }
            m_recompute = 1;
            return 0;
        }
        case kParamOutput:
        {
            EqualiserSoundLock lock(m_soundContext);
            m_outputLevel = v;
            // No recomputation is needed, since the band coefficients do not depend on the output
            // level.
            m_outputGain = DbToGainFixed(v);
            return 0;
        }
        case kParamStep:
        {
            EqualiserSoundLock lock(m_soundContext);
            // Other values are ignored and still answered with 0. The loops over the bands advance
            // by m_step, so a step of zero would keep them from ending.
            if (v == 1 || v == 2)
            {
                m_step = v;
                // The bands in use and their widths change with it.
                m_recompute = 1;
            }
            return 0;
        }
        default: return VosFxP::SetParameter(id, value);
    }
}

intptr_t VosFxPEqualiser::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/equaliser/gui2");
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Equaliser");
        // Counts bands 0, step, 2 x step and so on below m_bandCount: 10 bands with a step of 2
        // give 9 / 2 + 1 = 5.
        case kInfoBandsShown: return m_step > 0 ? (m_bandCount - 1) / m_step + 1 : 0;
        default: return VosFxP::GetInfo(selector);
    }
}
