/*
 * Checks how a lyric message is split into verses, lines and words, how notes step through it and
 * where its rows are drawn. The tests write the message and its modes into the settings, start a
 * visualiser, then read its painter, the loader or the newest particle. Time comes from the shared
 * g_now, so a test decides for itself whether a note brings a new word. Drawing is read back from
 * the draws the fake font records, not from pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mixer/visualiser/KxLyricPainter.h"
#include "tests/mixer/visualiser/VisualiserSupport.h"

namespace lyric_painter_test
{
namespace
{
using visualiser_test::g_now;

// Indices into the settings' values array. StartWith writes all three on every start, so a second
// start in one test inherits nothing from the first.
constexpr int32_t kWithYours = 0;
constexpr int32_t kDisplayMode = 1;
constexpr int32_t kRandomise = 4;

class LyricPainter : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests use world without
    // checking it again.
    void SetUp() override { ASSERT_TRUE(world.ok); }
    // The settings go in before the start, because the tests expect the message to be loaded as
    // soon as the visualiser is returned. The result can be null, so callers assert on it first.
    KxVisualiser* StartWith(const char* message, int32_t mode, bool randomise, bool withYours)
    {
        BrevlinVisualSettings& v = world.Settings();
        v.custom.Assign(message);
        v.values[kDisplayMode] = mode;
        v.values[kRandomise] = randomise ? 1 : 0;
        v.values[kWithYours] = withYours ? 1 : 0;
        return world.Start("Black");
    }
    // The notes' word particles, 2 s apart so that each one is a new word.
    std::vector<std::string> WordsOfNotes(KxVisualiser* vis, int32_t notes)
    {
        std::vector<std::string> words;
        for (int32_t i = 0; i < notes; ++i)
        {
            g_now += 2000;
            // The shift binds tighter than the or, so this passes 0x3C64: 60 in the high byte, 100
            // in the low one.
            vis->OnNoteMessage(60 << 8 | 100);
            auto* word = dynamic_cast<VisualNoteOnParticle_LyricWord*>(vis->GetParticles().back());
            // A newest particle of another kind gives "?", which fails the caller's comparison
            // with a readable text instead of dereferencing null.
            words.push_back(word ? word->GetWord().GetText() : "?");
        }
        return words;
    }
    // The large list font the painter draws with (shared: the same object).
    FakeFont* PainterFont()
    {
        // The reference is given back at once, so the returned pointer is only borrowed and
        // callers must not release it.
        KxFont* font = world.adaptor->GetFont(28, true);
        if (font) font->Release();
        return static_cast<FakeFont*>(font);
    }

    visualiser_test::VisualiserWorld world;
};

TEST_F(LyricPainter, MessageModeWalksTheVersesNoteByNoteAndStartsAgain)
{
    KxVisualiser* vis = StartWith("one two\nthree\nfour five six\n\n\nseven\neight nine\n", 1, false, false);
    ASSERT_NE(nullptr, vis);
    KxLyricPainter& painter = vis->GetPainter();
    ASSERT_EQ(2, painter.GetLoader().GetVerseCount());
    // The first verse has 2 + 1 + 3 = 6 words. Five notes move from "one" to "six", the sixth
    // enters the second verse at "seven", and three more use up its 3 words and wrap round to
    // "one".
    WordsOfNotes(vis, 5);
    EXPECT_EQ(0, painter.GetVerseIndex());
    EXPECT_STREQ("six", painter.GetCurrentWord().GetText());
    WordsOfNotes(vis, 1);
    EXPECT_EQ(1, painter.GetVerseIndex()) << "after as many notes as the first verse has words";
    EXPECT_STREQ("seven", painter.GetCurrentWord().GetText());
    WordsOfNotes(vis, 3);
    EXPECT_EQ(0, painter.GetVerseIndex());
    EXPECT_STREQ("one", painter.GetCurrentWord().GetText());
    // A note within 2 s of the last word does not move the painter.
    g_now += 100;
    vis->OnNoteMessage(60 << 8 | 100);
    EXPECT_STREQ("one", painter.GetCurrentWord().GetText());
}

TEST_F(LyricPainter, MessageModeParticlesShowGeneratedLyricsWordsModeTheMessageInOrder)
{
    KxVisualiser* vis = StartWith("one two\nthree", 0, false, false);
    ASSERT_NE(nullptr, vis);
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "one"}), WordsOfNotes(vis, 4));

    vis = StartWith("one two\nthree", 1, false, false);
    ASSERT_NE(nullptr, vis);
    const WordMap& map = vis->GetLyricGenerator().GetWordMap();
    ASSERT_GT(map.GetWordCount(0), 1);
    const std::vector<std::string> expected = {map.GetWord(0, 0).GetText(), map.GetWord(0, 1).GetText()};
    EXPECT_EQ(expected, WordsOfNotes(vis, 2));
}

TEST_F(LyricPainter, ARandomisedMessageIsOneLowerCaseLineOfItsWordsInARandomOrder)
{
    KxVisualiser* vis = StartWith("Alpha Beta\n\ngamma DELTA, epsilon", 0, true, false);
    ASSERT_NE(nullptr, vis);
    LyricLoader& loader = vis->GetPainter().GetLoader();
    // The blank line would separate two verses in an unrandomised message; here all five words
    // land in one line.
    ASSERT_EQ(1, loader.GetVerseCount());
    Verse* verse = loader.GetVerse(0);
    ASSERT_EQ(1, verse->GetLineCount());
    std::vector<std::string> words;
    for (int32_t i = 0; i < verse->GetWordCount(0); ++i) words.push_back(verse->GetWord(0, i).GetText());
    // Sorting makes the check independent of the shuffle while still catching a lost, repeated or
    // unconverted word.
    std::vector<std::string> sorted = words;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "delta", "epsilon", "gamma"}), sorted);
    // With randomise set, word particles take the generated lyrics.
    const std::string first = WordsOfNotes(vis, 1)[0];
    EXPECT_STREQ(vis->GetLyricGenerator().GetWordMap().GetWord(0, 0).GetText(), first.c_str());
}

TEST_F(LyricPainter, WithYoursAboutOneWordInFourIsABuiltInWord)
{
    std::string message;
    // Each message word starts with "Zq", lower-cased to "zq" by randomising, so a first letter
    // other than z marks a built-in word.
    for (int i = 0; i < 400; ++i) message += "Zq" + std::to_string(i) + " ";
    KxVisualiser* vis = StartWith(message.c_str(), 0, true, true);
    ASSERT_NE(nullptr, vis);
    Verse* verse = vis->GetPainter().GetLoader().GetVerse(0);
    ASSERT_NE(nullptr, verse);
    ASSERT_EQ(400, verse->GetWordCount(0));
    int32_t builtIn = 0;
    for (int32_t i = 0; i < 400; ++i) builtIn += verse->GetWord(0, i).GetText()[0] == 'z' ? 0 : 1;
    // One in four of 400 is about 100; the wide bounds leave room for chance.
    EXPECT_GT(builtIn, 60);
    EXPECT_LT(builtIn, 150);
}

TEST_F(LyricPainter, AnEmptyBuiltInPoolKeepsEveryMessageWord)
{
    // No catalogue: the built-in pool is empty.
    BrevlinMixerState& s = world.app->GetMixerState();
    StringResource* strings = s.strings;
    s.strings = nullptr;
    KxVisualiser* vis = StartWith("Red green blue", 0, true, true);
    // Put back before the first assert, since a failing ASSERT returns at once and would leave the
    // state without its catalogue.
    s.strings = strings;
    ASSERT_NE(nullptr, vis);
    EXPECT_TRUE(vis->GetBuiltInWords().IsEmpty());
    Verse* verse = vis->GetPainter().GetLoader().GetVerse(0);
    ASSERT_NE(nullptr, verse);
    std::vector<std::string> words;
    for (int32_t i = 0; i < verse->GetWordCount(0); ++i) words.push_back(verse->GetWord(0, i).GetText());
    std::sort(words.begin(), words.end());
    EXPECT_EQ((std::vector<std::string>{"blue", "green", "red"}), words);
}

TEST_F(LyricPainter, TheSameMessageDoesNotLoadAgain)
{
    KxVisualiser* vis = StartWith("one two", 0, false, false);
    ASSERT_NE(nullptr, vis);
    KxLyricPainter& painter = vis->GetPainter();
    // Moves off word 0, so the index shows whether a message was loaded: the refused repeat leaves
    // it at 1, a new text resets it to 0.
    painter.Advance();
    EXPECT_FALSE(painter.SetMessage("one two"));
    EXPECT_EQ(1, painter.GetWordIndex());
    EXPECT_TRUE(painter.SetMessage("three"));
    EXPECT_EQ(0, painter.GetWordIndex());
    KxLyricPainter unbound;
    EXPECT_FALSE(unbound.SetMessage("x"));
}

TEST_F(LyricPainter, RowsAreCentredAndAWideLineWrapsWithTheCurrentWordGreen)
{
    struct Placed
    {
        std::string text;
        int32_t x, y;
        uint32_t colour;
    };
    struct Case
    {
        const char* message;
        int32_t w, h;
        int32_t advances;
        // Each word takes its width plus a space, the last one too. "one two" is 40 + 40 = 80
        // wide, so it starts at (640 - 80) / 2 = 280; two rows of 18 start at (920 - 36) / 2 =
        // 442. In the narrow case four rows start at (400 - 72) / 2 = 164.
        std::vector<Placed> expected;
    };
    // The test font: 10 px a character, 12 high (rows 18 apart); a space is 10.
    const Case cases[] = {
        {"one two\nsix", 640, 920, 0,
         {{"one", 280, 442, 0x00FF00}, {"two", 320, 442, 0xFFFFFF}, {"six", 300, 460, 0xFFFFFF}}},
        {"alpha beta gamma delta", 150, 400, 2,
         {{"alpha", 45, 164, 0xFFFFFF}, {"beta", 50, 182, 0xFFFFFF}, {"gamma", 45, 200, 0x00FF00},
          {"delta", 45, 218, 0xFFFFFF}}},
    };
    for (const Case& c : cases)
    {
        KxVisualiser* vis = StartWith(c.message, 1, false, false);
        ASSERT_NE(nullptr, vis);
        // A fresh start stands on word 0, so two advances make "gamma" the green word.
        for (int32_t i = 0; i < c.advances; ++i) vis->GetPainter().Advance();
        FakeFont* font = nullptr;
        KxGraphicsContext ctx(nullptr, world.surface.get(), c.w, c.h);
        vis->GetPainter().DrawMessage(&ctx, world.app.get(), c.w, c.h);
        font = PainterFont();
        ASSERT_NE(nullptr, font);
        ASSERT_EQ(c.expected.size(), font->draws.size()) << c.message;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(c.expected[i].text, font->draws[i].text);
            EXPECT_EQ(c.expected[i].x, font->draws[i].x) << c.expected[i].text;
            EXPECT_EQ(c.expected[i].y, font->draws[i].y) << c.expected[i].text;
            EXPECT_EQ(c.expected[i].colour, font->draws[i].colour) << c.expected[i].text;
        }
        // The font is shared between the cases, so its record is emptied or the next case would
        // count these draws too.
        font->draws.clear();
    }
}
}  // namespace
}  // namespace lyric_painter_test
