/*
 * Turns elapsed milliseconds and a tempo into a pulse position by extrapolating from a reference
 * time and position, or answers the count of incoming MIDI clocks while synced.
 */
#include "editor/playback/Metronome.h"

#include <juce_core/juce_core.h>

namespace
{
std::atomic<Metronome::Clock> g_clock{nullptr};
}

double Metronome::Now()
{
    if (const Clock clock = g_clock.load()) return clock();
    return juce::Time::getMillisecondCounterHiRes();
}

void Metronome::SetClock(Clock clock)
{
    g_clock.store(clock);
}

Metronome::Metronome() : m_startTime(Now()), m_referenceTime(m_startTime) {}

double Metronome::GetPosition() const
{
    if (m_synced.load()) return m_clockPosition.load();
    // At 120 beats a minute and 960 pulses a beat, 500 ms after the reference gives 500 * 0.002 *
    // 960 = 960 pulses.
    return (Now() - m_referenceTime) * (m_tempo / 60.0 / 1000.0) * m_pulsesPerBeat + m_referencePosition;
}

void Metronome::SetTempo(double beatsPerMinute)
{
    if (beatsPerMinute == m_tempo) return;
    // Taken before m_tempo changes, so the time already elapsed still counts at the old tempo.
    m_referencePosition = GetPosition();
    m_tempo = beatsPerMinute;
    m_referenceTime = Now();
    m_tempoChanged = true;
}

void Metronome::Start(bool sync)
{
    m_running = true;
    m_referencePosition = 0;
    m_synced = sync;
    m_startTime = m_referenceTime = Now();
}

void Metronome::AddClock()
{
    // Only the input thread adds; the MIDI thread may reset in between, and
    // then the clock counts from 0 again.
    double position = m_clockPosition.load();
    while (!m_clockPosition.compare_exchange_weak(position, position + m_pulsesPerBeat / kClocksPerBeat)) {}
}
