#pragma once
#include <cstdint>
#include <vector>

class KxString;

// Finders and attribute readers over XML-like text held in a length-bounded
// buffer. Matching ignores ASCII case and is tried at each character start.
// Nothing here reads outside [buffer, buffer + length) or keeps state.

// Finds marker; the value runs from just after it to the next double quote.
// The value's start and length, or null when the marker is absent, no quote
// follows or the value is empty.
const char* KxTextFindQuotedValue(const char* buffer, int32_t length, const char* marker, int32_t markerLength,
                                  int32_t* outLength);

// Finds startText, then endText after it. The start and the length up to and
// including endText, or null when either is absent.
const char* KxTextFindSpan(const char* buffer, int32_t length, const char* startText, const char* endText,
                           int32_t* outLength);

// The attribute of the first tag element in buffer: finds "<tag", then "</tag"
// after it, then attribute="..." between the two. Null when any is absent or
// the value is empty.
const char* KxTextFindTagAttribute(const char* buffer, int32_t length, const char* tag, const char* attribute,
                                   int32_t* outLength);

// name="value" read with ParseIntOrHex; def when the buffer is null or the
// value is absent or empty.
int32_t KxTextGetIntAttribute(const char* buffer, int32_t length, const char* name, int32_t def);
// KxTextGetIntAttribute, true when nonzero.
bool KxTextGetBoolAttribute(const char* buffer, int32_t length, const char* name, bool def);
// out receives name's value (true) or def (false).
bool KxTextGetValueOr(const char* buffer, int32_t length, const char* name, KxString* out, const char* def);

// Decimal value of the tag's attribute (KxTextFindTagAttribute), or def.
int32_t KxTextGetIntAttributeOr(const char* buffer, int32_t length, const char* tag, const char* attribute,
                                int32_t def);
// out receives the tag's attribute value, or def.
void KxTextGetStringAttributeOr(KxString* out, const char* buffer, int32_t length, const char* tag,
                                const char* attribute, const char* def);
// True only when the tag's attribute reads as the decimal number 1; def when absent.
bool KxTextGetBoolTagAttribute(const char* buffer, int32_t length, const char* tag, const char* attribute,
                               bool def);

// Parses name="a,b:c,d:..." as tuples of width integers into out, which holds
// capacity values; tuples that would not fit are not read. outCount receives
// the number of tuples started. 0, or -999 when the name is absent, width is
// not positive or a tuple lacks a comma (values read before stay in out).
int32_t KxTextGetIntTuples(const char* buffer, int32_t length, const char* name, int32_t* out, int32_t capacity,
                           int32_t width, int32_t* outCount);
// The same parsing, appending every integer to list.
int32_t KxTextGetIntTupleList(const char* buffer, int32_t length, const char* name, std::vector<int32_t>* list,
                              int32_t width);
