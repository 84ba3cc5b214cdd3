// The compose steps one by one, each against its rule: the phrase machine and note
// rests, Ambient durations in each unit, the chord velocity factor and pitch offset,
// and articulation with its early note-off.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "VoiceTestSupport.h"

namespace {

using Values = std::vector<std::pair<const char*, const char*>>;
using Notes = std::vector<VoiceComposedNote>;

// Rules that allow every pitch, so that no note is turned into a rest by them.
void OpenRules(VoiceTestDocument& d)
{
    d.SetRule(kZnObjectScaleRule, "1 1 1 1 1 1 1 1 1 1 1 1");
    d.SetRule(kZnObjectHarmonyRule, "1 1 1 1 1 1 1 1 1 1 1 1");
    d.SetRule(kZnObjectFrequencyJumpRule, "1 1 1 1 1 1 1 1 1 1 1 1");
}

// The first voice's history after playing a document with these values.
Notes Compose(const Values& values, uint32_t seed, int bars = 4)
{
    VoiceTestDocument d;
    OpenRules(d);
    Gemvane_File_ObjectInstance* voice = d.FirstVoice();
    for (const auto& v : values)
        VoiceTestDocument::Set(voice, v.first, v.second);
    d.Start(seed);
    d.Play(bars);
    return VoiceTestDocument::History(VoiceTestDocument::RuntimeOf(voice));
}

// Lengths of the runs of sounding notes and of rests, in order; the last run is left
// out (the end of the play cuts it).
std::vector<std::pair<bool, int>> Runs(const Notes& notes)
{
    std::vector<std::pair<bool, int>> runs;
    for (const VoiceComposedNote& n : notes)
    {
        if (runs.empty() || runs.back().first != n.sounding)
            runs.push_back({n.sounding, 0});
        ++runs.back().second;
    }
    if (!runs.empty())
        runs.pop_back();
    return runs;
}

// ---- the phrase machine

// Without ranges the phrase machine alternates exactly: a phrase of "Phrase Length"
// notes, then "Phrase Gaps" rests (a slot may begin in either).
TEST(VoicePhrases, PhrasesAndGapsAlternateWithTheirLengths)
{
    struct Case
    {
        const char *length, *gaps;
        int notes, rests;
    };
    const Case cases[] = {{"3", "2", 3, 2}, {"1", "1", 1, 1}, {"5", "3", 5, 3}, {"2", "4", 2, 4}};
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 6; ++seed)
        {
            // A long repeat history keeps the whole history from being trimmed.
            const Notes notes = Compose({{"Repeat Bar History", "16"},
                                         {"Phrase Length", c.length},
                                         {"Phrase Length Range", "0"},
                                         {"Phrase Gaps", c.gaps},
                                         {"Phrase Gaps Range", "0"}},
                                        seed, 6);
            const std::vector<std::pair<bool, int>> runs = Runs(notes);
            ASSERT_GE(runs.size(), 3u) << c.length << "/" << c.gaps << " seed " << seed;
            for (size_t i = 0; i < runs.size(); ++i)
            {
                // The first run may be a gap the slot began in, or a phrase.
                EXPECT_EQ(runs[i].second, runs[i].first ? c.notes : c.rests)
                    << c.length << "/" << c.gaps << " seed " << seed << " run " << i;
            }
        }
}

// "Phrase Note Rest %": 0 never rests, 100 always rests, between them some of each.
TEST(VoicePhrases, NoteRestPercent)
{
    struct Case
    {
        const char* percent;
        bool someSound, someRest;
    };
    const Case cases[] = {{"0", true, false}, {"100", false, true}, {"50", true, true}};
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 6; ++seed)
        {
            // Phrase gaps of 0: the phrase machine itself never rests.
            const Notes notes = Compose(
                {{"Phrase Gaps", "0"}, {"Phrase Gaps Range", "0"}, {"Phrase Note Rest %", c.percent}}, seed);
            ASSERT_GT(notes.size(), 8u);
            int sounding = 0;
            for (const VoiceComposedNote& n : notes)
                sounding += n.sounding ? 1 : 0;
            EXPECT_EQ(sounding > 0, c.someSound) << c.percent << "% seed " << seed;
            EXPECT_EQ(sounding < static_cast<int>(notes.size()), c.someRest) << c.percent << "% seed " << seed;
        }
}

