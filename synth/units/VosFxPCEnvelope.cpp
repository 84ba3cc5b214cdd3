/*
 * Evaluates a note's level contour as a function of frames since note on. Parameters are stored as
 * given, Recompute turns them into frame boundaries and levels at note on or on a format change,
 * and Process samples the contour at the start and end of each block. StartRelease and ReleaseNote
 * take the level reached and lay out release boundaries from the current time, which GetValueAt
 * follows once m_releasing is set. Both must read that level before they set the flag.
 */
#include "synth/units/VosFxPCEnvelope.h"

#include "base/KxFixed.h"
#include "synth/fx/VosFxFixed.h"

namespace {

constexpr int32_t kCEnvelopeUnity = 0x1000000;
constexpr int32_t kPercentScale = 167772;  // 100 percent gives 0xFFFFF0
constexpr int32_t kFirstId = 1040;
constexpr int32_t kLastId = 1059;
constexpr int32_t kTimeCount = 7;          // delay .. release are times

// Defaults in milliseconds, then percent.
constexpr int32_t kDefaults[] = {0, 10, 10, 50, 0, 0, 400, 100, 50, 0};

// Six of the ten settings are listed here. SetParameter also takes the other four, such as 1054
// for the attack level, by their ids.
const VosFxControlInput kCEnvelopeInputs[] = {
    {1040, 1041, "Delay", 0, 0, 1000, 10},
    {1042, 1043, "Attack", 0, 0, 1000, 10},
    {1044, 1045, "Hold", 0, 0, 1000, 10},
    {1046, 1047, "Decay", 0, 0, 1000, 10},
    {1052, 1053, "Release", 0, 0, 1000, 10},
    {1056, 1057, "Sustain Percent", 0, 0, 1000, 10},
};
const VosFxControlInputTable kCEnvelopeInputTable = {6, sizeof(VosFxControlInput), kCEnvelopeInputs};

int32_t ClampToInt32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// The halving curve: 1.0 before the start, halving every length frames,
// linear between halvings, 0 after eight of them.
int32_t Halving(int64_t length, int64_t elapsed)
{
    if (elapsed < 0)
        return kCEnvelopeUnity;
    // Phases shorter than eight frames have a halving length of 0; this keeps it out of the
    // division below.
    if (length < 1)
        return 0;
    const int64_t c = elapsed / length;
    if (c > 8)
        return 0;
    // With length 100 and elapsed 250, c is 2: the value starts at 0.25 and is halfway to 0.125,
    // which gives 0.1875.
    const int64_t top = kCEnvelopeUnity >> c;
    const int64_t half = kCEnvelopeUnity >> (c + 1);
    return static_cast<int32_t>(top - half * (elapsed % length) / length);
}

} // namespace

VosFxP* VosFxPCEnvelope::Construct(const VosFxInitRecord*)
{
    return new VosFxPCEnvelope;
}

bool VosFxPCEnvelope::Init(const VosFxInitRecord* record)
{
    for (int32_t i = 0; i < kSettingCount; ++i)
    {
        m_setting[i] = i < kTimeCount ? kDefaults[i] : static_cast<int64_t>(kDefaults[i]) * kPercentScale;
        m_multiplier[i] = kCEnvelopeUnity;
    }
    m_sampleRate = 0;
    m_blockFrames = 0;
    m_time = 0;
    m_releasing = 0;
    ClearRelease();
    m_current = m_next = m_finished = m_slope = 0;
    m_curved = 0;
    GetVelocityCurve();  // built here, not on the audio thread's first shaped ramp
    Recompute();
    return VosFxP::Init(record);
}

int32_t VosFxPCEnvelope::SetFormat(const VosFxFormat* format)
{
    VosFxP::SetFormat(format);
    m_sampleRate = m_format.sampleRate;
    m_blockFrames = m_format.framesPerBlock;
    Recompute();
    return 0;
}

