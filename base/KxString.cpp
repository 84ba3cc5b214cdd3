/*
 * Implements an owning UTF-8 string and an array of such strings. New text is built in a fresh
 * buffer and handed to Take, which frees the old one, so a source may point into the string being
 * changed; case changes and ReplaceChar edit the bytes in place. Lengths and offsets are bytes,
 * while the character count is worked out on demand and cached, with -1 for unknown. The array
 * owns its strings through pointers and copies what it is given.
 */
#include "base/KxString.h"

#include <cstdio>
#include <cstring>
#include <locale.h>
#include <new>
#include <string>

#include "base/KxMemory.h"
#include "base/KxUtf8.h"

namespace {

// Largest work buffer Format tries when the formatter keeps reporting an error.
constexpr int32_t kFormatMaxBuffer = 1 << 20;

// Even an empty string gets its own heap byte, because Take and the destructor pass whatever
// m_text holds to KxFree. A shared literal would break that.
char* NewEmpty()
{
    char* p = static_cast<char*>(KxMalloc(1));
    p[0] = 0;
    return p;
}

// Touches only ASCII letters. Bytes of multi-byte UTF-8 characters are 0x80 or above and come back
// unchanged.
inline unsigned char StringLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

inline bool IsTrimSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Step over one character without leaving the first `left` bytes.
inline int32_t StepWithin(const char* p, int32_t left)
{
    // Clips a character cut off at the end of the text: a length of 3 with 2 bytes left steps 2,
    // so walks end exactly at m_length.
    int32_t len = KxUtf8CharLength(p);
    return len < left ? len : left;
}

locale_t StringCLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Formats with '.' as the decimal point whatever the process locale.
int FormatC(char* buffer, size_t size, const char* format, va_list args)
{
    // uselocale affects the calling thread only, so other threads keep their locale. The previous
    // one must be put back before returning.
    locale_t previous = uselocale(StringCLocale());
    int n = std::vsnprintf(buffer, size, format, args);
    uselocale(previous);
    return n;
}

}  // namespace

KxString::KxString() : m_text(NewEmpty()), m_length(0), m_charCount(0) {}

KxString::KxString(const char* text) : m_text(NewEmpty()), m_length(0), m_charCount(0)
{
    if (text)
        SetBytes(text, static_cast<int32_t>(std::strlen(text)));
}

KxString::KxString(const char* bytes, int32_t n) : m_text(NewEmpty()), m_length(0), m_charCount(0)
{
    // Bounded text copy: stops at the first NUL inside the n bytes.
    if (bytes && n > 0)
        SetBytes(bytes, static_cast<int32_t>(strnlen(bytes, static_cast<size_t>(n))));
}

KxString::KxString(const KxString& other) : m_text(NewEmpty()), m_length(0), m_charCount(0)
{
    SetBytes(other.m_text, other.m_length);
    // Must follow SetBytes, which resets the count to -1 through Take. The bytes are the same, so
    // the other string's cached count holds here too.
    m_charCount = other.m_charCount;
}

KxString& KxString::operator=(const KxString& other)
{
    if (this != &other) {
        SetBytes(other.m_text, other.m_length);
        m_charCount = other.m_charCount;
    }
    return *this;
}

KxString::~KxString()
{
    KxFree(m_text);
}

// Takes ownership of buffer, which must come from KxMalloc, hold a NUL at index length and not be
// the current m_text, since that is freed first.
void KxString::Take(char* buffer, int32_t length)
{
    KxFree(m_text);
    m_text = buffer;
    m_length = length;
    m_charCount = -1;
}

void KxString::SetBytes(const char* bytes, int32_t n)
{
    // Copy before freeing: bytes may point into our own buffer.
    char* buffer = static_cast<char*>(KxMalloc(static_cast<uint64_t>(n) + 1));
    if (n > 0)
        std::memcpy(buffer, bytes, static_cast<size_t>(n));
    buffer[n] = 0;
    Take(buffer, n);
}

