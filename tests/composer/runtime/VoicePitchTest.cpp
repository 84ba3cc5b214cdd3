// Pitch functions of a voice (range fitting, scale degrees, follow strategies) and the
// Listening voice's silent notes.
#include <gtest/gtest.h>

#include <vector>

#include "VoiceTestSupport.h"

namespace {

// Root C (60); voice range 48..72; the default scale: degrees at 0 2 4 5 7 9 11.
class VoicePitchFunctions : public ::testing::Test
{
protected:
    // Each test must call this first, as voice stays null until then. The rule and the range are
    // set before Start, and the runtime voice is fetched after it.
    void Build(const char* scale = nullptr)
    {
        if (scale != nullptr)
            d.SetRule(kZnObjectScaleRule, scale);
        instance = d.FirstVoice();
        VoiceTestDocument::Set(instance, "Pitch", "48");
        VoiceTestDocument::Set(instance, "Pitch Range", "24");
        d.Start(1);
        voice = VoiceTestDocument::RuntimeOf(instance);
    }

    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* instance = nullptr;
    Voice* voice = nullptr;
};

TEST_F(VoicePitchFunctions, FitToRangeMovesByOctaves)
{
    Build();
    // Whole octaves are added or taken away until the pitch lies in 48..72, both ends included: 30
    // goes to 42 and then 54, 100 goes down three octaves to 64. Zero counts as a pitch and is
    // lifted to 48, but a negative value such as -5 comes back unchanged.
    const int cases[][2] = {{30, 54}, {100, 64}, {60, 60}, {48, 48}, {72, 72}, {73, 61}, {-5, -5}, {0, 48}};
    for (const auto& c : cases)
        EXPECT_EQ(voice->FitToRange(c[0]), c[1]) << c[0];
}

TEST_F(VoicePitchFunctions, ScaleDegreesCountFromTheRootBelowTheRange)
{
    Build();
    // Root 60 is lowered to 48, which becomes degree 1. Seven degrees make an octave, so 8 is 60
    // and 15 is 72; degree 0 gives the same pitch as degree 1.
    const int toPitch[][2] = {{1, 48}, {2, 50}, {3, 52}, {4, 53}, {7, 59}, {8, 60}, {15, 72}, {0, 48}};
    for (const auto& c : toPitch)
        EXPECT_EQ(voice->ScaleDegreeToPitch(60, c[0]), c[1]) << "degree " << c[0];
    // The reverse way also takes pitches off the scale: 51 lies between D and E and gets the lower
    // degree, 2. Pitch 40 is below the range and gets 3, the same degree as the E at 52.
    const int ofPitch[][2] = {{48, 1}, {50, 2}, {51, 2}, {60, 8}, {40, 3}, {72, 15}};
    for (const auto& c : ofPitch)
        EXPECT_EQ(voice->ScaleDegreeOf(60, c[0]), c[1]) << "pitch " << c[0];
}

// With all twelve weights zero there is no degree to step to, so the functions must still return:
// any walk that looked for the next allowed note without a limit would not end.
TEST_F(VoicePitchFunctions, EmptyScaleHasOneDegreeAndKeepsTheLead)
{
    Build("0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(voice->ScaleDegreeOf(60, 55), 1);
    EXPECT_EQ(voice->ScaleDegreeToPitch(60, 3), 48);
    EXPECT_EQ(voice->IntervalWithinScale(60, 2, 0, 60), 60);
}

TEST_F(VoicePitchFunctions, FollowStrategiesWalkFromTheLead)
{
    Build();
    struct Case
    {
        int lead, shift;
        bool inScale;
        int expected;
    };
    // Scale steps skip the notes the rule forbids, while semitone shifts count all of them. Either
    // result stays in 48..72 by octaves: 60 + 30 = 90 drops to 78 and then 66, and 50 - 40 = 10
    // rises four octaves to 58.
    const Case cases[] = {
        {60, 2, true, 64},  // two degrees up from C: E
        {60, -1, true, 59}, // one down: B
        {61, 1, true, 62},  // from off the scale, the next degree
        {52, 5, true, 60},  // E F G A B C
        {60, 7, false, 67}, // semitones
        {60, 30, false, 66},
        {50, -40, false, 58},
    };
    for (const Case& c : cases)
    {
        const int pitch = c.inScale ? voice->IntervalWithinScale(c.lead, c.shift, 0, 60)
                                    : voice->SemitoneShift(c.lead, c.shift, 0);
        EXPECT_EQ(pitch, c.expected) << c.lead << (c.inScale ? " degrees " : " semitones ") << c.shift;
    }
}

TEST(VoiceRoot, VoiceRootOrPieceRootPlusTheRootChoice)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* a = d.FirstVoice();
    Gemvane_File_ObjectInstance* b = d.AddVoice("B");
    VoiceTestDocument::Set(b, "Voice Root", "D");
    // The choice is added to whichever root applies. Voice a has none of its own and takes the
    // piece's C, 60 + 2 = 62; voice b has D, 62 + 2 = 64.
    d.doc.SetRootChoice(2);
    d.Start(1);
    EXPECT_EQ(VoiceTestDocument::RuntimeOf(a)->GetRoot(), 62);
    EXPECT_EQ(VoiceTestDocument::RuntimeOf(b)->GetRoot(), 64);
}

// A Listening voice fed by the document's own input sounds nothing itself but records the
// note and drives its followers; the input's note-off composes a rest that ends them.
TEST(VoiceListening, OwnInputIsRecordedSilentlyAndLeadsFollowers)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* listener = d.FirstVoice();
    VoiceTestDocument::Set(listener, "Voice Type", "Listening");
    Gemvane_File_ObjectInstance* follower = d.AddVoice("F");
    VoiceTestDocument::Set(follower, "Voice Type", "Follows");
    VoiceTestDocument::Set(follower, "Follow Named Voice", "Default");
    VoiceTestDocument::Set(follower, "Follow Strategy", "Semitone Shift");
    VoiceTestDocument::Set(follower, "Follow Shift/Interval", "0");
    // The range 48..72 holds the heard pitch 64, so a shift of 0 passes it on as it is. A range
    // without 64 would move it by octaves and break the checks below.
    VoiceTestDocument::Set(follower, "Pitch", "48");
    VoiceTestDocument::Set(follower, "Pitch Range", "24");
    d.Start(9);
    Voice* lv = VoiceTestDocument::RuntimeOf(listener);
    Voice* fv = VoiceTestDocument::RuntimeOf(follower);

