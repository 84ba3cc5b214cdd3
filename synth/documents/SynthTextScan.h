#pragma once
// Byte searches and attribute numbers of the synth document texts: exact or
// letter-case-blind, always bounded by the text's end. Any thread.
#include <cstdint>

// Offset of marker in text[from, end), or -1.
int32_t SynthFind(const char* text, int32_t end, int32_t from, const char* marker);
int32_t SynthFindNoCase(const char* text, int32_t end, int32_t from, const char* marker);
// Whether text at pos begins with prefix (case ignored), within end.
bool SynthStartsNoCase(const char* text, int32_t end, int32_t pos, const char* prefix);
// Decimal after leading white space, with an optional sign, up to the first
// other byte; 0 without digits; held to the int32 range.
int32_t SynthReadInt(const char* text, int32_t end, int32_t pos);

// A search for one marker repeated from positions that only move forward:
// remembers where the last search found the marker (or that it is absent up
// to the end), so a reader that asks again from a later position pays only
// for the new bytes. Keeps a hostile text of many openers and one far closer
// linear instead of quadratic. Only for text that does not change between calls.
class SynthForwardFind
{
public:
    explicit SynthForwardFind(const char* marker) : m_marker(marker) {}
    int32_t Find(const char* text, int32_t end, int32_t from);

private:
    const char* m_marker;
    int32_t m_from = -1;
    int32_t m_end = -1;
    int32_t m_found = -1;
};
