#pragma once
// A source of RIFF bytes with a stack of open chunks. Every read, skip and
// seek is held to the bytes the source has, every chunk to the container it
// sits in; the first breach marks the source failed (with a reason) and every
// later read gives zeros, so a reader can finish its loop and test Failed()
// once. Any thread; one source per load.
#include <cstdint>

#include "synth/dls/DlsLimits.h"

constexpr uint32_t RiffId(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

constexpr uint32_t kRiffNoListType = 0x20202020;  // "    "

struct RiffChunk
{
    uint32_t offset;    // of the 8-byte header
    uint32_t id;
    uint32_t size;      // data bytes, without the pad byte
    uint32_t listType;  // kRiffNoListType for plain chunks

    bool IsContainer() const { return id == RiffId("RIFF") || id == RiffId("LIST"); }
    uint64_t DataStart() const { return static_cast<uint64_t>(offset) + 8 + (IsContainer() ? 4 : 0); }
    uint64_t End() const { return static_cast<uint64_t>(offset) + 8 + size; }
};

// Results of Descend.
enum : int32_t
{
    kRiffOpened = 0,
    kRiffNotAList = 1,   // plain chunk on top, or not at the start of the source
    kRiffListEnd = 2,    // no further child in the container on top
    kRiffDamaged = -999  // the source has failed
};

class RiffSource
{
public:
    virtual ~RiffSource();
    // Copies count bytes and advances; past the end: fails, fills zeros, 0.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual void Skip(uint32_t count) = 0;
    virtual uint32_t Tell() const = 0;
    virtual const uint8_t* CurrentPointer() const = 0;
    virtual const uint8_t* BasePointer() const = 0;
    virtual void Seek(uint64_t position) = 0;
    virtual uint32_t Size() const = 0;

    uint16_t Read16();
    uint32_t Read32();
    // The chunk depth levels below the innermost open one, or null.
    const RiffChunk* Top(int32_t depth = 0) const;
    int32_t Depth() const { return m_depth; }
    int32_t Descend();
    // Seeks past the chunk on top (and its pad byte) and pops it.
    void Ascend();

    // Position of the first child of the container on top with this id (and,
    // for lists, one of the two types; 0 accepts any), or -1. The position
    // is kept. Lets readers take chunks by id whatever their order.
    int64_t FindChild(uint32_t id, uint32_t type1 = 0, uint32_t type2 = 0);
    // Opens the child whose header is at position (from FindChild).
    int32_t DescendAt(int64_t position);
    // Fails unless the chunk on top holds at least count data bytes.
    bool Require(uint32_t count);

    bool Failed() const { return m_failed; }
    void Fail(const char* reason);
    const char* FailReason() const { return m_reason; }
    uint32_t FailOffset() const { return m_failOffset; }

protected:
    RiffChunk m_stack[kRiffMaxDepth] = {};
    int32_t m_depth = 0;
    bool m_failed = false;
    const char* m_reason = nullptr;
    uint32_t m_failOffset = 0;
};

// Reads from a block of memory of a known length.
class RiffMemory : public RiffSource
{
public:
    RiffMemory(const void* data, uint32_t length);
    uint32_t Read(void* buffer, uint32_t count) override;
    void Skip(uint32_t count) override;
    uint32_t Tell() const override { return m_position; }
    const uint8_t* CurrentPointer() const override { return m_base + m_position; }
    const uint8_t* BasePointer() const override { return m_base; }
    void Seek(uint64_t position) override;
    uint32_t Size() const override { return m_length; }

private:
    const uint8_t* m_base;
    uint32_t m_length;
    uint32_t m_position = 0;
};
