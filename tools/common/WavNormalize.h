#pragma once
// --normalize of the render tools: scales a finished 16-bit PCM WAV file so
// its peak sits at a level (-1 dBFS by default). The file is read twice in
// blocks (peak, then scaled in place) while it is still the render's
// temporary file: the target gets it once, normalized, and a failure or a
// signal leaves the old target whole.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace wavnormalize {

struct DataChunk
{
    long offset = 0;   // first sample byte
    uint32_t bytes = 0;
};

inline uint32_t Le32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The data chunk of a 16-bit PCM RIFF WAVE file; false for anything else.
inline bool FindData(FILE* f, DataChunk* data)
{
    unsigned char head[12];
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(head, 1, 12, f) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    bool pcm16 = false;
    for (int chunks = 0; chunks < 64; ++chunks)
    {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, 8, f) != 8)
            return false;
        const uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            unsigned char fmt[16];
            if (size < 16 || std::fread(fmt, 1, 16, f) != 16)
                return false;
            pcm16 = (fmt[0] | fmt[1] << 8) == 1 && (fmt[14] | fmt[15] << 8) == 16;
            if (std::fseek(f, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR) != 0)
                return false;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!pcm16)
                return false;
            data->offset = std::ftell(f);
            data->bytes = size & ~1u;
            return data->offset > 0;
        }
        else if (std::fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0)
            return false;
    }
    return false;
}

// Scales the WAV file open in f (for reading and writing: a KxSafeFile's
// temporary, put in place by the caller afterwards, so that the target only
// ever holds a whole render, normalized or not) to a peak of peakDb dBFS, in
// place; the gain applied (1 for a silent file, which stays as it is). False
// with a reason on failure.
inline bool NormalizeWavInPlace(FILE* f, double peakDb, double* gainOut, std::string* error)
{
    DataChunk data;
    if (std::fflush(f) != 0 || !FindData(f, &data))
    {
        *error = "the render is not a 16-bit PCM WAV file";
        return false;
    }
    std::vector<unsigned char> block(1 << 16);
    int32_t peak = 0;
    for (uint32_t done = 0; done < data.bytes;)
    {
        const size_t want = std::min<size_t>(block.size(), data.bytes - done);
        const size_t got = std::fread(block.data(), 1, want, f);
        for (size_t i = 0; i + 1 < got; i += 2)
        {
            const int32_t v = static_cast<int16_t>(block[i] | block[i + 1] << 8);
            peak = std::max(peak, v < 0 ? -v : v);
        }
        if (got != want)
            break;  // a short file: what is there counts
        done += static_cast<uint32_t>(got);
    }
    const double gain = peak > 0 ? 32768.0 * std::pow(10.0, peakDb / 20.0) / peak : 1.0;
    if (gainOut)
        *gainOut = gain;
    if (peak == 0)
        return true;
    bool ok = true;
    for (uint32_t done = 0; ok && done < data.bytes;)
    {
        const size_t want = std::min<size_t>(block.size(), data.bytes - done);
        // A seek between each read and write, as a stream open for both needs.
        ok = std::fseek(f, data.offset + static_cast<long>(done), SEEK_SET) == 0;
        const size_t got = ok ? std::fread(block.data(), 1, want, f) : 0;
        for (size_t i = 0; i + 1 < got; i += 2)
        {
            const int32_t v = static_cast<int16_t>(block[i] | block[i + 1] << 8);
            long scaled = std::lround(v * gain);
            scaled = scaled > 32767 ? 32767 : (scaled < -32768 ? -32768 : scaled);
            block[i] = static_cast<unsigned char>(scaled & 0xFF);
            block[i + 1] = static_cast<unsigned char>((scaled >> 8) & 0xFF);
        }
        ok = ok && std::fseek(f, data.offset + static_cast<long>(done), SEEK_SET) == 0 &&
             std::fwrite(block.data(), 1, got, f) == got;
        if (got != want)
            break;
        done += static_cast<uint32_t>(got);
    }
    if (!ok || std::fflush(f) != 0)
    {
        *error = std::string("cannot write the normalized render: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace wavnormalize
