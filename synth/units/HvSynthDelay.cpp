/*
 * Runs a feedback delay with several taps, in place, on fixed-point mono or stereo blocks. The
 * setters and the tempo decide a time per tap; BuildLine turns time and tap count into a line
 * length and clears the line, and ComputeBalances places the taps between left and right. Process
 * writes the average of the taps to the block and feeds their sum back into the line. SetFormat
 * must succeed first, since without lines BuildLine and Process return at once. Controls are
 * offsets passed through atomics and added to the settings once per block.
 */
#include "synth/units/HvSynthDelay.h"

#include <cmath>
#include <cstring>
#include <new>

#include "composer/runtime/KxTempoSync.h"
#include "sound/dsp/VosDspTables.h"
#include "synth/units/VosFxEffectLimits.h"

namespace {

constexpr int32_t kSynthDelayUnity = 0x1000000;
constexpr int32_t kMaxDecay = 10905190;       // 0.65
constexpr int32_t kThreePointFour = 0x3666668;
constexpr int32_t kMinFrames = 16;

// Seconds per beat multiples of the sync modes 0..22 (0: off or not in the table).
constexpr float kSyncFactor[23] = {
    0.0f,   60.0f,  30.0f,   15.0f,   120.0f, 240.0f,    180.0f,    300.0f,
    420.0f, 480.0f, 540.0f,  660.0f,  960.0f, 1920.0f,   20.0f,     12.0f,
    0.0f,   8.571428f, 7.5f, 6.6666665f, 5.4545455f, 3.75f, 1.875f,
};

inline int32_t Saturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

inline int32_t Clamp(int64_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : static_cast<int32_t>(v));
}

inline int64_t SynthDelayMul(int64_t a, int64_t b)
{
    return (a * b) >> 24;
}

// 8.24 of a number of seconds, held at the longest line before it can overflow.
int32_t SecondsToFixed(float seconds)
{
    const float limit = static_cast<float>(kVosDelayMaxLineSpan) * (1.0f / 16777216.0f);
    // Written as a negation so that NaN, as well as infinity, takes the limit; converting either
    // to an integer is undefined.
    if (!(seconds < limit))
        return static_cast<int32_t>(kVosDelayMaxLineSpan);
    return static_cast<int32_t>(seconds * 16777216.0f);
}

} // namespace

HvSynthDelay::HvSynthDelay(VosFxP* owner, KxTempoSync* tempoSync)
    : m_owner(owner), m_tempoSync(tempoSync), m_sine(GetDspTable4096())
{
}

HvSynthDelay* HvSynthDelay::Create(VosFxP* owner, KxTempoSync* tempoSync)
{
    HvSynthDelay* delay = new (std::nothrow) HvSynthDelay(owner, tempoSync);
    if (!delay)
        return nullptr;
    // The lines are made for the rate SetFormat gives (nothing plays before it):
    // lines for a rate that is never used would cost a set of many voices dearly.
    delay->ClearControls();
    return delay;
}

HvSynthDelay::~HvSynthDelay()
{
    VosFxFreeSamples(m_line[0]);
    VosFxFreeSamples(m_line[1]);
}

// Old lines are freed first, and the capacity stays 0 until each channel has its line. If the
// second allocation fails the first is freed too, so a non-null m_line[0] afterwards means that
// the channels asked for are ready.
bool HvSynthDelay::AllocateLines(int32_t rate, int32_t channels)
{
    VosFxFreeSamples(m_line[0]);
    VosFxFreeSamples(m_line[1]);
    m_line[0] = m_line[1] = nullptr;
    m_capacityFrames = 0;
    // One frame more than the longest span; zeroed pages that are never used
    // cost address space only.
    const int64_t capacity = ((static_cast<int64_t>(rate) * kVosDelayMaxLineSpan) >> 24) + 1;
    for (int32_t c = 0; c < channels; ++c)
    {
        m_line[c] = VosFxAllocSamples(capacity);
        if (!m_line[c])
        {
            VosFxFreeSamples(m_line[0]);
            m_line[0] = nullptr;
            return false;
        }
    }
    m_capacityFrames = capacity;
    return true;
}

