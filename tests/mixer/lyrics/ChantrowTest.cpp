// The lyric generator: the pool, the rhymes over many seeds, the lines'
// form, the structure one generation leaves for the next, and its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KxRandom.h"
#include "base/KxUtf8.h"
#include "mixer/lyrics/Chantrow.h"

namespace
{
// The hook returns whatever is stored here when it is called, so a test sets it before it builds a
// Chantrow. It is not reset between tests; a test that leaves it alone must hold for any seed.
uint32_t g_chantrowSeed = 1;
uint32_t ChantrowTestSeed(const void*)
{
    return g_chantrowSeed;
}

// Seeded generators: each test picks its seeds.
class Lyrics : public ::testing::Test
{
protected:
    void SetUp() override { KxRandomSetSelfSeedHook(&ChantrowTestSeed); }
    // The hook is global, so it is removed after each test to keep later tests off this fixed
    // seed.
    void TearDown() override { KxRandomSetSelfSeedHook(nullptr); }

    // The lines of a generated text, split at line feeds.
    static std::vector<std::string> Lines(const KxString& text)
    {
        std::vector<std::string> lines;
        std::string all = text.GetText(), line;
        for (char c : all)
            if (c == '\n')
                lines.push_back(line), line.clear();
            else
                line += c;
        // Text after the last line feed would not reach the result, so it is reported here.
        EXPECT_TRUE(line.empty()) << "every line ends with a line feed";
        return lines;
    }
    // Drops one closing comma or full stop, then splits at spaces only. A word such as
    // "black/white" therefore counts once here but twice in the word map.
    static std::vector<std::string> Words(std::string line)
    {
        if (!line.empty() && (line.back() == ',' || line.back() == '.')) line.pop_back();
        std::vector<std::string> words;
        std::string word;
        // The added space makes the loop store the last word as well.
        for (char c : line + " ")
            if (c == ' ')
            {
                if (!word.empty()) words.push_back(word);
                word.clear();
            }
            else
                word += c;
        return words;
    }
    // Changes ASCII letters only, so the bytes of multi-byte characters pass through untouched.
    static std::string Lower(std::string s)
    {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return s;
    }
};

TEST(LyricEndings, TheFirstEndingOfTheTableAWordEndsWithIgnoringCase)
{
    // The result is the table's own lower-case spelling: "FACES" gives "aces". A word may be an
    // ending in full, as "at" is, and null means that no ending fits.
    struct Case
    {
        const char* word;
        const char* ending;
    } cases[] = {{"Chances", "ances"}, {"FACES", "aces"}, {"cat", "at"},     {"dog", nullptr},
                 {"at", "at"},         {"nights", "ights"}, {"t", nullptr},  {"moving", "ing"},
                 {"played", "ed"},     {"", nullptr}};
    for (const Case& c : cases)
    {
        const char* ending = ChantrowRhymeEnding(c.word);
        if (c.ending)
            EXPECT_STREQ(c.ending, ending ? ending : "(none)") << c.word;
        else
            EXPECT_EQ(nullptr, ending) << c.word;
    }
}

TEST_F(Lyrics, CatAndHatRhymeOnTheOddLinesAndDogEndsTheEvenOnes)
{
    // Line choice is random, so the rule is checked over 200 seeds; the factor spreads
    // neighbouring numbers apart.
    for (uint32_t seed = 1; seed <= 200; ++seed)
    {
        g_chantrowSeed = seed * 7919u;
        Chantrow lyrics;
        KxString text;
        ASSERT_TRUE(lyrics.Generate("cat hat dog", "", "", text));
        const std::vector<std::string> lines = Lines(text);
        // Has to be an ASSERT, since the loop below indexes four lines.
        ASSERT_EQ(4u, lines.size()) << text.GetText();
        std::string ends[4];
        for (int i = 0; i < 4; ++i)
        {
            const std::vector<std::string> words = Words(lines[size_t(i)]);
            ASSERT_EQ(4u, words.size()) << lines[size_t(i)];
            ends[i] = Lower(words.back());
        }
        EXPECT_EQ("dog", ends[0]) << text.GetText();
        EXPECT_EQ("dog", ends[2]) << text.GetText();
        EXPECT_TRUE(ends[1] == "cat" || ends[1] == "hat") << text.GetText();
        EXPECT_TRUE(ends[3] == "cat" || ends[3] == "hat") << text.GetText();
        EXPECT_NE(ends[1], ends[3]) << text.GetText();
    }
}

TEST_F(Lyrics, FourLinesOfFourWordsCapitalisedWithCommasAndAFullStop)
{
    g_chantrowSeed = 5;
    Chantrow lyrics;
    KxString text;
    ASSERT_TRUE(lyrics.Generate("apple pear plum", "banana", "", text));
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(4u, lines.size());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(i == 3 ? '.' : ',', lines[i].back()) << lines[i];
        EXPECT_EQ(4u, Words(lines[i]).size()) << lines[i];
        EXPECT_TRUE(lines[i][0] >= 'A' && lines[i][0] <= 'Z') << lines[i];
    }
    // The map is built from the same lyrics as the text: 4 lines of 4 words make 16, and a word
    // must be found at the same place in both.
    const WordMap& map = lyrics.GetWordMap();
    EXPECT_EQ(4, map.GetLineCount());
    EXPECT_EQ(16, map.GetTotalWordCount());
    EXPECT_TRUE(map.IsLastLine(3));
    EXPECT_EQ(Words(lines[2])[1], map.GetWord(2, 1).GetText());
}

