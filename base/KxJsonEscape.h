#pragma once
#include <string>

class KxString;

// JSON string content for text (NUL-terminated UTF-8): backslash before a
// double quote and a backslash, \t \n \r for TAB, LF and CR, and \u00XX for
// every other byte below 0x20, so the event parser accepts whatever is
// written. Other bytes, non-ASCII UTF-8 included, are copied as they are.
KxString KxJsonEscape(const char* text);
// The same as a standard-library string.
std::string KxJsonEscapeStd(const char* text);
