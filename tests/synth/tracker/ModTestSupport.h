/*
 * Turns the orders, cells and sample headers a test sets into the bytes of a module, and captures
 * what a handler sends while playing it. A test fills the builder's public fields, calls Set for
 * the cells it wants, then takes Bytes, which writes header, patterns and sample data in that
 * order. The recorder keeps accepted messages, values and commands in arrival order in public
 * vectors, which the test reads afterwards.
 */
#pragma once
// Builds small tracker modules in memory, and an output module stand-in that
// records what a handler sends it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sound/modules/VosMom.h"

namespace mod_test {

struct Cell
{
    // Packing keeps the low 8 bits of sample, 12 of period, 4 of effect and 8 of parameter; all
    // zeros is an empty cell.
    int32_t sample = 0, period = 0, effect = 0, parameter = 0;
};

struct SampleHeader
{
    // Lengths and loop points count 16-bit words, so words = 8 gives 16 bytes of sample data and 0
    // gives none.
    int32_t words = 0, finetune = 0, volume = 64, loopStartWords = 0, loopWords = 0;
};

class ModBuilder
{
public:
    // The tag needs at least four characters, because Bytes copies exactly four. It is not derived
    // from the channel count, so the two have to be chosen together.
    explicit ModBuilder(int32_t channels = 4, const char* tag = "M.K.") : m_channels(channels), m_tag(tag) {}

    std::string title = "test song";
    int32_t songLength = 1;
    uint8_t orders[128] = {};
    SampleHeader samples[31];

    void Set(int32_t pattern, int32_t row, int32_t channel, Cell cell)
    {
        // Growing to pattern 2 also creates 0 and 1 as empty patterns. Cells lie row by row: row
        // 3, channel 2 of 4 is index 14.
        if (static_cast<int32_t>(m_patterns.size()) <= pattern)
            m_patterns.resize(static_cast<size_t>(pattern + 1), std::vector<Cell>(static_cast<size_t>(64 * m_channels)));
        m_patterns[static_cast<size_t>(pattern)][static_cast<size_t>(row * m_channels + channel)] = cell;
    }

    // The module bytes; patterns as many as the order table needs.
    std::string Bytes() const
    {
        // 20 title bytes, 31 headers of 30, two single bytes, 128 orders and a 4-byte tag make
        // 1084.
        std::string b(1084, '\0');
        std::memcpy(&b[0], title.data(), title.size() < 20 ? title.size() : 20);
        for (int i = 0; i < 31; ++i)
        {
            char* h = &b[static_cast<size_t>(20 + 30 * i)];
            std::snprintf(h, 22, "smp%d", i);
            const SampleHeader& s = samples[i];
            // Words are stored high byte first: 300 becomes 0x01, 0x2C.
            h[22] = static_cast<char>(s.words >> 8);
            h[23] = static_cast<char>(s.words);
            h[24] = static_cast<char>(s.finetune & 0x0F);
            h[25] = static_cast<char>(s.volume);
            h[26] = static_cast<char>(s.loopStartWords >> 8);
            h[27] = static_cast<char>(s.loopStartWords);
            h[28] = static_cast<char>(s.loopWords >> 8);
            h[29] = static_cast<char>(s.loopWords);
        }
        b[950] = static_cast<char>(songLength);
        b[951] = 127;
        int32_t patterns = 0;
        // All 128 orders count, even those past songLength, so a stray order 3 makes four
        // patterns. Patterns set above the highest order are not written.
        for (int i = 0; i < 128; ++i)
        {
            b[static_cast<size_t>(952 + i)] = static_cast<char>(orders[i]);
            patterns = orders[i] + 1 > patterns ? orders[i] + 1 : patterns;
        }
        std::memcpy(&b[1080], m_tag.data(), 4);
        for (int32_t p = 0; p < patterns; ++p)
            for (int32_t i = 0; i < 64 * m_channels; ++i)
            {
                Cell c;
                if (p < static_cast<int32_t>(m_patterns.size()))
                    c = m_patterns[static_cast<size_t>(p)][static_cast<size_t>(i)];
                // Sample 0x12, period 0x1AC, effect 0xC, parameter 0x20 pack to 11 AC 2C 20 in
                // hex.
                b.push_back(static_cast<char>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
                b.push_back(static_cast<char>(c.period & 0xFF));
                b.push_back(static_cast<char>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
                b.push_back(static_cast<char>(c.parameter));
            }
        for (const SampleHeader& s : samples)
            for (int32_t n = 0; n < s.words * 2; ++n)
                b.push_back(static_cast<char>(n % 2 ? 40 : -40));
        return b;
    }

private:
    int32_t m_channels;
    std::string m_tag;
    std::vector<std::vector<Cell>> m_patterns;
};

struct Sent
{
    uint32_t message;
    int32_t time;
    // A message of 0x403C91 reads as status 0x90, channel 1, data 60 and 64.
    int32_t Status() const { return static_cast<int32_t>(message & 0xF0); }
    int32_t Channel() const { return static_cast<int32_t>(message & 0x0F); }
    int32_t Data1() const { return static_cast<int32_t>((message >> 8) & 0x7F); }
    int32_t Data2() const { return static_cast<int32_t>((message >> 16) & 0x7F); }
};

// Records messages, values and commands; refuses sends after failAfter of them.
class RecordingOutput : public VosMom
{
public:
    int32_t SendMessage(uint32_t message, int32_t time) override
    {
        // With failAfter = 2 the third send is refused and not recorded; a negative value refuses
        // none.
        if (failAfter >= 0 && static_cast<int32_t>(sent.size()) >= failAfter)
            return -998;
        sent.push_back({message, time});
        return 0;
    }
    int32_t SendBytes(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t SendData(intptr_t, int32_t, int32_t) override { return 0; }
    int32_t GetTime() override { return 0; }
    intptr_t GetInfo(int32_t) override { return 0; }
    intptr_t SetValue(int32_t key, intptr_t value) override
    {
        values.emplace_back(key, value);
        return 0;
    }
    int32_t Start() override { return 0; }
    void Stop() override {}
    void Synthesize(void*, void*) override {}
    void Render(void*, void*) override {}
    VosMomEvent* TakeDueEvents(int32_t, int32_t, int32_t) override { return nullptr; }
    void SetTempoFactor(int32_t) override {}
    void ResetTempoBase() override {}
    int32_t SendEventList(const VosMomEvent*) override { return 0; }
    void FreeEventList(VosMomEvent*) override {}
    int32_t Command(void* record) override
    {
        // The record must hold at least 20 bytes: a pointer at byte 8 and an integer at byte 16.
        // The pointer is stored as an address only, without being followed or owned.
        const auto* words = static_cast<const int32_t*>(record);
        void* bank = nullptr;
        std::memcpy(&bank, static_cast<const char*>(record) + 8, sizeof bank);
        commands.emplace_back(words[4], bank);
        return 0;
    }

    std::vector<Sent> sent;
    std::vector<std::pair<int32_t, intptr_t>> values;
    std::vector<std::pair<int32_t, void*>> commands;
    int32_t failAfter = -1;
};

} // namespace mod_test
