#pragma once
// The editor's own settings: the timer interval of the MIDI thread, automatic
// MIDI recording and the folder recordings go to. One per window; the
// window's message thread writes them, the MIDI thread reads the interval.
#include <atomic>

#include <juce_core/juce_core.h>

class IGemvanePreferenceData
{
public:
    virtual ~IGemvanePreferenceData() = default;
};

class GemvanePreferenceData : public IGemvanePreferenceData
{
public:
    static constexpr int kMinTimerMs = 1;
    static constexpr int kMaxTimerMs = 10;
    // The maker's web site, whose pages the Help menu opens over https.
    static constexpr const char* kDefaultWebHost = "quenvar.org";

    // Timer 10 ms, recording off, the default recording folder (made here
    // when missing; see DefaultMidiRecordFolder).
    GemvanePreferenceData();

    int GetTimerMs() const { return m_timerMs.load(std::memory_order_relaxed); }  // any thread
    // Held to 1..10.
    void SetTimerMs(int ms);
    bool GetAutoRecordMidi() const { return m_autoRecordMidi; }
    void SetAutoRecordMidi(bool on) { m_autoRecordMidi = on; }
    const juce::String& GetMidiRecordFolder() const { return m_midiRecordFolder; }
    void SetMidiRecordFolder(const juce::String& folder) { m_midiRecordFolder = folder; }
    const juce::String& GetWebHost() const { return m_webHost; }
    void SetWebHost(const juce::String& host) { m_webHost = host; }

    // <documents>/quenvar/gemvane/MIDI Recordings, created when missing; when
    // it still does not exist its parent, else the documents folder itself.
    static juce::String DefaultMidiRecordFolder();

private:
    std::atomic<int> m_timerMs{10};
    bool m_autoRecordMidi = false;
    juce::String m_midiRecordFolder;
    juce::String m_webHost{kDefaultWebHost};
};
