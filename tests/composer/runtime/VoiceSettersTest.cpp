// The MIDI the voice's setters send, byte for byte, and the controller step's output.
#include <gtest/gtest.h>

#include <vector>

#include "composer/runtime/MidiChannelPool.h"
#include "VoiceTestSupport.h"

namespace {

using Events = std::vector<VoiceTestEvent>;

// One setting and the exact messages it must cause. Each event lists time, status, first and
// second data byte and message length; a program change has length 2 and its unused second byte is
// 0.
struct SetterCase
{
    const char* name;
    const char* text;
    Events expected; // channel 0, all at time 0
};

// Each case runs as a separate test with a fresh document, so no case depends on what another one
// sent.
class VoiceSetterBytes : public ::testing::TestWithParam<SetterCase>
{
};

TEST_P(VoiceSetterBytes, SendsTheseMessages)
{
    const SetterCase& c = GetParam();
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* voice = d.FirstVoice();
    d.Start(1);
    // The expected status bytes are written for channel 0, such as 0xB0 and 0xE0. On another
    // channel every comparison would fail for the wrong reason.
    ASSERT_EQ(VoiceTestDocument::RuntimeOf(voice)->m_channel, 0);
    d.TakeOutput(); // what the build sent
    VoiceTestDocument::Set(voice, c.name, c.text);
    // The whole list is compared, so an extra, missing or reordered message fails. An empty list
    // means that the setter must send nothing at all.
    EXPECT_EQ(d.TakeOutput(), c.expected) << c.name << " = " << c.text;
}

// A bend is sent as 8192 plus the offset in two 7-bit halves, low half first: 100 gives 8292 = 64
// * 128 + 100, so the bytes are 100 and 64. An offset of 20000 is kept to 16383, which is 127 and
// 127. Melodic patches count from 1, so "33.1.2" sends program 32 after controllers 0 and 50 with
// 1 and 2. Bend sensitivity must select its parameter with 101 and 100 before 6 and 38 carry the
// value.
INSTANTIATE_TEST_SUITE_P(
    Voice, VoiceSetterBytes,
    ::testing::Values(
        SetterCase{"Portamento (65)", "20", {{0, 0xB0, 65, 127, 3}, {0, 0xB0, 84, 20, 3}}},
        SetterCase{"Portamento (65)", "-1", {{0, 0xB0, 65, 0, 3}}},
        SetterCase{"Chorus (93)", "-1", {}},
        SetterCase{"Chorus (93)", "50", {{0, 0xB0, 93, 50, 3}}},
        SetterCase{"Reverb (91)", "300", {{0, 0xB0, 91, 127, 3}}}, // a data byte stays a data byte
        SetterCase{"Harmonic Content (71)", "64", {{0, 0xB0, 71, 64, 3}}},
        SetterCase{"Damper/Hold (64)", "-1", {{0, 0xB0, 64, 0, 3}}},
        SetterCase{"Damper/Hold (64)", "100", {{0, 0xB0, 64, 100, 3}}},
        SetterCase{"Pitch Bend Sensitivity", "12",
                   {{0, 0xB0, 101, 0, 3}, {0, 0xB0, 100, 0, 3}, {0, 0xB0, 6, 12, 3}, {0, 0xB0, 38, 0, 3}}},
        SetterCase{"Pitch Bend Offset", "0", {}}, // the last bend sent starts at 0
        SetterCase{"Pitch Bend Offset", "100", {{0, 0xE0, 100, 64, 3}}},
        SetterCase{"Pitch Bend Offset", "-8192", {{0, 0xE0, 0, 0, 3}}},
        SetterCase{"Pitch Bend Offset", "20000", {{0, 0xE0, 127, 127, 3}}},
        SetterCase{"Patch", "001-Acoustic Grand Piano", {{0, 0xC0, 0, 0, 2}}},
        SetterCase{"Patch", "33.1.2", {{0, 0xB0, 0, 1, 3}, {0, 0xB0, 50, 2, 3}, {0, 0xC0, 32, 0, 2}}},
        SetterCase{"Patch", "5.121", {{0, 0xB0, 0, 121, 3}, {0, 0xC0, 4, 0, 2}}},
        SetterCase{"Patch", "999.500.-3", {{0, 0xB0, 0, 127, 3}, {0, 0xB0, 50, 0, 3}, {0, 0xC0, 127, 0, 2}}},
        SetterCase{"Harmony Duration", "5", {}},
        SetterCase{"Mute", "No", {}}));

TEST(VoiceSetters, DrumPatchMovesToTheDrumChannelWithoutProgramChange)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* instance = d.FirstVoice();
    d.Start(1);
    Voice* voice = VoiceTestDocument::RuntimeOf(instance);
    d.TakeOutput();
    // The D prefix alone moves the voice to the drum channel; no channel setting is touched.
    VoiceTestDocument::Set(instance, "Patch", "D036-Kick Drum 1");
    EXPECT_EQ(voice->m_channel, kZnDrumChannel);
    // A drum number is stored as written, 036 as 36, while melodic patches are stored one lower,
    // 001 as 0.
    EXPECT_EQ(voice->m_program, 36);
    EXPECT_TRUE(voice->m_drumPatch);
    // Channel 0 fell free and is reset; nothing goes to the drum channel.
    const Events expected = {{1, 0xB0, 123, 0, 3}, {1, 0xB0, 121, 0, 3}};
    EXPECT_EQ(d.TakeOutput(), expected);

