#pragma once
// The playback adaptor's metronome: the tempo, the position in pulses since
// the last start, and the position counted from incoming MIDI clock (24
// clocks a beat) while playback follows an outside clock.
//
// Threads: tempo, start and stop on the message thread; the clock position is
// advanced by the MIDI input thread and reset by the "MidiInputOutputAdaptor"
// thread, so it is atomic, as are the flags and the pulses per beat that
// those threads read. The tempo and the reference belong to the message
// thread, which alone calls GetPosition while not synced.
#include <atomic>

class Metronome
{
public:
    static constexpr double kDefaultPulsesPerBeat = 960.0;
    static constexpr double kDefaultTempo = 120.0;
    static constexpr int kClocksPerBeat = 24;

    // Milliseconds of the clock the metronome reads; tests install their own.
    using Clock = double (*)();

    Metronome();
    virtual ~Metronome() = default;

    // Pulses: the clock position while synced to MIDI clock, else the time
    // since the reference at the tempo plus the reference position.
    double GetPosition() const;
    // A new tempo keeps the current position (a tempo equal to the current
    // one changes nothing).
    void SetTempo(double beatsPerMinute);
    // Running from position 0 now; the clock position is not reset.
    void Start(bool sync);
    void Stop() { m_running = false; }
    void ResetClock() { m_clockPosition.store(0.0); }
    // One MIDI clock message: a 24th of a beat. MIDI input thread.
    void AddClock();

    double GetTempo() const { return m_tempo; }
    double GetPulsesPerBeat() const { return m_pulsesPerBeat.load(); }
    void SetPulsesPerBeat(double pulses) { m_pulsesPerBeat = pulses; }
    bool IsSyncedToMidiClock() const { return m_synced.load(); }
    bool IsRunning() const { return m_running.load(); }
    bool IsTempoChanged() const { return m_tempoChanged; }
    double GetClockPosition() const { return m_clockPosition.load(); }

    static void SetClock(Clock clock);

private:
    static double Now();

    std::atomic<double> m_pulsesPerBeat{kDefaultPulsesPerBeat};  // read by the input thread
    double m_tempo = kDefaultTempo;
    double m_startTime;
    double m_referenceTime;
    double m_referencePosition = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_synced{false};
    std::atomic<double> m_clockPosition{0.0};
    bool m_tempoChanged = false;
};