int32_t KxString::GetCharCount() const
{
    // Fills the cache from a const method, so even two threads that only read a shared string need
    // the lock.
    if (m_charCount < 0) {
        int32_t count = 0;
        for (int32_t pos = 0; pos < m_length; pos += StepWithin(m_text + pos, m_length - pos))
            ++count;
        m_charCount = count;
    }
    return m_charCount;
}

uint32_t KxString::GetCharAt(int32_t n) const
{
    if (n < 0)
        return 0;
    int32_t pos = 0;
    // Walks from the start on each call, so the cost grows with n and a loop over all indexes is
    // quadratic. In "aé", three bytes long, n = 1 stops at byte 1, and n = 2 reaches byte 3, the
    // end, and yields 0.
    for (int32_t i = 0; i < n && pos < m_length; ++i)
        pos += StepWithin(m_text + pos, m_length - pos);
    if (pos >= m_length)
        return 0;
    return KxUtf8Decode(m_text + pos, nullptr);
}

void KxString::Assign(const char* text)
{
    if (!text)
        SetBytes("", 0);
    else
        SetBytes(text, static_cast<int32_t>(std::strlen(text)));
}

void KxString::Assign(const char* bytes, int32_t n)
{
    if (!bytes || n < 0)
        SetBytes("", 0);
    else
        SetBytes(bytes, n);
}

void KxString::AssignChars(const char* text, int32_t n)
{
    if (!text)
        SetBytes("", 0);
    else
        SetBytes(text, KxUtf8ByteCount(text, n));
}

void KxString::AssignByte(char byte)
{
    // A zero byte gives the empty string, not a string of length 1 holding a NUL.
    SetBytes(&byte, byte ? 1 : 0);
}

void KxString::AssignInt(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and a NUL.
    char buffer[16];
    int n = std::snprintf(buffer, sizeof buffer, "%d", value);
    SetBytes(buffer, n);
}

void KxString::Append(const char* text)
{
    if (text && *text)
        AppendBytes(text, static_cast<int32_t>(std::strlen(text)));
}

void KxString::Append(const KxString& other)
{
    AppendBytes(other.m_text, other.m_length);
}

void KxString::AppendBytes(const char* bytes, int32_t n)
{
    if (!bytes || n <= 0)
        return;
    int64_t total = int64_t(m_length) + n;
    // The sum is made in 64 bits and must stay below INT32_MAX, so that the length plus its NUL
    // still fits in 32 bits.
    if (total >= INT32_MAX)
        throw std::bad_alloc();
    char* buffer = static_cast<char*>(KxMalloc(static_cast<uint64_t>(total) + 1));
    // Both parts are copied before Take frees the old buffer, which lets a string be appended to
    // itself.
    std::memcpy(buffer, m_text, static_cast<size_t>(m_length));
    std::memcpy(buffer + m_length, bytes, static_cast<size_t>(n));
    buffer[total] = 0;
    Take(buffer, static_cast<int32_t>(total));
}

void KxString::AppendByte(char byte)
{
    AppendBytes(&byte, 1);
}

void KxString::AppendCodePoint(uint32_t codePoint)
{
    // Four bytes hold the longest UTF-8 sequence. No NUL is needed, as AppendBytes is given the
    // length.
    char buffer[4];
    char* end = KxUtf8Encode(codePoint, buffer);
    AppendBytes(buffer, static_cast<int32_t>(end - buffer));
}

void KxString::Clear()
{
    Take(NewEmpty(), 0);
    // Take marks the count unknown, but for empty text it is known to be 0.
    m_charCount = 0;
}

bool KxString::Equals(const KxString& other) const
{
    // Compares by length, so a NUL inside the text counts as a byte. Compare passes only the text
    // pointers and knows nothing of m_length.
    return m_length == other.m_length && std::memcmp(m_text, other.m_text, static_cast<size_t>(m_length)) == 0;
}

