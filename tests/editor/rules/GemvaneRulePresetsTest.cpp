/*
 * Checks the tables of rule presets for kinds 5 to 8, looked up by index and by name. The first
 * test pins the name and weight text for chosen pairs of kind and index. The second goes from name
 * to index, then walks each table until Unknown to prove that both directions agree, so a name
 * used twice within one kind would fail. The tests share no state.
 */
#include "editor/rules/GemvaneRulePresets.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(RulePresets, NamesAndWeightsByKindAndIndex)
{
    // Empty weights alone do not mark a bad index: Use Cell Rules and Custom have none either. In
    // these rows a kind with no table, 4 or 9, answers Unknown for the weights too.
    struct Case
    {
        int32_t kind, index;
        const char* name;
        const char* weights;
    } cases[] = {
        {7, 13, "Phyrgian", "1.0000 0.4961 0.0000 0.4961 0.0000 0.4961 0.0000 1.0000 0.4961 0.0000 0.4961 0.0000"},
        {7, 14, "Unknown", ""},
        {7, 0, "Use Cell Rules", ""},
        {7, 1, "Custom", ""},
        {7, 3, "Major", "1.0000 0.0000 0.4961 0.0000 1.0000 0.4961 0.0000 1.0000 0.0000 0.4961 0.0000 0.4961"},
        {5, 2, "Default", ".0469 0 0 .079 .1099 .127 .079 .079 .079 .0149 .012 0 0"},
        {5, 3, "Unknown", ""},
        {6, 2, "Default", ".0379 .127 .127 .0879 .0379 .025 .012 .012 .012 .012 .006 .003 0"},
        {8, 10, "Everything", "1.0000 1.0000 1.0000 1.0000 1.0000 1.0000 1.0000 1.0000 1.0000"},
        {8, 11, "Unknown", ""},
        {8, -1, "Unknown", ""},
        {4, 2, "Unknown", "Unknown"},
        {9, 0, "Unknown", "Unknown"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.name, GemvaneRulePresetName(c.kind, c.index)) << c.kind << "," << c.index;
        EXPECT_STREQ(c.weights, GemvaneRulePresetValues(c.kind, c.index)) << c.kind << "," << c.index;
    }
}

TEST(RulePresets, IndexByExactName)
{
    // Matching respects case and stays within the kind, so Major is not found for kind 5.
    struct Case
    {
        int32_t kind;
        const char* name;
        int32_t index;
    } cases[] = {
        {7, "Hypodorian", 6}, {7, "hypodorian", -1}, {5, "Major", -1}, {5, "Default", 2},
        {8, "Fast Plain", 6}, {3, "Lydian", 10},     {7, "", -1},      {7, nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, GemvaneRulePresetIndexByName(c.kind, c.name)) << c.kind << " " << (c.name ? c.name : "");
    // Every named row is found again by its name.
    for (int32_t kind = 5; kind <= 8; ++kind)
        for (int32_t i = 0; std::string(GemvaneRulePresetName(kind, i)) != "Unknown"; ++i)
            EXPECT_EQ(i, GemvaneRulePresetIndexByName(kind, GemvaneRulePresetName(kind, i))) << kind << "," << i;
}
}  // namespace
