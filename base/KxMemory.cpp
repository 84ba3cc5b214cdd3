/*
 * Wraps the C heap with a size limit and offers a 32-bit pattern fill. KxMalloc and KxCalloc throw
 * std::bad_alloc on failure, whereas KxRealloc returns null, so its callers must test the result.
 */
#include "base/KxMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// No object may exceed PTRDIFF_MAX bytes; larger requests fail without asking.
constexpr uint64_t kMaxBlock = static_cast<uint64_t>(PTRDIFF_MAX);
}  // namespace

void* KxMalloc(uint64_t n)
{
    if (n > kMaxBlock)
        throw std::bad_alloc();
    // malloc(0) may answer null; callers read null as out of memory.
    void* p = std::malloc(n ? static_cast<size_t>(n) : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* KxCalloc(uint64_t count, uint64_t size)
{
    // Dividing avoids the overflow that count * size could cause before the check.
    if (size && count > kMaxBlock / size)
        throw std::bad_alloc();
    size_t total = static_cast<size_t>(count * size);
    void* p = std::calloc(total ? total : 1, 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void KxFree(void* p)
{
    std::free(p);
}

void* KxRealloc(void* old, uint64_t oldSize, uint64_t newSize)
{
    if (newSize > kMaxBlock)
        return nullptr;
    void* p = std::malloc(newSize ? static_cast<size_t>(newSize) : 1);
    // The old block is still intact here and stays with the caller; it is freed only after the
    // copy.
    if (!p)
        return nullptr;
    if (old) {
        uint64_t keep = oldSize < newSize ? oldSize : newSize;
        if (keep)
            std::memcpy(p, old, static_cast<size_t>(keep));
        std::free(old);
    }
    return p;
}

void KxFill32(void* p, uint32_t value, int64_t n)
{
    if (!p || n <= 0)
        return;
    // n counts bytes. Zero clears all of them; other values write whole words only, so n = 10
    // fills 8 bytes.
    if (value == 0) {
        std::memset(p, 0, static_cast<size_t>(n));
        return;
    }
    auto* bytes = static_cast<unsigned char*>(p);
    for (int64_t i = 0; i + 4 <= n; i += 4)
        std::memcpy(bytes + i, &value, 4);  // the block need not be word-aligned
}
