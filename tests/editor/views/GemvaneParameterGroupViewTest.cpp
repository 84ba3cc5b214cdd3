// The parameter-group view table: which parameters a view shows and the
// number its column widths are stored under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/views/GemvaneParameterGroupView.h"

namespace
{
std::vector<int32_t> Ids(const int32_t* view)
{
    // A view is a list of ids ended by 0. The end mark is not copied, and a list without it would
    // be read past its end.
    std::vector<int32_t> ids;
    for (; *view != 0; ++view) ids.push_back(*view);
    return ids;
}

TEST(ParameterGroupView, PairsGiveTheirViews)
{
    // An empty or null group means Basics for Voice, but for Piece the empty group has view 5 of
    // its own, apart from All Parameters at 8. Names respect case, the rule objects ignore the
    // group, and a pair that is not found falls back to the File view, number 0.
    const struct
    {
        const char* object;
        const char* group;
        int32_t number;
        int32_t firstId;
    } cases[] = {
        {"Voice", "", 9, 50},           {"Voice", "Basics", 9, 50},        {"Voice", nullptr, 9, 50},
        {"Voice", "basics", 0, 3},      {"Voice", "Nothing", 0, 3},        {"Piece", "Roots", 8, 19},
        {"Piece", "All Parameters", 8, 19}, {"Piece", "", 5, 324},         {"Piece", "Tempo", 6, 10},
        {"Piece", "Rules", 7, 27},      {"Piece", "Scripts", 30, 312},     {"Frequency Jump Rule", "x", 1, 6},
        {"Next Note Rule", "", 1, 6},   {"Harmony Rule", "", 2, 5},        {"Rhythm Rule", "", 3, 8},
        {"Scale Rule", "", 4, 7},       {"File", "Tempo", 0, 3},           {"Nothing", "", 0, 3},
        {"voice", "Basics", 0, 3},      {"Voice", "Articulation", 32, 325}, {"Voice", "Comments", 31, 50},
        {"Voice", "Chords", 28, 50},    {"Voice", "Env - Vel Ch Range", 25, 50},
    };
    for (const auto& c : cases)
    {
        const int32_t* view = FindParameterGroupView(c.object, c.group);
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(c.number, GetParameterGroupViewNumber(view)) << c.object << " / " << (c.group ? c.group : "null");
        // The first id alone cannot identify a view, as several Voice views start with 50; the
        // number checked above tells them apart.
        EXPECT_EQ(c.firstId, view[0]) << c.object << " / " << (c.group ? c.group : "null");
    }
    EXPECT_EQ(Ids(FindParameterGroupView("Voice", "")), Ids(FindParameterGroupView("Voice", "Basics")));
    EXPECT_EQ((std::vector<int32_t>{3, 4, 311}), Ids(FindParameterGroupView("File", "")));
    EXPECT_EQ((std::vector<int32_t>{325, 326, 327, 328}), Ids(FindParameterGroupView("Voice", "Articulation")));
    EXPECT_EQ((std::vector<int32_t>{50, 184, 185, 186, 187, 188, 189, 190, 191, 304, 212, 306}),
              Ids(FindParameterGroupView("Voice", "Micro Controller 1")));
    // Holds the same ids as the File view. Its answer, 0, is also File's number, so 0 alone does
    // not show that a list came from the table.
    static const int32_t stranger[] = {3, 4, 311, 0};
    EXPECT_EQ(0, GetParameterGroupViewNumber(stranger)) << "a list not from the table";
    EXPECT_EQ(0, GetParameterGroupViewNumber(nullptr));
}

TEST(ParameterGroupView, EveryListItemNamesAViewAndEveryViewIsReached)
{
    std::vector<bool> reached(kGemvaneParameterGroupViewCount, false);
    EXPECT_STREQ("Voice - Basics", kGemvaneParameterGroupItems[0]);
    EXPECT_STREQ("File", kGemvaneParameterGroupItems[32]);
    for (const char* item : kGemvaneParameterGroupItems)
    {
        const std::string text = item;
        // The split is at the first separator, so "Voice - Env - Vel Ch Range" would give the
        // group "Env - Vel Ch Range". The separator is three characters long, hence the dash + 3
        // below.
        const size_t dash = text.find(" - ");
        const std::string object = dash == std::string::npos ? text : text.substr(0, dash);
        const std::string group = dash == std::string::npos ? "All Parameters" : text.substr(dash + 3);
        const int32_t number = GetParameterGroupViewNumber(FindParameterGroupView(object.c_str(), group.c_str()));
        // Since 0 is also the fallback, an item other than File that gets it was not found.
        EXPECT_TRUE(number != 0 || text == "File") << text;
        EXPECT_FALSE(reached[number]) << text << " shares view " << number;
        reached[number] = true;
    }
    // Together with the sharing check above, this proves that items and views match one to one.
    for (int32_t n = 0; n < kGemvaneParameterGroupViewCount; ++n) EXPECT_TRUE(reached[n]) << n;
}
}  // namespace
