#pragma once
// --normalize of the render tools: scales a finished 16-bit PCM WAV file so
// its peak sits at a level (-1 dBFS by default). The file is read twice in
// blocks (peak, then scaled copy) through KxSafeFile into a temporary file
// beside it, which is synced and renamed over the original: a failure leaves
// the original whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/KxSafeFile.h"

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

// Scales the file at path to a peak of peakDb dBFS; the gain applied (1 for
// a silent file, which stays as it is). False with a reason on failure.
inline bool NormalizeWav(const std::string& path, double peakDb, double* gainOut, std::string* error)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
    {
        *error = "cannot read " + path;
        return false;
    }
    DataChunk data;
    if (!FindData(in, &data))
    {
        std::fclose(in);
        *error = path + " is not a 16-bit PCM WAV file";
        return false;
    }
    std::vector<unsigned char> block(1 << 16);
    int32_t peak = 0;
    for (uint32_t done = 0; done < data.bytes;)
    {
        const size_t want = std::min<size_t>(block.size(), data.bytes - done);
        const size_t got = std::fread(block.data(), 1, want, in);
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
    {
        std::fclose(in);
        return true;
    }
    // Through the one safe writer: a link or a folder is refused, a failure
    // leaves the original whole.
    KxSafeFile safe;
    FILE* out = safe.Open(path) == KxSafeFile::kOk ? safe.GetFile() : nullptr;
    if (!out)
    {
        std::fclose(in);
        *error = "cannot write beside " + path;
        return false;
    }
    bool ok = std::fseek(in, 0, SEEK_SET) == 0;
    for (long copied = 0; ok && copied < data.offset;)
    {
        const size_t want = std::min<size_t>(block.size(), static_cast<size_t>(data.offset - copied));
        ok = std::fread(block.data(), 1, want, in) == want && std::fwrite(block.data(), 1, want, out) == want;
        copied += static_cast<long>(want);
    }
    for (uint32_t done = 0; ok && done < data.bytes;)
    {
        const size_t want = std::min<size_t>(block.size(), data.bytes - done);
        const size_t got = std::fread(block.data(), 1, want, in);
        for (size_t i = 0; i + 1 < got; i += 2)
        {
            const int32_t v = static_cast<int16_t>(block[i] | block[i + 1] << 8);
            long scaled = std::lround(v * gain);
            scaled = scaled > 32767 ? 32767 : (scaled < -32768 ? -32768 : scaled);
            block[i] = static_cast<unsigned char>(scaled & 0xFF);
            block[i + 1] = static_cast<unsigned char>((scaled >> 8) & 0xFF);
        }
        ok = std::fwrite(block.data(), 1, got, out) == got;
        if (got != want)
            break;
        done += static_cast<uint32_t>(got);
    }
    // Whatever follows the samples (other chunks) goes along unchanged.
    while (ok)
    {
        const size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got == 0)
            break;
        ok = std::fwrite(block.data(), 1, got, out) == got;
    }
    std::fclose(in);
    if (!ok || safe.Commit() != KxSafeFile::kOk)
    {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace wavnormalize
