#pragma once
// The description of a Standard MIDI File that the SP-MIDI panel tags: the
// header block, the chunks after it and, in the first track, the place of an
// existing MIP message or of the new one. VosSpmidiWalkFile fills it from the
// file's bytes with every length checked; VosSpmidiCheckFile checks a
// description an opener made itself against the bytes it points into.
// Any thread; the walk allocates its chunk array.
#include <cstdint>
#include <vector>

class VosMomFileNode;

// One chunk after the header, in file order.
struct VosSpmidiChunk
{
    // The chunk in the file bytes: 4-byte id, 4-byte big-endian data length, the data.
    const uint8_t* chunk = nullptr;
    // Non-zero when insertPosition is given.
    int32_t insertFlag = 0;
    // In the data: the message goes after this byte.
    const uint8_t* insertPosition = nullptr;
    const void* unused = nullptr;  // not read
    // In the data: an existing MIP message's bytes after its F0 and its
    // length byte (the message begins 2 bytes earlier), or null.
    const uint8_t* mipPosition = nullptr;
    // Count of those bytes, F7 included.
    int32_t mipLength = 0;
};

struct VosSpmidiFileInfo
{
    // The node holding the file's bytes.
    VosMomFileNode* fileNode = nullptr;
    int32_t chunkCount = 0;
    // The header chunk; it is written to the new file as its own length says.
    const uint8_t* header = nullptr;
    VosSpmidiChunk* chunks = nullptr;
};

// Why a file or a description is refused.
enum VosSpmidiFileResult : int32_t
{
    kVosSpmidiFileOk = 0,
    kVosSpmidiFileTooShort = -1,      // no complete header chunk
    kVosSpmidiFileNotMidi = -2,       // no "MThd" id, or a header shorter than 6 bytes
    kVosSpmidiFileBadLength = -3,     // a chunk or message runs past its chunk or the file
    kVosSpmidiFileNoTrack = -4,       // the first chunk after the header is no "MTrk"
    kVosSpmidiFileTooLarge = -5,      // above kVosSpmidiMaxFileBytes or kVosSpmidiMaxChunks
    kVosSpmidiFileBadPosition = -6,   // a pointer outside the file or its chunk
};

// A walked file: owns the chunk array that info points to; the positions
// point into the walked bytes, which must outlive it.
struct VosSpmidiWalk
{
    VosSpmidiFileInfo info;
    std::vector<VosSpmidiChunk> chunks;
    // The existing MIP message's bytes after F0 and its length byte
    // (7F 7F 0B 01, pairs, F7), or null; as the model's mipMessage.
    const uint8_t* mipMessage = nullptr;
    int32_t mipMessageLength = 0;
};

// Walks the header and every chunk of the bytes and finds, at the start of
// the first track, a MIP message (a delta time 0, F0, a one-byte length, then
// 7F 7F 0B 01 ... F7). Without one there is no insert position: the message
// goes in front of the track's first event. Fills walk (info.fileNode stays
// null) and answers kVosSpmidiFileOk, else a refusal with walk emptied.
VosSpmidiFileResult VosSpmidiWalkFile(const uint8_t* data, int32_t size, VosSpmidiWalk* walk);

// A description checked against the bytes it points into and turned into
// offsets: the header block's size, and per chunk its start and data size,
// the insert offset (-1 for none) and the MIP message's offset and length
// (-1 and 0 for none), all within the chunk's data.
struct VosSpmidiLayout
{
    struct Chunk
    {
        int32_t start = 0;
        int32_t dataSize = 0;
        int32_t insertAfter = -1;  // offset in the data of the byte the message follows
        int32_t mipOffset = -1;    // offset in the data of the bytes after F0 and the length byte
        int32_t mipLength = 0;
    };
    int32_t headerSize = 0;
    std::vector<Chunk> chunks;
};

// Checks every pointer and length of info against data[0, size): the header
// chunk at the start, each chunk inside the file and its data length inside
// the file, the first chunk a track, the MIP message (2 bytes before its
// position included) and the insert position inside the first chunk's data.
// Fills layout on kVosSpmidiFileOk.
VosSpmidiFileResult VosSpmidiCheckFile(const VosSpmidiFileInfo& info, const uint8_t* data, int32_t size,
                                       VosSpmidiLayout* layout);
