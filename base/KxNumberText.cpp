/*
 * Turns attribute text into 32-bit integers and numbers back into short decimal text. Parsing
 * handles hexadecimal itself and leaves the rest to KxAtoL. Formatting goes through one printer
 * that trims its digits; the 8.24 form scales its value into that printer, except for three exact
 * values.
 */
#include "base/KxNumberText.h"

#include "base/KxStr.h"

#include <charconv>
#include <cstring>

int32_t ParseIntOrHex(const char* text)
{
    if (!text)
        return 0;
    if (text[0] == '0' && text[1] == 'x') {
        uint32_t v = 0;
        for (const char* p = text + 2;; ++p) {
            int d;
            if (*p >= '0' && *p <= '9')
                d = *p - '0';
            else if (*p >= 'a' && *p <= 'f')
                d = *p - 'a' + 10;
            else if (*p >= 'A' && *p <= 'F')
                d = *p - 'A' + 10;
            else
                break;
            // Each digit shifts the value up four bits, so past eight digits the highest are lost:
            // 0x123456789 gives 0x23456789, and 0xFFFFFFFF returns -1.
            v = (v << 4) | static_cast<uint32_t>(d);
        }
        return static_cast<int32_t>(v);
    }
    return KxAtoL(text);
}

int32_t FormatDecimalTrimmed(char* out, int32_t outSize, double value, int precision, bool keepPoint)
{
    if (!out || outSize <= 0)
        return 0;
    if (precision < 0)
        precision = 0;
    if (precision > 30)
        precision = 30;
    // Wide enough for any double in fixed notation.
    char text[400];
    auto r = std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::fixed, precision);
    int32_t n = r.ec == std::errc() ? static_cast<int32_t>(r.ptr - text) : 0;
    text[n] = 0;
    // Zeros go only when there is a point, so 100 at precision 0 keeps its zeros while 2.500
    // becomes 2.5.
    if (std::memchr(text, '.', static_cast<size_t>(n))) {
        while (n > 0 && text[n - 1] == '0')
            text[--n] = 0;
        if (n > 0 && text[n - 1] == '.' && !keepPoint)
            text[--n] = 0;
    }
    const char* start = text;
    // Three characters are needed, so "0." stays whole; -0.5 starts with its sign and keeps the 0.
    if (n >= 3 && text[0] == '0' && text[1] == '.') {
        ++start;
        --n;
    }
    if (n > outSize - 1)
        n = outSize - 1;
    std::memcpy(out, start, static_cast<size_t>(n));
    out[n] = 0;
    return n;
}

int32_t KxFormatFix24(char* out, int32_t outSize, int32_t value, int precision)
{
    if (value == 0 || value == 0x1000000 || value == 0x2000000) {
        if (!out || outSize <= 0)
            return 0;
        const char* fixed = value == 0 ? "0." : value == 0x1000000 ? "1." : "2.";
        int32_t n = outSize - 1 < 2 ? outSize - 1 : 2;
        std::memcpy(out, fixed, static_cast<size_t>(n));
        out[n] = 0;
        return n;
    }
    // 0xC00000 is 12582912, which divided by 2^24 gives 0.75, printed as .75 at precision 2 or
    // more.
    return FormatDecimalTrimmed(out, outSize, value / 16777216.0, precision, true);
}
