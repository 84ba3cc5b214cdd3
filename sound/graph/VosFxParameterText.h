#pragma once
// Parameter texts: a unit's settings as "id=value;" entries, optionally led by
// "p=" ("1024=0;1025=.022;1028=-20."). A value with a point is an 8.24 real,
// one without is a plain integer. The readers back VosFxP::SetParameterText
// and SetParametersText; the writers serve the sound-design dialogs. Numbers
// are read and printed independently of the locale. Any thread; the readers
// allocate nothing, the writers grow their strings.
#include <cstdint>

class KxString;

// One value text. Without forceReal, a "." before the first blank or ";"
// (after one leading sign) makes it a real. Reals become 8.24 ("1." exactly
// 1.0, "0." exactly 0), integers are truncated toward zero; either saturates
// at the int32 limits. Null or no number gives 0.
int32_t ParseFxValue(const char* text, int32_t forceReal);

// Called once per entry with the entry's id and the text just after its "=";
// the value text ends at the next ";" or blank.
using VosFxParameterSetter = int32_t (*)(void* unit, int32_t id, const char* valueText);

// Calls setter(unit, id, value text) for every well-formed entry of a
// NUL-terminated text, in order. An entry whose id is not a number, or that
// has no "=" before its ";", sets nothing; the search for an entry's end never
// leaves the text. Always 0: errors in single entries are not reported.
int32_t ParseFxParameterText(void* unit, const char* text, VosFxParameterSetter setter);

// Appends "id=value;" to the full text and, when value differs from
// defaultValue, to the non-default text. Either string may be null.
void AppendFxParameterInt(KxString* nonDefault, KxString* full, int32_t id, int32_t value, int32_t defaultValue);

// The same for an 8.24 value printed with the given decimals in single
// precision, the point kept and trailing zeros and a leading "0" dropped
// (".022", "1.", "0.", "-0.442"). The entry goes to the non-default text when
// the printed value and the printed default differ (case ignored).
void AppendFxParameterFixed(KxString* nonDefault, KxString* full, int32_t id, int32_t value, int32_t decimals,
                            int32_t defaultValue);

// The 8.24 value as the writers print it; returns the length written.
int32_t FormatFxFixed(char* out, int32_t outSize, int32_t value, int32_t decimals);