bool KxString::Equals(const char* text) const
{
    // Null counts as empty text, so an empty string equals null.
    if (!text)
        text = "";
    size_t n = std::strlen(text);
    return size_t(m_length) == n && std::memcmp(m_text, text, n) == 0;
}

int KxString::Compare(const char* text) const
{
    return KxStrCmp(m_text, text);
}

int KxString::StartsWith(const char* text) const
{
    return KxStrNCmp(m_text, text, KxStrLen(text));
}

int KxString::ICompare(const char* text) const
{
    return KxStrICmp(m_text, text);
}

int KxString::NCompare(const char* text, int32_t n) const
{
    return KxStrNCmp(m_text, text, n);
}

int32_t KxString::IndexOf(const char* text) const
{
    const char* p = Find(text);
    return p ? static_cast<int32_t>(p - m_text) : -1;
}

const char* KxString::Find(const char* text) const
{
    // The result points into m_text and dangles once a change to the string replaces the buffer.
    // IndexOf gives an offset instead.
    return text ? KxStrStr(m_text, text) : nullptr;
}

const char* KxString::FindChar(char byte) const
{
    return KxUtf8StrChr(m_text, byte);
}

const char* KxString::FindLastChar(char byte) const
{
    return KxUtf8StrRChr(m_text, byte);
}

KxString KxString::Substring(int32_t start, int32_t n) const
{
    KxString result;
    // A negative start moves to 0 without shortening n: start -2 with n 5 takes the first 5 bytes.
    if (start < 0)
        start = 0;
    if (start >= m_length || n <= 0)
        return result;
    // Compared by subtraction because start + n could overflow. For "hello", start 3 and n 10 give
    // "lo". Offsets are bytes, so a cut can fall inside a multi-byte character.
    if (n > m_length - start)
        n = m_length - start;
    result.SetBytes(m_text + start, n);
    return result;
}

KxString KxString::Concat(const char* left, const char* right)
{
    KxString result(left);
    result.Append(right);
    return result;
}

KxString KxString::Trimmed() const
{
    int32_t begin = 0, end = m_length;
    while (begin < end && IsTrimSpace(static_cast<unsigned char>(m_text[begin])))
        ++begin;
    // Text made only of spaces has already brought begin up to end, so this loop does not run and
    // the result is empty.
    while (end > begin && IsTrimSpace(static_cast<unsigned char>(m_text[end - 1])))
        --end;
    KxString result;
    result.SetBytes(m_text + begin, end - begin);
    return result;
}

void KxString::MakeLower()
{
    // ASCII letters change in place, one byte for one byte, so the length and the cached character
    // count stay valid.
    for (int32_t i = 0; i < m_length; ++i)
        if (m_text[i] >= 'A' && m_text[i] <= 'Z')
            m_text[i] = static_cast<char>(m_text[i] + 32);
}

void KxString::MakeUpper()
{
    for (int32_t i = 0; i < m_length; ++i)
        if (m_text[i] >= 'a' && m_text[i] <= 'z')
            m_text[i] = static_cast<char>(m_text[i] - 32);
}

