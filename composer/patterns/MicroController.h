#pragma once
// One user controller of a voice: sweeps a MIDI controller of the voice's channel between
// a minimum and minimum + range, as a random drift, a triangle or a sawtooth, either
// locked to a cycle of ticks or in timed steps, and sends a control change whenever the
// value changes. Composer thread, under the composer's locks.
#include <cstdint>

class KxMidiEventList;
class Voice;

class MicroController
{
public:
    enum Mode { kOff = -1, kDrift = 0, kTriangleFromMin = 1, kTriangleFromMax = 2, kSawUp = 3, kSawDown = 4 };

    MicroController() = default;
    virtual ~MicroController() = default;

    // Stores the voice (time conversion and channel come from it).
    void Attach(Voice* voice);
    void SetMode(int32_t mode) { m_mode = mode; }

    // One step at tick time t; a control change, when the value changed, goes into events
    // at pulseTime. Idle while the mode is off or the minimum unset.
    void tick(int64_t pulseTime, int64_t t, KxMidiEventList* events);

    int32_t GetCurrentValue() const { return m_currentValue; }
    int32_t GetMode() const { return m_mode; }

    // Plain stores by the voice's setters.
    int32_t m_cycleLength = 0;  // ticks; 0 selects the stepped timing
    int32_t m_change = 1;
    int32_t m_changeRange = 0;
    uint8_t m_controller = 11;
    int32_t m_minimum = -1;
    int32_t m_range = 127;
    int32_t m_update = 0;       // ms, or seconds with m_wholeSeconds
    int32_t m_updateRange = 0;
    int32_t m_wholeSeconds = 0;
    int32_t m_phaseShift = 0;   // percent

private:
    void Begin();
    // change + RandomSigned(change range): a fresh draw each time.
    int64_t Step() const;
    int64_t DriftFrom(int64_t f) const;
    // Ticks until the next stepped update.
    int64_t NextInterval() const;
    int32_t ChannelOrNone() const;

    Voice* m_voice = nullptr;
    int64_t m_lastTime = 0;
    int32_t m_currentValue = -1;
    int64_t m_cycleStart = 0;
    int64_t m_position = 0;
    int64_t m_nextUpdate = 0;
    int32_t m_direction = 0;
    bool m_started = false;
    int32_t m_mode = kOff;
    int64_t m_phaseOffset = 0;
};
