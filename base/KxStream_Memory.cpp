/*
 * Streams over memory: one reads a single contiguous block, borrowed or owned, and the other reads
 * and writes a list of fixed-size chunks that grows on demand. Both keep one position, which the
 * shared seek helper holds within 0..size, so size minus position is never negative when a read is
 * clipped. The growing stream allocates its first chunk in the constructor, and Open reports
 * whether that worked. Its Write adds the chunks it needs before copying, and Copy serves both
 * directions.
 */
#include "base/KxStream.h"

#include <climits>
#include <cstring>
#include <new>

#include "base/KxMemory.h"

namespace
{
// Target of a memory seek, or -1 when it lies outside 0..size or whence is unknown.
int64_t MemorySeekTarget(int32_t position, int32_t size, int32_t offset, int32_t whence)
{
    // Held in 64 bits so the sums cannot overflow: position 2000000000 plus offset 2000000000 is
    // rejected by the range test instead of wrapping.
    int64_t target;
    switch (whence)
    {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(position) + offset; break;
    case 2: target = static_cast<int64_t>(size) - offset; break;  // counts back from the end
    default: return -1;
    }
    // A target equal to size is valid: it is the end, where the next write appends. With size 100
    // and whence 2, offset 10 gives 90, while offset -10 gives 110 and fails.
    return (target < 0 || target > size) ? -1 : target;
}
} // namespace

// ---- read-only memory block ----

KxStream_ReadOnly_MemoryBlock::~KxStream_ReadOnly_MemoryBlock()
{
    if (m_owns) KxFree(m_data);
}

bool KxStream_ReadOnly_MemoryBlock::Open(const void* data, int32_t size, bool owns)
{
    KxBase::Init();
    // An owned block from an earlier Open is freed before its pointer is overwritten.
    if (m_owns) KxFree(m_data);
    m_data = static_cast<unsigned char*>(const_cast<void*>(data));
    // Null data or a size below 1 opens as an empty stream, not as a failure. Non-null data is
    // still owned, and later freed, even when its size counts as 0.
    m_size = (data && size > 0) ? size : 0;
    m_owns = owns && data != nullptr;
    m_position = 0;
    m_status = 0;
    return true;
}