// ---- Ambient durations

// An Ambient voice lasts "Ambient Duration" when it sounds and "Ambient Gap Min" when it
// rests, in the chosen unit: thousandths of a second, 60ths of a beat or whole seconds
// (at 60 beats per minute one second is 60 ticks).
TEST(VoiceAmbient, DurationsAndGapsInEachUnit)
{
    struct Case
    {
        const char* units;
        const char *duration, *gap;
        int64_t durationTicks, gapTicks;
    };
    const Case cases[] = {
        {"seconds (thousandths of a)", "750", "250", 45, 15},
        {"Beats (60ths of a)", "45", "20", 45, 20},
        {"Full seconds", "1", "2", 60, 120},
    };
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 4; ++seed)
        {
            const Notes notes = Compose({{"Voice Type", "Ambient"},
                                         {"Ambient Units", c.units},
                                         {"Ambient Duration", c.duration},
                                         {"Ambient Duration Range", "0"},
                                         {"Ambient Gap Min", c.gap},
                                         {"Ambient Gap Range", "0"},
                                         {"Phrase Length", "2"},
                                         {"Phrase Length Range", "0"},
                                         {"Phrase Gaps", "1"},
                                         {"Phrase Gaps Range", "0"}},
                                        seed);
            ASSERT_GT(notes.size(), 6u) << c.units;
            int sounding = 0;
            for (size_t i = 0; i < notes.size(); ++i)
            {
                const VoiceComposedNote& n = notes[i];
                sounding += n.sounding ? 1 : 0;
                EXPECT_EQ(n.duration, n.sounding ? c.durationTicks : c.gapTicks) << c.units << " note " << i;
                if (i + 1 < notes.size())
                {
                    EXPECT_EQ(notes[i + 1].time, n.time + n.duration) << c.units << " note " << i;
                }
            }
            EXPECT_GT(sounding, 0) << c.units;
            EXPECT_LT(sounding, static_cast<int>(notes.size())) << c.units;
        }
}

// ---- chords

// A chord slot's velocity is its lead's scaled by "Chord Velocity Factor" (below 1: less
// by |f| %, else more by f %), fixed outside the envelope range but kept to 1..127; a
// factor of 0 draws it as the main note is drawn. Each slot leads the next.
TEST(VoiceChords, VelocityFactorScalesEachSlotFromTheOneBefore)
{
    struct Case
    {
        const char* factor;
        std::vector<int32_t> velocities; // main note, slot 1, slot 2
    };
    const Case cases[] = {
        {"-50", {80, 40, 20}},
        {"25", {80, 100, 125}},
        {"60", {80, 127, 127}}, // 128 and beyond are kept to 127
        {"-100", {80, 1, 1}},   // nothing left: the lowest velocity
        {"0", {80, 80, 80}},    // drawn within the envelope, which allows only 80
    };
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 3; ++seed)
        {
            const Notes notes = Compose({{"Chord Depth", "3"},
                                         {"Chord Velocity Factor", c.factor},
                                         {"Velocity", "0-100%=80"},
                                         {"Velocity Range", "0-100%=0"},
                                         {"Velocity Change", "0-100%=0"},
                                         {"Velocity Change Range", "0-100%=0"},
                                         {"Phrase Gaps", "0"},
                                         {"Phrase Gaps Range", "0"}},
                                        seed, 2);
            // The history holds each chord as main note, slot 1, slot 2 at one time.
            ASSERT_GE(notes.size(), 6u);
            ASSERT_EQ(notes.size() % 3, 0u) << c.factor;
            for (size_t i = 0; i < notes.size(); ++i)
            {
                EXPECT_EQ(notes[i].time, notes[i - i % 3].time) << c.factor << " note " << i;
                EXPECT_EQ(notes[i].velocity, c.velocities[i % 3]) << c.factor << " note " << i;
            }
        }
}

