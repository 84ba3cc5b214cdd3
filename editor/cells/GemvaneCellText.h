#pragma once
// Text that reaches a cell from outside (the clipboard): made one line and
// bounded before any cell shows or stores it. Pure functions; any thread.
#include <cstddef>
#include <cstdint>
#include <string>

// The text as one line: every control byte ("\r" and "\n" included) and DEL
// becomes a space, malformed UTF-8 bytes are dropped, and the result keeps at
// most maxChars whole characters and maxBytes bytes (never a part of one
// character). A null text gives "".
std::string GemvaneCellOneLine(const char* text, size_t length, int32_t maxChars, size_t maxBytes);