    // Back to a melodic patch: the automatic channel leaves the drum channel again.
    VoiceTestDocument::Set(instance, "Patch", "001-Acoustic Grand Piano");
    // Only leaving the drum channel is required. Which free channel the automatic choice picks is
    // left open.
    EXPECT_NE(voice->m_channel, kZnDrumChannel);
    EXPECT_FALSE(voice->m_drumPatch);
}

TEST(VoiceSetters, PatchIsNotSentWithoutUsePatch)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* instance = d.FirstVoice();
    // Set before the start so that the build already sees it; the loop then checks the build's
    // output and the later setter call is checked separately.
    VoiceTestDocument::Set(instance, "Use Patch?", "No");
    d.Start(1);
    for (const VoiceTestEvent& e : d.TakeOutput())
        EXPECT_NE(e.status & 0xF0, 0xC0) << "no program change at build";
    VoiceTestDocument::Set(instance, "Patch", "33.1.2");
    // "33.1.2" also names two bank values, so an empty list shows that controllers 0 and 50 are
    // held back along with the program change.
    EXPECT_EQ(d.TakeOutput(), Events{});
}

TEST(VoiceSetters, ChannelChangeResendsPatchAndControllers)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* instance = d.FirstVoice();
    // Gives the voice a controller value before the move, so that there is something to carry over
    // to the new channel.
    VoiceTestDocument::Set(instance, "Reverb (91)", "40");
    d.Start(1);
    Voice* voice = VoiceTestDocument::RuntimeOf(instance);
    d.TakeOutput();
    VoiceTestDocument::Set(instance, "MIDI Channel", "5");
    EXPECT_EQ(voice->m_channel, 4);
    // Naming a channel ends the automatic choice, so later patch changes are not free to move the
    // voice in the way the drum patch test shows.
    EXPECT_FALSE(voice->m_autoChannel);
    // The new channel gets program and controllers at time 0, so it is set up before the old one
    // is cleared at time 1 with 123 (all notes off) and 121 (reset controllers). Reverb arrives
    // with the 40 set above.
    const Events expected = {
        {0, 0xC4, 97, 0, 2},   {0, 0xB4, 65, 0, 3},   {0, 0xB4, 91, 40, 3},
        {0, 0xB4, 64, 0, 3},   {1, 0xB0, 123, 0, 3},  {1, 0xB0, 121, 0, 3}, // the old channel is given back
    };
    EXPECT_EQ(d.TakeOutput(), expected);
    // The pool counts the users of each channel. The count for channel 0 must fall back to 0, or
    // the channel would stay taken after the voice has left it.
    EXPECT_EQ(d.playing->GetComposer()->GetChannelPool().GetCount(0), 0);
}