    // Plays the part of the input's note-on. Its length is unknown until the key is released,
    // hence the open duration.
    lv->m_inputNotes.Insert(new VoiceComposedNote(d.doc.GetId(), 0, 0, 0, 64, kZnHeldOpenDuration, true, true, 100, lv));
    std::vector<VoiceTestEvent> first = d.Play(1);
    // The release goes in only after a whole bar has been played, which fixes the length checked
    // at the end: 3840 pulses / 16 = 240 ticks.
    lv->m_inputNotes.Insert(new VoiceComposedNote(d.doc.GetId(), 0, 0, 0, 64, kZnHeldOpenDuration, true, false, 0, lv));
    std::vector<VoiceTestEvent> second = d.Play(1);

    int followerOn = -1;
    for (const VoiceTestEvent& e : first)
    {
        // This relies on the two voices having different channels; on a shared one the follower's
        // own note would fail it.
        EXPECT_FALSE((e.status & 0xF0) == 0x90 && (e.status & 0x0F) == lv->m_channel) << "the listener is silent";
        if (e.status == (0x90 | fv->m_channel) && e.data2 > 0)
            followerOn = e.data1;
    }
    EXPECT_EQ(followerOn, 64);
    bool ended = false;
    for (const VoiceTestEvent& e : second)
        if (e.status == (0x80 | fv->m_channel) && e.data1 == 64)
            ended = true;
    EXPECT_TRUE(ended) << "the follower's rest ends its held note";

    const std::vector<VoiceComposedNote> heard = VoiceTestDocument::History(lv);
    // The release leaves an entry of its own, a rest, after the note it ended.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[0].sounding);
    EXPECT_EQ(heard[0].pitch, 64);
    EXPECT_EQ(heard[0].duration, VoiceTestDocument::kBarPulses / 16) << "held open until the note-off";
    EXPECT_FALSE(heard[1].sounding);
}

} // namespace

