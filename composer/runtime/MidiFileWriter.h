#pragma once
// Records MIDI events into a format-1 Standard MIDI File: track 0 carries the
// name, meter and tempo, track c + 1 the messages of MIDI channel c.
// It lives beside the playing file, which owns one for its recordings.
#include <cstdint>
#include <vector>

class KxStream;
class kx_midi_event;

class MidiFileWriter
{
public:
    MidiFileWriter();
    ~MidiFileWriter();

    MidiFileWriter(const MidiFileWriter&) = delete;
    MidiFileWriter& operator=(const MidiFileWriter&) = delete;

    // Starts a recording into `out` (borrowed until Write): writes the track-0
    // name, time signature and tempo at time 0.
    void Begin(int32_t resolution, KxStream* out, int32_t numerator, int32_t denominator, int32_t tempo);
    // Names track index + 1 at delta 0 (text cut to 255 bytes).
    void SetTrackName(int32_t index, const char* text);
    // Appends an event (times in ticks of the resolution). Track -1 picks
    // channel + 1 for channel messages and 0 otherwise; t >= 0 means track t + 1.
    // System messages are not written. Returns the number of event bytes.
    int32_t AddEvent(const kx_midi_event* event, int32_t track);
    // A tempo change (meta FF 51) at `tick` on track 0 while a recording runs;
    // nothing otherwise. Tempos below 1 count as 1.
    void AddTempo(int32_t beatsPerMinute, int64_t tick);
    // Every written track ends at `tick` (or at its last event when that is
    // later) instead of at its last event; -1 (the default) ends each track
    // at its last event. Cleared by Write.
    void EndTracksAt(int64_t tick) { m_endTick = tick; }
    // Writes the file into the output stream, flushes it and ends the recording.
    void Write();

    bool IsStarted() const { return m_started != 0; }
    // Bytes of events recorded since Begin.
    int32_t GetBytesWritten() const { return m_bytesWritten; }

    // Appends a variable-length quantity (values above 0x0FFFFFFF are clamped).
    static void WriteVarLen(std::vector<uint8_t>& out, uint32_t value);

private:
    std::vector<uint8_t>& Track(int32_t index);
    void WriteDelta(int32_t track, int64_t time);
    void WriteMeta(int32_t track, uint8_t type, const uint8_t* bytes, uint32_t length);
    void WriteMetaAt(int32_t track, int64_t time, uint8_t type, const uint8_t* bytes, uint32_t length);
    void WriteTempo(int32_t tempo, int64_t tick);

    int32_t m_numerator = 4;
    int32_t m_denominator = 4;
    int32_t m_tempo = 60;
    int32_t m_started = 0;
    KxStream* m_out = nullptr;
    int32_t m_resolution = 480;
    std::vector<std::vector<uint8_t>> m_tracks;
    std::vector<int64_t> m_lastTime;
    int32_t m_bytesWritten = 0;
    int64_t m_endTick = -1;
};
