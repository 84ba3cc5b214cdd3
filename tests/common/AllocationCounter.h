#pragma once
// Counts every malloc, calloc and realloc made by a thread while its t_counting is set, by replacing the C
// allocator. It defines those functions: include it in exactly one source file of a test program. Under a
// sanitizer, which owns malloc, GEMVANE_COUNT_ALLOCATIONS is 0 and nothing is replaced.
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GEMVANE_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define GEMVANE_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef GEMVANE_COUNT_ALLOCATIONS
#define GEMVANE_COUNT_ALLOCATIONS 1
#endif

#if GEMVANE_COUNT_ALLOCATIONS
namespace {
thread_local bool t_counting = false;
std::atomic<int64_t> g_allocations{0};
}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t size)
{
    if (t_counting)
        ++g_allocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    if (t_counting)
        ++g_allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size)
{
    if (t_counting)
        ++g_allocations;
    return __libc_realloc(block, size);
}
}
#endif
