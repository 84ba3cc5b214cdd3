#include "synth/engine/VosFastMem.h"

#include <new>

#include "base/KxMemory.h"

namespace {
// A block of the engine is at most a tick of a few channels; anything near
// this is a corrupt request.
constexpr int64_t kMaxBlockBytes = int64_t(1) << 30;
}

VosFastMem* VosFastMem::Create(VosContext*, int32_t)
{
    VosFastMem* memory = new (std::nothrow) VosFastMem();
    if (!memory)
        return nullptr;
    if (!memory->Init()) {
        delete memory;
        return nullptr;
    }
    return memory;
}

void* VosFastMem::Alloc(VosFastMem*, int32_t count, int32_t size, int32_t)
{
    if (count <= 0 || size <= 0)
        return nullptr;
    const int64_t bytes = static_cast<int64_t>(count) * size;
    if (bytes > kMaxBlockBytes)
        return nullptr;
    try {
        return KxCalloc(static_cast<uint64_t>(count), static_cast<uint64_t>(size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void VosFastMem::Free(VosFastMem*, void* block)
{
    if (block)
        KxFree(block);
}
