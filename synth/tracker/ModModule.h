#pragma once
// A tracker module (the MOD format) read from memory: header, sample table,
// order table and patterns, and its translation, row by row, into timed MIDI
// messages (milliseconds from 0). The module bytes are borrowed and must
// outlive the object. Parse and Sequence run on the controlling thread and
// allocate nothing; everything read is checked against the size first.
#include <cstdint>

// Period table and note mapping: the index of the nearest of the 60 Amiga
// periods (the first on a tie), plus 36. 1712 gives 36, 428 gives 60.
int32_t VosMomModPeriodToNote(int32_t period);
// (type << 4 | channel) | data1 << 8 | data2 << 16 | fourth << 24, with type and
// channel held to 15, the data bytes to 127 and the fourth byte to 255.
uint32_t VosMomModPack(int32_t type, int32_t channel, int32_t data1, int32_t data2, int32_t fourth);
// "sample_" and two letters: 'a' + index / 10, 'a' + index % 10 (out: 10 bytes).
void VosMomModSampleName(int32_t index, char* out);

struct ModSample
{
    const int8_t* data = nullptr;  // into the module bytes
    char name[23] = {};
    int32_t length = 0;            // bytes
    int32_t finetune = 0;          // -8..7
    int32_t volume = 0;            // 0..64
    int32_t looped = 0;
    int32_t loopStart = 0;         // bytes
    int32_t loopLength = 0;        // bytes, within the sample
    int32_t rate = 0;              // Hz from the finetune
};

class ModModule
{
public:
    static constexpr int32_t kHeaderBytes = 1084;
    static constexpr int32_t kMaxSamples = 31;
    static constexpr int32_t kRows = 64;

    // 0, or -999 for a module that is refused (too short, unknown tag, an
    // order table of zeros, patterns or samples past the end, over the size limit).
    int32_t Parse(const uint8_t* data, int32_t size);

    // Receives each message and its time; a result other than 0 stops sequencing.
    using Sink = int32_t (*)(void* context, uint32_t message, int32_t time);
    // The whole song from time 0: 0, the first failing send's result, or
    // -999 when the song would queue more events than the limit allows.
    int32_t Sequence(Sink sink, void* context) const;

    const char* GetTitle() const { return m_title; }
    int32_t GetChannels() const { return m_channels; }
    int32_t GetSampleCount() const { return m_sampleCount; }
    int32_t GetSongLength() const { return m_songLength; }
    int32_t GetPatternCount() const { return m_patterns; }
    const uint8_t* GetOrders() const { return m_orders; }
    const ModSample& GetSample(int32_t index) const { return m_samples[index]; }

private:
    const uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    char m_title[21] = {};
    int32_t m_channels = 0;
    int32_t m_sampleCount = 0;
    int32_t m_songLength = 0;
    uint8_t m_orders[128] = {};
    int32_t m_patterns = 0;
    ModSample m_samples[kMaxSamples];
};
