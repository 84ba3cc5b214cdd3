#pragma once
// Small shared computations of the mixer grid: bar lengths in ticks and
// frames, the play-time text and note names. Any thread.
#include <cstddef>
#include <cstdint>

class KxTempo;

// Bar length in ticks of 960 per quarter note, by the meter's note value
// (2 or 4: whole quarters, 8: halves, 16: quarters of them); at least 1.
int32_t TicksPerBar(const KxTempo& meter);
// Bar length in frames at that rate (0 reads 22050; tempo 0 reads 60, beats
// 0 reads 4), by the meter's note value as TicksPerBar; at least 1.
int32_t SamplesPerBar(int32_t rate, const KxTempo& meter);
// "m:ss" (style 1: "mm:ss") of a time in milliseconds; 0:00 for 0 or less.
void FormatPlayTime(char* buffer, size_t size, int32_t ms, int32_t style);
// The MIDI note of a note name ("C#" 61, "Bb" 58); 60 for an empty or
// missing text and for a letter outside A-G.
int32_t NoteNameToMidiNote(const char* text);
// The name of a pitch class (0 is C), with flats when hint is negative.
const char* PitchClassName(int32_t pitchClass, int32_t hint);