// "Chord Pitch Offset" moves each slot's lead pitch before the strategy applies it; with
// a semitone shift of 0 each chord note is the one before plus the offset.
TEST(VoiceChords, PitchOffsetMovesEachSlotFromTheOneBefore)
{
    struct Case
    {
        const char* offset;
        std::vector<int32_t> pitches; // main note, slot 1, slot 2
    };
    const Case cases[] = {
        {"0", {60, 60, 60}}, {"12", {60, 72, 84}}, {"7", {60, 67, 74}}, {"-12", {60, 48, 36}}, {"-5", {60, 55, 50}}};
    for (const Case& c : cases)
    {
        // The main note is fixed at 60 by a pattern; the range holds every chord note.
        const Notes notes = Compose({{"Voice Type", "Fixed Pattern"},
                                     {"Patterns", "<100 F48 60 12 60 12 60 12 60 12>"},
                                     {"Pitch", "30"},
                                     {"Pitch Range", "70"},
                                     {"Chord Depth", "3"},
                                     {"Chord Strategy", "Semitone Shift"},
                                     {"Chord Shift/Interval", "0"},
                                     {"Chord Pitch Offset", c.offset}},
                                    1, 2);
        ASSERT_GE(notes.size(), 6u) << c.offset;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_TRUE(notes[i].sounding) << c.offset << " note " << i;
            EXPECT_EQ(notes[i].pitch, c.pitches[i % 3]) << c.offset << " note " << i;
        }
    }
}

// ---- articulation

// At articulation 100 a note ends only where the slot's next note starts; below 100 it
// also ends early, after that percent of its duration, and the next note still sends a
// note-off for it.
TEST(VoiceArticulation, EarlyNoteOffBelowOneHundred)
{
    for (const int articulation : {100, 50, 25})
        for (uint32_t seed = 1; seed <= 4; ++seed)
        {
            VoiceTestDocument d;
            OpenRules(d);
            Gemvane_File_ObjectInstance* voice = d.FirstVoice();
            const std::string text = std::to_string(articulation);
            VoiceTestDocument::Set(voice, "Articulation Minimum", text.c_str());
            VoiceTestDocument::Set(voice, "Articulation Range", "0");
            VoiceTestDocument::Set(voice, "Articulation Change", "0");
            VoiceTestDocument::Set(voice, "Phrase Gaps", "0");
            VoiceTestDocument::Set(voice, "Phrase Gaps Range", "0");
            d.Start(seed);
            const std::vector<VoiceTestEvent> events = d.Play(3);
            const Notes notes = VoiceTestDocument::History(VoiceTestDocument::RuntimeOf(voice));
            ASSERT_GT(notes.size(), 4u);
            for (size_t i = 0; i + 1 < notes.size(); ++i)
            {
                const int64_t on = i == 0 ? 1 : notes[i].time * 16; // a slot's first note-on is one pulse late
                const int64_t next = notes[i + 1].time * 16;
                const int64_t early = on + notes[i].duration * articulation / 100 * 16;
                std::vector<int64_t> offs;
                for (const VoiceTestEvent& e : events)
                    if (e.status == 0x80 && e.data1 == notes[i].pitch && e.time > on && e.time <= next)
                        offs.push_back(e.time);
                const std::vector<int64_t> want =
                    articulation == 100 ? std::vector<int64_t>{next} : std::vector<int64_t>{early, next};
                EXPECT_EQ(offs, want) << articulation << "% seed " << seed << " note " << i;
            }
        }
}

} // namespace