void VosFxPCEnvelope::Recompute()
{
    const int64_t rate = m_sampleRate > 0 ? m_sampleRate : 0;
    for (int32_t i = 0; i < kTimeCount; ++i)
    {
        // For example, 400 ms at 44100 Hz is 17640 frames, and a multiplier of 0.5 makes it 8820.
        // Negative settings count as 0, so the boundaries below never run backwards.
        const int64_t frames = m_setting[i] > 0 ? m_setting[i] * rate / 1000 : 0;
        const int64_t scaled = MulFixed24Wide(frames, m_multiplier[i]);
        m_times[i] = scaled > 0 ? scaled : 0;
    }
    m_attackLevel = ClampToInt32(MulFixed24Wide(m_setting[kAttackLevel], m_multiplier[kAttackLevel]));
    m_sustainLevel = ClampToInt32(MulFixed24Wide(m_setting[kSustainLevel], m_multiplier[kSustainLevel]));
    m_postAttackLevel = ClampToInt32(MulFixed24Wide(m_setting[kPostAttackLevel], m_multiplier[kPostAttackLevel]));

    m_decayHalving = m_times[kDecay] / 8;
    // The time the halving curve needs to fall from 1.0 to the sustain level.
    int64_t decayDuration = m_times[kDecay];
    const double s = static_cast<double>(m_sustainLevel) / kCEnvelopeUnity;
    if (s > 0)
    {
        // c counts the whole halvings above the sustain level; the rest is linear. For s = 0.375,
        // c is 1 and b is 0.25, so the decay lasts 1 + (0.5 - 0.375) / 0.25 = 1.5 halvings. A
        // sustain of 0 keeps the full decay time.
        int32_t c = 0;
        while (c < 62 && 1.0 / static_cast<double>(int64_t(1) << (c + 1)) > s)
            ++c;
        const double b = 1.0 / static_cast<double>(int64_t(1) << (c + 1));
        const double d = (c + (2 * b - s) / b) * static_cast<double>(m_decayHalving);
        decayDuration = d > 0 ? static_cast<int64_t>(d) : 0;
    }
    m_delayEnd = m_times[kDelay];
    m_attackEnd = m_delayEnd + m_times[kAttack];
    m_holdEnd = m_attackEnd + m_times[kHold];
    m_decayEnd = m_holdEnd + decayDuration;
}

void VosFxPCEnvelope::ClearRelease()
{
    m_releaseStart = 0;
    m_releaseStartLevel = 0;
    m_releaseLevel = 0;
    m_postAttackEnd = 0;
    m_postHoldEnd = 0;
    m_releaseLength = 0;
    m_releaseHalving = 0;
    m_releaseEnd = 0;
    m_quickRelease = 0;
}

int32_t VosFxPCEnvelope::Ramp(int64_t elapsed, int64_t length, int32_t start, int32_t end) const
{
    // Both kinds of ramp divide by length, which must be above 0. On the curve, elapsed == length
    // gives index 128, so the exact end is returned instead of a curve entry.
    if (m_curved)
    {
        const int64_t index = elapsed * 128 / length;
        if (index > 127)
            return end;
        const int64_t span = static_cast<int64_t>(end) - start;
        return ClampToInt32(start + MulFixed24Wide(span, GetVelocityCurve()[index]));
    }
    const int64_t step = (static_cast<int64_t>(end) - start) / length;
    return ClampToInt32(step * elapsed + start);
}

int32_t VosFxPCEnvelope::GetValueAt(int64_t t, int32_t* value)
{
    int32_t v = 0;
    int32_t finished = 0;
    if (!m_releasing)
    {
        // Later phases are tested first, so a phase of no length is passed over. The start itself
        // belongs to the delay: t = 0 gives 0 even when all times are 0.
        if (t > m_decayEnd)
            v = m_sustainLevel;
        else if (t > m_holdEnd)
            v = Halving(m_decayHalving, t - m_holdEnd);
        else if (t > m_attackEnd)
            v = m_attackLevel;
        else if (t > m_delayEnd)
            v = Ramp(t - m_delayEnd, m_times[kAttack], 0, m_attackLevel);
    }
    else if (t >= m_releaseEnd)
    {
        finished = 1;
    }
    else if (m_quickRelease)
    {
        // m_quickRelease is set only with a positive block size, so length is not 0.
        const int64_t length = m_releaseEnd - m_releaseStart;
        const int64_t elapsed = t < m_releaseStart ? 0 : t - m_releaseStart;
        v = ClampToInt32(m_releaseStartLevel - static_cast<int64_t>(m_releaseStartLevel) * elapsed / length);
    }
    else if (t >= m_postHoldEnd)
    {
        v = ClampToInt32(MulFixed24Wide(Halving(m_releaseHalving, t - m_postHoldEnd), m_releaseLevel));
    }
    else if (t >= m_postAttackEnd)
    {
        v = m_postAttackLevel;
    }
    else if (t >= m_releaseStart)
    {
        v = Ramp(t - m_releaseStart, m_times[kPostAttack], m_releaseStartLevel, m_postAttackLevel);
    }
    if (value)
        *value = v;
    return finished;
}

