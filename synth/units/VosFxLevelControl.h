#pragma once
// The "Dry Level" / "Wet Level" control inputs shared by the reverb and the
// chorus: a controller adds to the unit's own copy of its level for one block.
// Audio thread for Apply and Clear; the table is constant.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

constexpr int32_t kVosFxControlWetLevel = 1040;
constexpr int32_t kVosFxControlDryLevel = 1041;

// GetInfo(5) answer of units with the two level controls.
const VosFxControlInputTable* VosFxLevelControlTable();

struct VosFxLevelControl
{
    int32_t raised = 0;    // a control arrived since the last block
    int32_t wetAddition = 0;
    int32_t dryAddition = 0;

    // Takes ids 1040 and 1041; false for any other id.
    bool Set(int32_t id, int64_t value);
    // When raised: the base's dry and wet become the own levels plus the
    // additions, each limited to 0..1.0.
    void Apply(VosFxP* unit, int32_t ownDry, int32_t ownWet) const;
    void Clear() { *this = VosFxLevelControl(); }
};
