// "Patterns" texts come inside shared documents: any bytes must parse, and the pattern
// must then play (choose, walk, mutate) without touching memory it does not own.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "composer/patterns/NPattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size); // NUL-terminated copy
    NPattern pattern;
    const bool valid = pattern.Parse(text.c_str());
    if (valid && pattern.GetRhythmSubPatternCount() < 1)
        abort();
    pattern.GetRandom().SetSeed(static_cast<uint32_t>(size) + 1u);
    KxString sub;
    for (int i = 0; i < pattern.GetSequenceSubPatternCount(); ++i)
        if (!pattern.GetSequenceSubPatternText(i, sub) || sub.GetText()[0] != '<')
            abort();
    for (int i = 0; i < pattern.GetRhythmSubPatternCount(); ++i)
        if (!pattern.GetRhythmSubPatternText(i, sub) || sub.GetText()[0] != '<')
            abort();

    // Play a few sub-patterns, mutating every third node.
    int steps = 0;
    for (int round = 0; round < 8; ++round) {
        const int mode = pattern.SelectNextSubPattern();
        if (mode < 0 || mode > 3 || (mode == 0) != (pattern.GetRhythmSubPatternCount() == 0))
            abort();
        int walked = 0;
        while (SubPatternNode* node = pattern.NextNode()) {
            const int v = node->ScaleVelocity(100);
            if (node->IsSounding() && (v < 1 || v > 127))
                abort();
            if (++steps % 3 == 0)
                pattern.ReplaceNode(node, 60 + steps % 12, static_cast<int64_t>(node->first.number) + (steps % 5) * 7 - 14, steps % 2 == 0,
                                    steps % 7);
            if (++walked > 4096)
                break;
        }
    }
    return 0;
}