void VosFxPCEnvelope::StartRelease()
{
    // A second note off would restart the release from the held contour.
    if (m_releasing)
        return;
    m_releaseStart = m_time;
    // Read while m_releasing is still 0, so this is the held contour. At time 0 that contour is
    // still 0, which would silence a note released before its first block; the level one block on
    // is used instead.
    GetValueAt(m_time == 0 ? m_blockFrames : m_time, &m_releaseStartLevel);
    m_postAttackEnd = m_releaseStart + m_times[kPostAttack];
    m_postHoldEnd = m_postAttackEnd + m_times[kPostHold];
    m_releaseLevel =
        (m_times[kPostAttack] == 0 && m_times[kPostHold] == 0) ? m_releaseStartLevel : m_postAttackLevel;
    // The length shrinks with the level: from 0.5, a release of 17640 frames lasts 8820, with
    // halvings of 1102 frames.
    const float length = (static_cast<float>(m_releaseLevel) / 16777216.0f) * static_cast<float>(m_times[kRelease]);
    m_releaseLength = static_cast<int64_t>(length);
    m_releaseHalving = m_releaseLength / 8;
    m_releaseEnd = m_postHoldEnd + m_releaseLength;
    m_quickRelease = 0;
    m_releasing = 1;
}

void VosFxPCEnvelope::ReleaseNote()
{
    // A stolen voice falls from its level over one block: dropping to 0 at
    // once cut the wave mid-cycle, a click at every voice steal. One stopped
    // before its first block never sounded and stays silent.
    int32_t level = 0;
    if (m_time > 0)
        GetValueAt(m_time, &level);
    m_releasing = 1;
    // With a block size of 0 there is nothing to fade over: m_releaseEnd equals m_time and the
    // contour is finished at once.
    m_quickRelease = m_blockFrames > 0 ? 1 : 0;
    m_releaseStart = m_postAttackEnd = m_postHoldEnd = m_time;
    m_releaseStartLevel = m_quickRelease ? level : 0;
    m_releaseLevel = 0;
    m_releaseLength = 0;
    m_releaseHalving = 0;
    m_releaseEnd = m_time + m_blockFrames;
}

int32_t VosFxPCEnvelope::Process(int32_t* block, void*)
{
    const int32_t frames = m_blockFrames > 0 ? m_blockFrames : 0;
    GetValueAt(m_time, &m_current);
    // The end value is taken at the next block's start time, so blocks join without a step while
    // the contour stays the same.
    if (GetValueAt(m_time + frames, &m_next))
    {
        m_next = 0;
        m_finished = 1;
    }
    else
    {
        m_finished = 0;
    }
    m_slope = frames > 0 ? ClampToInt32((static_cast<int64_t>(m_next) - m_current) / frames) : 0;
    if (block)
        block[0] = m_current;
    m_time += frames;
    return 0;
}

int32_t VosFxPCEnvelope::SetParameter(int32_t id, int64_t value)
{
    switch (id)
    {
        case kVosFxParamNoteOn:
            // Setting changes are only stored until now, so the boundaries must be rebuilt before
            // the note starts.
            Recompute();
            m_time = 0;
            m_releasing = 0;
            ClearRelease();
            m_finished = 0;
            return 0;
        case kVosFxParamNoteOff: StartRelease(); return 0;
        case kVosFxParamReset:
            m_time = 0;
            m_releasing = 0;
            ClearRelease();
            return 0;
        case kVosFxParamRelease: ReleaseNote(); return 0;
        default: break;
    }
    if (id < kFirstId || id > kLastId)
        return VosFxP::SetParameter(id, value);
    // Ids go in pairs: 1046 and 1047 both give index 3, the decay, the even one for its setting
    // and the odd one for its multiplier.
    const int32_t index = (id - kFirstId) / 2;
    const int64_t v = static_cast<int32_t>(value);
    // A control value of 0 gives a multiplier of 1.0, and -1.0 gives 0.5. The multiplier stays in
    // force for later notes until a new value or Init replaces it.
    if ((id - kFirstId) % 2 == 0)
        m_setting[index] = index < kTimeCount ? v : v * kPercentScale;
    else
        m_multiplier[index] = (v + 2 * kCEnvelopeUnity) / 2;
    return 0;
}

intptr_t VosFxPCEnvelope::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/c/envelope/gui2");
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(&kCEnvelopeInputTable);
        case kVosFxInfoIsControl: return 1;
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Control: Envelope");
        case kInfoNextValue: return m_next;
        case kInfoFinished: return m_finished;
        case kInfoSlope: return m_slope;
        default: return VosFxP::GetInfo(selector);
    }
}

VosFxPCEnvelope::Phases VosFxPCEnvelope::GetPhases() const
{
    // Filled by position, so the order must match the fields of Phases.
    return Phases{m_delayEnd,        m_attackEnd,         m_holdEnd,      m_decayEnd,      m_times[kAttack],
                  m_times[kDecay],   m_decayHalving,      m_times[kRelease], m_attackLevel, m_sustainLevel,
                  m_postAttackLevel};
}
