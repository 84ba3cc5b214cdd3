/*
 * Turns the value texts of composer documents into fixed-point arrays and back. The two parsers
 * clear their output first, then walk the text item by item with the number readers, whose end
 * pointer can tell them where a number stopped. The two formatters build each item in a small
 * local array and append it through a writer that cuts at the buffer's size. Nothing is kept
 * between calls.
 */
#include "composer/document/ZnValueText.h"

#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

bool IsCSpace(int c) { return ZnIsSpace(c) || c == '\f'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Both number readers skip C white space and at most one sign before the digits.
const char* SkipSpaceAndSign(const char* p, bool* negative)
{
    while (IsCSpace(static_cast<unsigned char>(*p)))
        ++p;
    *negative = false;
    // The test sees the character before p moves on. A second sign is left in place, so "+-5"
    // shows no digit and reads as 0.
    if (*p == '+' || *p == '-')
        *negative = *p++ == '-';
    return p;
}

// Appends text to a bounded buffer; keeps it NUL-terminated and counts what fitted.
struct BoundedWriter
{
    char* buffer;
    size_t size;
    size_t length = 0;

    void Put(const char* text, size_t n)
    {
        // With no room for even the terminator, size - 1 - length would wrap to a huge count.
        if (size == 0)
            return;
        size_t room = size - 1 - length;
        if (n > room)
            n = room;
        memcpy(buffer + length, text, n);
        length += n;
        buffer[length] = 0;
    }
    void Put(const char* text) { Put(text, strlen(text)); }
};

} // namespace

