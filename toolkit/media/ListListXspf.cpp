/*
 * Converts between playlist text and row strings by searching for tags instead of building an XML
 * tree. Reading hops from one "location>" to the next, cuts the slice that ends at the following
 * '<' and undoes entities only inside that slice. Writing first asks whether XML can hold a row
 * and then escapes it character by character. The two directions match: the reader decodes every
 * escape the writer produces, so a written row within the reader's length limit comes back byte
 * for byte.
 */
#include "toolkit/media/ListListXspf.h"

#include <cstring>

#include "base/KxUtf8.h"
#include "toolkit/core/KxToolkitLimits.h"

namespace
{

// Folds ASCII letters only, so the result does not depend on the locale and the bytes of
// multi-byte UTF-8 characters pass unchanged.
char ListListXspfLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The first place in [from, end) where find (lower case) matches, case ignored.
const char* FindNoCase(const char* from, const char* end, const char* find)
{
    const size_t n = std::strlen(find);
    // Comparing the length left, not p + n against end, keeps the reads of p[k] inside the range
    // even when find is longer than the text.
    for (const char* p = from; static_cast<size_t>(end - p) >= n; ++p)
    {
        size_t k = 0;
        while (k < n && ListListXspfLower(p[k]) == find[k]) ++k;
        if (k == n) return p;
    }
    return nullptr;
}

// The character an entity at p (just after '&', before end) stands for,
// appended to out; answers the bytes used after '&', or 0 when it is no entity
// this reader knows (the '&' is then kept as it is).
size_t Unentity(const char* p, const char* end, std::string& out)
{
    // The names include the semicolon, so "&amp" without one matches nothing here and stays
    // literal text.
    static const struct
    {
        const char* name;
        char c;
    } kNamed[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto& e : kNamed)
    {
        const size_t n = std::strlen(e.name);
        if (static_cast<size_t>(end - p) >= n && std::memcmp(p, e.name, n) == 0)
        {
            out += e.c;
            return n;
        }
    }
    if (p >= end || *p != '#') return 0;
    const char* q = p + 1;
    const bool hex = q < end && (*q == 'x' || *q == 'X');
    if (hex) ++q;
    // For "&#x41;" p is at '#', two hexadecimal digits give 65, 'A' is appended, and the answer is
    // 5, the length of "#x41;".
    uint32_t code = 0;
    int digits = 0;
    for (; q < end && *q != ';'; ++q, ++digits)
    {
        int v;
        if (*q >= '0' && *q <= '9')
            v = *q - '0';
        else if (hex && ListListXspfLower(*q) >= 'a' && ListListXspfLower(*q) <= 'f')
            v = ListListXspfLower(*q) - 'a' + 10;
        else
            return 0;
        // Checked before the multiplication: eight digits reach at most 0xFFFFFFFF or 99999999, so
        // code cannot wrap. Leading zeros count as digits too.
        if (digits >= 8) return 0;  // no code point needs more
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v);
    }
    // Refuses an unterminated or empty number, zero (it would put a NUL into the row), values past
    // Unicode's last code point, and surrogates, which UTF-8 cannot encode.
    if (q >= end || digits == 0 || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    char buffer[4];
    const char* stop = KxUtf8Encode(code, buffer);
    out.append(buffer, static_cast<size_t>(stop - buffer));
    return static_cast<size_t>(q + 1 - p);
}

// Whether the text is well-formed UTF-8 that XML 1.0 can carry.
bool XmlCanCarry(const std::string& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end)
    {
        const unsigned char c = *p;
        if (c < 0x80)
        {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            ++p;
            continue;
        }
        // n is the number of continuation bytes that must follow the lead byte; code starts with
        // the lead byte's payload bits.
        int n;
        uint32_t code;
        if ((c & 0xE0) == 0xC0)
            n = 1, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            n = 2, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            n = 3, code = c & 0x07;
        else
            return false;
        // A sequence takes n + 1 bytes, so with n or fewer left it is cut short, and the loop
        // below would read past the end.
        if (end - p <= n) return false;
        for (int i = 1; i <= n; ++i)
        {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // The least code point for each sequence length, to refuse overlong forms: C0 AF decodes
        // to 0x2F, which is below 0x80 and belongs in one byte.
        static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
            code == 0xFFFF)
            return false;
        p += n + 1;
    }
    return true;
}

// Works in one pass over the source, so the '&' of an escape just appended is not escaped again.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // As references, so that a reader's line-end handling keeps them.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c; break;
        }
    }
}

}  // namespace

int32_t ListListReadXspf(const char* data, int32_t length, int32_t maxRows, std::vector<std::string>& rows)
{
    rows.clear();
    if (!data || length <= 0 || maxRows <= 0) return 0;
    const char* end = data + length;
    const char* p = data;
    while (p < end && static_cast<int32_t>(rows.size()) < maxRows)
    {
        const char* location = FindNoCase(p, end, "location>");
        if (!location) break;
        const char* start = location + 9;
        const char* close = static_cast<const char*>(std::memchr(start, '<', static_cast<size_t>(end - start)));
        if (!close) break;
        // The next search resumes after this '<', so each round moves forward even when the slice
        // is not used.
        p = close + 1;
        // Closing tags match too; their text is not a file location.
        if (close - start < 7 || !FindNoCase(start, start + 7, "file://")) continue;
        std::string row;
        bool refused = false;
        // For "a&amp;b" Unentity answers 4, which moves q to the ';', and the loop's own step then
        // reaches 'b'. Passing close as the limit keeps an entity from running into the next tag.
        // Percent escapes are kept as written.
        for (const char* q = start + 7; q < close && !refused; ++q)
        {
            if (*q == '&')
            {
                const size_t used = Unentity(q + 1, close, row);
                if (used) q += used;
                else row += '&';
            }
            else
            {
                row += *q;
            }
            // Tested after each character, so an overlong slice is given up soon after it passes
            // the limit instead of being copied whole.
            refused = *q == 0 || row.size() > static_cast<size_t>(kKxMaxListRowText);
        }
        if (!refused && row.find('\0') == std::string::npos) rows.push_back(std::move(row));
    }
    return static_cast<int32_t>(rows.size());
}

std::string ListListWriteXspf(const std::vector<std::string>& rows, int32_t* skipped)
{
    int32_t left = 0;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
                      "  <tracklist>\n";
    for (const std::string& row : rows)
    {
        // A row is left out as a whole; dropping single bytes would change the file location it
        // names.
        if (!XmlCanCarry(row))
        {
            ++left;
            continue;
        }
        out += "    <track><location>file://";
        AppendEscaped(out, row);
        out += "</location></track>\n";
    }
    out += "  </tracklist>\n</playlist>\n";
    if (skipped) *skipped = left;
    return out;
}
