/*
 * Turns the bytes of a Standard MIDI File into a description made of pointers, and turns such a
 * description back into plain offsets after checking it against the bytes. Both directions read
 * each length as big-endian and compare it with the bytes that remain before stepping over it, so
 * a length taken from the file cannot lead outside data[0, size). Both clear their output first
 * and fill it in only after the last check, so a refused file leaves the output empty.
 */
#include "sound_dialogs/spmidi/VosSpmidiFile.h"

#include <cstring>

#include "sound_dialogs/base/VosSoundDialogLimits.h"

namespace spmidifile
{
// Four id bytes and four length bytes; the stored length does not count them.
constexpr int32_t kChunkHeaderBytes = 8;
constexpr int32_t kMinimumHeaderData = 6;
// F0 and the length byte in front of the MIP message's bytes.
constexpr int32_t kMipLead = 2;
// 7F 7F 0B 01 and F7.
constexpr int32_t kMipShortest = 5;

// Each byte is widened to uint32_t before the shift, because a byte of 0x80 or more shifted by 24
// would not fit a signed int. Bytes 00 00 01 02 give 258.
uint32_t ReadBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The offset of p in data[0, size] as a number; -1 when p lies outside.
// Compared as integers: the pointers may come from anywhere.
int64_t OffsetIn(const void* p, const uint8_t* data, int32_t size)
{
    if (!p || !data) return -1;
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t base = reinterpret_cast<uintptr_t>(data);
    // The first test keeps the subtraction from wrapping. An offset equal to size is accepted, so
    // a pointer just past the last byte gets through and callers must still check that enough
    // bytes follow it. size must not be negative, or the cast would make it huge.
    if (at < base || at - base > static_cast<uintptr_t>(size)) return -1;
    return static_cast<int64_t>(at - base);
}

// The MIP message at the start of a track's data: delta 0, F0, a one-byte
// length L >= 5, 7F 7F 0B 01, ..., F7 as the L-th byte. Its offset (after
// the length byte) and L, else false.
bool FindMip(const uint8_t* data, int32_t dataSize, int32_t* offset, int32_t* length)
{
    // One delta byte, two lead bytes and five message bytes: anything under 8 bytes cannot hold a
    // MIP message, and the reads of data[0] to data[2] need this test.
    if (dataSize < 1 + kMipLead + kMipShortest) return false;
    if (data[0] != 0x00 || data[1] != 0xF0) return false;
    const int32_t n = data[2];
    // A byte of 0x80 or more would begin a longer variable-length number, which is not handled
    // here. With one pair n is 7, so the track needs at least 10 data bytes. This test must stay
    // before the read of body[n - 1].
    if (n >= 0x80 || n < kMipShortest || 1 + kMipLead + n > dataSize) return false;
    const uint8_t* body = data + 1 + kMipLead;
    if (body[0] != 0x7F || body[1] != 0x7F || body[2] != 0x0B || body[3] != 0x01 || body[n - 1] != 0xF7) return false;
    *offset = 1 + kMipLead;
    *length = n;
    return true;
}
}  // namespace spmidifile

VosSpmidiFileResult VosSpmidiWalkFile(const uint8_t* data, int32_t size, VosSpmidiWalk* walk)
{
    using namespace spmidifile;
    if (!walk) return kVosSpmidiFileBadPosition;
    *walk = VosSpmidiWalk();
    if (!data || size < kChunkHeaderBytes + kMinimumHeaderData) return kVosSpmidiFileTooShort;
    if (size > kVosSpmidiMaxFileBytes) return kVosSpmidiFileTooLarge;
    if (std::memcmp(data, "MThd", 4) != 0) return kVosSpmidiFileNotMidi;
    const uint32_t headerData = ReadBig32(data + 4);
    if (headerData < static_cast<uint32_t>(kMinimumHeaderData)) return kVosSpmidiFileNotMidi;
    // Compared unsigned, so a length with its top bit set is refused here instead of turning
    // negative in the cast below.
    if (headerData > static_cast<uint32_t>(size - kChunkHeaderBytes)) return kVosSpmidiFileBadLength;
    int32_t at = kChunkHeaderBytes + static_cast<int32_t>(headerData);
    std::vector<VosSpmidiChunk> chunks;
    // at moves forward by at least 8 each round, so the loop ends even with empty chunks. A
    // 14-byte header and a chunk with 20 data bytes put the next chunk at 42.
    while (at < size)
    {
        // One to seven stray bytes after the last chunk refuse the whole file.
        if (size - at < kChunkHeaderBytes) return kVosSpmidiFileBadLength;
        const uint32_t length = ReadBig32(data + at + 4);
        if (length > static_cast<uint32_t>(size - at - kChunkHeaderBytes)) return kVosSpmidiFileBadLength;
        if (static_cast<int32_t>(chunks.size()) >= kVosSpmidiMaxChunks) return kVosSpmidiFileTooLarge;
        VosSpmidiChunk chunk;
        chunk.chunk = data + at;
        chunks.push_back(chunk);
        at += kChunkHeaderBytes + static_cast<int32_t>(length);
    }
    // Only the first chunk must be a track; later chunks may carry other ids.
    if (chunks.empty() || std::memcmp(chunks[0].chunk, "MTrk", 4) != 0) return kVosSpmidiFileNoTrack;
    const uint8_t* trackData = chunks[0].chunk + kChunkHeaderBytes;
    int32_t mipOffset = 0;
    int32_t mipLength = 0;
    if (FindMip(trackData, static_cast<int32_t>(ReadBig32(chunks[0].chunk + 4)), &mipOffset, &mipLength))
    {
        chunks[0].mipPosition = trackData + mipOffset;
        chunks[0].mipLength = mipLength;
        walk->mipMessage = trackData + mipOffset;
        walk->mipMessageLength = mipLength;
    }
    // The vector moves before data() is taken, because info.chunks must point into the array that
    // walk itself owns. Changing walk->chunks later can leave info.chunks dangling.
    walk->chunks = std::move(chunks);
    walk->info.header = data;
    walk->info.chunkCount = static_cast<int32_t>(walk->chunks.size());
    walk->info.chunks = walk->chunks.data();
    return kVosSpmidiFileOk;
}