// Works in two passes: the first counts the matches to size the buffer exactly, the second fills
// it. Both must step through the text in the same way, or the buffer would not match what is
// written. find and with may point into this string, since the old buffer is freed only at the
// end.
int32_t KxString::ReplaceImpl(const char* find, const char* with, bool ignoreCase)
{
    // An empty search text would match everywhere; it replaces nothing.
    if (!find || !*find)
        return 0;
    if (!with)
        with = "";
    const int32_t findLen = static_cast<int32_t>(std::strlen(find));
    const int32_t withLen = static_cast<int32_t>(std::strlen(with));

    auto matchAt = [&](int32_t pos) {
        // Stops a match near the end from reading past the text.
        if (m_length - pos < findLen)
            return false;
        for (int32_t k = 0; k < findLen; ++k) {
            unsigned char a = static_cast<unsigned char>(m_text[pos + k]);
            unsigned char b = static_cast<unsigned char>(find[k]);
            if (ignoreCase ? StringLower(a) != StringLower(b) : a != b)
                return false;
        }
        return true;
    };

    int32_t count = 0;
    for (int32_t pos = 0; pos < m_length;) {
        if (matchAt(pos)) {
            ++count;
            // Continues after the whole match, so matches do not overlap: "aa" is found once in
            // "aaa".
            pos += findLen;
        } else {
            // Moves by whole characters, so a search does not start in the middle of a multi-byte
            // character.
            pos += StepWithin(m_text + pos, m_length - pos);
        }
    }
    if (count == 0)
        return 0;

    // Replacing "X" by "--" in "aXbX" gives 4 + 2 * (2 - 1) = 6 bytes, "a--b--". The difference is
    // negative when the new text is shorter.
    int64_t newLength = int64_t(m_length) + int64_t(count) * (withLen - findLen);
    if (newLength >= INT32_MAX)
        throw std::bad_alloc();
    char* buffer = static_cast<char*>(KxMalloc(static_cast<uint64_t>(newLength) + 1));
    int32_t out = 0;
    for (int32_t pos = 0; pos < m_length;) {
        if (matchAt(pos)) {
            std::memcpy(buffer + out, with, static_cast<size_t>(withLen));
            out += withLen;
            pos += findLen;
        } else {
            int32_t step = StepWithin(m_text + pos, m_length - pos);
            std::memcpy(buffer + out, m_text + pos, static_cast<size_t>(step));
            out += step;
            pos += step;
        }
    }
    buffer[out] = 0;
    Take(buffer, out);
    return count;
}

int32_t KxString::Replace(const char* find, const char* with)
{
    return ReplaceImpl(find, with, false);
}

int32_t KxString::ReplaceAll(const char* find, const char* with)
{
    return ReplaceImpl(find, with, true);
}

void KxString::ReplaceChar(char from, char to)
{
    if (from == to)
        return;
    for (int32_t i = 0; i < m_length; ++i)
        if (m_text[i] == from)
            m_text[i] = to;
    // Replacing by a zero byte ends the text at the first one: "a,b" with ',' turned into 0 has
    // length 1.
    m_length = static_cast<int32_t>(strnlen(m_text, static_cast<size_t>(m_length)));
    // A changed byte can join or split UTF-8 sequences, so the cached count no longer holds.
    m_charCount = -1;
}

char* KxString::CopyToNewBuffer() const
{
    char* p = static_cast<char*>(KxMalloc(static_cast<uint64_t>(m_length) + 1));
    std::memcpy(p, m_text, static_cast<size_t>(m_length) + 1);
    return p;
}

int32_t KxString::ToInt() const
{
    return KxAtoL(m_text);
}

double KxString::ToDouble() const
{
    return KxAtoF(m_text);
}

int32_t KxString::FormatV(bool append, const char* format, va_list args)
{
    if (!format)
        return -1;
    // Most short results fit at once. Otherwise vsnprintf returns the length it needs: a 100-byte
    // result gives n = 100, size becomes 101 and the second try fits.
    int32_t size = 30;
    char* buffer = static_cast<char*>(KxRealloc(nullptr, 0, static_cast<uint64_t>(size)));
    while (buffer) {
        va_list copy;
        // vsnprintf uses up the list it is given, so each try needs its own copy of args.
        va_copy(copy, args);
        int n = FormatC(buffer, static_cast<size_t>(size), format, copy);
        va_end(copy);
        if (n >= 0 && n < size) {
            // The string changes only now, after formatting into a separate buffer, so an argument
            // may be this string's own text.
            if (append)
                AppendBytes(buffer, n);
            else
                SetBytes(buffer, n);
            KxFree(buffer);
            return n;
        }
        if (n < 0) {
            // A formatter that reports only "did not fit" gets a bigger buffer;
            // one that keeps failing (an encoding error) is given up.
            if (size >= kFormatMaxBuffer)
                break;
            // Doubling from 30 reaches 983040, still below kFormatMaxBuffer, and then 1966080, the
            // last size tried.
            size *= 2;
        } else {
            // n + 1 would overflow.
            if (n == INT32_MAX)
                break;
            size = n + 1;
        }
        buffer = static_cast<char*>(KxRealloc(buffer, 0, static_cast<uint64_t>(size)));
        if (!buffer)
            return -1;
    }
    KxFree(buffer);
    return -1;
}

