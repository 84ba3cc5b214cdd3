#pragma once
// The control random source ("c/random"): a new value from 0 up to just under
// 1.0 (8.24) every block. Its generator seeds itself from its own address, so
// two sources differ; KxRandomSetSelfSeedHook makes them repeatable in tests.
// Process: audio thread, no allocation.
#include <cstdint>

#include "base/KxRandom.h"
#include "synth/fx/VosFxUnit.h"

class VosFxPCRandom : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    VosFxPCRandom() { m_generator.SetSeed(0); }

    int32_t Process(int32_t* block, void* blockContext) override;
    intptr_t GetInfo(int32_t selector) override;

private:
    KxRandom m_generator;
};
