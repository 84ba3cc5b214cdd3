// Fixed Pattern voices: notes, rests, durations and pitches from the pattern's nodes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "composer/core/ZnGlobals.h"
#include "VoiceTestSupport.h"

namespace {

struct PatternCase
{
    const char* pattern;
    std::vector<int64_t> onsInBar; // note-on ticks within each bar
    std::vector<int> pitches;      // 0: composed by the rules
};

class VoiceFixedPattern : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(VoiceFixedPattern, PlaysTheNodesBarAfterBar)
{
    const PatternCase& c = GetParam();
    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        VoiceTestDocument d;
        Gemvane_File_ObjectInstance* instance = d.FirstVoice();
        VoiceTestDocument::Set(instance, "Voice Type", "Fixed Pattern");
        VoiceTestDocument::Set(instance, "Patterns", c.pattern);
        VoiceTestDocument::Set(instance, "Pitch", "48");
        d.Start(seed);
        std::vector<int64_t> ons;
        std::vector<int> pitches;
        for (const VoiceTestEvent& e : d.Play(3))
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0 && e.time < 3 * VoiceTestDocument::kBarPulses)
            {
                ons.push_back(e.time);
                pitches.push_back(e.data1);
            }
        ASSERT_EQ(ons.size(), 3 * c.onsInBar.size()) << c.pattern << " seed " << seed;
        for (size_t i = 0; i < ons.size(); ++i)
        {
            const int64_t bar = static_cast<int64_t>(i / c.onsInBar.size());
            const int64_t want = (bar * 240 + c.onsInBar[i % c.onsInBar.size()]) * 16;
            // A slot's first note-on comes one pulse after the composer's start.
            EXPECT_EQ(ons[i], want == 0 ? 1 : want) << c.pattern << " note " << i;
            const int pitch = c.pitches[i % c.pitches.size()];
            if (pitch != 0) {
                EXPECT_EQ(pitches[i], pitch) << c.pattern << " note " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Voice, VoiceFixedPattern,
    ::testing::Values(
        // F: offsets from the base note.
        PatternCase{"<100 F48 60 12 60 16 60 19 60 24>", {0, 60, 120, 180}, {60, 64, 67, 72}},
        // B: scale degrees counted from the root lowered to the range (48: C).
        PatternCase{"<100 B 60 1 60 3 60 5 60 8>", {0, 60, 120, 180}, {48, 52, 55, 60}},
        // R: rhythm only, a negative duration is a rest; the rules choose the pitches.
        PatternCase{"<100 R 60 60 -60 60>", {0, 60, 180}, {0}},
        // A sub-pattern shorter than the bar rests for the rest of it.
        PatternCase{"<100 R 120>", {0}, {0}}));

} // namespace

namespace {

// Strict scale silences fixed pitches the scale rule forbids; without it they sound.
TEST(VoiceStrictScale, OffScaleFixedPitchesRestOnlyUnderStrictScale)
{
    for (bool strict : {false, true})
    {
        ZnSetStrictScale(strict);
        VoiceTestDocument d;
        Gemvane_File_ObjectInstance* instance = d.FirstVoice();
        VoiceTestDocument::Set(instance, "Voice Type", "Fixed Pattern");
        VoiceTestDocument::Set(instance, "Patterns", "<100 F48 120 13 120 16>"); // C# (off the scale), E
        d.Start(2);
        int offScale = 0, onScale = 0;
        for (const VoiceTestEvent& e : d.Play(2))
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0 && e.time < 2 * VoiceTestDocument::kBarPulses)
                (e.data1 == 61 ? offScale : onScale)++;
        ZnSetStrictScale(false);
        EXPECT_EQ(offScale, strict ? 0 : 2) << "strict " << strict;
        EXPECT_EQ(onScale, 2) << "strict " << strict;
    }
}

// Repeat Bar at 100 % with a history of one bar: from the second bar on every bar
// replays the one before, note for note.
TEST(VoiceRepeatBar, RepeatsThePreviousBar)
{
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        VoiceTestDocument d;
        Gemvane_File_ObjectInstance* instance = d.FirstVoice();
        VoiceTestDocument::Set(instance, "Voice Type", "Repeat Bar");
        VoiceTestDocument::Set(instance, "Repeat Bars Percent", "100");
        VoiceTestDocument::Set(instance, "Repeat Bar History", "1");
        VoiceTestDocument::Set(instance, "Repeat Bar History Range", "0");
        VoiceTestDocument::Set(instance, "Repeat For Bars", "1");
        d.Start(seed);
        std::vector<std::vector<std::pair<int64_t, int>>> bars(4);
        for (const VoiceTestEvent& e : d.Play(4))
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0 && e.time < 4 * VoiceTestDocument::kBarPulses)
            {
                const int64_t bar = e.time / VoiceTestDocument::kBarPulses;
                const int64_t at = e.time % VoiceTestDocument::kBarPulses;
                bars[bar].push_back({at <= 1 ? 0 : at, e.data1}); // a slot's first note-on is one pulse late
            }
        ASSERT_FALSE(bars[1].empty()) << "seed " << seed;
        EXPECT_EQ(bars[2], bars[1]) << "seed " << seed;
        EXPECT_EQ(bars[3], bars[1]) << "seed " << seed;
    }
}

} // namespace
