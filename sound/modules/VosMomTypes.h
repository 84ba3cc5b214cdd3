#pragma once
// Records shared by the sound modules (the consumers of timed MIDI): the open
// configuration, the render format, the completion notice and the queued event.
// Plain data; any thread.
#include <cstddef>
#include <cstdint>

class VosContext;
class VosMomDls;
class VosMom;

// Result codes of the module family (any value in -1024..-1 is a failure).
enum : int32_t
{
    VOSMOM_OK = 0,
    VOSMOM_BAD_INPUT = -999,    // bad argument, damaged data, refused kind
    VOSMOM_NO_MEMORY = -998,    // an allocation failed
    VOSMOM_UNSUPPORTED = -996,  // the module (or nothing registered) does not do this
};

// Render format block embedded in the open configuration (112 bytes).
struct VosMomRenderFormat
{
    int32_t size;            // 112
    int32_t flags;           // 2: set by VosMomP::Open; 8: set by the synthesizer's open
    int32_t bitsPerSample;   // 0 means 16
    int32_t sampleRate;      // 0 means the context's current rate
    int32_t channels;        // 0 means 2
    int32_t blockMs;         // written by the synthesizer
    int32_t framesPerBlock;
    int32_t reserved[21];
};
static_assert(sizeof(VosMomRenderFormat) == 112, "render format is 112 bytes");

// Handed to the completion callback when a module's queue has run empty.
struct VosMomCompletionNotice
{
    int32_t size;    // 24
    int32_t zero;
    int32_t status;  // 0 when made; the receiver sets it
    void* userData;  // the config's user data
};

using VosMomCompletionCallback = void (*)(int32_t zero, VosMomCompletionNotice* notice);

// Open configuration read by every module's open (a module copies at most
// 248 bytes of it).
struct VosMomConfig
{
    int32_t size;  // 248 for a full record
    int32_t mode;  // 0 plain; 1 or 2 arm the completion notice
    VosMomRenderFormat format;
    int32_t polyphony;    // 0 means 64
    int32_t bankSetting;  // "r" of the bank's description
    VosMomCompletionCallback callback;
    int32_t ownerId;
    void* userData;
    VosMomDls* bank;  // null: the context's General MIDI bank
    VosContext* context;
    uint8_t reserved[80];
};
static_assert(sizeof(void*) != 8 || sizeof(VosMomConfig) == 248, "config is 248 bytes");

// One queued event. Up to 4 bytes the message is packed little-endian in
// `data` (status in the low byte) in a 24-byte node of the queue's heap;
// longer messages follow inline from `data` on, in a KxMalloc block of
// 20 + length bytes.
struct VosMomEvent
{
    int32_t time;
    VosMomEvent* next;
    int32_t length;
    uint32_t data;

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(&data); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(&data); }
};
static_assert(sizeof(void*) != 8 || (sizeof(VosMomEvent) == 24 && offsetof(VosMomEvent, data) == 20),
              "event layout: 24-byte nodes, long bytes at offset 20");

constexpr int32_t kVosMomEventHeader = static_cast<int32_t>(offsetof(VosMomEvent, data));

// Message length from its status byte: 3 for 8x/9x/Ax/Bx/Ex, 2 for Cx/Dx,
// 4 for Fx and for a data byte.
inline int32_t VosMomMessageLength(uint32_t status)
{
    status &= 0xFF;
    if (status < 0x80)
        return 4;
    switch (status >> 4)
    {
    case 0xC:
    case 0xD:
        return 2;
    case 0xF:
        return 4;
    default:
        return 3;
    }
}

// The packed value masked to a message length (4: all bits; 1 or less: low 8).
inline uint32_t VosMomMaskToLength(uint32_t value, int32_t length)
{
    if (length >= 4)
        return value;
    if (length == 3)
        return value & 0xFFFFFFu;
    if (length == 2)
        return value & 0xFFFFu;
    return value & 0xFFu;
}

// 14-bit controller value from its two halves.
inline int32_t Midi14Bit(int32_t msb, int32_t lsb)
{
    return msb << 7 | lsb;
}