TEST(VoiceSetters, MuteEndsSoundingNotesTwiceAndCancelsPendingOnes)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* instance = d.FirstVoice();
    // Without phrase gaps the machine does not open with a rest, so a note is there to be ended.
    VoiceTestDocument::Set(instance, "Phrase Gaps", "0");
    VoiceTestDocument::Set(instance, "Phrase Gaps Range", "0");
    d.Start(3);
    Voice* voice = VoiceTestDocument::RuntimeOf(instance);
    d.Play(1);
    const int pitch = voice->m_slots[0].lastPitch;
    ASSERT_GE(pitch, 0);
    // The note-offs are expected one pulse after the last note's time, which places them behind
    // its note-on. At the same pulse the order of on and off could leave the note hanging.
    const int64_t at = voice->GetLastNoteTime() + 1;
    d.TakeOutput();
    VoiceTestDocument::Set(instance, "Mute", "Yes");
    const Events expected = {{at, 0x80, pitch, 127, 3}, {at, 0x80, pitch, 127, 3}};
    EXPECT_EQ(d.TakeOutput(), expected);
    // From now on the voice only rests.
    for (const VoiceTestEvent& e : d.Play(2))
        EXPECT_NE(e.status, 0x90) << "note-on at " << e.time;
}

TEST(VoiceSetters, VoiceTypeChangeEndsNotesOnce)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* instance = d.FirstVoice();
    VoiceTestDocument::Set(instance, "Phrase Gaps", "0");
    VoiceTestDocument::Set(instance, "Phrase Gaps Range", "0");
    d.Start(4);
    Voice* voice = VoiceTestDocument::RuntimeOf(instance);
    d.Play(1);
    const int pitch = voice->m_slots[0].lastPitch;
    ASSERT_GE(pitch, 0);
    // Clears the output of the bar just played, so that only what the type change sends is left to
    // compare.
    d.TakeOutput();
    VoiceTestDocument::Set(instance, "Voice Type", "Ambient");
    EXPECT_EQ(voice->m_voiceType, kZnVoiceAmbient);
    const Events out = d.TakeOutput();
    // Stops here unless exactly one message came, since the next lines read the first element.
    // Muting sends the same note-off twice; a change of type sends it once.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].status, 0x80);
    EXPECT_EQ(out[0].data1, pitch);
    VoiceTestDocument::Set(instance, "Voice Type", "ambient"); // no change: nothing sent
    EXPECT_EQ(d.TakeOutput(), Events{});
}

