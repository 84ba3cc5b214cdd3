/*
 * Walks nested RIFF chunks with a stack of open ones and checks each against its container before
 * it is pushed. Descend opens the chunk at the current position and Ascend closes it and moves to
 * its next sibling, so the two must be paired. FindChild and DescendAt build lookup by id on top
 * of them. RiffMemory supplies the bytes and keeps its position within the block.
 */
#include "synth/dls/RiffSource.h"

#include <cstring>

RiffSource::~RiffSource() = default;

// The first failure wins, since later ones tend to follow from it.
void RiffSource::Fail(const char* reason)
{
    if (!m_failed) {
        m_failed = true;
        m_reason = reason;
        m_failOffset = Tell();
    }
}

uint16_t RiffSource::Read16()
{
    uint8_t b[2];
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t RiffSource::Read32()
{
    uint8_t b[4];
    Read(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

const RiffChunk* RiffSource::Top(int32_t depth) const
{
    if (depth < 0 || depth >= m_depth)
        return nullptr;
    return &m_stack[m_depth - 1 - depth];
}

// On success the position is at the chunk's first data byte, after the type for a list. The chunk
// is pushed only once all checks have passed.
int32_t RiffSource::Descend()
{
    if (m_failed)
        return kRiffDamaged;
    uint64_t limit;
    if (m_depth == 0) {
        if (Tell() != 0)
            return kRiffNotAList;
        limit = Size();
    } else {
        const RiffChunk& top = m_stack[m_depth - 1];
        if (!top.IsContainer())
            return kRiffNotAList;
        limit = top.End();
        // A few stray bytes after the last child are not a chunk.
        if (Tell() + 8 > limit)
            return kRiffListEnd;
    }
    if (m_depth >= kRiffMaxDepth) {
        Fail("chunks nested too deeply");
        return kRiffDamaged;
    }
    RiffChunk chunk;
    chunk.offset = Tell();
    chunk.id = Read32();
    chunk.size = Read32();
    chunk.listType = kRiffNoListType;
    if (m_failed)
        return kRiffDamaged;
    // End is a 64-bit sum, so a huge size cannot wrap round and pass.
    if (chunk.End() > limit) {
        Fail("a chunk runs past its container");
        return kRiffDamaged;
    }
    if (chunk.IsContainer()) {
        if (chunk.size < 4) {
            Fail("a list too short for its type");
            return kRiffDamaged;
        }
        chunk.listType = Read32();
    }
    m_stack[m_depth++] = chunk;
    return kRiffOpened;
}

void RiffSource::Ascend()
{
    if (m_depth == 0)
        return;
    const RiffChunk chunk = m_stack[--m_depth];
    // Chunks are padded to even offsets: one at 12 with 5 data bytes ends at 25, and the next
    // starts at 26.
    uint64_t end = (chunk.End() + 1) & ~static_cast<uint64_t>(1);
    // The pad byte of the last child may be missing from its container.
    const uint64_t limit = m_depth > 0 ? m_stack[m_depth - 1].End() : Size();
    if (end > limit)
        end = limit;
    Seek(end);
}

int64_t RiffSource::FindChild(uint32_t id, uint32_t type1, uint32_t type2)
{
    const RiffChunk* top = Top();
    if (!top || !top->IsContainer() || m_failed)
        return -1;
    const uint32_t keep = Tell();
    const int32_t depth = m_depth;
    Seek(top->DataStart());
    int64_t found = -1;
    while (found < 0 && Descend() == kRiffOpened) {
        const RiffChunk& c = m_stack[m_depth - 1];
        // The offset must be taken before Ascend, which pops the chunk.
        if (c.id == id && (type1 == 0 || c.listType == type1 || (type2 != 0 && c.listType == type2)))
            found = c.offset;
        Ascend();
    }
    while (m_depth > depth)
        Ascend();
    Seek(keep);
    return m_failed ? -1 : found;
}

int32_t RiffSource::DescendAt(int64_t position)
{
    // Lets callers pass FindChild's result on unchecked; the position does not move.
    if (position < 0)
        return kRiffListEnd;
    Seek(static_cast<uint64_t>(position));
    return Descend();
}

bool RiffSource::Require(uint32_t count)
{
    const RiffChunk* top = Top();
    if (!top || top->size < count) {
        Fail("a chunk too short for its fields");
        return false;
    }
    return true;
}

RiffMemory::RiffMemory(const void* data, uint32_t length)
    : m_base(static_cast<const uint8_t*>(data)), m_length(data ? length : 0)
{
}

uint32_t RiffMemory::Read(void* buffer, uint32_t count)
{
    // The position stays at or below the length, so this subtraction cannot wrap, whereas adding
    // count to the position could.
    if (m_failed || count > m_length - m_position) {
        Fail("read past the end of the data");
        std::memset(buffer, 0, count);
        return 0;
    }
    std::memcpy(buffer, m_base + m_position, count);
    m_position += count;
    return count;
}

void RiffMemory::Skip(uint32_t count)
{
    if (count > m_length - m_position) {
        Fail("skip past the end of the data");
        return;
    }
    m_position += count;
}

void RiffMemory::Seek(uint64_t position)
{
    // Works after a failure too, so Ascend can still unwind; the 64-bit argument is compared
    // before it is narrowed.
    if (position > m_length) {
        Fail("seek past the end of the data");
        return;
    }
    m_position = static_cast<uint32_t>(position);
}