TEST_F(Lyrics, ASingleWordFillsEverySlotAndOnlyASingleByteFirstLetterIsRaised)
{
    // With one word in the pool there is nothing to choose, so the full text is known for any
    // seed. The accented word starts with the byte C3, part of a two-byte character, and raising
    // it alone would break the character. "I" may end a line here because no other word is left.
    struct Case
    {
        const char* pool;
        const char* text;
    } cases[] = {
        {"apple", "Apple apple apple apple,\nApple apple apple apple,\nApple apple apple apple,\n"
                  "Apple apple apple apple.\n"},
        {"\xC3\xA9lan", "\xC3\xA9lan \xC3\xA9lan \xC3\xA9lan \xC3\xA9lan,\n\xC3\xA9lan \xC3\xA9lan \xC3\xA9lan "
                        "\xC3\xA9lan,\n\xC3\xA9lan \xC3\xA9lan \xC3\xA9lan \xC3\xA9lan,\n\xC3\xA9lan \xC3\xA9lan "
                        "\xC3\xA9lan \xC3\xA9lan.\n"},
        {"I", "I I I I,\nI I I I,\nI I I I,\nI I I I.\n"},
        // "A" stands after the start when nothing else is left.
        {"A", "A A A A,\nA A A A,\nA A A A,\nA A A A.\n"},
    };
    for (const Case& c : cases)
    {
        Chantrow lyrics;
        KxString text;
        ASSERT_TRUE(lyrics.Generate(c.pool, "", "", text)) << c.pool;
        EXPECT_STREQ(c.text, text.GetText()) << c.pool;
    }
}

TEST_F(Lyrics, OneLetterWordsOtherThanAOAndIAreDroppedAndAnEmptyPoolChangesNothing)
{
    Chantrow lyrics;
    KxString text("kept");
    // A lower-case "i" is dropped, unlike the "a" kept further down. With nothing left in the pool
    // the call returns false before it touches the text.
    EXPECT_FALSE(lyrics.Generate("i o x , . ; ?", "\n\r\t\"()[]", "", text));
    EXPECT_STREQ("kept", text.GetText());
    EXPECT_EQ(4, lyrics.GetWordMap().GetLineCount()) << "four empty lines of four words after construction";
    EXPECT_EQ(4, lyrics.GetWordMap().GetWordCount(0));
    EXPECT_STREQ("", lyrics.GetWordMap().GetWord(0, 0).GetText());

    ASSERT_TRUE(lyrics.Generate("plum", "", "", text));
    const std::string before = text.GetText();
    // A null argument counts as an empty word list.
    EXPECT_FALSE(lyrics.Generate("", nullptr, "i", text));
    EXPECT_EQ(before, text.GetText());
    EXPECT_STREQ("Plum", lyrics.GetWordMap().GetWord(1, 0).GetText()) << "the map keeps the last lyrics";

    for (const char* kept : {"A", "a", "O", "I"})
    {
        Chantrow one;
        EXPECT_TRUE(one.Generate(kept, "", "", text)) << kept;
    }
}

TEST_F(Lyrics, INeverEndsALineAndAStandsOnlyFirstWhileOtherWordsAreLeft)
{
    for (uint32_t seed = 1; seed <= 200; ++seed)
    {
        g_chantrowSeed = seed * 104729u;
        Chantrow lyrics;
        KxString text;
        ASSERT_TRUE(lyrics.Generate("A I dog", "tree", "", text));
        for (const std::string& line : Lines(text))
        {
            const std::vector<std::string> words = Words(line);
            ASSERT_FALSE(words.empty());
            EXPECT_NE("I", words.back()) << text.GetText();
            // Starts at 1 because "A" is allowed as the first word of a line.
            for (size_t w = 1; w < words.size(); ++w) EXPECT_NE("A", words[w]) << text.GetText();
        }
    }
}

