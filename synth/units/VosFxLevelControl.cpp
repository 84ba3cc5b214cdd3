/*
 * Set stores what a controller adds to a unit's dry or wet level and raises a flag; Apply writes
 * the sums to the base unit while that flag is up. Apply leaves the flag as it is, so the
 * additions hold for later blocks too until the owner calls Clear.
 */
#include "synth/units/VosFxLevelControl.h"

namespace {

constexpr int32_t kLevelControlUnity = 0x1000000;

// Fields in record order: kind, lowest, span, initial.
const VosFxControlInput kLevelInputs[] = {
    {kVosFxParamDry, kVosFxControlDryLevel, "Dry Level", 1, 0, 0, kLevelControlUnity},
    {kVosFxParamWet, kVosFxControlWetLevel, "Wet Level", 1, kLevelControlUnity, 0, kLevelControlUnity},
};
const VosFxControlInputTable kLevelTable = {2, sizeof(VosFxControlInput), kLevelInputs};

int32_t ClampLevel(int64_t level)
{
    // The sum arrives in 64 bits, so it cannot wrap before it is limited: 0xC00000 + 0x800000 =
    // 0x1400000 is held at 0x1000000.
    return level < 0 ? 0 : (level > kLevelControlUnity ? kLevelControlUnity : static_cast<int32_t>(level));
}

} // namespace

const VosFxControlInputTable* VosFxLevelControlTable()
{
    return &kLevelTable;
}

bool VosFxLevelControl::Set(int32_t id, int64_t value)
{
    if (id == kVosFxControlWetLevel)
        wetAddition = static_cast<int32_t>(value);
    else if (id == kVosFxControlDryLevel)
        dryAddition = static_cast<int32_t>(value);
    else
        return false;
    raised = 1;
    return true;
}

void VosFxLevelControl::Apply(VosFxP* unit, int32_t ownDry, int32_t ownWet) const
{
    if (!raised)
        return;
    // The base setter, not the unit's: the own copies stay as they are.
    unit->VosFxP::SetParameter(kVosFxParamDry, ClampLevel(static_cast<int64_t>(ownDry) + dryAddition));
    unit->VosFxP::SetParameter(kVosFxParamWet, ClampLevel(static_cast<int64_t>(ownWet) + wetAddition));
}