TEST(VoiceSetters, ReadsChoicesByTheirFirstLetter)
{
    struct Case
    {
        const char* name;
        const char* text;
        // A pointer to a member lets one table check different fields of Voice; it is applied to
        // the running voice with ->* below.
        int32_t Voice::*field;
        int expected;
    };
    // For the units "seconds" gives 0, "Beats" 1, "Full" 2 and "Quantized" 3, whatever the case of
    // the letters. Unknown text such as "Whatever" ends as the rhythmic type. The root "Db" gives
    // 61, one semitone above C at 60, and "?" gives -1 for no fixed root. Numbers out of range are
    // cut to the nearest limit, 300 to 127 and -5 to 0.
    const Case cases[] = {
        {"Voice Type", "Fixed Pattern", &Voice::m_voiceType, kZnVoiceFixedPattern},
        {"Voice Type", "rb", &Voice::m_voiceType, kZnVoiceRepeatBar},
        {"Voice Type", "listen to me", &Voice::m_voiceType, kZnVoiceListening},
        {"Voice Type", "Whatever", &Voice::m_voiceType, kZnVoiceRhythmic},
        {"Ambient Units", "Beats (60ths of a)", &Voice::m_ambientUnits, 1},
        {"Ambient Units", "seconds (thousandths of a)", &Voice::m_ambientUnits, 0},
        {"Ambient Units", "Full seconds", &Voice::m_ambientUnits, 2},
        {"Follow Delay Unit", "Full seconds", &Voice::m_followDelayUnit, 2},
        {"Chord Delay Unit", "Quantized Beats (60ths of a)", &Voice::m_chordDelayUnit, 3},
        {"Chord Delay Unit", "Beats (60ths of a)", &Voice::m_chordDelayUnit, 1},
        {"Follow Strategy", "Interval Within Scale Rule", &Voice::m_followStrategy, 1},
        {"Chord Strategy", "Semitone Shift", &Voice::m_chordStrategy, 2},
        {"Chord Strategy", "chordal harmony", &Voice::m_chordStrategy, 0},
        {"Voice Root", "?", &Voice::m_voiceRoot, -1},
        {"Voice Root", "Db", &Voice::m_voiceRoot, 61},
        {"Pitch", "300", &Voice::m_pitch, 127},
        {"Pitch", "-5", &Voice::m_pitch, 0},
        {"Chord Depth", "500", &Voice::m_chordDepth, kZnMaxChordDepth},
        {"User Envelope 1 MIDI CC", "300", &Voice::m_userEnvelope1Cc, 127},
    };
    for (const Case& c : cases)
    {
        // A new document for each row keeps a value set by one row from making a later row pass.
        VoiceTestDocument d;
        Gemvane_File_ObjectInstance* instance = d.FirstVoice();
        d.Start(1);
        VoiceTestDocument::Set(instance, c.name, c.text);
        EXPECT_EQ(VoiceTestDocument::RuntimeOf(instance)->*c.field, c.expected) << c.name << " = " << c.text;
    }
}

TEST(VoiceSetters, FollowLinksRefuseThemselvesAndCircles)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* a = d.FirstVoice(); // "Default"
    Gemvane_File_ObjectInstance* b = d.AddVoice("B");
    Gemvane_File_ObjectInstance* c = d.AddVoice("C");
    // Links set before the start are resolved when the voices are built, giving the chain C to B
    // to Default.
    VoiceTestDocument::Set(b, "Follow Named Voice", "Default");
    VoiceTestDocument::Set(c, "Follow Named Voice", "B");
    d.Start(1);
    Voice* va = VoiceTestDocument::RuntimeOf(a);
    Voice* vb = VoiceTestDocument::RuntimeOf(b);
    Voice* vc = VoiceTestDocument::RuntimeOf(c);
    EXPECT_EQ(vb->m_leader, va);
    EXPECT_EQ(vc->m_leader, vb);
    EXPECT_EQ(va->m_leader, nullptr);
    VoiceTestDocument::Set(a, "Follow Named Voice", "C"); // would close a circle
    EXPECT_EQ(va->m_leader, nullptr);
    // A refused link must leave no trace on the other side either: C must not list the first voice
    // as a follower that does not point back to it.
    EXPECT_EQ(vc->m_followers.Count(), 0);
    // Naming itself does not keep the old link. C loses its leader B, and B's list of followers
    // becomes empty in the same step.
    VoiceTestDocument::Set(c, "Follow Named Voice", "C");
    EXPECT_EQ(vc->m_leader, nullptr);
    EXPECT_EQ(vb->m_followers.Count(), 0);
    VoiceTestDocument::Set(c, "Follow Named Voice", "Nobody");
    EXPECT_EQ(vc->m_leader, nullptr);
    VoiceTestDocument::Set(c, "Follow Named Voice", "Default");
    EXPECT_EQ(vc->m_leader, va);
    // The two are B, linked since the start, and C, linked again after losing its leader. Both
    // sides of a link have to change together for this count to be right.
    EXPECT_EQ(va->m_followers.Count(), 2);
}

