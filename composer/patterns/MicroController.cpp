/*
 * Moves a MIDI controller value along a waveform for one voice and emits a control change when the
 * value differs from the last. The voice creates the object, sets its fields and then ticks it;
 * the first active tick runs Begin, which fixes the start value and phase from the fields as they
 * are then. With a cycle length, the waveform modes follow the position in the cycle; without one,
 * the stored value moves by steps at intervals.
 */
#include "composer/patterns/MicroController.h"

#include <cmath>

#include "base/KxMidiEventList.h"
#include "composer/core/ZnRandom.h"
#include "composer/core/ZnTime.h"
#include "composer/patterns/VoiceHooks.h"

namespace {

int32_t ToInt32(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v)); }

// trunc(x) as an integer; values beyond the 32-bit range (huge ranges from a document)
// saturate instead of overflowing the conversion.
int64_t Trunc(float x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0f)
        return INT32_MAX;
    if (x <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int64_t>(x);
}

} // namespace

void MicroController::Attach(Voice* voice)
{
    m_voice = voice;
}

int64_t MicroController::Step() const { return static_cast<int64_t>(m_change) + RandomSigned(m_changeRange); }

int64_t MicroController::DriftFrom(int64_t f) const
{
    // The coin comes first, the step after it.
    if (ZnCoin())
        return f - Step();
    return f + Step();
}

int64_t MicroController::NextInterval() const
{
    int64_t ms = static_cast<int64_t>(m_update) + RandomSigned(m_updateRange);
    if (m_wholeSeconds)
        ms *= 1000;
    // Beyond 2^40 ms (decades) the conversion's products could overflow.
    constexpr int64_t kLongest = int64_t(1) << 40;
    ms = ms > kLongest ? kLongest : (ms < -kLongest ? -kLongest : ms);
    const int64_t ppq = m_voice ? ZnVoicePulsesPerBeat(*m_voice) : 960;
    const int64_t rate = m_voice ? ZnVoiceTempoPerMinute(*m_voice) : 60 * 960;
    const int64_t ticks = ZnMsToTicks(ms, ppq, rate);
    // A negative interval becomes 1 tick. Zero passes through and means an update on each later
    // tick.
    return ticks < 0 ? 1 : ticks;
}

int32_t MicroController::ChannelOrNone() const
{
    const int32_t channel = m_voice ? ZnVoiceChannel(*m_voice) : -1;
    return (channel >= 0 && channel <= 15) ? channel : -1;
}

void MicroController::Begin()
{
    m_started = true;
    const int64_t range = m_range;
    // With minimum 20, range 60 and phase shift 25, shifted is 15: kTriangleFromMin and kSawUp
    // start at 35, the two modes that begin at the maximum at 65.
    const int64_t shifted = static_cast<int64_t>(m_phaseShift) * range / 100;
    int64_t start;
    if (m_mode == kDrift)
        start = static_cast<int64_t>(m_minimum) + RandomSigned(m_range);
    else if (m_mode == kTriangleFromMin || m_mode == kSawUp)
        start = static_cast<int64_t>(m_minimum) + shifted;
    else
        start = static_cast<int64_t>(m_minimum) + range - shifted;
    // A shift of half a cycle or more starts in the second half: falling for kTriangleFromMin,
    // rising for kTriangleFromMax.
    if (m_phaseShift >= 50)
        m_direction = 1;
    if (m_cycleLength > 0)
        m_phaseOffset = static_cast<int64_t>(m_cycleLength) * m_phaseShift / 100;
    m_currentValue = ToInt32(start);
}

