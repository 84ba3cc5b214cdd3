/*
 * Checks the small records that describe notes at run time, and two lookups on the document. The
 * feedback record is tested empty, built from a playing voice plus a template record, and copied.
 * Composed notes are tested through Voice::InsertComposedNote, which can shorten notes already in
 * the list. Tests that need a real voice start a RuntimeTestDocument first.
 */
#include <gtest/gtest.h>

#include "composer/runtime/NoteEventFeedback.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/VoiceComposedNote.h"
#include "RuntimeTestDocument.h"

namespace {

TEST(NoteEventFeedback, ResetRecord)
{
    NoteEventFeedback f;
    EXPECT_EQ(f.voiceInstance, nullptr);
    EXPECT_EQ(f.scaleRule, nullptr);
    EXPECT_EQ(f.pitch, 0);
    EXPECT_EQ(f.sounding, 0);
    EXPECT_EQ(f.pitchClass, -1);
    EXPECT_EQ(f.nextNoteIndex, -1);
    EXPECT_EQ(f.rhythmIndex, -1);
    for (int flag : f.chordFlags)
        EXPECT_EQ(flag, 0);
}

TEST(NoteEventFeedback, FromVoiceAndTemplate)
{
    RuntimeTestDocument d;
    d.Start();
    Gemvane_File_ObjectInstance* instance = d.First(kZnObjectVoice);
    Voice* voice = static_cast<Voice*>(instance->GetRuntimeObject());
    ASSERT_NE(voice, nullptr);
    // The voice and the template get different types, so the result shows which one wins. The
    // instance and type come from the voice, pitch and sounding from the arguments, and the
    // remaining fields checked here from the template.
    voice->m_voiceType = kZnVoiceAmbient;
    NoteEventFeedback from;
    from.pitchClass = 4;
    from.nextNoteIndex = 2;
    from.rhythmIndex = 5;
    from.chordFlags[7] = 1;
    from.voiceType = kZnVoiceRhythmic;
    NoteEventFeedback made(*voice, from, 64, 1);
    EXPECT_EQ(made.voiceInstance, instance);
    EXPECT_EQ(made.voiceType, kZnVoiceAmbient);
    EXPECT_EQ(made.pitch, 64);
    EXPECT_EQ(made.sounding, 1);
    EXPECT_EQ(made.pitchClass, 4);
    EXPECT_EQ(made.nextNoteIndex, 2);
    EXPECT_EQ(made.rhythmIndex, 5);
    EXPECT_EQ(made.chordFlags[7], 1);
    NoteEventFeedback copy;
    copy.CopyFrom(made);
    EXPECT_EQ(copy.pitch, 64);
    EXPECT_EQ(copy.voiceInstance, instance);
}

// The held note at 0 ends when the next held note starts: 50 - 0 = 50. The note at 10 has a fixed
// length, so it does not end the held one. Two held notes with the same start both stay open.
TEST(VoiceComposedNote, HeldOpenNotesEndAtTheNextHeldOpenNote)
{
    TKxElementList<VoiceComposedNote> list;
    auto note = [](int64_t time, int64_t duration) {
        return new VoiceComposedNote(1, time, 0, 0, 60, duration, true, true, 90, nullptr);
    };
    Voice::InsertComposedNote(list, note(0, kZnHeldOpenDuration));
    Voice::InsertComposedNote(list, note(10, 20));
    Voice::InsertComposedNote(list, note(50, kZnHeldOpenDuration));
    Voice::InsertComposedNote(list, note(50, kZnHeldOpenDuration)); // same start: not ended
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(KxElementListGetAt(list, 0)->duration, 50);
    EXPECT_EQ(KxElementListGetAt(list, 1)->duration, 20);
    EXPECT_TRUE(KxElementListGetAt(list, 2)->IsHeldOpen());
    EXPECT_TRUE(KxElementListGetAt(list, 3)->IsHeldOpen());
}

TEST(DocumentLookups, FirstUsedChannel)
{
    RuntimeTestDocument d;
    // The first lookup must run before Start, because it covers the document that is not playing.
    EXPECT_EQ(d.doc.GetFirstUsedChannel(), -1) << "not playing";
    Composer* composer = d.Start();
    Voice* voice = KxElementListGetAt(composer->GetVoices(), 0);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(d.doc.GetFirstUsedChannel(), voice->m_channel);
    EXPECT_EQ(d.doc.GetTempoSync(), nullptr) << "no context";
}

} // namespace
