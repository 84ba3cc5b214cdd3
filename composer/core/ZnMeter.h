#pragma once
// Meters, root names and word lists of piece and voice values.
#include <cstdint>
#include <vector>

// All four fields 0 mean "no meter of its own" (a voice then uses the piece meter).
struct ZnMeter
{
    int32_t numerator = 0;
    int32_t denominator = 0;
    int32_t barLength = 0; // ticks
    int32_t grid = 0;      // ticks
    bool IsSet() const { return barLength > 0; }
    void Clear() { numerator = denominator = barLength = grid = 0; }
};

// "7:8" -> 7/8, bar 140 ticks. Numerator clamped to 1..100 (below 1 gives 4); a missing
// denominator is 8; anything other than 4 or 8 becomes 4. Bars are always >= 20 ticks.
void ZnParseMeter(const char* text, ZnMeter& meter);

// MIDI note of a root name: a 57, b 59, c 60, d 62, e 64, f 65, else 67; "#" adds 1,
// a lower-case "b" second character subtracts 1.
int ZnRootNoteValue(const char* text);

// Words are runs of characters other than TAB, LF, VT, CR and space.
int ZnWordCount(const char* text);
int ZnWordOffset(const char* text, int n); // byte offset of word n (from 0), -1 if none

// The rest of the text from a random word on (engine generator); "C" when there is none.
const char* ZnRandomWord(const char* text);
// ZnRootNoteValue of the text from each word on, word by word: the roots a piece
// chooses among, without reading the text at the choice.
void ZnRootsOfWords(const char* text, std::vector<uint8_t>& roots);
