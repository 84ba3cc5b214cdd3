#pragma once
// Standard MIDI files written by hand for the render tests.
#include <cstdint>
#include <string>
#include <vector>

struct TimedBytes
{
    uint32_t tick;
    std::string bytes;  // one event without its delta time
};

inline void AppendVlq(std::string* out, uint32_t n)
{
    char bytes[5];
    int count = 0;
    bytes[count++] = static_cast<char>(n & 0x7F);
    while ((n >>= 7) != 0)
        bytes[count++] = static_cast<char>(0x80 | (n & 0x7F));
    while (count > 0)
        out->push_back(bytes[--count]);
}

// Format 0, 480 ticks a quarter: `trackStart` (already timed) and then the events, which must be in tick order.
inline std::string Format0Midi(const std::vector<TimedBytes>& events, const std::string& trackStart = std::string())
{
    std::string track = trackStart;
    uint32_t last = 0;
    for (const TimedBytes& e : events)
    {
        AppendVlq(&track, e.tick - last);
        track += e.bytes;
        last = e.tick;
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string file = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
    const auto len = static_cast<uint32_t>(track.size());
    file += "MTrk";
    file += std::string{char(len >> 24), char(len >> 16), char(len >> 8), char(len)};
    return file + track;
}