// pulseTime only stamps the event; t drives the waveform and must grow, since a repeated or
// earlier t brings no update. A minimum of exactly -1 switches the controller off, and is tested
// before Begin can fix a start.
void MicroController::tick(int64_t pulseTime, int64_t t, KxMidiEventList* events)
{
    // Modes outside 0..4 are off as well: they name no waveform.
    if (m_minimum == -1 || m_mode < kDrift || m_mode > kSawDown)
        return;
    if (!m_started)
        Begin();
    if (t <= m_lastTime)
        return;

    const int64_t minimum = m_minimum;
    const int64_t maximum = minimum + m_range;
    int64_t f = m_currentValue;

    if (m_cycleLength > 0) {
        const int64_t length = m_cycleLength;
        // m_cycleStart still dates from the previous tick, and the modulo makes up for a cycle
        // crossed since: with length 1920, offset 480 and a start of 0, t = 2000 gives 2480 and
        // then 560.
        m_position = t - m_cycleStart + m_phaseOffset;
        if (m_position >= length)
            m_position %= length;
        m_cycleStart = (t / length) * length;
        // m is the fraction of the cycle, o a triangle that peaks at its middle. For minimum 20,
        // range 60 and m = 0.25, both triangles give 50, kSawUp 35 and kSawDown 65.
        const float m = static_cast<float>(m_position) / static_cast<float>(length);
        const float o = m < 0.5f ? 2.0f * m : 2.0f - 2.0f * m;
        const float range = static_cast<float>(m_range);
        switch (m_mode) {
        // Drift ignores the position: with a cycle length it takes a step on each tick that
        // advances time, without waiting for the update interval.
        case kDrift: f = DriftFrom(f); break;
        case kTriangleFromMin: f = Trunc(o * range) + minimum; break;
        case kTriangleFromMax: f = Trunc((1.0f - o) * range) + minimum; break;
        case kSawUp: f = Trunc(m * range) + minimum; break;
        default: f = Trunc((1.0f - m) * range) + minimum; break;
        }
    } else {
        if (t < m_nextUpdate) {
            m_lastTime = t;
            return;
        }
        // Counted from t, not from the missed deadline, so a late tick makes one step and no
        // burst.
        m_nextUpdate = t + NextInterval();
        switch (m_mode) {
        case kDrift:
            f = DriftFrom(f);
            break;
        case kTriangleFromMin: // flag set while falling
            if (m_direction) {
                f -= Step();
                if (f <= minimum)
                    m_direction = 0;
            } else {
                f += Step();
                // The turn is noted after the step, and the clamp below trims the overshoot:
                // rising from 76 by 7 with maximum 80 gives 83, stored as 80, and the next step
                // falls.
                if (f >= maximum || f > 127)
                    m_direction = 1;
            }
            break;
        case kTriangleFromMax: // flag set while rising
            if (m_direction) {
                f += Step();
                if (f >= maximum || f > 127)
                    m_direction = 0;
            } else {
                f -= Step();
                if (f <= minimum)
                    m_direction = 1;
            }
            break;
        case kSawUp:
            f += Step();
            // The 0 is lifted to the minimum by the clamp below, so a saw over 20..80 restarts at
            // 20.
            if (f > maximum || f > 127)
                f = 0;
            break;
        default:
            f -= Step();
            if (f < minimum)
                f = maximum;
            break;
        }
    }

    if (f < minimum)
        f = minimum;
    else if (f > maximum)
        f = maximum;
    else if (f < 0)
        f = 0;
    else if (f > 127)
        f = 127;
    // A minimum or maximum outside 0..127 (values straight from a document) must not
    // leave the data byte's range.
    f = f < 0 ? 0 : (f > 127 ? 127 : f);

    if (f != m_currentValue) {
        // Stored even when no event can be sent, so a voice that gains a channel later gets
        // nothing until the next change.
        m_currentValue = ToInt32(f);
        const int32_t channel = ChannelOrNone();
        // Without a channel there is nowhere to send it; data bytes are kept to 7 bits.
        if (events && channel >= 0)
            events->AddShortEvent(pulseTime, static_cast<uint8_t>(0xB0 | channel), m_controller & 0x7F,
                                  static_cast<uint8_t>(m_currentValue & 0x7F), 3);
    }
    m_lastTime = t;
}

// ---- what the voice uses (VoiceHooks.h)

MicroController* ZnVoiceMicroControllerCreate(Voice* voice)
{
    MicroController* controller = new MicroController();
    controller->Attach(voice);
    return controller;
}

void ZnVoiceMicroControllerDelete(MicroController* controller) { delete controller; }

// Minimum, range and step sizes are stored as given and bounded only in tick; the command is cut
// to 7 bits here. Begin reads the phase shift once, so setting it after the first active tick has
// no effect.
void ZnVoiceMicroControllerSet(MicroController* controller, ZnMicroControllerField field, int32_t value)
{
    if (!controller)
        return;
    switch (field) {
    case kZnMicroCommand: controller->m_controller = static_cast<uint8_t>(value & 0x7F); break;
    case kZnMicroMode: controller->SetMode(value); break;
    case kZnMicroMinimum: controller->m_minimum = value; break;
    case kZnMicroRange: controller->m_range = value; break;
    case kZnMicroChange: controller->m_change = value; break;
    case kZnMicroChangeRange: controller->m_changeRange = value; break;
    case kZnMicroUpdate: controller->m_update = value; break;
    case kZnMicroUpdateRange: controller->m_updateRange = value; break;
    case kZnMicroWholeSeconds: controller->m_wholeSeconds = value; break;
    case kZnMicroPhaseShift: controller->m_phaseShift = value; break;
    case kZnMicroCycleLength: controller->m_cycleLength = value; break;
    }
}

void ZnVoiceMicroControllerTick(MicroController* controller, int64_t stepPulses, int64_t stepTicks,
                                KxMidiEventList* events)
{
    if (controller)
        controller->tick(stepPulses, stepTicks, events);
}
