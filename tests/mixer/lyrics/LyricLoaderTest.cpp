// The message as verses: breaks at lines without words, the loaded text,
// and the bounds a hostile message meets.
#include <gtest/gtest.h>

#include <string>

#include "mixer/app/BrevlinLimits.h"
#include "mixer/lyrics/LyricLoader.h"

namespace
{
TEST(LyricLoader, EmptyLinesSeparateVersesAndLinesWithoutWordsCountAsEmpty)
{
    // The loaded text is the kept lines joined again, each ended by one line feed, without the
    // blank lines or carriage returns. Several blank lines in a row make one break, and those at
    // the start make none.
    struct Case
    {
        const char* message;
        int32_t verses;
        const char* text;
        int32_t firstVerseLines;
    } cases[] = {
        {"one two\nthree\nfour five six\n\nseven\neight nine", 2, "one two\nthree\nfour five six\nseven\neight nine\n", 3},
        {"\n\n  \nfirst line\n\n\n\nsecond\n", 2, "first line\nsecond\n", 1},
        {"a b\n(;)\nc d", 2, "a b\nc d\n", 1},
        {"only\r\nlines\r\nhere", 1, "only\nlines\nhere\n", 3},
        {"", 0, "", 0},
        {"\n , . ;\n", 0, "", 0},
    };
    for (const Case& c : cases)
    {
        LyricLoader loader;
        loader.Load(c.message);
        EXPECT_EQ(c.verses, loader.GetVerseCount()) << c.message;
        EXPECT_STREQ(c.text, loader.GetText().GetText()) << c.message;
        // Without a verse GetVerse(0) is null, so the line count is read only when one is
        // expected.
        if (c.verses > 0) EXPECT_EQ(c.firstVerseLines, loader.GetVerse(0)->GetLineCount()) << c.message;
        EXPECT_EQ(nullptr, loader.GetVerse(c.verses));
        EXPECT_EQ(nullptr, loader.GetVerse(-1));
    }
}

TEST(LyricLoader, AVerseGivesItsWordsAndNothingOutsideThem)
{
    LyricLoader loader;
    // Punctuation, brackets and the slash separate words, so the first line has three words and
    // "bye/now" two.
    loader.Load("Hello, world (again)\nbye/now\n\nnext verse");
    ASSERT_EQ(2, loader.GetVerseCount());
    Verse* verse = loader.GetVerse(0);
    ASSERT_EQ(2, verse->GetLineCount());
    EXPECT_EQ(3, verse->GetWordCount(0));
    EXPECT_STREQ("again", verse->GetWord(0, 2).GetText());
    EXPECT_STREQ("now", verse->GetWord(1, 1).GetText());
    EXPECT_STREQ("", verse->GetWord(1, 2).GetText());
    EXPECT_STREQ("", verse->GetWord(2, 0).GetText());
    EXPECT_STREQ("verse", loader.GetVerse(1)->GetWord(0, 1).GetText());
    loader.Load("");
    EXPECT_EQ(0, loader.GetVerseCount()) << "a new load clears the old verses";
}

TEST(LyricLoader, AHostileMessageIsReadOnlyUpToItsBounds)
{
    std::string verses;
    // Each number is followed by a blank line, so the message asks for 1000 verses and the loader
    // stops at its limit.
    for (int i = 0; i < 1000; ++i) verses += "verse " + std::to_string(i) + "\n\n";
    LyricLoader loader;
    loader.Load(verses.c_str());
    EXPECT_EQ(kBrevlinMaxLyricVerses, loader.GetVerseCount());

    std::string huge;
    while (huge.size() < size_t(kBrevlinMaxLyricMessageBytes) + 10) huge += "\xC3\xA9";
    // The single x moves each two-byte character to an odd offset. A word of whole characters then
    // has 1 + 2n bytes, so an even size would show a split character.
    huge = "x" + huge;  // the cut falls inside a character
    loader.Load(huge.c_str());
    // The message has no separator, so what is kept must be one verse with one long word.
    ASSERT_EQ(1, loader.GetVerseCount());
    const std::string word = loader.GetVerse(0)->GetWord(0, 0).GetText();
    EXPECT_LE(word.size(), size_t(kBrevlinMaxLyricMessageBytes));
    EXPECT_EQ(1u, word.size() % 2) << "cut on a character boundary";
}
}  // namespace
