/*
 * Checks how short texts become musical values: a meter string gives a bar length and grid, a note
 * name gives a note number, and a word list gives one word at random. The last two work as a
 * chain, since the word drawn goes straight into the note lookup. Odd, empty and null texts must
 * still end in a usable value.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/KxRandom.h"
#include "composer/core/ZnMeter.h"
#include "composer/core/ZnRandom.h"

namespace {

struct MeterCase
{
    const char* text;
    int numerator, denominator, barLength, grid;
};

TEST(ZnMeter, ParsesMeters)
{
    // An accepted numerator counts 60 units a step over 4 and 20 over 8, so 7:8 gives 7 * 20 =
    // 140. Numerators above 100 are cut to 100: 250:4 gives 100 * 60 = 6000.
    const MeterCase cases[] = {
        {"4:4", 4, 4, 240, 15},
        {"3:4", 3, 4, 180, 15},
        {"7:8", 7, 8, 140, 20},
        {"6:8", 6, 8, 120, 20},
        {"5", 5, 8, 100, 20},      // no denominator: eighths
        {"3:2", 3, 4, 180, 15},    // only 4 and 8 exist
        {"0:4", 4, 4, 240, 15},    // numerator below 1
        {"", 4, 8, 80, 20},
        {"abc", 4, 8, 80, 20},
        {"1:8", 1, 8, 20, 20},     // the shortest bar
        {"250:4", 100, 4, 6000, 15},
        {"99999999999999:8", 100, 8, 2000, 20},
        {"12:99999999999", 12, 4, 720, 15},
    };
    for (const MeterCase& c : cases) {
        ZnMeter m;
        ZnParseMeter(c.text, m);
        EXPECT_EQ(m.numerator, c.numerator) << c.text;
        EXPECT_EQ(m.denominator, c.denominator) << c.text;
        EXPECT_EQ(m.barLength, c.barLength) << c.text;
        EXPECT_EQ(m.grid, c.grid) << c.text;
        EXPECT_GE(m.barLength, 20) << c.text;
    }
}

TEST(ZnMeter, NullTextGivesAValidMeter)
{
    ZnMeter m;
    ZnParseMeter(nullptr, m);
    EXPECT_GE(m.barLength, 20);
}

struct RootCase
{
    const char* text;
    int value;
};

TEST(ZnRoot, NoteValues)
{
    // Values run from Ab at 56 up to G at 67, so A and B lie below C. A text with no known letter
    // gives the same 67 as G.
    const RootCase cases[] = {
        {"C", 60}, {"c", 60}, {"Db", 61}, {"A#", 58}, {"Ab", 56}, {"F#", 66}, {"bb", 58},
        {"BB", 59}, // only a lower-case b flattens
        {"G", 67}, {"g", 67}, {"x", 67}, {"", 67}, {"E", 64}, {"A", 57}, {"Gb", 66},
        {"C major", 60}, // only the first two characters count
    };
    for (const RootCase& c : cases)
        EXPECT_EQ(ZnRootNoteValue(c.text), c.value) << c.text;
}

TEST(ZnWords, CountAndOffsets)
{
    EXPECT_EQ(ZnWordCount(""), 0);
    EXPECT_EQ(ZnWordCount(nullptr), 0);
    EXPECT_EQ(ZnWordCount(" \t\r\n\v "), 0);
    EXPECT_EQ(ZnWordCount("Ab A Bb"), 3);
    EXPECT_EQ(ZnWordCount("  C\tD\n"), 2);
    EXPECT_EQ(ZnWordOffset("Ab A Bb", 0), 0);
    // Offsets count characters from the start of the text, separators included: the third word of
    // "Ab A Bb" starts at 5.
    EXPECT_EQ(ZnWordOffset("Ab A Bb", 2), 5);
    EXPECT_EQ(ZnWordOffset("  C\tD\n", 1), 4);
    EXPECT_EQ(ZnWordOffset("Ab A Bb", 3), -1);
    EXPECT_EQ(ZnWordOffset("Ab A Bb", -1), -1);
}

TEST(ZnWords, RandomWordFallsBackToC)
{
    EXPECT_STREQ(ZnRandomWord(""), "C");
    EXPECT_STREQ(ZnRandomWord("   "), "C");
    EXPECT_STREQ(ZnRandomWord(nullptr), "C");
    EXPECT_EQ(ZnRootNoteValue(ZnRandomWord("")), 60);
}

TEST(ZnWords, RandomWordDrawsOnceBelowTheCount)
{
    const char* text = "Ab A Bb B C Db D Eb E F Gb G";
    KxRandom& engine = ZnEngineRandom();
    // ZnRandomWord draws from this same generator, so a copy with an equal seed foretells each
    // word; a second draw per call would put the two out of step.
    engine.SetSeed(12345);
    KxRandom copy;
    copy.SetSeed(12345);
    for (int i = 0; i < 50; ++i) {
        const int expectedWord = static_cast<int>(copy.NextBelow(12));
        const char* word = ZnRandomWord(text);
        // This compares addresses: the word is a pointer into the text, not a copy, and the rest
        // of the list follows it.
        EXPECT_EQ(word, text + ZnWordOffset(text, expectedWord));
        const int root = ZnRootNoteValue(word);
        EXPECT_GE(root, 56);
        EXPECT_LE(root, 67);
    }
}

} // namespace
