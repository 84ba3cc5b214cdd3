#pragma once
#include <cstdint>

// Tempo and metre of a mix or a content item: beats per minute, beats per bar
// (the bar-length computations read 0 as 4) and the beat unit (2, 4, 8 or 16).
// A plain value; the setters take any value. Any thread that owns it.
class KxTempo
{
public:
    KxTempo() = default;
    KxTempo(int32_t bpm, int32_t beatsPerBar, int32_t beatUnit) : m_bpm(bpm), m_top(beatsPerBar), m_bottom(beatUnit) {}
    virtual ~KxTempo() = default;

    int32_t GetBpm() const { return m_bpm; }
    void SetBpm(int32_t bpm) { m_bpm = bpm; }
    int32_t GetBeatsPerBar() const { return m_top; }
    void SetBeatsPerBar(int32_t beats) { m_top = beats; }
    int32_t GetBeatUnit() const { return m_bottom; }
    void SetBeatUnit(int32_t unit) { m_bottom = unit; }

private:
    int32_t m_bpm = 0;
    int32_t m_top = 0;
    int32_t m_bottom = 0;
};
