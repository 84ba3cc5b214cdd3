/*
 * Loads a catalogue of texts from XML or from compiled numbered tables and answers key look-ups on
 * it. The constructor picks and reads the file, and LoadText clears the old contents, then hands
 * the bytes to ParseXml or ParseCompiled. The compiled path scans the bytes twice: once to check
 * the table headers and collect the language tags, once to read the strings of the chosen table.
 * XML texts sit in a map by name, compiled ones in a vector with an index of pointers sorted by
 * number. Look-ups hand out pointers into that storage, so a further LoadText invalidates them.
 */
#include "base/StringResource.h"

#include <tinyxml2.h>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "base/KxSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include "base/KxBaseLimits.h"

namespace {

const char kEmpty[] = "";
const char kStart[] = "CATALOG_START";
const char kEnd[] = "CATALOG_END";
const char kString[] = "CATALOG_STRING";
// The lengths leave out the terminating NUL, which does not follow the keywords in the catalogue
// bytes.
constexpr int64_t kStartLen = sizeof kStart - 1;
constexpr int64_t kEndLen = sizeof kEnd - 1;
constexpr int64_t kStringLen = sizeof kString - 1;
// Room for a wanted language tag while matching.
constexpr size_t kLanguageBuffer = 200;
// The XML parser recurses once per nesting level; deeper documents are
// refused before it runs (it refuses more than 100 levels itself).
constexpr int kMaxXmlDepth = 200;

// Offset of the first `needle` at or after `from`, or -1.
int64_t Find(const char* bytes, int64_t size, int64_t from, const char* needle, int64_t n)
{
    // A start equal to the size is allowed and finds nothing, so callers may continue from just
    // past the last byte.
    if (from < 0 || from > size)
        return -1;
    const char* end = bytes + size;
    const char* p = std::search(bytes + from, end, needle, needle + n);
    return p == end ? -1 : p - bytes;
}

int64_t FindByte(const char* bytes, int64_t size, int64_t from, char c)
{
    // The size acts as an end limit: ReadStrings passes a line's end here to keep a quote search
    // within that line.
    if (from < 0 || from >= size)
        return -1;
    const void* p = std::memchr(bytes + from, c, static_cast<size_t>(size - from));
    return p ? static_cast<const char*>(p) - bytes : -1;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), so the two bytes C3 A9 count as one
// character. Malformed text is counted the same way, not rejected.
int32_t CountUtf8(const char* text, size_t n)
{
    int32_t count = 0;
    for (size_t i = 0; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Leading decimal number as the runtime's text-to-integer conversion reads
// it (blanks, sign, digits), held at the int32 limits instead of overflowing.
int32_t LeadingNumber(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    int64_t v = 0;
    while (p < end && IsDigit(*p))
    {
        // Holding the value at 2147483648 after each digit keeps the next multiplication by ten
        // well inside 64 bits. That bound is one above INT32_MAX so that "-2147483648" still comes
        // out exactly; the positive case is cut to 2147483647 on return.
        v = v * 10 + (*p++ - '0');
        if (v > static_cast<int64_t>(INT32_MAX) + 1)
            v = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative)
        return static_cast<int32_t>(-v);
    return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
}

bool IsCatalogueSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\r' || c == ' ';
}

// Deepest element nesting of an XML text, counted from its tags; stops
// counting once past `limit`.
int XmlDepth(const std::string& text, int limit)
{
    int depth = 0, deepest = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n && deepest <= limit; ++i)
    {
        if (text[i] != '<')
            continue;
        if (i + 1 < n && text[i + 1] == '/')
        {
            // A surplus closing tag must not push the depth below zero, or the nesting after it
            // would be counted too low.
            depth = std::max(0, depth - 1);
            continue;
        }
        if (i + 1 < n && (text[i + 1] == '!' || text[i + 1] == '?'))
            continue;
        size_t close = text.find('>', i);
        if (close == std::string::npos)
            break;
        // For "<a><b/></a>" the result is 1, as the empty element opens no level.
        if (close > i && text[close - 1] == '/')
            continue;  // empty element
        deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

// The XML value of a string: "\n" pairs become line feeds, no-break spaces plain spaces.
std::string CleanXmlText(const char* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char* p = text; *p; ++p)
    {
        // Looking at p[1] is within bounds because p[0] is not the terminator, so at worst p[1]
        // is. The no-break space below is the UTF-8 pair C2 A0; both bytes have to be consumed
        // together.
        if (p[0] == '\\' && p[1] == 'n')
        {
            out.push_back('\n');
            ++p;
        }
        else if (static_cast<unsigned char>(p[0]) == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0)
        {
            out.push_back(' ');
            ++p;
        }
        else
        {
            out.push_back(*p);
        }
    }
    return out;
}

// Whole file through the context's file system (documents folder, then
// archives); null when no layer has it.
unsigned char* ReadCatalogue(const std::string& name, KxContext* owner, int32_t* size)
{
    *size = 0;
    unsigned char* bytes = ReadFileToMemory(name.c_str(), size, owner, nullptr, kKxMaxCatalogueBytes);
    // A failure can arrive as an error code in the pointer value, so a plain null test is not
    // enough. On success the caller owns the bytes and releases them with KxFree.
    if (KxFailed(reinterpret_cast<intptr_t>(bytes)))
        return nullptr;
    return bytes;
}

}  // namespace

StringResource::StringResource(const char* fileName, KxContext* owner)
{
    if (!fileName)
        return;  // status -1
    std::string name(fileName);
    const char* language = KxGetLocaleLanguage(owner);
    const size_t xmlAt = name.find("strings.xml");
    const bool xml = xmlAt != std::string::npos;
    // Set before any reading, so IsXml tells the requested form even when the file could not be
    // loaded.
    m_xml = xml;
    int32_t size = 0;
    unsigned char* bytes = nullptr;
    if (xml)
    {
        // The language variant is looked up exactly as the catalogue is read,
        // so one beside it on disk and one in an archive are found alike.
        std::string variant = name;
        // With language "de", "ui/strings.xml" becomes "ui/strings-de.xml". The plain name is
        // tried only when the variant cannot be read; a variant that reads but does not parse is
        // not replaced by it.
        variant.erase(xmlAt, std::strlen("strings.xml"));
        variant += std::string("strings-") + language + ".xml";
        bytes = ReadCatalogue(variant, owner, &size);
        if (!bytes)
            bytes = ReadCatalogue(name, owner, &size);
    }
    else
    {
        if (name.find(".asm") == std::string::npos)
            name += ".asm";
        bytes = ReadCatalogue(name, owner, &size);
    }
    if (!bytes)
        return;  // status -1
    // The parsers copy every text and tag they keep into their own strings, which is why the bytes
    // can be freed straight afterwards.
    LoadText(reinterpret_cast<const char*>(bytes), size, xml, language);
    KxFree(bytes);
}

StringResource::StringResource() = default;

StringResource::~StringResource() = default;

void StringResource::Clear()
{
    // The sorted index points into the entries, so the two must be emptied together. Status and
    // form are left for the caller to set.
    m_named.clear();
    m_entries.clear();
    m_languages.clear();
    m_sorted.clear();
}

int32_t StringResource::GetStringCount() const
{
    return static_cast<int32_t>(m_xml ? m_named.size() : m_entries.size());
}

const char* StringResource::GetLanguage(int32_t index) const
{
    if (index < 0 || index >= GetLanguageCount())
        return nullptr;
    return m_languages[static_cast<size_t>(index)].c_str();
}

int32_t StringResource::LoadText(const char* bytes, int64_t size, bool xml, const char* language)
{
    Clear();
    m_xml = xml;
    // The XML path leaves this 0 even when the text does not parse, so such a catalogue is just
    // empty; only the compiled path reports parse errors.
    m_status = 0;
    if (!bytes || size <= 0)
    {
        m_status = -1;
        return m_status;
    }
    if (xml)
        ParseXml(bytes, size);
    else
        m_status = ParseCompiled(bytes, size, language);
    return m_status;
}

// ---------------------------------------------------------------------------
// "strings.xml"

void StringResource::ParseXml(const char* bytes, int64_t size)
{
    // An embedded NUL ends the text there. The parser is given the length:
    // it never reads past it, whatever the last bytes are.
    std::string text(bytes, static_cast<size_t>(size));
    text.resize(std::strlen(text.c_str()));
    if (XmlDepth(text, kMaxXmlDepth) > kMaxXmlDepth)
        return;  // malformed for our purposes: an empty catalogue, status 0
    // Runs of white space in texts become one space, as catalogues expect.
    tinyxml2::XMLDocument doc(true, tinyxml2::COLLAPSE_WHITESPACE);
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return;
    tinyxml2::XMLElement* root = doc.FirstChildElement("resources");
    if (!root)
        return;
    for (tinyxml2::XMLElement* e = root->FirstChildElement("string"); e; e = e->NextSiblingElement())
    {
        const char* name = e->Attribute("name");
        // The first occurrence of a key wins.
        m_named.emplace(name ? name : "", CleanXmlText(e->GetText()));
    }
}

// ---------------------------------------------------------------------------
// Compiled catalogue ("messages.asm")

bool StringResource::LanguageMatches(const char* wanted, const char* recorded)
{
    if (!wanted || !recorded)
        return false;
    size_t n = std::strlen(wanted);
    // The buffer must also hold the terminator, hence a length of 200 is already refused.
    if (n >= kLanguageBuffer)
        return false;
    char buf[kLanguageBuffer];
    for (size_t i = 0; i <= n; ++i)
    {
        char c = wanted[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '-')
            c = '_';
        buf[i] = c;
    }
    // For "en-US" the comparisons are "en_us", then "en". Only the wanted tag is folded; the
    // recorded one is compared as it stands. Each round removes one "_" part, so the loop ends.
    for (;;)
    {
        if (std::strcmp(buf, recorded) == 0)
            return true;
        char* cut = std::strrchr(buf, '_');
        if (!cut)
            return false;
        *cut = 0;
    }
}

int32_t StringResource::ParseCompiled(const char* bytes, int64_t size, const char* language)
{
    // The first pass checks the header of every table, so one malformed header anywhere rejects
    // the whole catalogue, even if the wanted table is intact.
    int32_t status = Scan(bytes, size, true, std::string());
    if (status < 0)
    {
        Clear();
        return status;
    }
    // An empty or "C" request means the locale language; without one, English.
    std::string wanted = language ? language : "";
    if (wanted.empty() || wanted == "C" || wanted == "c")
        wanted = "en";
    const std::string* chosen = nullptr;
    // The wanted tag is tried against all tables before English is. Within one tag the tables go
    // in file order and the first match wins, so with tables "en" and "en_us" in that order,
    // "en_US" selects "en".
    for (const char* tag : {wanted.c_str(), "en_GB"})
    {
        for (const std::string& lang : m_languages)
            if (LanguageMatches(tag, lang.c_str()))
            {
                // This points into m_languages, which stays valid because the second scan runs
                // with record false and adds no tags.
                chosen = &lang;
                break;
            }
        if (chosen)
            break;
    }
    if (!chosen)
        return -1;
    // Errors while reading the chosen table end the reading; what was read stays.
    Scan(bytes, size, false, *chosen);
    // Pointers are taken only now that m_entries has stopped growing; an earlier push_back could
    // have moved the entries.
    m_sorted.reserve(m_entries.size() + 1);
    for (const Entry& e : m_entries)
        m_sorted.push_back(&e);
    // Stability keeps equal numbers in file order, and the look-up lands on the first of them, so
    // the first occurrence wins as it does for XML.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const Entry* a, const Entry* b) { return a->number < b->number; });
    return 0;
}

int32_t StringResource::Scan(const char* bytes, int64_t size, bool record, const std::string& wanted)
{
    int64_t pos = 0;
    for (;;)
    {
        int64_t start = Find(bytes, size, pos, kStart, kStartLen);
        if (start < 0)
            return 0;
        // The end is sought after the start keyword; a table that is never closed makes the scan
        // fail.
        int64_t end = Find(bytes, size, start + kStartLen, kEnd, kEndLen);
        if (end < 0)
            return -999;
        const int64_t endOfEnd = end + kEndLen;
        int64_t lineEnd = FindByte(bytes, size, start, '\n');
        // The header line must finish no later than the byte right after the end keyword,
        // otherwise the quotes counted below could belong to later text.
        if (lineEnd < 0 || lineEnd > endOfEnd)
            return -999;

        int64_t quotes[4];
        int count = 0;
        for (int64_t i = start; i < lineEnd; ++i)
            if (bytes[i] == '"')
            {
                if (count < 4)
                    quotes[count] = i;
                ++count;
            }
        int64_t from, to;
        // With two quoted fields the tag is the second: CATALOG_START "app" "en" gives "en". With
        // one field it is that field. Zero, one or three quotes, or an empty tag, are malformed.
        if (count >= 4)
        {
            from = quotes[2] + 1;
            to = quotes[3];
        }
        else if (count == 2)
        {
            from = quotes[0] + 1;
            to = quotes[1];
        }
        else
        {
            return -999;
        }
        if (to <= from)
            return -999;
        std::string lang(bytes + from, static_cast<size_t>(to - from));

        if (record)
        {
            try
            {
                m_languages.push_back(std::move(lang));
            }
            catch (const std::bad_alloc&)
            {
                return -998;
            }
        }
        else if (lang == wanted)
        {
            // Only the first table with this exact tag is read; a later one with the same tag is
            // ignored.
            return ReadStrings(bytes, size, lineEnd + 1, endOfEnd);
        }
        pos = endOfEnd;
    }
}

int32_t StringResource::ReadStrings(const char* bytes, int64_t size, int64_t cur, int64_t catalogueEnd)
{
    for (;;)
    {
        if (cur < size && bytes[cur] == ';')
        {
            int64_t nl = FindByte(bytes, size, cur, '\n');
            if (nl < 0)
                return 0;
            cur = nl + 1;
            continue;
        }
        int64_t at = Find(bytes, size, cur, kString, kStringLen);
        // The search runs over all the bytes, so a hit beyond this table belongs to another
        // language and ends the reading.
        if (at < 0 || at >= catalogueEnd)
            return 0;
        int64_t lineEnd = FindByte(bytes, size, at + kStringLen, '\n');
        if (lineEnd < 0)
            return 0;
        int64_t p = at + kStringLen;
        while (p < lineEnd && IsCatalogueSpace(bytes[p]))
            ++p;
        // The number is required: a line that ends or opens its quote right after the keyword is
        // malformed. Entries read before it stay.
        if (p >= lineEnd || bytes[p] == '"')
            return -999;
        const int32_t number = LeadingNumber(bytes + p, bytes + lineEnd);
        int64_t open = FindByte(bytes, lineEnd, at, '"');
        int64_t close = open < 0 ? -1 : FindByte(bytes, lineEnd, open + 1, '"');
        if (close < 0)
            return -999;

        Entry e;
        e.number = number;
        try
        {
            e.text.reserve(static_cast<size_t>(close - open - 1));
            for (int64_t i = open + 1; i < close; ++i)
            {
                // A backslash just before the closing quote has no partner inside the text and is
                // kept as it is.
                if (bytes[i] == '\\' && i + 1 < close && bytes[i + 1] == 'n')
                {
                    e.text.push_back('\n');
                    ++i;
                }
                else
                {
                    e.text.push_back(bytes[i]);
                }
            }
            e.length = static_cast<int32_t>(e.text.size());
            e.charCount = CountUtf8(e.text.data(), e.text.size());
            m_entries.push_back(std::move(e));
        }
        catch (const std::bad_alloc&)
        {
            // The entry is dropped; reading goes on.
        }
        cur = lineEnd + 1;
    }
}

// ---------------------------------------------------------------------------
// Look-up

const char* StringResource::Lookup(const char* key) const
{
    if (!key)
        return kEmpty;
    // Literal text returns the caller's own pointer, so this result lasts only as long as the
    // key's storage.
    if (key[0] == '<' || key[0] == '[' || std::strncmp(key, "np=", 3) == 0)
        return key;
    if (m_xml)
    {
        // XML names for numeric keys carry a prefix: key "12" is looked up as "bv_12".
        std::string search = IsDigit(key[0]) ? std::string("bv_") + key : std::string(key);
        auto it = m_named.find(search);
        return it == m_named.end() ? kEmpty : it->second.c_str();
    }
    if (!IsDigit(key[0]))
        return kEmpty;
    // Uses the same conversion as the loading side, so both clamp alike and "12abc" finds entry
    // 12.
    const int32_t number = LeadingNumber(key, key + std::strlen(key));
    // The binary search relies on m_sorted being in ascending order and yields the first entry not
    // below the number, which still has to be tested for equality.
    auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), number,
                               [](const Entry* e, int32_t n) { return e->number < n; });
    if (it == m_sorted.end() || (*it)->number != number)
        return kEmpty;
    return (*it)->text.c_str();
}

const char* StringResource::Lookup(const KxString& key) const
{
    return Lookup(key.GetText());
}

const char* StringResource::LookupWithCount(const KxString& key, int32_t* count) const
{
    const char* text = Lookup(key.GetText());
    // Counted afresh from the returned text, so literal keys are measured too and a missing text
    // gives 0.
    if (count)
        *count = CountUtf8(text, std::strlen(text));
    return text;
}
