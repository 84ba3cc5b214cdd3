/*
 * Checks which values of a cell survive each way of clearing it and which ones a copy carries
 * over. Fill gives a cell recognisable values, an operation under test runs on it, and Look
 * reduces the result to one yes or no per group of fields. The tests compare those answers with
 * the groups expected to be kept, so Fill and Look must agree on the same numbers.
 */
#include "mixer/grid/CellVariableData.h"

#include <gtest/gtest.h>

#include "base/KxBase.h"

namespace
{
KxBase g_object;  // stands for any loaded object (never used as one)

// The values differ from the defaults a new cell has, such as repeatBase 1, loadIndex -1 and
// harmonizeWithOthers true, so a cleared field can be told from a kept one.
void Fill(CellVariableData& d)
{
    d.content.Assign("quenvar/brevlin/paks/P/a.gemvane");
    d.contentFlags = 3;
    d.loadFailed = 1;
    d.startPosition = 9;
    d.recordingOption = 1;
    d.cellMode = 2;
    d.lengthBars = 8;
    d.lengthRangeBars = 4;
    d.repeatBase = 3;
    d.repeatRange = 2;
    d.value7 = 7;
    d.value8 = 8;
    d.rule.harmonizeWithOthers = false;
    d.rule.scaleRule.Assign("1,0,1");
    d.rule.scaleRuleOn = 1;
    d.rule.root = 4;
    d.optionalOn[0] = true;
    d.optionalText[0].Assign("opt");
    d.player = &g_object;
    d.composerText[2].Assign("comp");
    d.spare = 5;
    d.loadIndex = 6;
}

// Which groups of fields hold their filled values.
struct Groups
{
    bool content, ints, lengths, rule, optional, objects, composerText;
};

Groups Look(const CellVariableData& d)
{
    // The values follow the order of the fields in Groups. A group is true only if all its sampled
    // fields still match, so false means that at least one changed, not that all were cleared.
    return {d.content.GetLength() > 0,
            d.startPosition == 9 && d.cellMode == 2 && d.value7 == 7,
            d.lengthBars == 8 && d.repeatBase == 3,
            d.rule.scaleRuleOn == 1 && d.rule.root == 4 && !d.rule.harmonizeWithOthers,
            d.optionalOn[0] && d.optionalText[0].GetLength() > 0,
            d.player == &g_object && d.loadIndex == 6,
            d.composerText[2].GetLength() > 0};
}

TEST(CellVariableData, EachClearKeepsWhatItShould)
{
    struct Case
    {
        const char* name;
        void (*op)(CellVariableData&);
        Groups kept;
    } cases[] = {
        {"Reset", [](CellVariableData& d) { d.Reset(); }, {false, false, false, false, false, false, false}},
        {"ResetMixValues", [](CellVariableData& d) { d.ResetMixValues(); }, {false, false, false, false, false, true, true}},
        {"ClearUserValues", [](CellVariableData& d) { d.ClearUserValues(); }, {true, true, false, false, false, true, false}},
        {"ClearOptionalTexts", [](CellVariableData& d) { d.ClearOptionalTexts(); }, {true, true, true, true, false, true, false}},
    };
    for (const Case& c : cases)
    {
        CellVariableData d;
        Fill(d);
        c.op(d);
        const Groups g = Look(d);
        EXPECT_EQ(c.kept.content, g.content) << c.name;
        EXPECT_EQ(c.kept.ints, g.ints) << c.name;
        EXPECT_EQ(c.kept.lengths, g.lengths) << c.name;
        EXPECT_EQ(c.kept.rule, g.rule) << c.name;
        EXPECT_EQ(c.kept.optional, g.optional) << c.name;
        EXPECT_EQ(c.kept.objects, g.objects) << c.name;
        EXPECT_EQ(c.kept.composerText, g.composerText) << c.name;
    }
    // These defaults are not zero, so a plain zero fill would not do for a new cell.
    CellVariableData fresh;
    EXPECT_EQ(1, fresh.repeatBase);
    EXPECT_EQ(-1, fresh.loadIndex);
    EXPECT_TRUE(fresh.rule.harmonizeWithOthers);
    EXPECT_TRUE(fresh.rule.othersHarmonizeWithMe);
}

TEST(CellVariableData, CopiesUserValuesAndOnlyFullCopiesShareObjects)
{
    CellVariableData source;
    Fill(source);
    for (bool full : {false, true})
    {
        CellVariableData copy;
        copy.CopyValues(source, full);
        const Groups g = Look(copy);
        EXPECT_TRUE(g.content && g.ints && g.lengths && g.rule && g.optional) << full;
        EXPECT_EQ(full, g.objects) << full;
        EXPECT_EQ(full, g.composerText) << full;
        // A partial copy leaves contentFlags at 0 although it takes the content text; only a full
        // copy brings the 3 along.
        EXPECT_EQ(full ? 3 : 0, copy.contentFlags);
        EXPECT_EQ(5, copy.spare);
        EXPECT_STREQ("1,0,1", copy.rule.scaleRule.GetText());
    }
    source.CopyValues(source, true);  // onto itself: unchanged
    EXPECT_STREQ("quenvar/brevlin/paks/P/a.gemvane", source.content.GetText());
}
}  // namespace