TEST_F(Lyrics, AWordWithASlashBecomesTwoMapWordsAndTheNextLinesHaveMoreWords)
{
    Chantrow lyrics;
    KxString text;
    ASSERT_TRUE(lyrics.Generate("black/white", "", "", text));
    EXPECT_EQ("Black/white black/white black/white black/white,", Lines(text)[0]);
    // Four pool words split at the slash make eight map words in the line.
    EXPECT_EQ(8, lyrics.GetWordMap().GetWordCount(0));
    EXPECT_STREQ("white", lyrics.GetWordMap().GetWord(0, 1).GetText());
    // The map of one generation sets the shape of the next: eight words per line were stored, so
    // "grey" now fills eight slots, though still on four lines.
    ASSERT_TRUE(lyrics.Generate("grey", "", "", text));
    EXPECT_EQ(8u, Words(Lines(text)[0]).size()) << text.GetText();
    EXPECT_EQ(4u, Lines(text).size());
}

TEST_F(Lyrics, HostileWordsStayWithinTheMapAndTheText)
{
    // A word the analyser splits into far more words than a map line holds,
    // words longer than the cap, invalid UTF-8, and words that are all separators.
    std::string many;
    // There is no space between the parts, so the pool takes all 300 as a single word and only the
    // map splits it.
    for (int i = 0; i < 300; ++i) many += "w" + std::to_string(i) + "/";
    std::string longWord;
    for (int i = 0; i < 400; ++i) longWord += "\xC3\xA9";
    Chantrow lyrics;
    KxString text;
    ASSERT_TRUE(lyrics.Generate(many.c_str(), (longWord + " \xFF\xFE\xC3 cat").c_str(), "", text));
    // The second run starts from the structure the first one left, so the bounds must also hold
    // when generations build on each other.
    ASSERT_TRUE(lyrics.Generate(many.c_str(), longWord.c_str(), "", text));
    EXPECT_LE(text.GetLength(), kBrevlinMaxLyricTextBytes);
    const WordMap& map = lyrics.GetWordMap();
    for (int32_t line = 0; line < map.GetLineCount(); ++line)
    {
        EXPECT_LE(map.GetWordCount(line), kBrevlinLyricMapWords);
        for (int32_t w = 0; w < map.GetWordCount(line); ++w)
        {
            EXPECT_LE(map.GetWord(line, w).GetLength(), kBrevlinMaxLyricWordBytes);
            // Each character of the long word takes two bytes, so an odd length would mean that
            // one was cut in half.
            if (map.GetWord(line, w).GetText()[0] == '\xC3')
                EXPECT_EQ(0, map.GetWord(line, w).GetLength() % 2) << "cut on a character boundary";
        }
    }

    // A map that keeps no line starts afresh rather than staying empty.
    Chantrow separators;
    // The pool does hold words, so generating succeeds, but the map finds no word in them and
    // keeps no line.
    ASSERT_TRUE(separators.Generate("/// :::", "", "", text));
    EXPECT_EQ(0, separators.GetWordMap().GetLineCount());
    ASSERT_TRUE(separators.Generate("plum", "", "", text));
    EXPECT_EQ(4, separators.GetWordMap().GetLineCount()) << text.GetText();
}

TEST(LyricWordMap, BuildKeepsFiftyLinesOfTwentyWordsAndSkipsEmptyLines)
{
    std::string text = "\n\n  \n";
    for (int line = 0; line < 60; ++line)
    {
        for (int w = 0; w < 30; ++w) text += "l" + std::to_string(line) + "w" + std::to_string(w) + " ";
        text += "\n(;)\n";
    }
    WordMap map;
    map.Build(text.c_str());
    EXPECT_EQ(kBrevlinLyricMapLines, map.GetLineCount());
    EXPECT_EQ(kBrevlinLyricMapWords, map.GetWordCount(49));
    EXPECT_STREQ("l49w19", map.GetWord(49, 19).GetText());
    EXPECT_STREQ("l1w0", map.GetWord(1, 0).GetText());
    EXPECT_EQ(kBrevlinLyricMapLines * kBrevlinLyricMapWords, map.GetTotalWordCount());
    // A position outside the map gives an empty string, so callers need no range check of their
    // own.
    EXPECT_STREQ("", map.GetWord(50, 0).GetText());
    EXPECT_STREQ("", map.GetWord(0, 20).GetText());
    EXPECT_STREQ("", map.GetWord(-1, -1).GetText());
}
}  // namespace
