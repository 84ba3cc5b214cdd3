#include "sound/graph/VosFxParameterText.h"

#include <climits>
#include <cstring>

#include "base/KxFixed.h"
#include "base/KxNumberText.h"
#include "base/KxStr.h"
#include "base/KxString.h"

namespace {

// Blanks that end a value: space, tab, line feed, carriage return, vertical tab.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal id with optional leading blanks and sign; false when no digit
// follows. Saturates at the int32 limits.
bool ReadId(const char* p, int32_t* id)
{
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!IsDigit(*p))
        return false;
    int64_t v = 0;
    for (; IsDigit(*p); ++p)
        if (v <= INT32_MAX)
            v = v * 10 + (*p - '0');
    if (negative)
        v = -v;
    *id = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
    return true;
}

} // namespace

int32_t ParseFxValue(const char* text, int32_t forceReal)
{
    if (!text)
        return 0;
    bool real = forceReal == 1;
    if (!real)
    {
        const char* p = text;
        if (*p == '+' || *p == '-')
            ++p;
        for (; *p && *p != ';' && !IsBlank(*p); ++p)
        {
            if (*p == '.')
            {
                real = true;
                break;
            }
        }
    }
    if (!real)
        return kx_fixed_detail::TruncToInt32(KxAtoF(text));
    // "1." and "0." not followed by a digit are exactly 1.0 and 0, whatever
    // comes after them ("1.e3" is 1.0).
    if ((text[0] == '1' || text[0] == '0') && text[1] == '.' && !IsDigit(text[2]))
        return text[0] == '1' ? 0x1000000 : 0;
    return KxDoubleToFix24(KxAtoF(text));
}

int32_t ParseFxParameterText(void* unit, const char* text, VosFxParameterSetter setter)
{
    if (!text || !setter)
        return 0;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    if ((p[0] == 'p' || p[0] == 'P') && p[1] == '=')
        p += 2;
    while (*p)
    {
        // The entry runs to its ";" or the end of the text.
        const char* end = p;
        while (*end && *end != ';')
            ++end;
        const char* equals = nullptr;
        for (const char* q = p + 1; q < end; ++q)
        {
            if (*q == '=')
            {
                equals = q;
                break;
            }
        }
        if (!equals && !*end)
            break;  // no "=" left in the text
        int32_t id = 0;
        if (equals && ReadId(p, &id))
            setter(unit, id, equals + 1);
        if (!*end)
            break;
        p = end + 1;
        while (IsBlank(*p))
            ++p;
    }
    return 0;
}

int32_t FormatFxFixed(char* out, int32_t outSize, int32_t value, int32_t decimals)
{
    if (!out || outSize <= 0)
        return 0;
    const float real = static_cast<float>(value) / 16777216.0f;
    int32_t n = FormatDecimalTrimmed(out, outSize, static_cast<double>(real), decimals, true);
    // With no decimals there is no point to keep, yet a real read back
    // without one would become an integer.
    if (std::memchr(out, '.', static_cast<size_t>(n)) == nullptr && n + 1 < outSize)
    {
        out[n++] = '.';
        out[n] = 0;
    }
    return n;
}

void AppendFxParameterInt(KxString* nonDefault, KxString* full, int32_t id, int32_t value, int32_t defaultValue)
{
    if (full)
        full->AppendFormat("%d=%d;", id, value);
    if (nonDefault && value != defaultValue)
        nonDefault->AppendFormat("%d=%d;", id, value);
}

void AppendFxParameterFixed(KxString* nonDefault, KxString* full, int32_t id, int32_t value, int32_t decimals,
                            int32_t defaultValue)
{
    char printed[64];
    char printedDefault[64];
    FormatFxFixed(printed, sizeof printed, value, decimals);
    FormatFxFixed(printedDefault, sizeof printedDefault, defaultValue, decimals);
    if (full)
        full->AppendFormat("%d=%s;", id, printed);
    if (nonDefault && KxStrICmp(printed, printedDefault) != 0)
        nonDefault->AppendFormat("%d=%s;", id, printed);
}
