/*
 * Wraps the C string functions so that null source text is accepted and numbers parse the same in
 * any process locale. The exact comparisons reduce the library's answer to its sign, while the
 * case-insensitive ones walk the bytes themselves. Integers are parsed by hand, and floating-point
 * text is read under a C locale built once.
 */
#include "base/KxStr.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

inline int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
inline unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline const char* OrEmpty(const char* s) { return s ? s : ""; }

locale_t CLocale()
{
    // Initialised once even when threads race here, and kept for the life of the process.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

}  // namespace

int32_t KxStrLen(const char* s)
{
    return s ? static_cast<int32_t>(std::strlen(s)) : 0;
}

int KxStrCmp(const char* a, const char* b)
{
    return Sign(std::strcmp(OrEmpty(a), OrEmpty(b)));
}

int KxStrNCmp(const char* a, const char* b, int32_t n)
{
    if (n <= 0)
        return 0;
    return Sign(std::strncmp(OrEmpty(a), OrEmpty(b), static_cast<size_t>(n)));
}

int KxStrNICmp(const char* a, const char* b, int32_t n)
{
    auto* pa = reinterpret_cast<const unsigned char*>(OrEmpty(a));
    auto* pb = reinterpret_cast<const unsigned char*>(OrEmpty(b));
    for (int32_t i = 0; i < n; ++i) {
        unsigned char ca = Lower(pa[i]), cb = Lower(pb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both bytes are equal here, so one NUL test stops the walk before either text is read
        // past its end.
        if (!ca)
            return 0;
    }
    return 0;
}

int KxStrICmp(const char* a, const char* b)
{
    return KxStrNICmp(a, b, INT32_MAX);
}

char* KxStrCpy(char* dest, const char* src)
{
    return std::strcpy(dest, OrEmpty(src));
}

char* KxStrNCpy(char* dest, const char* src, int32_t n)
{
    if (n <= 0)
        return dest;
    // With n or more source bytes no NUL is written; a shorter source has the rest padded with
    // NULs.
    return std::strncpy(dest, OrEmpty(src), static_cast<size_t>(n));
}

char* KxStrNCat(char* dest, const char* src, int32_t n)
{
    if (n <= 0)
        return dest;
    // Here n excludes the NUL, so dest needs room for up to n + 1 bytes after its text.
    return std::strncat(dest, OrEmpty(src), static_cast<size_t>(n));
}

const char* KxStrStr(const char* text, const char* find)
{
    if (!text)
        return nullptr;
    // An empty or null search text matches at the start of text.
    return std::strstr(text, OrEmpty(find));
}

char* KxStrStr(char* text, const char* find)
{
    return const_cast<char*>(KxStrStr(static_cast<const char*>(text), find));
}

int32_t KxAtoL(const char* s)
{
    if (!s)
        return 0;
    // C-locale white space, optional sign, decimal digits; saturates.
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = (*s++ == '-');
    int64_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        value = value * 10 + (*s - '0');
        // Clamping to 2147483648 after each digit keeps the next multiplication within 64 bits. It
        // also lets -2147483648 through exactly, while the positive side is cut to 2147483647
        // below.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

double KxAtoF(const char* s)
{
    if (!s)
        return 0.0;
    return strtod_l(s, nullptr, CLocale());
}

bool KxIsSpace(int c)
{
    return c == 9 || c == 10 || c == 11 || c == 13 || c == 32;
}
