/*
 * Steps the unit's own generator once per Process call and puts the result in the first entry of
 * the block.
 */
#include "synth/units/VosFxPCRandom.h"

#include "synth/fx/VosFxFixed.h"

VosFxP* VosFxPCRandom::Construct(const VosFxInitRecord*)
{
    return new VosFxPCRandom;
}

int32_t VosFxPCRandom::Process(int32_t* block, void*)
{
    const int32_t value = RandomUnit24(m_generator);
    // A null block still uses up one draw.
    if (block)
        block[0] = value;
    return 0;
}

intptr_t VosFxPCRandom::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoIsControl: return 1;
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Control: Random");
        default: return VosFxP::GetInfo(selector);
    }
}
