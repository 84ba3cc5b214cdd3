#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "sharing/SharingLimits.h"

// Where the bytes of an index page live. A page of megabytes is built again
// every few seconds on whichever connection thread asks; from malloc, each
// build would leave a freed copy in that thread's heap, and the heaps of
// many threads keep hundreds of megabytes after a busy hour. Blocks of at
// least kSharePageMapBytes are mapped from the system and unmapped whole
// when freed, so the memory of an old page goes back at once. Any thread.
template <typename T>
struct SharePageAllocator
{
    using value_type = T;
    SharePageAllocator() = default;
    template <typename U>
    SharePageAllocator(const SharePageAllocator<U>&) noexcept
    {
    }

    // Allocates: not for the audio thread.
    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < kSharePageMapBytes)
        {
            void* block = std::malloc(bytes);
            if (!block) throw std::bad_alloc();
            return static_cast<T*>(block);
        }
        void* block = mmap(nullptr, Mapped(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t count) noexcept
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < kSharePageMapBytes)
            std::free(block);
        else
            munmap(block, Mapped(bytes));
    }
    template <typename U>
    bool operator==(const SharePageAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const SharePageAllocator<U>&) const noexcept
    {
        return false;
    }

private:
    static size_t Mapped(size_t bytes)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        return (bytes + page - 1) / page * page;
    }
};

// The text of an index page, held in such blocks.
using SharePageText = std::basic_string<char, std::char_traits<char>, SharePageAllocator<char>>;
