/*
 * Measures the heap on both sides of a load callback and adds the growth to m_used if it fits. A
 * load that does not fit is undone and shuts HasRoom until a Refund. The caller keeps the returned
 * charge, since Refund needs it back.
 */
#include "plugin/GemvanePluginBudget.h"

#include <malloc.h>

#include <new>

#include "plugin/GemvanePluginLimits.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GEMVANE_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GEMVANE_SANITIZER_HEAP 1
#endif
#endif
#ifdef GEMVANE_SANITIZER_HEAP
// The sanitizers' runtimes count their own heap (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

size_t GemvanePluginHeapBytes()
{
#ifdef GEMVANE_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    // glibc counts separately mapped blocks in hblkhd only, so large buffers would otherwise go
    // uncharged.
    return heap.uordblks + heap.hblkhd;
#endif
}

bool GemvanePluginBudget::HasRoom() const
{
    return !m_full && m_used < kGemvaneMaxPluginDocumentsBytes;
}

size_t GemvanePluginBudget::Load(size_t fileBytes, const std::function<bool()>& load, const std::function<void()>& unload)
{
    m_overBudget = false;
    if (!HasRoom())
    {
        m_overBudget = true;
        return 0;
    }
    const size_t before = GemvanePluginHeapBytes();
    bool loaded = false;
    try
    {
        loaded = load();
    }
    catch (const std::bad_alloc&)
    {
        loaded = false;
    }
    if (!loaded)
        return 0;
    const size_t after = GemvanePluginHeapBytes();
    // Frees elsewhere in the process can leave the count lower, and the unsigned difference would
    // wrap.
    size_t cost = after > before ? after - before : 0;
    if (cost < fileBytes)
        cost = fileBytes;
    // HasRoom passed, so this cannot wrap: with 70 of 100 used, a cost of 40 exceeds the remaining
    // 30.
    if (cost > kGemvaneMaxPluginDocumentsBytes - m_used)
    {
        unload();
        m_overBudget = true;
        m_full = true;  // no further load tried until a document closes
        return 0;
    }
    m_used += cost;
    return cost;
}