int32_t KxStream_ReadOnly_MemoryBlock::Read(void* buffer, int32_t count)
{
    m_status = 0;
    // Clips to what is left: with size 10 and position 8, a count of 5 reads 2. At the end, or for
    // a negative count, n falls below 1 and the result is 0 with status 0.
    int32_t n = count < m_size - m_position ? count : m_size - m_position;
    if (n < 1 || !buffer) return 0;
    std::memcpy(buffer, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

int32_t KxStream_ReadOnly_MemoryBlock::Seek(int32_t offset, int32_t whence)
{
    int64_t target = MemorySeekTarget(m_position, m_size, offset, whence);
    if (target < 0)
    {
        // A rejected seek leaves the position where it was.
        m_status = -1;
        return -1;
    }
    m_position = static_cast<int32_t>(target);
    m_status = 0;
    return 0;
}

unsigned char* KxStream_ReadOnly_MemoryBlock::DetachBuffer(int32_t* size)
{
    // A borrowed block belongs to someone else and cannot be handed over, so the stream stays as
    // it is.
    if (!m_owns)
    {
        if (size) *size = 0;
        return nullptr;
    }
    unsigned char* data = m_data;
    if (size) *size = m_size;
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
    // Without this the destructor would free the block the caller now owns. The caller takes over
    // freeing it with KxFree.
    m_owns = false;
    return data;
}

KxStream* KxCreateMemoryBlockStream(const void* data, int32_t size)
{
    auto* s = new (std::nothrow) KxStream_ReadOnly_MemoryBlock();
    if (!s) return nullptr;
    // The stream borrows data without copying it, so the caller must keep the block alive for as
    // long as the stream reads it.
    if (!s->Open(data, size, false))
    {
        s->Release();
        return nullptr;
    }
    return s;
}

// ---- growable read-write memory ----

KxStream_ReadWrite_Memory::KxStream_ReadWrite_Memory()
{
    // A constructor cannot return a failure. If either allocation fails, no chunk is counted, and
    // Open returns false.
    m_chunks = new (std::nothrow) Chunk*[1];
    if (m_chunks)
    {
        m_capacity = 1;
        m_chunks[0] = new (std::nothrow) Chunk;
        m_chunkCount = m_chunks[0] ? 1 : 0;
    }
}

KxStream_ReadWrite_Memory::~KxStream_ReadWrite_Memory()
{
    // Only the first m_chunkCount table entries are set; the slots beyond them, up to m_capacity,
    // hold no valid pointers.
    for (int32_t i = 0; i < m_chunkCount; ++i) delete m_chunks[i];
    delete[] m_chunks;
}

bool KxStream_ReadWrite_Memory::Open(int32_t sizeLimit)
{
    KxBase::Init();
    // Zero means no limit, which is how Write reads it.
    m_limit = sizeLimit > 0 ? sizeLimit : 0;
    return m_chunkCount > 0;
}

// Moves count bytes at the current position in either direction, split at chunk borders. Starting
// 10 bytes before a border, 30 bytes go as 10 to the end of one chunk and 20 to the start of the
// next. The chunks must already cover the range, and m_position is left for the caller to advance.
void KxStream_ReadWrite_Memory::Copy(void* out, const void* in, int32_t count, bool toChunks)
{
    int32_t pos = m_position;
    auto* user = static_cast<unsigned char*>(toChunks ? const_cast<void*>(in) : out);
    while (count > 0)
    {
        int32_t offset = pos % CHUNK_SIZE;
        int32_t n = CHUNK_SIZE - offset;
        if (n > count) n = count;
        unsigned char* chunk = m_chunks[pos / CHUNK_SIZE]->bytes + offset;
        if (toChunks) std::memcpy(chunk, user, static_cast<size_t>(n));
        else std::memcpy(user, chunk, static_cast<size_t>(n));
        user += n;
        pos += n;
        count -= n;
    }
}

int32_t KxStream_ReadWrite_Memory::Write(const void* buffer, int32_t count)
{
    m_status = 0;
    if (count < 0 || (count > 0 && !buffer))
    {
        m_status = -1;
        return -1;
    }
    if (m_limit != 0)
    {
        int32_t room = m_limit - m_position;
        // A write that crosses the limit is cut short without an error: with limit 100 and
        // position 90, a count of 30 stores 10 and returns 10.
        if (count > room) count = room > 0 ? room : 0;
    }
    if (count > INT32_MAX - m_position)
    {
        m_status = -1;  // beyond what a stream can hold
        return -1;
    }
    int64_t end = static_cast<int64_t>(m_position) + count;
    // All chunks are in place before a byte is copied, so a failed allocation leaves contents,
    // size and position unchanged. Chunks already added stay in the table for a later write.
    while (static_cast<int64_t>(m_chunkCount) * CHUNK_SIZE < end)
    {
        if (m_chunkCount == m_capacity)
        {
            // The table doubles so appending stays linear; the chunks never move.
            int32_t grown = m_capacity < INT32_MAX / 2 ? m_capacity * 2 : INT32_MAX;
            Chunk** table = new (std::nothrow) Chunk*[static_cast<size_t>(grown)];
            if (!table)
            {
                m_status = -1;
                return -1;
            }
            if (m_chunkCount) std::memcpy(table, m_chunks, sizeof(Chunk*) * static_cast<size_t>(m_chunkCount));
            delete[] m_chunks;
            m_chunks = table;
            m_capacity = grown;
        }
        Chunk* chunk = new (std::nothrow) Chunk;
        if (!chunk)
        {
            m_status = -1;
            return -1;
        }
        m_chunks[m_chunkCount++] = chunk;
    }
    Copy(nullptr, buffer, count, true);
    m_position += count;
    // Overwriting inside the existing contents leaves the size alone; only passing the end raises
    // it.
    if (m_position > m_size) m_size = m_position;
    return count;
}

int32_t KxStream_ReadWrite_Memory::Read(void* buffer, int32_t count)
{
    m_status = 0;
    // Reading starts at the position that Write advanced, so seek back first to read what was just
    // written.
    int32_t n = count < m_size - m_position ? count : m_size - m_position;
    if (n < 1 || !buffer) return 0;
    Copy(buffer, nullptr, n, false);
    m_position += n;
    return n;
}

int32_t KxStream_ReadWrite_Memory::Seek(int32_t offset, int32_t whence)
{
    m_status = 0;
    int64_t target = MemorySeekTarget(m_position, m_size, offset, whence);
    if (target < 0)
    {
        m_status = -1;
        return -1;
    }
    m_position = static_cast<int32_t>(target);
    return 0;
}

char* KxStream_ReadWrite_Memory::CopyContents(int32_t* size)
{
    // Rewinds so that the copy starts at byte 0; the read below then leaves the position at the
    // end, ready for appending. The reported size leaves out the extra terminator byte.
    Seek(0, 0);
    if (size) *size = m_size;
    char* out = static_cast<char*>(KxMalloc(static_cast<uint64_t>(m_size) + 1));
    int32_t got = Read(out, m_size);
    out[got > 0 ? got : 0] = 0;
    return out;
}

KxStream_ReadWrite_Memory* KxCreateMemoryStream(int32_t limit)
{
    auto* s = new (std::nothrow) KxStream_ReadWrite_Memory();
    if (!s) return nullptr;
    if (!s->Open(limit))
    {
        s->Release();
        return nullptr;
    }
    return s;
}