// Damper 100 with "Damper Release": each bar, 64 = 0 at 90 % of the bar and 64 = 100 at
// the start of the next bar.
TEST(VoiceControllers, DamperReleasedAtNinetyPercentAndPressedAtTheNextBar)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* instance = d.FirstVoice();
    VoiceTestDocument::Set(instance, "Damper/Hold (64)", "100");
    VoiceTestDocument::Set(instance, "Damper Release", "Yes");
    d.Start(7);
    const Events events = d.Play(4);
    // Leave out what the build sent at time 0 and what the step at the end of the fourth
    // bar already scheduled for the fifth.
    std::vector<int64_t> releases, presses;
    // The upper limit is inclusive because the fourth press falls exactly on the end of the fourth
    // bar, 4 * 3840 = 15360. The fifth bar's release at 15360 + 3456 is left out.
    for (const VoiceTestEvent& e : events)
        if (e.status == 0xB0 && e.data1 == 64 && e.time > 0 && e.time <= 4 * VoiceTestDocument::kBarPulses)
            (e.data2 == 0 ? releases : presses).push_back(e.time);
    // A bar has 3840 pulses and 90 % of it is 3456, so the second release falls at 3840 + 3456 =
    // 7296.
    const std::vector<int64_t> wantReleases = {3456, 3840 + 3456, 7680 + 3456, 11520 + 3456};
    EXPECT_EQ(releases, wantReleases);
    const std::vector<int64_t> wantPresses = {3840, 7680, 11520, 15360};
    EXPECT_EQ(presses, wantPresses);
}

// Only the channel's owner sends controller 7; a voice whose envelope controller is 11
// sends it itself.
TEST(VoiceControllers, VolumeControllerSevenBelongsToTheChannelOwner)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* owner = d.FirstVoice();
    Gemvane_File_ObjectInstance* second = d.AddVoice("Second");
    Gemvane_File_ObjectInstance* third = d.AddVoice("Third");
    // All three voices share channel index 2, hence status 0xB2 below. Their volumes differ so
    // that the value shows which voice sent a message.
    for (Gemvane_File_ObjectInstance* v : {owner, second, third})
        VoiceTestDocument::Set(v, "MIDI Channel", "3");
    VoiceTestDocument::Set(owner, "Volume", "0-100%=100");
    VoiceTestDocument::Set(second, "Volume", "0-100%=50");
    VoiceTestDocument::Set(third, "Volume", "0-100%=70");
    VoiceTestDocument::Set(third, "User Envelope 1 MIDI CC", "11");
    d.Start(2);
    int sevens = 0, elevens = 0;
    for (const VoiceTestEvent& e : d.Play(1))
    {
        if (e.status == 0xB2 && e.data1 == 7)
        {
            ++sevens;
            EXPECT_EQ(e.data2, 100);
        }
        if (e.status == 0xB2 && e.data1 == 11)
        {
            ++elevens;
            EXPECT_EQ(e.data2, 70);
        }
    }
    // Exactly one message with value 100 means that the second voice's 50 was never sent. The flat
    // volume is also not repeated within the bar.
    EXPECT_EQ(sevens, 1);
    EXPECT_EQ(elevens, 1);
}

TEST(VoiceControllers, ArticulationStaysWithinItsRange)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* instance = d.FirstVoice();
    VoiceTestDocument::Set(instance, "Articulation Minimum", "40");
    VoiceTestDocument::Set(instance, "Articulation Range", "30");
    VoiceTestDocument::Set(instance, "Articulation Change", "25");
    VoiceTestDocument::Set(instance, "Articulation Change Range", "10");
    d.Start(5);
    Voice* voice = VoiceTestDocument::RuntimeOf(instance);
    // The step is called directly, without playing. A change of 25 made twice from 40 would reach
    // 90, so many calls in a row are bound to press against the limits, which are 40 and 40 + 30 =
    // 70, both included.
    for (int i = 0; i < 200; ++i)
    {
        voice->UpdateArticulation();
        ASSERT_GE(voice->m_articulation, 40);
        ASSERT_LE(voice->m_articulation, 70);
    }
}

} // namespace
