#pragma once
// GemvaneRule: the composition values of one grid cell, which reach the
// cell's composer when it has one: the two harmonise flags, the scale and
// harmony rule replacements (a weights text and its flag), a pitch offset and
// a root shift. Message thread.
#include <cstdint>

#include "base/KxString.h"

class GemvaneRule
{
public:
    GemvaneRule() = default;
    virtual ~GemvaneRule() = default;

    // Every value back to its default.
    void Reset() { *this = GemvaneRule(); }
    // All eight values of another cell's rule.
    void CopyValues(const GemvaneRule& source) { *this = source; }

    bool harmonizeWithOthers = true;
    bool othersHarmonizeWithMe = true;
    KxString scaleRule;      // the weights text of a scale rule
    int32_t scaleRuleOn = 0; // not 0: the replacement is in force
    KxString harmonyRule;
    int32_t harmonyRuleOn = 0;
    int32_t pitchOffset = 0;  // semitones
    int32_t root = 0;         // semitones added to every voice root

private:
    GemvaneRule(const GemvaneRule&) = default;
    GemvaneRule& operator=(const GemvaneRule&) = default;
};