int32_t ZnReadInt(const char* text, const char** end)
{
    // Set first so that each early return below reports that nothing was read.
    if (end)
        *end = text;
    if (!text)
        return 0;
    bool negative;
    const char* p = SkipSpaceAndSign(text, &negative);
    if (!IsDigit(*p))
        return 0;
    int64_t value = 0;
    for (; IsDigit(*p); ++p)
    {
        // Past 2^32 further digits are consumed but no longer added: value stays far from int64
        // overflow, yet end still lands after the last digit. The clamps below then apply.
        if (value <= INT64_C(0x100000000))
            value = value * 10 + (*p - '0');
    }
    if (end)
        *end = p;
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

double ZnReadDouble(const char* text, const char** end)
{
    if (end)
        *end = text;
    if (!text)
        return 0.0;
    bool negative;
    const char* p = SkipSpaceAndSign(text, &negative);
    const char* start = p;
    int digits = 0;
    for (; IsDigit(*p); ++p)
        ++digits;
    if (*p == '.')
    {
        ++p;
        for (; IsDigit(*p); ++p)
            ++digits;
    }
    if (digits == 0)
        return 0.0;
    int32_t exponent = 0;
    if (*p == 'e' || *p == 'E')
    {
        // An exponent counts only when a digit follows: "2e+" reads as 2 and leaves end at the
        // 'e'.
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (IsDigit(*q))
            exponent = ZnReadInt(p + 1, &p);
    }
    // The span is plain decimal syntax, so from_chars never sees "inf", "nan" or hex.
    double value = 0.0;
    auto result = std::from_chars(start, p, value, std::chars_format::general);
    // from_chars leaves value untouched when out of range, so the exponent's sign picks the side:
    // "1e400" gives DBL_MAX, "1e-400" gives 0.
    if (result.ec == std::errc::result_out_of_range)
        value = exponent > 0 ? DBL_MAX : 0.0;
    else if (result.ec != std::errc())
        value = 0.0;
    if (end)
        *end = p;
    return negative ? -value : value;
}

int32_t ZnTruncToInt32(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

void ZnParseRuleWeights(const char* text, int32_t* elements, int32_t count)
{
    if (!elements)
        return;
    if (count > kZnMaxRuleElements)
        count = kZnMaxRuleElements;
    for (int32_t i = 0; i < count; ++i)
        elements[i] = 0;
    if (!text)
        return;
    const char* p = text;
    while (ZnIsSpace(static_cast<unsigned char>(*p)))
        ++p;
    int32_t largest = 0;
    for (int32_t i = 0; i < count && *p; ++i)
    {
        const char* end = p;
        // An unreadable item does not move end, so the later elements read the same spot and stay
        // 0: "1 x 3" gives 1, 0, 0. Numbers from 128 up saturate at INT32_MAX.
        int32_t e = ZnTruncToInt32(ZnReadDouble(p, &end) * kZnFixedOne);
        if (e < 0)
            e = 0;
        elements[i] = e;
        if (e > largest)
            largest = e;
        p = end;
        while (ZnIsSpace(static_cast<unsigned char>(*p)))
            ++p;
    }
    // Lists on the old 0..0.127 scale, and lists above 1, are brought to 0..1.
    const int32_t low = ZnTruncToInt32(0.126 * kZnFixedOne);
    const int32_t high = ZnTruncToInt32(0.128 * kZnFixedOne);
    // Either test implies largest > 0, so the division is defined, and the 64-bit product has room
    // for 2^31 * 2^24. "2 1" becomes 1.0 and 0.5, and so does "0.127 0.0635".
    if (largest > kZnFixedOne || (largest >= low && largest <= high))
    {
        for (int32_t i = 0; i < count; ++i)
            elements[i] = static_cast<int32_t>(static_cast<int64_t>(elements[i]) * kZnFixedOne / largest);
    }
}

int32_t FormatValueList(const int32_t* elements, int32_t count, char* buffer, size_t size)
{
    BoundedWriter out{buffer, size};
    if (size > 0)
        buffer[0] = 0;
    if (!elements || !buffer)
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // "%.4f" of element / 2^24, done in integers so the locale never matters;
        // exact ties round to even as printf does.
        int64_t e = elements[i];
        bool negative = e < 0;
        // Rounds to four decimals: 0.5 is 8388608, which times 10000 and shifted by 24 gives q =
        // 5000, printed as "0.5000" and trimmed to ".5".
        uint64_t scaled = static_cast<uint64_t>(negative ? -e : e) * 10000u;
        uint64_t q = scaled >> 24;
        uint64_t r = scaled & 0xFFFFFFu;
        if (r > 0x800000u || (r == 0x800000u && (q & 1)))
            ++q;
        char item[32];
        int n = snprintf(item, sizeof item, "%s%llu.%04llu", negative ? "-" : "",
                         static_cast<unsigned long long>(q / 10000),
                         static_cast<unsigned long long>(q % 10000));
        // The point stops this loop, so "10.0000" shrinks to "10." and then "10" without losing
        // the integer's own zero.
        while (n > 1 && item[n - 1] == '0')
            item[--n] = 0;
        if (n > 1 && item[n - 1] == '.')
            item[--n] = 0;
        const char* text = item;
        if (item[0] == '0' && item[1] == '.')
            ++text;
        if (i > 0)
            out.Put(" ", 1);
        out.Put(text);
    }
    return static_cast<int32_t>(out.length);
}

void ZnParseEnvelope(const char* text, int32_t* points)
{
    if (!points)
        return;
    for (int32_t i = 0; i < kZnEnvelopePoints; ++i)
        points[i] = 0;
    if (!text)
        return;
    const char* p = text;
    for (;;)
    {
        while (ZnIsSpace(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p)
            break;
        const char* after = p;
        int32_t a = ZnReadInt(p, &after);
        const char* eq = strchr(after, '=');
        if (!eq)
            break;
        int32_t b = a;
        // Only the stretch between the first number and '=' is searched, so the minus of a level
        // such as "5%=-3" is not taken for a range.
        const char* dash = static_cast<const char*>(memchr(after, '-', static_cast<size_t>(eq - after)));
        if (dash)
        {
            b = ZnReadInt(dash + 1);
            // A reversed range such as "30-10" shrinks to its first percent.
            if (b < a)
                b = a;
        }
        if (a > 100)
            break;
        double v = ZnReadDouble(eq + 1);
        int32_t level;
        if (v < 0.0)
            level = 0;
        else if (v > 127.0)
            level = kZnEnvelopeMaxLevel;
        else
            level = ZnTruncToInt32(v * 65536.0);
        // Outside percents must not write outside the 101 points.
        int32_t from = a < 0 ? 0 : a;
        int32_t to = b > 100 ? 100 : b;
        for (int32_t i = from; i <= to; ++i)
            points[i] = level;
        // An item that reaches 100 ends the parse. Until then later items overwrite earlier ones,
        // and percents not named stay 0.
        if (b >= 100)
            break;
        p = eq + 1;
        while (*p && !ZnIsSpace(static_cast<unsigned char>(*p)))
            ++p;
    }
}

int32_t ZnFormatEnvelope(const int32_t* points, char* buffer, size_t size)
{
    BoundedWriter out{buffer, size};
    if (size > 0 && buffer)
        buffer[0] = 0;
    if (!points || !buffer)
        return 0;
    for (int32_t i = 0; i < kZnEnvelopePoints;)
    {
        // Levels are compared without their fraction, so neighbouring points at 10.0 and 10.5 join
        // one run and are both written as 10.
        int32_t level = points[i] >> 16;
        int32_t j = i;
        while (j + 1 < kZnEnvelopePoints && (points[j + 1] >> 16) == level)
            ++j;
        char item[48];
        if (j > i)
            snprintf(item, sizeof item, "%d-%d%%=%d", i, j, level);
        else
            snprintf(item, sizeof item, "%d%%=%d", i, level);
        if (i > 0)
            out.Put(" ", 1);
        out.Put(item);
        i = j + 1;
    }
    return static_cast<int32_t>(out.length);
}
