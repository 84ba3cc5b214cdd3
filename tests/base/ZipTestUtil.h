/*
 * Makes ZIP archives in memory for tests, in two ways. BuildRawZip lays out the local entries, the
 * central directory and the end record byte by byte, so a test can give false sizes, checksums or
 * counts, or patch bytes at the offsets it returns. WriteZip runs the real KxZipWriteArchive on a
 * memory stream and hands back what was written.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxZipFile.h"

// Builds small stored (uncompressed) ZIP images by hand, so tests can damage
// exactly one field.
struct RawZipEntry
{
    std::string name;
    std::string data;
    uint32_t crcDelta = 0;        // added to the true CRC
    // 64 bits wide, so that sizes near 4 GiB fit beside the -1 that means unset.
    int64_t declaredSize = -1;    // overrides both sizes when >= 0
};

// ZIP numbers are stored low byte first: 65000, or 0xFDE8, becomes E8 FD. Bits above 16 are
// dropped.
inline void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

struct RawZip
{
    std::string bytes;
    size_t centralOffset = 0;
    size_t endOffset = 0;
};

// A declaredCount of 0 or more replaces the true number of entries in the end record only.
inline RawZip BuildRawZip(const std::vector<RawZipEntry>& entries, int64_t declaredCount = -1)
{
    RawZip z;
    std::string central;
    for (const RawZipEntry& e : entries)
    {
        uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                   static_cast<uInt>(e.data.size())))
                       + e.crcDelta;
        uint32_t size = e.declaredSize >= 0 ? static_cast<uint32_t>(e.declaredSize) : static_cast<uint32_t>(e.data.size());
        // Taken before the header is appended, so it is where this entry starts.
        uint32_t offset = static_cast<uint32_t>(z.bytes.size());
        std::string& l = z.bytes;
        // Method 0 means stored, so both size fields carry the same number. 0x21 is 1 January
        // 1980, the earliest date the format can hold.
        Put32(l, 0x04034b50); Put16(l, 10); Put16(l, 0); Put16(l, 0); Put16(l, 0); Put16(l, 0x21);
        Put32(l, crc); Put32(l, size); Put32(l, size);
        Put16(l, static_cast<uint32_t>(e.name.size())); Put16(l, 0);
        l += e.name;
        l += e.data;
        std::string& c = central;
        Put32(c, 0x02014b50); Put16(c, 20); Put16(c, 10); Put16(c, 0); Put16(c, 0); Put16(c, 0); Put16(c, 0x21);
        Put32(c, crc); Put32(c, size); Put32(c, size);
        Put16(c, static_cast<uint32_t>(e.name.size())); Put16(c, 0); Put16(c, 0); Put16(c, 0); Put16(c, 0);
        Put32(c, 0); Put32(c, offset);
        c += e.name;
    }
    z.centralOffset = z.bytes.size();
    z.bytes += central;
    z.endOffset = z.bytes.size();
    uint32_t count = declaredCount >= 0 ? static_cast<uint32_t>(declaredCount) : static_cast<uint32_t>(entries.size());
    Put32(z.bytes, 0x06054b50); Put16(z.bytes, 0); Put16(z.bytes, 0);
    Put16(z.bytes, count); Put16(z.bytes, count);
    Put32(z.bytes, static_cast<uint32_t>(central.size())); Put32(z.bytes, static_cast<uint32_t>(z.centralOffset));
    Put16(z.bytes, 0);
    return z;
}

// An archive written by KxZipWriteArchive with the given names and contents.
inline std::string WriteZip(const std::vector<std::pair<std::string, std::string>>& files, bool* ok = nullptr)
{
    // The names point into the strings of files, and the buffers are on the heap, so both stay
    // valid until the write is over.
    std::vector<const char*> names;
    std::vector<KxMemoryBufferBase<unsigned char>*> contents;
    for (const auto& f : files)
    {
        names.push_back(f.first.c_str());
        auto* b = new KxMemoryBufferBase<unsigned char>();
        b->Assign(reinterpret_cast<const unsigned char*>(f.second.data()), static_cast<int32_t>(f.second.size()));
        contents.push_back(b);
    }
    KxStream_ReadWrite_Memory* m = KxCreateMemoryStream(0);
    bool written = KxZipWriteArchive(m, "test.zip", static_cast<int32_t>(files.size()), names.data(), contents.data());
    if (ok) *ok = written;
    int32_t size = 0;
    // CopyContents hands over a block that must be freed with KxFree, separately from the stream.
    char* bytes = m->CopyContents(&size);
    std::string out(bytes, static_cast<size_t>(size));
    KxFree(bytes);
    m->Release();
    for (auto* b : contents) delete b;
    return out;
}
