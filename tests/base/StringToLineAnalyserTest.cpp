/*
 * Checks how StringToLineAnalyser splits a text into lines and each line into words, with
 * separators kept in the line text or removed from it. WordsOf collects the words so that whole
 * results can be compared at once. The last tests cover indexes past the end and the exact set of
 * separator characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/StringToLineAnalyser.h"

namespace {

using Lines = std::vector<std::vector<std::string>>;

Lines WordsOf(StringToLineAnalyser& a)
{
    Lines lines;
    for (int32_t i = 0; i < a.GetLineCount(); ++i) {
        lines.emplace_back();
        // The loops rely on the counts, because a getter past the end returns an earlier entry
        // instead of failing.
        for (int32_t w = 0; w < a.GetWordCount(i); ++w)
            lines.back().push_back(a.GetWord(i, w).GetText());
    }
    return lines;
}

TEST(StringToLineAnalyserTest, KeepsSeparatorsInLines)
{
    StringToLineAnalyser a("One, two\r\n\r\nthree", false);
    ASSERT_EQ(a.GetLineCount(), 3);
    EXPECT_STREQ(a.GetLine(0).GetText(), "One, two");
    EXPECT_STREQ(a.GetLine(1).GetText(), "");
    EXPECT_STREQ(a.GetLine(2).GetText(), "three");
    EXPECT_EQ(WordsOf(a), (Lines{{"One", "two"}, {}, {"three"}}));
}

TEST(StringToLineAnalyserTest, RemovesSeparators)
{
    StringToLineAnalyser a("One, two\r\n\r\nthree", true);
    ASSERT_EQ(a.GetLineCount(), 3);
    // The comma and the space after it leave a single space.
    EXPECT_STREQ(a.GetLine(0).GetText(), "One two");
    EXPECT_EQ(WordsOf(a), (Lines{{"One", "two"}, {}, {"three"}}));
}

TEST(StringToLineAnalyserTest, Cases)
{
    // Multi-byte letters stay inside words, as do "!", "'", "-" and "<", while ">" splits. An
    // empty text still has one line, without words.
    struct Case { const char* text; bool remove; Lines words; } cases[] = {
        {"sto\xC4\x8D" "ek je", false, {{"sto\xC4\x8D" "ek", "je"}}},
        {"a\rb\r\nc", false, {{"a"}, {"b"}, {"c"}}},
        {"  (la) la! don't-stop  ", true, {{"la", "la!", "don't-stop"}}},
        {"x<y>z", false, {{"x<y", "z"}}},
        {"tab\there", true, {{"tab", "here"}}},
        {"", false, {{}}}};
    for (const auto& c : cases) {
        StringToLineAnalyser a(c.text, c.remove);
        EXPECT_EQ(WordsOf(a), c.words) << c.text;
    }
}

TEST(StringToLineAnalyserTest, PastEndGivesFirstEntry)
{
    StringToLineAnalyser a("first line\nsecond", false);
    EXPECT_STREQ(a.GetLine(7).GetText(), "first line");
    EXPECT_STREQ(a.GetWord(7, 0).GetText(), "first");
    EXPECT_STREQ(a.GetWord(1, 9).GetText(), "second");
    EXPECT_EQ(a.GetWordCount(9), 0);
    a.Clear();
    EXPECT_EQ(a.GetLineCount(), 0);
    EXPECT_STREQ(a.GetWord(0, 0).GetText(), "");
}

TEST(StringToLineAnalyserTest, SeparatorSet)
{
    // The space is not in this set, although words are split at spaces as well.
    const std::string separators = ",.\t\";:?=()+*\\/>][";
    EXPECT_EQ(separators.size(), 17u);
    for (int c = 0; c < 128; ++c)
        EXPECT_EQ(KxIsWordSeparator(static_cast<uint32_t>(c)), separators.find(static_cast<char>(c)) != std::string::npos && c != 0) << c;
}

}  // namespace