VosSpmidiFileResult VosSpmidiCheckFile(const VosSpmidiFileInfo& info, const uint8_t* data, int32_t size,
                                       VosSpmidiLayout* layout)
{
    using namespace spmidifile;
    if (!layout) return kVosSpmidiFileBadPosition;
    *layout = VosSpmidiLayout();
    if (!data || size < kChunkHeaderBytes + kMinimumHeaderData) return kVosSpmidiFileTooShort;
    // The chunk count is bounded here because it sizes the reserve and the loop below.
    if (size > kVosSpmidiMaxFileBytes || info.chunkCount > kVosSpmidiMaxChunks) return kVosSpmidiFileTooLarge;
    if (info.chunkCount < 1 || !info.chunks) return kVosSpmidiFileNoTrack;
    // The header block is the file's own header chunk.
    if (OffsetIn(info.header, data, size) != 0) return kVosSpmidiFileBadPosition;
    if (std::memcmp(data, "MThd", 4) != 0) return kVosSpmidiFileNotMidi;
    const uint32_t headerData = ReadBig32(data + 4);
    if (headerData < static_cast<uint32_t>(kMinimumHeaderData)) return kVosSpmidiFileNotMidi;
    if (headerData > static_cast<uint32_t>(size - kChunkHeaderBytes)) return kVosSpmidiFileBadLength;
    VosSpmidiLayout out;
    out.headerSize = kChunkHeaderBytes + static_cast<int32_t>(headerData);
    out.chunks.reserve(static_cast<size_t>(info.chunkCount));
    int64_t end = out.headerSize;  // chunks follow each other without overlapping
    for (int32_t i = 0; i < info.chunkCount; ++i)
    {
        const VosSpmidiChunk& c = info.chunks[i];
        const int64_t start = OffsetIn(c.chunk, data, size);
        // end is at least 14, so this one comparison refuses a pointer outside the file (-1), an
        // overlap and chunks out of order. Gaps are accepted: with end at 42, a start of 50 passes
        // and 41 does not.
        if (start < end) return kVosSpmidiFileBadPosition;
        // Also catches a start equal to size, which OffsetIn lets through.
        if (size - start < kChunkHeaderBytes) return kVosSpmidiFileBadLength;
        const uint32_t length = ReadBig32(data + start + 4);
        if (length > static_cast<uint32_t>(size - start - kChunkHeaderBytes)) return kVosSpmidiFileBadLength;
        VosSpmidiLayout::Chunk chunk;
        chunk.start = static_cast<int32_t>(start);
        chunk.dataSize = static_cast<int32_t>(length);
        end = start + kChunkHeaderBytes + length;
        if (i == 0)
        {
            if (std::memcmp(data + start, "MTrk", 4) != 0) return kVosSpmidiFileNoTrack;
            const uint8_t* chunkData = data + start + kChunkHeaderBytes;
            // A MIP position wins over insertFlag, and both are looked at in the first chunk only.
            if (c.mipPosition)
            {
                const int64_t mip = OffsetIn(c.mipPosition, chunkData, chunk.dataSize);
                // Refuses -1 and also offsets 0 and 1, since the rewrite steps back two bytes from
                // here to drop F0 and the length byte.
                if (mip < kMipLead) return kVosSpmidiFileBadPosition;
                if (c.mipLength < 0 || c.mipLength > chunk.dataSize - mip) return kVosSpmidiFileBadLength;
                chunk.mipOffset = static_cast<int32_t>(mip);
                chunk.mipLength = c.mipLength;
            }
            else if (c.insertFlag)
            {
                const int64_t after = OffsetIn(c.insertPosition, chunkData, chunk.dataSize);
                // The position must name an existing byte, because the message goes after it; one
                // past the end is refused here.
                if (after < 0 || after >= chunk.dataSize) return kVosSpmidiFileBadPosition;
                chunk.insertAfter = static_cast<int32_t>(after);
            }
        }
        out.chunks.push_back(chunk);
    }
    *layout = std::move(out);
    return kVosSpmidiFileOk;
}
