#pragma once
// The pattern presets both pattern editors offer (the script editor's and
// the composer-file panel's): their menu texts and the pattern each makes.
// Random bars are drawn from the caller's generator. Any thread.
#include <cstdint>
#include <string>

class KxRandom;

constexpr int32_t kGemvanePatternPresetCount = 17;
// Sub-patterns 0-10 (0-4 random bars), whole patterns 11-16.
constexpr int32_t kGemvaneFirstWholePatternPreset = 11;
extern const char* const kGemvanePatternPresetTexts[kGemvanePatternPresetCount];

// "<100 B" then notes × (length, pitch 1-12), ">".
std::string GemvaneRandomEqualBar(KxRandom& random, int32_t notes, int32_t length);
// One bar of mixed lengths, one step in five a rest.
std::string GemvaneRandomSyncopatedBar(KxRandom& random);
// The pattern preset index makes; empty outside 0 .. count - 1.
std::string GemvanePatternPreset(int32_t index, KxRandom& random);
