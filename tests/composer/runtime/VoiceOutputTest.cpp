// What travels with a voice's note events (note feedback) and its micro movements.
#include <gtest/gtest.h>

#include "composer/runtime/NoteEventFeedback.h"
#include "VoiceTestSupport.h"

namespace {

TEST(VoiceFeedback, NoteEventsCarryTheRulesThatDecidedThem)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* instance = d.FirstVoice();
    // Gaps at zero keep rests between phrases from eating into the note counts expected at the
    // end.
    VoiceTestDocument::Set(instance, "Phrase Gaps", "0");
    VoiceTestDocument::Set(instance, "Phrase Gaps Range", "0");
    d.Start(6, true);
    Gemvane_File_ObjectInstance* scale = d.First(kZnObjectScaleRule);
    Gemvane_File_ObjectInstance* nextNote = d.First(kZnObjectFrequencyJumpRule);
    Gemvane_File_ObjectInstance* rhythm = d.First(kZnObjectRhythmRule);

    KxMidiEventList events;
    d.playing->Advance(0, 0, 2 * VoiceTestDocument::kBarPulses, &events, false, false);
    int ons = 0, offs = 0;
    // The chain is now the test's to free, and the feedback is read through its events, so
    // DeleteChain comes only after the loop.
    kx_midi_event* chain = events.TakeEventsUntil(-1);
    for (kx_midi_event* e = chain; e != nullptr; e = e->next)
    {
        const int kind = e->message[0] & 0xF0;
        if (kind != 0x90 && kind != 0x80)
            continue;
        // The cast gives null both for an event without feedback and for feedback of another type,
        // so the assertion below catches either.
        const NoteEventFeedback* f = dynamic_cast<const NoteEventFeedback*>(e->feedback);
        ASSERT_NE(f, nullptr) << "every note event of the voice carries feedback";
        EXPECT_EQ(f->voiceInstance, instance);
        EXPECT_EQ(f->pitch, e->message[1]);
        if (kind == 0x90)
        {
            ++ons;
            EXPECT_EQ(f->sounding, 1);
            EXPECT_EQ(f->scaleRule, scale);
            EXPECT_EQ(f->nextNoteRule, nextNote);
            EXPECT_EQ(f->rhythmRule, rhythm);
            EXPECT_GE(f->rhythmIndex, 0);
            EXPECT_LT(f->rhythmIndex, 9);
            // Adding 288, which is 24 octaves, keeps the left side of % from going negative for
            // pitches below 60. Pitch 59 gives 287 % 12 = 11, and pitch 64 gives 292 % 12 = 4.
            EXPECT_EQ(f->pitchClass, (e->message[1] + 288 - 60) % 12); // root C
        }
        else
        {
            ++offs;
            EXPECT_EQ(f->sounding, 0);
        }
    }
    KxMidiEventList::DeleteChain(chain);
    EXPECT_GT(ons, 2);
    EXPECT_GT(offs, 1);
}

// Micro pitch bends around the offset within the range; equal values are not resent.
TEST(VoiceMicro, PitchBendStaysWithinOffsetAndRange)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* instance = d.FirstVoice();
    VoiceTestDocument::Set(instance, "Pitch Bend Offset", "-1000");
    VoiceTestDocument::Set(instance, "Micro Pitch Range", "300");
    VoiceTestDocument::Set(instance, "Micro Pitch Change", "80");
    VoiceTestDocument::Set(instance, "Micro Pitch Update", "100");
    d.Start(11);
    int bends = 0;
    // Starting from the offset means the first bend after time 0 must already differ from it.
    int last = -1000;
    for (const VoiceTestEvent& e : d.Play(4))
        if ((e.status & 0xF0) == 0xE0 && e.time > 0)
        {
            // A bend is 14 bits, high seven in data2, centred on 8192: data2 56 and data1 24 make
            // 7192, so -1000.
            const int value = ((e.data2 << 7) | e.data1) - 8192;
            EXPECT_GE(value, -1000);
            // The range reaches upward only: -1000 + 300 = -700.
            EXPECT_LE(value, -700);
            EXPECT_NE(value, last);
            last = value;
            ++bends;
        }
    EXPECT_GT(bends, 5);
}

// A micro note delay moves note-ons later than their beat, never earlier.
TEST(VoiceMicro, NoteDelayShiftsNoteOns)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* instance = d.FirstVoice();
    VoiceTestDocument::Set(instance, "Micro Note Delay Range", "40");
    VoiceTestDocument::Set(instance, "Micro Note Delay Change", "20");
    d.Start(12);
    int late = 0, ons = 0;
    for (const VoiceTestEvent& e : d.Play(4))
        if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
        {
            ++ons;
            // 15 ticks of 16 pulses make 240. A note-on struck early would wrap to a value such as
            // 239 and fail the limit below, so this one check covers both directions.
            const int64_t intoSixteenth = e.time % 240; // rhythm durations are multiples of 15 ticks
            EXPECT_LE(intoSixteenth, 40) << "at most 40 ms late at 60 bpm (1 ms = 0.96 pulses)";
            // One pulse past the grid is where a slot's first note-on falls even without a delay,
            // so it does not count as late.
            if (intoSixteenth > 1)
                ++late;
        }
    EXPECT_GT(ons, 3);
    EXPECT_GT(late, 0);
}

} // namespace
