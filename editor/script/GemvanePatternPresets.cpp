/*
 * Turns a menu index into pattern text. Indexes 0 to 4 draw a random bar from the caller's
 * generator, 5 to 10 cut a fixed sub-pattern out of the menu text itself, and 11 to 16 put a
 * sequence header in front of two random quaver bars. The menu texts are therefore data as well as
 * labels, and their order has to agree with kEqualBars and kSequenceHeaders.
 */
#include "editor/script/GemvanePatternPresets.h"

#include <cstdio>
#include <cstring>

#include "base/KxRandom.h"

// In rows 5 to 10 everything after the colon is the pattern that gets inserted, so rewording that
// part changes the result.
const char* const kGemvanePatternPresetTexts[kGemvanePatternPresetCount] = {
    "Sub-pattern - Random bar - crotchets",
    "Sub-pattern - Random bar - quavers",
    "Sub-pattern - Random bar - semi-quavers",
    "Sub-pattern - Random bar - triplets",
    "Sub-pattern - Random bar - syncopated",
    "Sub-pattern - 4 Crotchets Ascending pitch: <100 B 60 1 60 2 60 3 60 4>",
    "Sub-pattern - 4 Crotchets Descending pitch: <100 B 60 4 60 3 60 2 60 1>",
    "Sub-pattern - 4 Crotchets Rhythm only: <100 R 60 60 60 60>",
    "Sub-pattern - 1 Bar Rest: <100 B 240 0>",
    "Sub-pattern - Forced no rests: <100 F48 60 1 60 2 60 3 60 4>",
    "Sub-pattern - Forced alternate rests: <100 F48 60 1 60 -1 60 3 60 -1>",
    "Pattern - two sub-patterns",
    "Pattern - Sequence (1st once, 2nd once...)",
    "Pattern - Sequence (1st twice, 2nd twice...)",
    "Pattern - Sequence (1 or 2 twice, then 1 or 2 twice...)",
    "Pattern - Sequence (1 once, 2 twice, 1 or 2 once, 2 once...)",
    "Pattern - Sequence (1 once, 2 until end...)",
};

namespace gemvane_pattern_presets
{
// Sequence headers of the whole patterns.
const char* const kSequenceHeaders[] = {"",
                                        "<S100 R 1.1 2.1>",
                                        "<S100 R 1.2 2.2>",
                                        "<S100 R 1-1.2 1-1.2>",
                                        "<S100 R 1-1.2 1-1.2>",
                                        "<S100 R 1.1 2.0>"};
// Notes and length of the four equal random bars.
const int32_t kEqualBars[4][2] = {{4, 60}, {8, 30}, {16, 15}, {12, 20}};
}  // namespace gemvane_pattern_presets

std::string GemvaneRandomEqualBar(KxRandom& random, int32_t notes, int32_t length)
{
    std::string text = "<100 B";
    char step[32];
    for (int32_t i = 0; i < notes; ++i)
    {
        // Two ints with their spaces and the end mark need at most 25 characters, so 32 are
        // enough. Four notes of length 60 could give "<100 B 60 7 60 1 60 12 60 3>".
        std::snprintf(step, sizeof step, " %d %d", static_cast<int>(length), static_cast<int>(random.NextBelow(12) + 1));
        text += step;
    }
    return text + ">";
}

std::string GemvaneRandomSyncopatedBar(KxRandom& random)
{
    static const int32_t kLengths[4] = {60, 30, 15, 20};
    std::string text = "<100 B";
    int32_t remaining = 240;
    char step[32];
    // The loop goes on while at least the shortest length in the table, 15, is left of the 240.
    while (remaining >= 15)
    {
        int32_t length = kLengths[random.NextBelow(4)];
        // Keeps the bar from running over: after 60, 60, 60 and 20, a drawn 60 is cut to the
        // remaining 40.
        if (length > remaining) length = remaining;
        const bool rest = random.NextBelow(100) < 20;
        // A rest draws no pitch, so a rest uses two draws and a note three. Changing this shifts
        // everything the generator yields afterwards.
        const int pitch = rest ? 0 : static_cast<int>(random.NextBelow(12) + 1);
        std::snprintf(step, sizeof step, " %d %d", static_cast<int>(length), pitch);
        text += step;
        remaining -= length;
    }
    return text + ">";
}

std::string GemvanePatternPreset(int32_t index, KxRandom& random)
{
    using namespace gemvane_pattern_presets;
    if (index < 0 || index >= kGemvanePatternPresetCount) return std::string();
    if (index < 4) return GemvaneRandomEqualBar(random, kEqualBars[index][0], kEqualBars[index][1]);
    if (index == 4) return GemvaneRandomSyncopatedBar(random);
    if (index < kGemvaneFirstWholePatternPreset)
    {
        // The text after the colon, one following space skipped.
        const char* colon = std::strchr(kGemvanePatternPresetTexts[index], ':');
        // Index 8, for example, yields "<100 B 240 0>".
        if (!colon) return std::string();
        ++colon;
        if (*colon == ' ') ++colon;
        return colon;
    }
    // Index 11 takes the empty header and 12 takes "<S100 R 1.1 2.1>". The header table needs one
    // entry for each index from 11 to 16.
    std::string pattern = kSequenceHeaders[index - kGemvaneFirstWholePatternPreset];
    // Two statements fix the order of the draws: the first bar takes its eight notes before the
    // second.
    pattern += GemvaneRandomEqualBar(random, kEqualBars[1][0], kEqualBars[1][1]);
    pattern += GemvaneRandomEqualBar(random, kEqualBars[1][0], kEqualBars[1][1]);
    return pattern;
}
