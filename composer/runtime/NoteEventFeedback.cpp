/*
 * The template constructor and Reset both go through CopyFrom, so a field added to the class must
 * be added there as well, or it is lost from templated records and survives a reset.
 */
#include "composer/runtime/NoteEventFeedback.h"

#include "composer/runtime/Voice.h"

NoteEventFeedback::NoteEventFeedback() = default;

NoteEventFeedback::NoteEventFeedback(const Voice& voice, const NoteEventFeedback& from, int pitch_, int sounding_)
{
    CopyFrom(from);
    // These must follow the copy, which has just filled the same four fields from the template.
    voiceType = voice.m_voiceType;
    voiceInstance = voice.GetInstance();
    pitch = pitch_;
    sounding = sounding_;
}

NoteEventFeedback::~NoteEventFeedback() = default;

void NoteEventFeedback::CopyFrom(const NoteEventFeedback& other)
{
    if (&other == this)
        return;
    voiceInstance = other.voiceInstance;
    pitch = other.pitch;
    sounding = other.sounding;
    scaleRule = other.scaleRule;
    pitchClass = other.pitchClass;
    nextNoteRule = other.nextNoteRule;
    nextNoteIndex = other.nextNoteIndex;
    harmonyRule = other.harmonyRule;
    for (int i = 0; i < 12; ++i)
        chordFlags[i] = other.chordFlags[i];
    rhythmRule = other.rhythmRule;
    rhythmIndex = other.rhythmIndex;
    voiceType = other.voiceType;
}

void NoteEventFeedback::Reset()
{
    // A default-built record supplies the reset values, so the initialisers in the header are
    // their only source.
    NoteEventFeedback reset;
    CopyFrom(reset);
}
