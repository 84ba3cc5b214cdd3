#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The XSPF playlist form of the media list (mode 3): one track per row, its
// location "file://" + the row text. Pure text functions; any thread.

// Reads the rows of a playlist text of length bytes (need not end in NUL):
// every "location>" (case ignored) up to the next '<' whose text begins with
// "file://" (case ignored) gives the rest as a row, with the XML escapes
// undone. Every scan stays inside the text; at most maxRows rows are kept, and
// a row longer than kKxMaxListRowText is skipped. Answers the rows found.
int32_t ListListReadXspf(const char* data, int32_t length, int32_t maxRows, std::vector<std::string>& rows);

// The playlist text of the rows, with "&", "<", ">" and both quotes escaped.
// A row that XML cannot carry (not UTF-8, or holding a control byte other than
// tab, line feed and carriage return) is left out; skipped counts them.
std::string ListListWriteXspf(const std::vector<std::string>& rows, int32_t* skipped = nullptr);
