/*
 * Searches markup text by spans and reads numbers out of it, without building a tree or copying
 * the input. An element span from KxScanElement is narrowed by KxScanAttribute to a quoted value,
 * which KxScanNumber turns into an integer. A failed search yields an invalid span that the next
 * step accepts, so callers can chain the calls and test only the last result.
 */
#include "toolkit/skin/KxTextScan.h"

#include <cstring>

namespace
{
char TextScanLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

const char* KxScanFind(const char* begin, const char* end, const char* needle)
{
    if (!begin || !end || !needle || end < begin) return nullptr;
    const size_t n = std::strlen(needle);
    // An empty needle matches nothing. The length test also keeps p + n in the loop from passing
    // the end at the start.
    if (n == 0 || static_cast<size_t>(end - begin) < n) return nullptr;
    for (const char* p = begin; p + n <= end; ++p)
    {
        size_t i = 0;
        while (i < n && TextScanLower(p[i]) == TextScanLower(needle[i])) ++i;
        if (i == n) return p;
    }
    return nullptr;
}

KxTextSpan KxScanElement(KxTextSpan text, const char* open, const char* close)
{
    KxTextSpan out;
    const char* start = KxScanFind(text.begin, text.end, open);
    if (!start) return out;
    // The first closing text after the opening one ends the element; nested elements of the same
    // name are not balanced.
    const char* closing = KxScanFind(start + std::strlen(open), text.end, close);
    out.begin = start;
    out.end = closing ? closing + std::strlen(close) : text.end;
    return out;
}

KxTextSpan KxScanAttribute(KxTextSpan element, const char* name)
{
    KxTextSpan out;
    if (!element.IsValid() || !name) return out;
    // The needle allows no blank around '=' and only double quotes. The first match in the span
    // wins, even inside a nested tag.
    std::string needle(name);
    needle += "=\"";
    const char* at = KxScanFind(element.begin, element.end, needle.c_str());
    if (!at) return out;
    const char* value = at + needle.size();
    const char* quote = static_cast<const char*>(std::memchr(value, '"', static_cast<size_t>(element.end - value)));
    if (!quote) return out;
    out.begin = value;
    out.end = quote;
    return out;
}

int32_t KxScanNumber(const char* begin, const char* end, const char** stop, bool allowHex)
{
    const char* p = begin;
    int32_t result = 0;
    if (p && p < end)
    {
        // Requires a digit after "0x"; a bare "0x" goes to the decimal branch, which reads 0 and
        // stops at the 'x'. Blanks are not skipped before this test.
        if (allowHex && end - p > 2 && p[0] == '0' && p[1] == 'x' && HexDigit(p[2]) >= 0)
        {
            p += 2;
            uint64_t v = 0;
            for (; p < end && HexDigit(*p) >= 0; ++p)
            {
                v = (v << 4) | static_cast<uint64_t>(HexDigit(*p));
                // Holding v at 32 bits each round keeps the next shift inside 64 bits. The cast
                // below keeps the bits, so 0xff000000 becomes -16777216.
                if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
            }
            result = static_cast<int32_t>(static_cast<uint32_t>(v));
        }
        else
        {
            bool negative = false;
            while (p < end && (*p == ' ' || *p == '\t')) ++p;
            if (p < end && (*p == '-' || *p == '+'))
            {
                negative = *p == '-';
                ++p;
            }
            int64_t v = 0;
            for (; p < end && *p >= '0' && *p <= '9'; ++p)
            {
                v = v * 10 + (*p - '0');
                // Held at 2^31, one past INT32_MAX, so that -2147483648 can still be reached; a
                // positive value is cut to INT32_MAX below.
                if (v > 0x80000000ll) v = 0x80000000ll;
            }
            if (negative) v = -v;
            if (v > INT32_MAX) v = INT32_MAX;
            result = static_cast<int32_t>(v);
        }
    }
    if (stop) *stop = p;
    return result;
}

int32_t KxScanIntAttribute(KxTextSpan element, const char* name, int32_t def)
{
    // The default covers a missing attribute only; a value that is present but has no digits reads
    // as 0.
    const KxTextSpan value = KxScanAttribute(element, name);
    return value.IsValid() ? KxScanNumber(value.begin, value.end) : def;
}