namespace {

// Every numeric Voice value at an extreme, for each voice type: composing stays within
// MIDI (pitches 0..127, the 64 slots) and finishes.
TEST(VoiceHostileValues, ExtremeNumbersNeitherCrashNorLeaveMidi)
{
    // The same extreme goes into all the numeric values at once, so a minimum plus its range can
    // pass the 32-bit limit, as 2147483647 + 2147483647 would.
    const char* extremes[] = {"2147483647", "-2147483648", "0", "99999"};
    const char* types[] = {"Rhythmic", "Ambient", "Repeat Bar", "Fixed Pattern"};
    for (const char* extreme : extremes)
        for (const char* type : types)
        {
            VoiceTestDocument d;
            Gemvane_File_ObjectInstance* v = d.FirstVoice();
            Gemvane_File_ObjectInstance* f = d.AddVoice("F");
            // The table ends with a row whose name is null.
            for (const ZnParameterRow* row = ZnObjectParameterTable(); row->name != nullptr; ++row)
            {
                const bool numeric = row->kind == kZnKindInteger || row->kind == kZnKindFactor ||
                                     row->kind == kZnKindPitch || row->kind == kZnKindControllerNumber;
                if (row->objectType != kZnObjectVoice || !numeric || row->id == 49 /* "MIDI Channel" */)
                    continue;
                VoiceTestDocument::Set(v, row->name, extreme);
                VoiceTestDocument::Set(f, row->name, extreme);
            }
            VoiceTestDocument::Set(v, "Voice Type", type);
            VoiceTestDocument::Set(f, "Voice Type", "Follows");
            // "Default" is the first voice, so the follower works from a lead composed with the
            // same extremes.
            VoiceTestDocument::Set(f, "Follow Named Voice", "Default");
            VoiceTestDocument::Set(f, "Follow Strategy", "Interval Within Scale Rule");
            d.Start(3);
            d.Play(2);
            for (Gemvane_File_ObjectInstance* instance : {v, f})
            {
                Voice* voice = VoiceTestDocument::RuntimeOf(instance);
                // This is an index, not a count, so it has to stay below the number of slots.
                EXPECT_LT(voice->m_highestChordSlot, kZnVoiceSlots);
                for (const VoiceComposedNote& n : VoiceTestDocument::History(voice))
                {
                    ASSERT_GE(n.pitch, 0) << extreme << " " << type;
                    ASSERT_LE(n.pitch, 127) << extreme << " " << type;
                }
            }
        }
}

} // namespace

namespace {

// With the host's notes (listening input) a Listening voice sounds the note it hears, and
// its chord notes last as long as the heard note.
TEST(VoiceListening, HostInputSoundsWithItsChord)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* listener = d.FirstVoice();
    VoiceTestDocument::Set(listener, "Voice Type", "Listening");
    VoiceTestDocument::Set(listener, "Chord Depth", "3");
    // Weights of 1 throughout both rules allow all twelve pitch classes, so neither rule can keep
    // the chord from reaching its three notes.
    d.SetRule(kZnObjectScaleRule, "1 1 1 1 1 1 1 1 1 1 1 1");
    d.SetRule(kZnObjectHarmonyRule, "1 1 1 1 1 1 1 1 1 1 1 1");
    d.Start(4);
    Voice* lv = VoiceTestDocument::RuntimeOf(listener);
    lv->m_inputNotes.Insert(new VoiceComposedNote(d.doc.GetId(), 0, 0, 0, 64, kZnHeldOpenDuration, true, true, 90, lv));
    KxMidiEventList events;
    // One block of 441 pulses is enough, since the heard note and its chord are due at the start
    // of the bar.
    d.playing->Advance(0, 0, 441, &events, false, true);
    std::vector<VoiceTestEvent> out;
    VoiceTestDocument::Drain(events, out);
    std::vector<int> pitches;
    for (const VoiceTestEvent& e : out)
        if (e.status == (0x90 | lv->m_channel) && e.data2 > 0)
            pitches.push_back(e.data1);
    ASSERT_EQ(pitches.size(), 3u) << "the heard note and two chord notes";
    EXPECT_EQ(pitches[0], 64);
    // (Harmony gathering of a Listening voice cuts overlapping notes of its history, so
    // only the last chord note keeps the open duration there.)
    const std::vector<VoiceComposedNote> notes = VoiceTestDocument::History(lv);
    // Asserted rather than expected, because back() below must not be called on an empty list. No
    // release was inserted, so the last note is still open.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes.back().duration, kZnHeldOpenDuration) << "chord notes last as long as the heard note";
}

} // namespace
