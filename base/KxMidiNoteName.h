#pragma once
#include <cstdint>

// Name of MIDI note n: sharp pitch class and octave n / 12 - 1 ("C-1" for 0,
// "C4" for 60, "G9" for 127); "?" outside 0..127. Static text; any thread.
const char* KxMidiNoteName(int32_t note);
