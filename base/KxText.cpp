/*
 * Reads attribute values out of markup by plain text search, without building a tree. The readers
 * make a marker such as size=" and give it to KxTextFindQuotedValue, either over the whole buffer
 * or, through KxTextFindTagAttribute, over one element; integer lists take the first route inside
 * ParseTuples. The finders return pointers into the caller's buffer, valid only as long as it is.
 * An empty value counts as not found, so the readers with a default fall back to it.
 */
#include "base/KxText.h"

#include "base/KxNumberText.h"
#include "base/KxStr.h"
#include "base/KxString.h"
#include "base/KxUtf8.h"

#include <cstring>
#include <string>

namespace {

const char* FindNoCase(const char* from, const char* end, const std::string& text)
{
    if (!from || from > end)
        return nullptr;
    return KxUtf8FindNoCase(from, static_cast<int32_t>(end - from), text.data(),
                            static_cast<int32_t>(text.size()));
}

// The equals sign and quote belong to the marker, so the text must have no space around the sign.
// A null name leaves =" alone, which matches the first quoted attribute of whatever name.
std::string Pattern(const char* name)
{
    return std::string(name ? name : "") + "=\"";
}

// Reads tuples of width integers from name's value and hands each integer to
// sink(index within the tuple, value); room(width) says whether another tuple
// may start. Returns 0 or -999.
template <class Room, class Sink>
int32_t ParseTuples(const char* buffer, int32_t length, const char* name, int32_t width, int32_t* outCount,
                    Room room, Sink sink)
{
    if (outCount)
        *outCount = 0;
    if (!buffer || length <= 0 || width <= 0)
        return -999;
    std::string pattern = Pattern(name);
    int32_t n = 0;
    const char* p = KxTextFindQuotedValue(buffer, length, pattern.data(), static_cast<int32_t>(pattern.size()), &n);
    if (!p)
        return -999;
    const char* end = p + n; // the closing quote: every read below stops there
    int32_t count = 0;
    for (;;) {
        // Asked before the tuple is counted: when no room is left the parse ends with 0, and the
        // count covers just the tuples already read.
        if (!room(width))
            break;
        ++count;
        if (outCount)
            *outCount = count;
        sink(KxAtoL(p));
        // With width 2 and the value 1,2:30,40 the 1 is read above, the 2 after the comma, and the
        // colon then moves p to 30 for the next tuple.
        for (int32_t k = 1; k < width; ++k) {
            const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
            if (!comma)
                return -999;
            p = comma + 1;
            sink(KxAtoL(p));
        }
        const char* colon = static_cast<const char*>(std::memchr(p, ':', static_cast<size_t>(end - p)));
        // A colon right before the closing quote starts no tuple, so 1,2: gives one tuple and no
        // error.
        if (!colon || colon + 1 >= end)
            break;
        p = colon + 1;
    }
    return 0;
}

} // namespace

const char* KxTextFindQuotedValue(const char* buffer, int32_t length, const char* marker, int32_t markerLength,
                                  int32_t* outLength)
{
    if (outLength)
        *outLength = 0;
    if (!buffer || !marker || length <= 0 || markerLength <= 0)
        return nullptr;
    const char* m = KxUtf8FindNoCase(buffer, length, marker, markerLength);
    if (!m)
        return nullptr;
    // For the marker x=" in <a x="12"> the value starts at the 1 and the quote after the 2 gives
    // length 2. Only the first occurrence of the marker is tried.
    const char* value = m + markerLength;
    const char* end = buffer + length;
    const char* quote = static_cast<const char*>(std::memchr(value, '"', static_cast<size_t>(end - value)));
    if (!quote || quote == value)
        return nullptr;
    if (outLength)
        *outLength = static_cast<int32_t>(quote - value);
    return value;
}

const char* KxTextFindSpan(const char* buffer, int32_t length, const char* startText, const char* endText,
                           int32_t* outLength)
{
    if (outLength)
        *outLength = 0;
    if (!buffer || !startText || !endText || length <= 0)
        return nullptr;
    const char* end = buffer + length;
    std::string start(startText), finish(endText);
    const char* s = FindNoCase(buffer, end, start);
    if (!s)
        return nullptr;
    // Searching from behind the start text keeps the two from overlapping: with a double quote for
    // both, "ab" is found whole, length 4.
    const char* e = FindNoCase(s + start.size(), end, finish);
    if (!e)
        return nullptr;
    if (outLength)
        *outLength = static_cast<int32_t>(e + finish.size() - s);
    return s;
}

