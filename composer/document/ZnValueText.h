#pragma once
// Value texts of composer documents and their parsed forms: rule elements (8.24)
// and 101-point envelopes (16.16). Documents come from other people, so every reader
// here is bounded by its output array, reads numbers independently of the locale and
// never writes outside the array it is given. Any thread.
#include <cstddef>
#include <cstdint>

constexpr int32_t kZnEnvelopePoints = 101;     // index = percent of the piece 0..100
constexpr int32_t kZnMaxRuleElements = 12;
constexpr int32_t kZnFixedOne = 0x1000000;     // 1.0 in 8.24
constexpr int32_t kZnEnvelopeMaxLevel = 127 << 16;
// Enough for any formatted value list or envelope (the longest envelope is 798 bytes).
constexpr size_t kZnValueTextBufferSize = 1024;

// White space of value texts: TAB, LF, VT, CR and space (form feed is not).
inline bool ZnIsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\r'; }

// Decimal integer: optional leading white space, sign and digits, stopping at the first
// other character; no digits give 0; saturates at the int32 range. *end (when given)
// receives the position after the digits, or the start when nothing was read.
int32_t ZnReadInt(const char* text, const char** end = nullptr);

// Decimal floating-point number: optional leading white space and sign, digits with an
// optional '.' and exponent; no "inf", "nan" or hex forms. Unreadable gives 0 with *end
// at the start. Overflowing exponents saturate to +-1e308-ish, tiny values give 0.
double ZnReadDouble(const char* text, const char** end = nullptr);

// double to int32 by truncation, saturating at the int32 range (0 for NaN).
int32_t ZnTruncToInt32(double value);

// Reads up to count whitespace-separated numbers into elements (8.24, negatives become 0);
// the rest stay 0. When the largest is above 1.0, or lies within 0.126..0.128, all are
// scaled so that the largest becomes 1.0. count is clamped to 0..kZnMaxRuleElements.
void ZnParseRuleWeights(const char* text, int32_t* elements, int32_t count);

// Formats elements as a value list ("1 .5 0 .0379"); returns the length written, the
// text is always NUL-terminated within size (truncated when the buffer is short).
int32_t FormatValueList(const int32_t* elements, int32_t count, char* buffer, size_t size);

// Envelope text ("0-49%=10 50-100%=200") to 101 points of 16.16, levels clamped to
// 0..127; ranges are clipped to 0..100; parsing stops at the first malformed item.
void ZnParseEnvelope(const char* text, int32_t* points);

// 101 points to envelope text with integer levels ("0-98%=5 99%=7 100%=9"); returns
// the length written, always NUL-terminated within size.
int32_t ZnFormatEnvelope(const int32_t* points, char* buffer, size_t size);
