/*
 * Distorts a block in two passes after scanning it for its peak. The gain percentage becomes an
 * amplification through a power table, each sample is scaled relative to the peak and bent by an
 * exponential curve into the work buffer, and the last pass scales the result so that its loudest
 * sample lands on the measured peak again. SetFormat has to allocate the work buffer first;
 * without one, Process leaves the block as BeginWetDry made it.
 */
#include "synth/units/VosFxPOverdrive.h"

#include "sound/dsp/VosDspTables.h"
#include "sound/dsp/VosMixKernels.h"
#include "synth/fx/VosFxFixed.h"
#include "synth/units/VosFxEffectLimits.h"

namespace {

constexpr int32_t kOverdriveUnity = 0x1000000;
constexpr int32_t kHundred = 0x64000000;
constexpr int32_t kDefaultGain = 50 << 24;
// Keeps both peak divisions away from zero in a silent block.
constexpr int32_t kPeakFloor = 167772;  // 0.01
// e^-32 is 0 in 8.24: larger arguments need no longer product chain.
constexpr int64_t kExpArgumentLimit = int64_t(32) << 24;

enum : int32_t
{
    kParamGain = 1024,
    kControlGain = 1027,
};

const VosFxControlInput kOverdriveInputs[] = {
    {kParamGain, kControlGain, "Gain", 1, 0, kHundred, kDefaultGain},
};
const VosFxControlInputTable kOverdriveTable = {1, sizeof(VosFxControlInput), kOverdriveInputs};

inline int32_t OverdriveSaturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// Works in 64 bits, where the magnitude of INT32_MIN fits.
inline int64_t Magnitude(int64_t v)
{
    return v < 0 ? -v : v;
}

} // namespace

VosFxP* VosFxPOverdrive::Construct(const VosFxInitRecord*)
{
    return new VosFxPOverdrive;
}

VosFxPOverdrive::~VosFxPOverdrive()
{
    VosFxFreeSamples(m_work);
}

bool VosFxPOverdrive::Init(const VosFxInitRecord* record)
{
    m_ownFormat = VosFxFormat{};
    m_gain = kDefaultGain;
    m_controlRaised = 0;
    m_driveScale = kOverdriveUnity;
    VosFxFreeSamples(m_work);
    m_work = nullptr;
    m_workSamples = 0;
    if (!VosFxP::Init(record))
        return false;
    m_driveTable = GetDspPow10Table();
    m_expTable = GetDspExpTable();
    m_expNegTable = GetDspExpNegTable();
    return true;
}

int32_t VosFxPOverdrive::SetFormat(const VosFxFormat* format)
{
    VosFxP::SetFormat(format);
    m_ownFormat = m_format;
    VosFxFreeSamples(m_work);
    m_work = nullptr;
    m_workSamples = 0;
    if (!VosFxFormatUsable(m_ownFormat))
        return -999;
    m_work = VosFxAllocSamples(m_ownFormat.samplesPerBlock);
    if (!m_work)
        return -998;
    m_workSamples = m_ownFormat.samplesPerBlock;
    return 0;
}

// The table is indexed by twice the drive in steps of 2^13: a drive of 0.5 doubles to 0x1000000
// and reads entry 2048. From a drive of 1.0 on the index would reach 4096, so 100.0 is returned
// directly.
int32_t VosFxPOverdrive::Amplification(int32_t drive) const
{
    const int64_t twice = static_cast<int64_t>(drive) * 2;
    if (twice <= 0)
        return m_driveTable[0];
    if (twice >= 2 * kOverdriveUnity)
        return kHundred;
    return m_driveTable[twice >> 13];
}

int32_t VosFxPOverdrive::Process(int32_t* block, void*)
{
    if (!block)
        return 0;
    const int32_t wetDry = BeginWetDry(block);
    if (wetDry == 0)
        return 0;
    if (!m_work)
        return 0;
    const int32_t n = m_workSamples;

    int64_t peak = kPeakFloor;
    // Reads every second sample, which in a stereo block is the left channel.
    for (int32_t i = 0; i < n; i += 2)
    {
        const int64_t a = Magnitude(block[i]);
        if (a > peak)
            peak = a;
    }

    // Percent to fraction: the default 50.0 becomes 0.5, an amplification of 10.
    int64_t drive = m_gain / 100;
    if (m_controlRaised)
        drive = (drive * m_driveScale) >> 24;
    const int64_t k = Amplification(OverdriveSaturate(drive));

    int64_t shapedPeak = kPeakFloor;
    // With k = 10, a sample at the peak gives c = 10.0 and f just under 1.0, and one at half the
    // peak gives c = 5.0 and f of about 0.993, so loud samples crowd together below 1.0.
    for (int32_t i = 0; i < n; ++i)
    {
        // The right channel of a stereo block may exceed the left's peak: the
        // argument is held where e^-x is already 0.
        int64_t c = (((block[i] * k) >> 24) * kOverdriveUnity) / peak;
        if (c > kExpArgumentLimit)
            c = kExpArgumentLimit;
        else if (c < -kExpArgumentLimit)
            c = -kExpArgumentLimit;
        const int32_t e = DspExpLookup(m_expNegTable, m_expTable, static_cast<int32_t>(-Magnitude(c)));
        // The curve is computed from the magnitude, so the sign is restored here and both half
        // waves get the same shape.
        const int32_t f = c > 0 ? kOverdriveUnity - e : (c < 0 ? e - kOverdriveUnity : 0);
        m_work[i] = f;
        const int64_t a = Magnitude(f);
        if (a > shapedPeak)
            shapedPeak = a;
    }
    // Dividing by shapedPeak undoes the level the curve produced: with a peak of 0.5, the largest
    // f comes out at 0.5.
    for (int32_t i = 0; i < n; ++i)
        block[i] = OverdriveSaturate((((static_cast<int64_t>(m_work[i]) * peak) >> 24) * kOverdriveUnity) / shapedPeak);

    m_controlRaised = 0;
    m_driveScale = kOverdriveUnity;
    if (wetDry == 2)
        EndWetDry(block);
    return 0;
}

int32_t VosFxPOverdrive::SetParameter(int32_t id, int64_t value)
{
    const int32_t v = static_cast<int32_t>(value);
    switch (id)
    {
        case kParamGain:
            m_gain = ClampFixed100(v);
            return 0;
        case kControlGain:
            // The magnitude makes -0.5 act as 0.5.
            m_driveScale = OverdriveSaturate(Magnitude(v));
            m_controlRaised = 1;
            return 0;
        default: return VosFxP::SetParameter(id, value);
    }
}

intptr_t VosFxPOverdrive::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/overdrive/gui2");
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(&kOverdriveTable);
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Overdrive");
        default: return VosFxP::GetInfo(selector);
    }
}
