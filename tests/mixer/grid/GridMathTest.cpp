/*
 * Checks the mixer's timing and pitch helpers with tables of inputs and expected results, one test
 * per kind of value. The meter tests build a KxTempo and pass it to both bar functions, so ticks
 * and sample frames are compared for the same meter. The text tests cover play time and note
 * names. Damaged, null and out-of-range input sits in the tables beside ordinary values, because
 * the helpers must still give a usable result for it.
 */
#include "mixer/grid/BrevlinGridMath.h"

#include <gtest/gtest.h>

#include <climits>

#include "mixer/app/KxTempo.h"

namespace
{
TEST(GridMath, BarLengthsFollowTheMetersNoteValue)
{
    // In 6/8 at 120 bpm an eighth is 480 ticks and lasts 0.25 s, so a bar is 6 * 480 = 2880 ticks
    // and 1.5 s * 44100 = 66150 frames. A row of zeros gives the same lengths as 4/4 at 120 bpm
    // and 44100.
    struct Case
    {
        int32_t rate, bpm, beats, unit;
        int32_t ticks, frames;
    } cases[] = {
        {44100, 120, 4, 4, 3840, 88200},   {22050, 60, 4, 4, 3840, 88200},    {0, 0, 0, 0, 3840, 88200},
        {44100, 120, 3, 4, 2880, 66150},   {44100, 120, 6, 8, 2880, 66150},   {44100, 120, 2, 2, 1920, 88200},
        {44100, 120, 16, 16, 3840, 88200}, {48000, 90, 4, 4, 3840, 128000},   {44100, 7, 5, 4, 4800, 1890000},
    };
    for (const Case& c : cases)
    {
        const KxTempo meter(c.bpm, c.beats, c.unit);
        EXPECT_EQ(c.ticks, TicksPerBar(meter)) << c.bpm << " " << c.beats << "/" << c.unit;
        EXPECT_EQ(c.frames, SamplesPerBar(c.rate, meter)) << c.rate << " " << c.bpm << " " << c.beats << "/" << c.unit;
    }
}

TEST(GridMath, BarLengthsAreNeverBelowOneFromDamagedMeters)
{
    // Only the lower bound is checked, so these meters may give any length from 1 up.
    const KxTempo meters[] = {{-120, 4, 4}, {120, -4, 4}, {INT32_MAX, 1, 16}, {1, INT32_MAX, 4}, {120, INT32_MIN, 8}};
    for (const KxTempo& m : meters)
    {
        EXPECT_GE(TicksPerBar(m), 1);
        EXPECT_GE(SamplesPerBar(44100, m), 1);
        EXPECT_GE(SamplesPerBar(-44100, m), 1);
    }
}

TEST(GridMath, PlayTimeText)
{
    // Style 1 pads the minutes to two digits. Milliseconds are cut off, not rounded: 599999 is 599
    // s, hence 9:59. Negative times count as zero, and an hour stays 60 minutes.
    struct Case
    {
        int32_t ms, style;
        const char* text;
    } cases[] = {
        {65000, 1, "01:05"}, {65000, 0, "1:05"}, {0, 1, "00:00"}, {-5, 0, "0:00"}, {599999, 0, "9:59"},
        {3600000, 1, "60:00"}, {999, 0, "0:00"},
    };
    for (const Case& c : cases)
    {
        char text[16];
        FormatPlayTime(text, sizeof text, c.ms, c.style);
        EXPECT_STREQ(c.text, text) << c.ms << " " << c.style;
    }
}

TEST(GridMath, NoteNames)
{
    // C is 60, and the A and B names lie below it, at 57 and 58 for A and Bb. Unknown, empty and
    // null names fall back to 60, and the "m" after "F#" is ignored.
    struct Case
    {
        const char* name;
        int32_t note;
    } cases[] = {
        {"c#", 61}, {"Bb", 58}, {"H", 60}, {"", 60}, {nullptr, 60}, {"A", 57}, {"g#", 68}, {"Cb", 59},
        {"e", 64}, {"F#m", 66},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.note, NoteNameToMidiNote(c.name)) << (c.name ? c.name : "(null)");

    // Pitch classes wrap modulo 12 into 0 to 11, also below zero: -1 becomes 11 (B), INT32_MAX
    // leaves 7 (G) and INT32_MIN becomes 4 (E). A hint of -1 picks the flat spelling where there
    // is one.
    struct Name
    {
        int32_t pitchClass, hint;
        const char* name;
    } names[] = {
        {1, 0, "C#"}, {1, -1, "Db"}, {0, 0, "C"}, {0, -1, "C"}, {11, 0, "B"}, {3, -1, "Eb"}, {6, 0, "F#"},
        {-1, 0, "B"}, {INT32_MAX, 0, "G"}, {INT32_MIN, -1, "E"},
    };
    for (const Name& n : names)
        EXPECT_STREQ(n.name, PitchClassName(n.pitchClass, n.hint)) << n.pitchClass << " " << n.hint;
}
}  // namespace