// The line holds m_time once for each tap: 0.25 s and 3 taps at 48000 Hz give 0.75 s, or 36000
// frames. A rebuild clears that stretch and restarts the write index, so changing time or taps
// cuts off what was sounding.
void HvSynthDelay::BuildLine()
{
    if (m_time < 0 || m_taps < 1 || !m_line[0])
        return;
    // The span in 64 bits, held at the longest line.
    int64_t span = static_cast<int64_t>(m_time) * m_taps;
    if (span > kVosDelayMaxLineSpan)
        span = kVosDelayMaxLineSpan;
    int64_t frames = static_cast<int64_t>(static_cast<float>(m_rate) * (static_cast<float>(span) * (1.0f / 16777216.0f)));
    if (frames < kMinFrames)
        frames = kMinFrames;
    // The capacity is applied after the minimum so that it wins; the memset below must not pass
    // the allocation.
    if (frames > m_capacityFrames)
        frames = m_capacityFrames;
    m_frames = static_cast<int32_t>(frames);
    for (int32_t c = 0; c < m_channels; ++c)
        std::memset(m_line[c], 0, static_cast<size_t>(m_frames) * sizeof(int32_t));
    m_write = 0;
    ComputeBalances(m_taps, m_phase, m_spread);
}

// Tap i sits at phase + spread * (i + 1), so even tap 0 is moved by one spread. Position 0.25 is
// 0x400000, and >> 12 gives entry 1024 of 4096. Unsigned arithmetic lets a negative phase or an
// overflow wrap.
void HvSynthDelay::ComputeBalances(int32_t count, int32_t phase, int32_t spread)
{
    count = Clamp(count, 0, kMaxTaps);
    for (int32_t i = 0; i < count; ++i)
    {
        // One sine cycle per 1.0; the sum wraps as whole cycles.
        const uint32_t position = static_cast<uint32_t>(phase) + static_cast<uint32_t>(spread) * static_cast<uint32_t>(i + 1);
        m_balance[i] = m_sine[(position >> 12) & 0xFFF];
    }
}

// Mode 1 at tempo 120 gives 60 / 120 = 0.5 s.
int32_t HvSynthDelay::SyncedTime(int32_t mode, int32_t tempo)
{
    if (mode < 1 || mode > 22 || kSyncFactor[mode] == 0.0f)
        return 0;
    const int32_t bpm = tempo < kVosDelayMinTempo ? kVosDelayMinTempo : tempo;
    return SecondsToFixed(kSyncFactor[mode] / static_cast<float>(bpm));
}

// Returns 0 without sync, 1 when nothing changed and 2 when m_syncedTime is new. A change is
// reported once, so the caller that gets 2 must bring m_time up to date, as RecomputeTime and
// Process do.
int32_t HvSynthDelay::CheckTempo()
{
    if (m_syncMode == 0 || !m_tempoSync)
    {
        // Turning the same mode on again at the same tempo must count as a change.
        m_lastMode = 0;
        return 0;
    }
    const int32_t tempo = m_tempoSync->GetTempo();
    if (tempo == m_lastTempo && m_syncMode == m_lastMode)
        return 1;
    m_lastTempo = tempo;
    m_lastMode = m_syncMode;
    m_syncedTime = SyncedTime(m_syncMode, tempo);
    return 2;
}

// Without sync, exponent 9 gives 2^(9 - 10) = 0.5 s, and multiplier 1.5 makes it 0.75 s. An
// unchanged time returns early so that the line is not cleared for nothing.
void HvSynthDelay::RecomputeTime()
{
    int32_t base;
    if (CheckTempo() != 0)
        base = m_syncedTime;
    else
        base = SecondsToFixed(std::exp2(static_cast<float>(m_exponent) * (1.0f / 16777216.0f) - 10.0f));
    const int64_t time = SynthDelayMul(m_multiplier, base);
    if (time < 0 || time == m_time)
        return;
    m_time = Saturate(time);
    BuildLine();
}

