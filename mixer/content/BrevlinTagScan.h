#pragma once
// The tag-and-attribute scanner the options files and "pak.xml" are read
// with: no tree, each value looked up by element and attribute name in the
// whole text. An element runs from the first "<name" to the first "</name"
// after it (a missing closing tag hides its attributes); an attribute is
// name="value" with a non-empty value in double quotes. Names ignore case and
// an attribute matches only as a whole name ("red" never reads "defred").
// Reads nothing outside the given text. Any thread.
#include <cstdint>

class KxString;

// The element's text from "<tag" up to its closing "</tag", or null.
const char* BrevlinFindElement(const char* text, int32_t length, const char* tag, int32_t* outLength);
// The value of attribute within span (start and length), or null.
const char* BrevlinFindAttributeIn(const char* span, int32_t spanLength, const char* attribute, int32_t* outLength);
// The value of the first element's attribute, or null.
const char* BrevlinFindAttribute(const char* text, int32_t length, const char* tag, const char* attribute,
                                 int32_t* outLength);
// A decimal integer value (blanks, sign, digits; no digits read 0); false when absent.
bool BrevlinGetIntAttribute(const char* text, int32_t length, const char* tag, const char* attribute, int32_t* out);
// The value with entities decoded and cut to maxBytes on a character
// boundary; false (out untouched) when absent.
bool BrevlinGetTextAttribute(const char* text, int32_t length, const char* tag, const char* attribute,
                             int32_t maxBytes, KxString* out);