const char* KxTextFindTagAttribute(const char* buffer, int32_t length, const char* tag, const char* attribute,
                                   int32_t* outLength)
{
    if (outLength)
        *outLength = 0;
    if (!buffer || !tag || !attribute || length <= 0)
        return nullptr;
    const char* end = buffer + length;
    std::string open = std::string("<") + tag;
    std::string close = std::string("</") + tag;
    const char* o = FindNoCase(buffer, end, open);
    if (!o)
        return nullptr;
    const char* c = FindNoCase(o + open.size(), end, close);
    if (!c)
        return nullptr;
    std::string pattern = Pattern(attribute);
    // The searched stretch reaches up to the closing tag, so an attribute of a nested element is
    // found when the element itself lacks it.
    return KxTextFindQuotedValue(o, static_cast<int32_t>(c - o), pattern.data(), static_cast<int32_t>(pattern.size()),
                                 outLength);
}

int32_t KxTextGetIntAttribute(const char* buffer, int32_t length, const char* name, int32_t def)
{
    if (!buffer)
        return def;
    std::string pattern = Pattern(name);
    int32_t n = 0;
    const char* v = KxTextFindQuotedValue(buffer, length, pattern.data(), static_cast<int32_t>(pattern.size()), &n);
    // v has no terminator of its own; the closing quote behind it ends the number.
    return v ? ParseIntOrHex(v) : def;
}

bool KxTextGetBoolAttribute(const char* buffer, int32_t length, const char* name, bool def)
{
    return KxTextGetIntAttribute(buffer, length, name, def ? 1 : 0) != 0;
}

bool KxTextGetValueOr(const char* buffer, int32_t length, const char* name, KxString* out, const char* def)
{
    std::string pattern = Pattern(name);
    int32_t n = 0;
    const char* v = buffer ? KxTextFindQuotedValue(buffer, length, pattern.data(),
                                                   static_cast<int32_t>(pattern.size()), &n)
                           : nullptr;
    if (out) {
        if (v)
            out->Assign(v, n);
        else
            out->Assign(def);
    }
    return v != nullptr;
}

int32_t KxTextGetIntAttributeOr(const char* buffer, int32_t length, const char* tag, const char* attribute,
                                int32_t def)
{
    int32_t n = 0;
    const char* v = KxTextFindTagAttribute(buffer, length, tag, attribute, &n);
    return v ? KxAtoL(v) : def;
}

void KxTextGetStringAttributeOr(KxString* out, const char* buffer, int32_t length, const char* tag,
                                const char* attribute, const char* def)
{
    int32_t n = 0;
    const char* v = KxTextFindTagAttribute(buffer, length, tag, attribute, &n);
    if (!out)
        return;
    if (v)
        out->Assign(v, n);
    else
        out->Assign(def);
}

bool KxTextGetBoolTagAttribute(const char* buffer, int32_t length, const char* tag, const char* attribute,
                               bool def)
{
    int32_t n = 0;
    const char* v = KxTextFindTagAttribute(buffer, length, tag, attribute, &n);
    // Stricter than KxTextGetBoolAttribute: a value of 2 is false here and true there.
    return v ? KxAtoL(v) == 1 : def;
}

int32_t KxTextGetIntTuples(const char* buffer, int32_t length, const char* name, int32_t* out, int32_t capacity,
                           int32_t width, int32_t* outCount)
{
    int32_t stored = 0;
    // With no room the parser stops before its first tuple, so a null out only reports whether the
    // name has a value, as 0 or -999.
    if (!out)
        capacity = 0;
    // Capacity 5 and width 2 store two tuples; then 5 - 4 >= 2 fails, which leaves the last slot
    // untouched and still returns 0.
    return ParseTuples(
        buffer, length, name, width, outCount,
        [&](int32_t w) { return capacity - stored >= w; },
        [&](int32_t v) { out[stored++] = v; });
}

int32_t KxTextGetIntTupleList(const char* buffer, int32_t length, const char* name, std::vector<int32_t>* list,
                              int32_t width)
{
    // Appends without clearing, so earlier contents stay, as do values read before a missing
    // comma. A null list reads nothing.
    return ParseTuples(
        buffer, length, name, width, nullptr, [&](int32_t) { return list != nullptr; },
        [&](int32_t v) { list->push_back(v); });
}