void HvSynthDelay::SetTaps(int32_t taps)
{
    if (taps < 1 || taps > kMaxTaps || taps == m_taps)
        return;
    m_taps = taps;
    BuildLine();
}

void HvSynthDelay::SetExponent(int32_t exponent)
{
    if (exponent < 1)
        return;
    // 2^(n - 10) s passes the longest line long before n reaches the limit.
    const int32_t n = (exponent > kVosDelayMaxExponent ? kVosDelayMaxExponent : exponent) << 24;
    if (n == m_exponent)
        return;
    m_exponent = n;
    RecomputeTime();
}

// The range 1.0 to 2.0 covers the gap between one exponent and the next; values outside it are
// ignored, not clamped.
void HvSynthDelay::SetMultiplier(int32_t multiplier)
{
    if (multiplier < kSynthDelayUnity || multiplier > 2 * kSynthDelayUnity || multiplier == m_multiplier)
        return;
    m_multiplier = multiplier;
    RecomputeTime();
}

// There is no lower bound here; Process holds the sum of decay and its control at 0 or more.
void HvSynthDelay::SetDecay(int32_t decay)
{
    m_decay = decay > kMaxDecay ? kMaxDecay : decay;
}

void HvSynthDelay::SetSpread(int32_t spread)
{
    if (spread < 0)
        return;
    m_spread = spread;
    ComputeBalances(m_taps, m_phase, m_spread);
}

void HvSynthDelay::SetPhase(int32_t phase)
{
    m_phase = phase;
    ComputeBalances(m_taps, m_phase, m_spread);
}

int32_t HvSynthDelay::SetFormat(const VosFxFormat& format)
{
    m_rate = format.sampleRate;
    m_channels = format.channels == 2 ? 2 : 1;
    if (!AllocateLines(m_rate, m_channels))
        return -998;
    BuildLine();
    return 0;
}

void HvSynthDelay::Clear()
{
    for (int32_t c = 0; c < m_channels; ++c)
        if (m_line[c])
            std::memset(m_line[c], 0, static_cast<size_t>(m_frames) * sizeof(int32_t));
}

// The flag stays raised until ClearControls, and Process then rereads the values in each block, so
// one that arrives late is picked up in a later block.
void HvSynthDelay::SetControl(int32_t index, int32_t value)
{
    if (index < 0 || index >= kControlCount)
        return;
    m_control[index].store(value, std::memory_order_relaxed);
    m_controlRaised.store(1, std::memory_order_relaxed);
}

void HvSynthDelay::ClearControls()
{
    m_controlRaised.store(0, std::memory_order_relaxed);
    for (std::atomic<int32_t>& c : m_control)
        c.store(0, std::memory_order_relaxed);
}

