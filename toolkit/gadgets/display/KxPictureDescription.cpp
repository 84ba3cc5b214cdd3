/*
 * Splits a description into an image path and two flags in one pass over the given bytes, which
 * need no terminating zero.
 */
#include "toolkit/gadgets/display/KxPictureDescription.h"

#include <cstring>

#include "toolkit/skin/KxTextScan.h"

namespace
{
bool KeyIs(const char* begin, const char* end, const char* key)
{
    const size_t n = std::strlen(key);
    // The length is compared first, so memcmp stays inside the field and "str" does not match
    // "stretch".
    return static_cast<size_t>(end - begin) == n && std::memcmp(begin, key, n) == 0;
}
}  // namespace

KxPictureDescription KxParsePictureDescription(const char* text, size_t length)
{
    KxPictureDescription d;
    if (!text) return d;
    const char* const end = text + length;
    d.path.assign(text, length);
    int field = 0;
    for (const char* p = text; p < end;)
    {
        const char* stop = static_cast<const char*>(std::memchr(p, ';', static_cast<size_t>(end - p)));
        if (!stop) stop = end;
        const char* begin = p;
        // Steps over the separator, but stops on end after the last field so that p never passes
        // it.
        p = stop < end ? stop + 1 : end;
        if (begin == stop) continue;  // empty fields do not count
        const char* eq = static_cast<const char*>(std::memchr(begin, '=', static_cast<size_t>(stop - begin)));
        // Keyed fields use up a number too: in "stretch=1;a.png" the bare name is field 1, so it
        // is ignored.
        const int number = field++;
        if (!eq)
        {
            if (number == 0) d.path.assign(begin, stop);
            continue;
        }
        const char* value = eq + 1;
        if (KeyIs(begin, eq, "i"))
        {
            if (value < stop) d.path.assign(value, stop);
        }
        else if (KeyIs(begin, eq, "stretch"))
            d.stretch = KxScanNumber(value, stop, nullptr, false) == 1;
        else if (KeyIs(begin, eq, "ratio"))
            d.ratio = KxScanNumber(value, stop, nullptr, false) == 1;
    }
    return d;
}
