/*
 * Makes a reverb tail from one circular line: the input and seven taps are summed and scaled, and
 * the result is written back to the line and put out four times as loud. SetFormat allocates the
 * line, and BuildLine lays out its length, taps and write position, which then advance together in
 * Process. SetParameter just notes a new time and raises m_rebuild; the next block that is
 * processed rebuilds the line. A failure in SetFormat stays in m_error, and Process returns it
 * with the block untouched.
 */
#include "synth/units/VosFxPFastReverb.h"

#include <cstring>

#include "synth/units/VosFxEffectLimits.h"

namespace {

constexpr int32_t kFastReverbUnity = 0x1000000;
constexpr int32_t kMinTime = 1677721;      // 0.1 s
constexpr int32_t kDefaultTime = 3355443;  // 0.2 s
constexpr int32_t kDefaultFeedback = 10066330;  // 0.6
constexpr int32_t kSeventh = 2396745;      // 1/7
constexpr int32_t kFastReverbMinFrames = 64;

enum : int32_t
{
    kParamRoomType = 1024,
    kParamTimeMs = 1026,
    kParamFeedback = 1027,
};

// Start positions ahead of the write index as fractions of the line, so a larger fraction means a
// shorter delay. In a line of 1000 frames the tap at 0.1 reads what was written 900 frames ago,
// the one at 0.85 what was written 150 frames ago.
constexpr float kTapFraction[VosFxPFastReverb::kTapCount] = {0.1f, 0.21f, 0.31f, 0.43f, 0.67f, 0.73f, 0.85f};

// Room types 0..8; 0 marks a type that is not in the table.
constexpr int32_t kRoomTime[9] = {503316, 1342177, 2516582, 5872025, 7717519, 3858759, 0, 0, 3858759};

inline int32_t FastReverbSaturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// Frames of a line of the given 8.24 time at the rate, in single precision.
int32_t LineFrames(int32_t rate, int32_t time)
{
    const int32_t frames = static_cast<int32_t>(static_cast<float>(rate) * (static_cast<float>(time) * (1.0f / 16777216.0f)));
    // With at least 64 frames the seven taps fall on different frames inside the line, the first
    // on frame 6 and the last on frame 54.
    return frames < kFastReverbMinFrames ? kFastReverbMinFrames : frames;
}

} // namespace

VosFxP* VosFxPFastReverb::Construct(const VosFxInitRecord*)
{
    return new VosFxPFastReverb;
}

VosFxPFastReverb::~VosFxPFastReverb()
{
    VosFxFreeSamples(m_line);
}

bool VosFxPFastReverb::Init(const VosFxInitRecord* record)
{
    m_ownFormat = VosFxFormat{};
    VosFxFreeSamples(m_line);
    // Without this, Process would go on using freed memory. Until SetFormat has run, it answers
    // -999 for the missing line.
    m_line = nullptr;
    m_capacity = 0;
    m_lineSlots = 0;
    m_write = 0;
    std::memset(m_tap, 0, sizeof m_tap);
    m_time = kDefaultTime;
    m_requestedTime = kDefaultTime;
    m_rebuild = 0;
    m_feedback = kDefaultFeedback;
    m_rate = 11025;
    m_channels = 1;
    m_ownWet = kFastReverbUnity;
    m_ownDry = 0;
    m_control.Clear();
    m_error = 0;
    return VosFxP::Init(record);
}

int32_t VosFxPFastReverb::SetFormat(const VosFxFormat* format)
{
    // The old line goes first, so a failing path below leaves the unit with no line and with
    // m_error set.
    VosFxFreeSamples(m_line);
    m_line = nullptr;
    m_capacity = 0;
    m_lineSlots = 0;
    m_error = 0;
    if (!format)
        return m_error = -999;
    std::memcpy(&m_ownFormat, format, sizeof m_ownFormat);
    if (!VosFxFormatUsable(m_ownFormat))
    {
        VosFxP::SetFormat(format);
        return m_error = -999;
    }
    m_rate = m_ownFormat.sampleRate;
    m_channels = m_ownFormat.channels;
    // Room for the longest line the unit accepts: a new time never allocates.
    m_capacity = static_cast<int64_t>(LineFrames(m_rate, kVosFastReverbMaxTime)) * m_channels;
    m_line = VosFxAllocSamples(m_capacity);
    if (!m_line)
    {
        m_capacity = 0;
        VosFxP::SetFormat(format);
        return m_error = -998;
    }
    // The rate and channel count have to be in place by now, as BuildLine reads both. The line is
    // built for m_time; a requested time that is still waiting is taken up by Process.
    BuildLine(m_time);
    VosFxP::SetFormat(format);
    return 0;
}

void VosFxPFastReverb::BuildLine(int32_t time)
{
    int32_t t = time < kMinTime ? kMinTime : time;
    // The line was allocated for this time, so with a longer one the clearing below and the
    // indices in Process would run past its end.
    if (t > kVosFastReverbMaxTime)
        t = kVosFastReverbMaxTime;
    m_time = t;
    if (!m_line)
        return;
    const int32_t frames = LineFrames(m_rate, t);
    m_lineSlots = frames * m_channels;
    // The old samples were stored for another length and would come back at the wrong delays.
    std::memset(m_line, 0, static_cast<size_t>(m_lineSlots) * sizeof(int32_t));
    m_write = 0;
    // Each start is cut to a whole frame before it is multiplied by the channel count, so a tap
    // begins on a slot of the first channel: in stereo with 1000 frames, the tap at 0.1 starts at
    // slot 200. The line length is a multiple of the channel count too, so each channel reads back
    // its own samples.
    for (int32_t k = 0; k < kTapCount; ++k)
        m_tap[k] = static_cast<int32_t>(static_cast<float>(frames) * kTapFraction[k]) * m_channels;
}