void HvSynthDelay::Process(int32_t* block, int32_t samples)
{
    if (!m_line[0] || !block)
        return;
    if (CheckTempo() == 2)
    {
        // The fine multiplier applies here as on the setters' path.
        m_time = Saturate(SynthDelayMul(m_multiplier, m_syncedTime));
        BuildLine();
    }

    int64_t decay = m_decay;
    int32_t taps = m_taps;
    const bool stereo = m_channels == 2;
    if (m_controlRaised.load(std::memory_order_relaxed))
    {
        int32_t c[kControlCount];
        for (int32_t i = 0; i < kControlCount; ++i)
            c[i] = m_control[i].load(std::memory_order_relaxed);
        // A control of 1.0 adds 3.4 rounded down to 3, and -1.0 gives -3.4 rounded down to -4.
        taps = Clamp(static_cast<int64_t>(taps) + ((static_cast<int64_t>(kThreePointFour) * c[0]) >> 48), -kMaxTaps,
                     2 * kMaxTaps);
        decay += c[3];
        // The qualified call runs the base version even if the owner overrides SetParameter.
        // Offsets are added to m_ownDry and m_ownWet, not to the last result, so they do not build
        // up from block to block.
        m_owner->VosFxP::SetParameter(kVosFxParamDry, Clamp(static_cast<int64_t>(m_ownDry) + c[2], 0, kSynthDelayUnity));
        m_owner->VosFxP::SetParameter(kVosFxParamWet, Clamp(static_cast<int64_t>(m_ownWet) + c[1], 0, kSynthDelayUnity));
        if (stereo)
            ComputeBalances(taps, Clamp(static_cast<int64_t>(m_phase) + c[5], 0, kSynthDelayUnity),
                            Clamp(static_cast<int64_t>(m_spread) + c[4], 0, kSynthDelayUnity));
        // The line length stays m_frames, so a control on the tap count changes only the spacing:
        // in 36000 frames it goes from 12000 to 9000 when 3 taps become 4. The lower bound also
        // keeps the divisions by taps below from dividing by zero.
        taps = Clamp(taps, 1, 4);
    }

    const int32_t wetDry = m_owner->BeginWetDry(block);
    if (wetDry == 0)
        return;

    const int32_t g0 = Clamp(decay, 0, kMaxDecay);
    const int32_t tapGain = kSynthDelayUnity / taps;
    const int32_t frames = m_frames;
    int32_t gain[kMaxTaps];
    int32_t leftGain[kMaxTaps];
    int32_t rightGain[kMaxTaps];
    int32_t offset[kMaxTaps];
    int32_t g = g0;
    const float spacing = static_cast<float>(frames) / static_cast<float>(taps);
    for (int32_t i = 0; i < taps; ++i)
    {
        gain[i] = g;
        // Squaring makes the gains fall ever faster: 0.5, 0.25, 0.0625.
        g = static_cast<int32_t>(SynthDelayMul(g, g));
        const int32_t b = m_balance[i];
        // A positive balance lowers the left side and a negative one the right: 0.5 gives 0.5 and
        // 1.0, -0.5 gives 1.0 and 0.5.
        leftGain[i] = b < 0 ? kSynthDelayUnity : kSynthDelayUnity - b;
        rightGain[i] = b < 0 ? kSynthDelayUnity + b : kSynthDelayUnity;
        const int64_t off = static_cast<int64_t>(spacing * static_cast<float>(i + 1));
        offset[i] = static_cast<int32_t>(off > frames - 1 ? frames - 1 : off);
    }

    int32_t w = m_write;
    const int32_t channels = stereo ? 2 : 1;
    const int32_t blockFrames = samples / channels;
    for (int32_t f = 0; f < blockFrames; ++f)
    {
        if (++w == frames)
            w = 0;
        for (int32_t c = 0; c < channels; ++c)
        {
            int32_t* const line = m_line[c];
            const int32_t* const side = c ? rightGain : leftGain;
            int64_t acc = 0;
            for (int32_t i = 0; i < taps; ++i)
            {
                // Both terms are below frames, so one subtraction brings the index back into the
                // line.
                int32_t r = w + offset[i];
                if (r >= frames)
                    r -= frames;
                int64_t v = SynthDelayMul(line[r], gain[i]);
                if (stereo)
                    v = SynthDelayMul(v, side[i]);
                acc += v;
            }
            int32_t& sample = block[f * channels + c];
            // The input is saved before the output overwrites it, because the line needs it too.
            // The output takes the sum divided by the tap count, while the feedback takes the
            // whole sum times g0.
            const int32_t x = sample;
            sample = Saturate(SynthDelayMul(acc, tapGain));
            line[w] = Saturate(x + SynthDelayMul(g0, acc));
        }
    }
    m_write = w;
    if (wetDry == 2)
        m_owner->EndWetDry(block);
}

// Taps, decay, spread and phase are the stored settings, without the control offsets.
HvSynthDelay::Inspection HvSynthDelay::Inspect() const
{
    Inspection s{};
    s.frames = m_frames;
    s.taps = m_taps;
    s.timeInForce = m_time;
    s.exponent = m_exponent;
    s.multiplier = m_multiplier;
    s.decay = m_decay;
    s.spread = m_spread;
    s.phase = m_phase;
    std::memcpy(s.balance, m_balance, sizeof s.balance);
    s.capacityFrames = m_capacityFrames;
    return s;
}