int32_t KxString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t n = FormatV(false, format, args);
    va_end(args);
    return n;
}

int32_t KxString::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t n = FormatV(true, format, args);
    va_end(args);
    return n;
}

// ---- KxStringArray

KxStringArray::KxStringArray(int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        m_items.push_back(std::make_unique<KxString>());
}

KxStringArray::KxStringArray(const KxStringArray& other)
{
    *this = other;
}

KxStringArray& KxStringArray::operator=(const KxStringArray& other)
{
    if (this != &other) {
        // The copies are built aside and swapped in at the end, so an exception while copying
        // leaves this array unchanged. References from an earlier Get refer to the old strings and
        // die with them.
        std::vector<std::unique_ptr<KxString>> items;
        items.reserve(other.m_items.size());
        for (const auto& s : other.m_items)
            items.push_back(std::make_unique<KxString>(*s));
        m_items.swap(items);
    }
    return *this;
}

KxStringArray::~KxStringArray() = default;

KxString& KxStringArray::Get(int32_t index)
{
    if (m_items.empty())
        m_items.push_back(std::make_unique<KxString>());
    // The reference is to the live string, so writing through an out-of-range index changes string
    // 0.
    if (index < 0 || size_t(index) >= m_items.size())
        index = 0;
    return *m_items[static_cast<size_t>(index)];
}

void KxStringArray::InsertAt(int32_t index, const KxString& s)
{
    if (index < 0)
        index = 0;
    if (size_t(index) > m_items.size())
        index = static_cast<int32_t>(m_items.size());
    // The copy is made before the insertion, so s may be a string of this array. Only pointers
    // shift; the strings themselves stay in place.
    m_items.insert(m_items.begin() + index, std::make_unique<KxString>(s));
}

void KxStringArray::Append(const KxString& s)
{
    m_items.push_back(std::make_unique<KxString>(s));
}

int32_t KxStringArray::Split(const char* text, const char* separators)
{
    if (!text)
        return GetCount();
    // Separators are decoded to code points, so a multi-byte separator matches as a whole
    // character. With null or empty separators the whole text becomes one token.
    std::u32string seps;
    for (const char* p = separators ? separators : ""; *p;) {
        int len = 0;
        seps.push_back(KxUtf8Decode(p, &len));
        p += len;
    }
    std::string token;
    for (const char* p = text; *p;) {
        int len = 0;
        uint32_t cp = KxUtf8Decode(p, &len);
        p += len;
        if (seps.find(static_cast<char32_t>(cp)) != std::u32string::npos) {
            // Leading or repeated separators leave the token empty and add nothing: ",a,,b" split
            // at "," gives "a" and "b".
            if (!token.empty()) {
                m_items.push_back(std::make_unique<KxString>(token.c_str()));
                token.clear();
            }
        } else {
            char buffer[4];
            token.append(buffer, KxUtf8Encode(cp, buffer));
        }
    }
    // The last token has no separator after it to trigger the push in the loop.
    if (!token.empty())
        m_items.push_back(std::make_unique<KxString>(token.c_str()));
    return GetCount();
}

void KxStringArray::Clear()
{
    // Destroys the strings, so references from Get end here.
    m_items.clear();
}
