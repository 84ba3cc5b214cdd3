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
