#pragma once
// The fast memory object the synthesizer engine takes its block buffers from:
// zero-filled blocks, freed with the object's Free. Allocates: set-up only,
// never the audio thread.
#include <cstdint>

#include "base/KxBase.h"

class VosContext;

class VosFastMem : public KxBase
{
public:
    // A new object (one reference), or null.
    static VosFastMem* Create(VosContext* context, int32_t flags);
    // A zero-filled block of count x size bytes, or null when the allocation
    // fails, the product overflows or either count is not above 0.
    static void* Alloc(VosFastMem* memory, int32_t count, int32_t size, int32_t flags);
    // Frees a block of Alloc; null does nothing.
    static void Free(VosFastMem* memory, void* block);

    const char* GetName() const override { return "VosFastMem"; }
};