int32_t VosFxPFastReverb::Process(int32_t* block, void*)
{
    if (m_error)
        return m_error;
    if (!m_line || !block)
        return -999;
    // Each of the seven taps gets a seventh of the feedback. At a feedback of 1.0 they add up to 7
    // x 2396745 = 16777215, just under the 16777216 that stands for 1.0.
    const int32_t gain = static_cast<int32_t>((static_cast<int64_t>(kSeventh) * m_feedback) >> 24);
    m_control.Apply(this, m_ownDry, m_ownWet);
    const int32_t wetDry = BeginWetDry(block);
    if (wetDry != 0)
    {
        // A new time waits while BeginWetDry answers 0. It is taken up before the indices are
        // copied below, because BuildLine resets them.
        if (m_rebuild)
        {
            m_rebuild = 0;
            BuildLine(m_requestedTime);
        }
        const int32_t n = m_ownFormat.samplesPerBlock;
        const int32_t slots = m_lineSlots;
        int32_t* const line = m_line;
        int32_t w = m_write;
        int32_t tap[kTapCount];
        std::memcpy(tap, m_tap, sizeof tap);
        for (int32_t i = 0; i < n; ++i)
        {
            int64_t s = block[i];
            for (int32_t k = 0; k < kTapCount; ++k)
                s += line[tap[k]];
            // The input is scaled like the taps: at a feedback of 0.6 the gain is about 0.0857, so
            // 1.0 into an empty line stores 0.0857 and puts out about 0.343. Eight full-scale
            // terms at a seventh each can pass 32 bits, hence the saturation.
            const int32_t m = FastReverbSaturate((s * gain) >> 24);
            line[w] = m;
            block[i] = FastReverbSaturate(static_cast<int64_t>(m) * 4);
            if (++w == slots)
                w = 0;
            for (int32_t k = 0; k < kTapCount; ++k)
                if (++tap[k] == slots)
                    tap[k] = 0;
        }
        // The loop worked on copies. The write index and the taps have to go back together, since
        // the distance between them is the delay.
        m_write = w;
        std::memcpy(m_tap, tap, sizeof tap);
        if (wetDry == 2)
            EndWetDry(block);
    }
    // Reached also when BeginWetDry answers 0, so the controls are cleared whether or not the
    // block was processed.
    m_control.Clear();
    return 0;
}

int32_t VosFxPFastReverb::SetParameter(int32_t id, int64_t value)
{
    const int32_t v = static_cast<int32_t>(value);
    if (m_control.Set(id, value))
        return 0;
    switch (id)
    {
        case kVosFxParamDry:
            m_ownDry = v;
            return VosFxP::SetParameter(id, value);
        case kVosFxParamWet:
            m_ownWet = v;
            return VosFxP::SetParameter(id, value);
        case kParamRoomType:
            if (v < 0 || v > 8 || kRoomTime[v] == 0)
                return -999;
            // The table holds about 0.03 s and 0.08 s for types 0 and 1, both below kMinTime;
            // BuildLine raises them to 0.1 s, so the two give the same line.
            m_requestedTime = kRoomTime[v];
            m_rebuild = 1;
            return 0;
        case kParamTimeMs:
        {
            // Held at the longest line, and a negative time at none (the line
            // keeps its shortest), before the conversion can overflow.
            const float seconds = static_cast<float>(v) * 0.001f;
            const float limit = static_cast<float>(kVosFastReverbMaxTime) * (1.0f / 16777216.0f);
            m_requestedTime = seconds >= limit  ? kVosFastReverbMaxTime
                              : seconds <= 0.0f ? 0
                                                : static_cast<int32_t>(seconds * 16777216.0f);
            m_rebuild = 1;
            return 0;
        }
        case kParamFeedback:
            // Beyond +-1.0 the loop gain passes 1 and the line would run away.
            m_feedback = v < -kFastReverbUnity ? -kFastReverbUnity : (v > kFastReverbUnity ? kFastReverbUnity : v);
            return 0;
        default: return VosFxP::SetParameter(id, value);
    }
}

intptr_t VosFxPFastReverb::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/fastreverb/gui2");
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(VosFxLevelControlTable());
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Reverb (Fast)");
        default: return VosFxP::GetInfo(selector);
    }
}

VosFxPFastReverb::Inspection VosFxPFastReverb::Inspect() const
{
    Inspection s{};
    s.timeInForce = m_time;
    s.requestedTime = m_requestedTime;
    // The channel count is zero before Init and the slot count is zero without a line, so the
    // divisions here and below are guarded.
    s.frames = m_channels ? m_lineSlots / m_channels : 0;
    s.feedback = m_feedback;
    for (int32_t k = 0; k < kTapCount; ++k)
    {
        // Every pointer advances together: the tap reads what was written
        // (slots - its distance ahead of the write position) samples ago.
        const int32_t ahead = m_lineSlots ? (m_tap[k] - m_write + m_lineSlots) % m_lineSlots : 0;
        s.tapDelay[k] = m_channels ? (m_lineSlots - ahead) / m_channels : 0;
    }
    return s;
}
