#pragma once
// The record a note event carries to the editor: which rule instances and elements
// decided the note. Owned by the event it is attached to.
#include <cstdint>

#include "base/KxMidiEventList.h" // MidiEventDescriptor

class Gemvane_File_ObjectInstance;
class Voice;

class NoteEventFeedback : public MidiEventDescriptor
{
public:
    // A reset record: no references, pitch and sounding 0, flags 0, indexes -1.
    NoteEventFeedback();
    // Voice type and instance from the voice, pitch and sounding given, the rest from
    // the template (the voice's current or previous feedback).
    NoteEventFeedback(const Voice& voice, const NoteEventFeedback& from, int pitch, int sounding);
    ~NoteEventFeedback() override;

    // Copies every field (not the base part).
    void CopyFrom(const NoteEventFeedback& other);
    void Reset();

    Gemvane_File_ObjectInstance* voiceInstance = nullptr;
    int32_t pitch = 0;
    int32_t sounding = 0;
    Gemvane_File_ObjectInstance* scaleRule = nullptr;
    int32_t pitchClass = -1; // above the root
    Gemvane_File_ObjectInstance* nextNoteRule = nullptr;
    int32_t nextNoteIndex = -1;
    Gemvane_File_ObjectInstance* harmonyRule = nullptr;
    int32_t chordFlags[12] = {};
    Gemvane_File_ObjectInstance* rhythmRule = nullptr;
    int32_t rhythmIndex = -1;
    int32_t voiceType = 0;
};
