#pragma once
#include <cstdint>

// Numbers in attribute text, independent of the process locale.

// "0x" followed by hexadecimal digits (either case) up to the first other
// character, accumulated as an unsigned 32-bit value; otherwise KxAtoL.
// Only a lower-case "0x" marks hexadecimal ("0X1F" reads as 0).
int32_t ParseIntOrHex(const char* text);

// Prints value with precision decimals and trims: trailing zeros after the
// point go, then the point itself unless keepPoint; finally "0.x" loses its
// leading 0 (0.5 prints ".5"). Writes at most outSize bytes including the
// NUL (cut when longer); returns the length written.
int32_t FormatDecimalTrimmed(char* out, int32_t outSize, double value, int precision, bool keepPoint);

// 8.24 value as text: exactly 0, 1.0 and 2.0 print "0.", "1." and "2.";
// anything else is FormatDecimalTrimmed with the point kept.
int32_t KxFormatFix24(char* out, int32_t outSize, int32_t value, int precision);
