/*
 * Walks, searches, compares, copies and converts UTF-8 text character by character. The walkers
 * take a character's length from its lead byte and do not validate; over NUL-terminated text they
 * step with KxUtf8StepLength, which stops at the NUL, while KxUtf8FindNoCase is bounded by a byte
 * count instead. Only the decoders check the bytes, through KxUtf8IsLegal. Case handling covers
 * ASCII letters alone, so it never changes a text's byte length.
 */
#include "base/KxUtf8.h"

#include <cstring>

namespace {

inline unsigned char Utf8Byte(const char* p) { return static_cast<unsigned char>(*p); }

// A stray continuation byte (0x80 to 0xBF) counts as a one-byte character, so a walk over
// malformed text still moves on. Leads from 0xF8 up give five- and six-byte lengths, which the
// decoder refuses.
inline int TrailingBytes(unsigned char b)
{
    if (b < 0xC0) return 0;
    if (b < 0xE0) return 1;
    if (b < 0xF0) return 2;
    if (b < 0xF8) return 3;
    if (b < 0xFC) return 4;
    return 5;
}

inline unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
inline unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Compares one character of la bytes at a with one of lb bytes at b; the
// ASCII letters of single-byte characters fold when ignoreCase is set.
int CompareChars(const char* a, int la, const char* b, int lb, bool ignoreCase)
{
    // Bytes decide first and length only on a tie: a against é compares 0x61 with 0xC3, so a sorts
    // first.
    int common = la < lb ? la : lb;
    for (int k = 0; k < common; ++k) {
        unsigned char ca = Utf8Byte(a + k), cb = Utf8Byte(b + k);
        if (ignoreCase && la == 1 && lb == 1) {
            // Folding to upper case places _ (0x5F) after the letters, since a then compares as
            // 0x41.
            ca = AsciiUpper(ca);
            cb = AsciiUpper(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (la != lb)
        return la < lb ? -1 : 1;
    return 0;
}

}  // namespace

int KxUtf8CharLength(const char* p)
{
    return 1 + TrailingBytes(Utf8Byte(p));
}

// For E2 82 followed by the NUL the lead byte announces three bytes but the result is 2, so a step
// never jumps over the terminator.
int KxUtf8StepLength(const char* p)
{
    if (*p == 0)
        return 0;
    int len = KxUtf8CharLength(p);
    for (int i = 1; i < len; ++i)
        if (p[i] == 0)
            return i;
    return len;
}

int32_t KxUtf8CharCount(const char* text)
{
    if (!text)
        return 0;
    int32_t count = 0;
    while (*text) {
        text += KxUtf8StepLength(text);
        ++count;
    }
    return count;
}

int32_t KxUtf8CharCountN(const char* text, int32_t n)
{
    if (!text)
        return 0;
    int32_t count = 0;
    const char* start = text;
    // Tested at the character's start: one that begins before byte n counts even if it ends after
    // it, so é with n 1 gives 1.
    while (*text && text - start < n) {
        text += KxUtf8StepLength(text);
        ++count;
    }
    return count;
}

int32_t KxUtf8ByteCount(const char* text, int32_t n)
{
    if (!text)
        return 0;
    return static_cast<int32_t>(KxUtf8Advance(text, n) - text);
}

const char* KxUtf8Advance(const char* text, int32_t n)
{
    if (!text)
        return text;
    for (int32_t i = 0; i < n && *text; ++i)
        text += KxUtf8StepLength(text);
    return text;
}

char* KxUtf8Advance(char* text, int32_t n)
{
    return const_cast<char*>(KxUtf8Advance(static_cast<const char*>(text), n));
}

const char* KxUtf8LastChar(const char* text)
{
    if (!text)
        return text;
    const char* last = text;
    for (const char* p = text; *p; p += KxUtf8StepLength(p))
        last = p;
    return last;
}

const char* KxUtf8StrChr(const char* text, char byte)
{
    if (!text)
        return nullptr;
    const char* p = text;
    for (; *p; p += KxUtf8StepLength(p))
        if (*p == byte)
            return p;
    // p stands on the terminator here; a search for 0 returns it, as strchr does.
    return byte == 0 ? p : nullptr;
}

const char* KxUtf8StrRChr(const char* text, char byte)
{
    if (!text)
        return nullptr;
    const char* found = nullptr;
    const char* p = text;
    for (; *p; p += KxUtf8StepLength(p))
        if (*p == byte)
            found = p;
    return byte == 0 ? p : found;
}

char* KxUtf8StrChr(char* text, char byte)
{
    return const_cast<char*>(KxUtf8StrChr(static_cast<const char*>(text), byte));
}

char* KxUtf8StrRChr(char* text, char byte)
{
    return const_cast<char*>(KxUtf8StrRChr(static_cast<const char*>(text), byte));
}

const char* KxUtf8StrIStr(const char* text, const char* find)
{
    if (!text || !find)
        return nullptr;
    for (const char* p = text;; p += KxUtf8StepLength(p)) {
        size_t k = 0;
        // A mismatch includes reaching the text's NUL, so this never reads past it.
        while (find[k] && AsciiLower(Utf8Byte(p + k)) == AsciiLower(Utf8Byte(find + k)))
            ++k;
        // Tested before the end of the text, so an empty find matches at once, even in empty text.
        if (!find[k])
            return p;
        if (!*p)
            return nullptr;
    }
}

const char* KxUtf8FindNoCase(const char* buffer, int32_t length, const char* find, int32_t findLength)
{
    if (!buffer || !find || length < 0 || findLength < 0 || findLength > length)
        return nullptr;
    if (findLength == 0)
        return buffer;
    int32_t pos = 0;
    // Comparing the remaining length keeps a match inside the buffer. It also ends the loop when a
    // cut-off last character pushes pos beyond length and the difference turns negative.
    while (length - pos >= findLength) {
        int32_t k = 0;
        while (k < findLength && AsciiLower(Utf8Byte(buffer + pos + k)) == AsciiLower(Utf8Byte(find + k)))
            ++k;
        if (k == findLength)
            return buffer + pos;
        pos += KxUtf8CharLength(buffer + pos);
    }
    return nullptr;
}

int KxUtf8StrNCmp(const char* a, const char* b, int32_t n)
{
    if (!a || !b)
        return (a == b) ? 0 : (a ? 1 : -1);
    for (int32_t i = 0; i < n; ++i) {
        if (!*a)
            return 0;
        int la = KxUtf8StepLength(a), lb = KxUtf8StepLength(b);
        int r = CompareChars(a, la, b, lb, false);
        if (r)
            return r;
        a += la;
        b += lb;
    }
    return 0;
}

int KxUtf8StrNICmp(const char* a, const char* b, int32_t n)
{
    if (!a || !b)
        return (a == b) ? 0 : (a ? 1 : -1);
    for (int32_t i = 0; i < n; ++i) {
        // When just one text has ended its step is 0, so CompareChars finds no common byte and
        // calls the ended text smaller.
        if (!*a && !*b)
            return 0;
        int la = KxUtf8StepLength(a), lb = KxUtf8StepLength(b);
        int r = CompareChars(a, la, b, lb, true);
        if (r)
            return r;
        a += la;
        b += lb;
    }
    return 0;
}

// Takes a count of characters but returns bytes, so dest must be sized in bytes. The NUL is
// written only when src ends before n characters are copied: with n 3, ab is terminated and abc is
// not. The result leaves the NUL out.
int32_t KxUtf8StrNCpy(char* dest, const char* src, int32_t n)
{
    if (!dest || !src)
        return 0;
    int32_t written = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!*src) {
            dest[written] = 0;
            return written;
        }
        int len = KxUtf8StepLength(src);
        std::memcpy(dest + written, src, len);
        written += len;
        src += len;
    }
    return written;
}

int32_t KxUtf8StrNCat(char* dest, const char* src, int32_t n)
{
    if (!dest)
        return 0;
    return KxUtf8StrNCpy(dest + std::strlen(dest), src, n);
}

void KxUtf8MakeLower(char* text)
{
    if (!text)
        return;
    for (char* p = text; *p;) {
        int len = KxUtf8StepLength(p);
        // Only one-byte characters change, so the text keeps its length and can be edited in
        // place.
        if (len == 1)
            *p = static_cast<char>(AsciiLower(Utf8Byte(p)));
        p += len;
    }
}

void KxUtf8UpperFirst(char* dest, const char* text)
{
    if (!dest || !text)
        return;
    // Writes one byte or none: when text starts with A or é, dest stays untouched.
    if (*text >= 'a' && *text <= 'z')
        *dest = static_cast<char>(*text - 32);
}

int KxUtf8EncodedLength(uint32_t cp)
{
    if (cp <= 0x7F) return 1;
    if (cp <= 0x7FF) return 2;
    if (cp <= 0xFFFF) return 3;
    if (cp <= 0x1FFFFF) return 4;
    if (cp <= 0x3FFFFFF) return 5;
    return 6;
}

// Returns the position after the last byte written, or dest itself when cp is above 0x10FFFF.
// 0x20AC becomes E2 82 AC.
char* KxUtf8Encode(uint32_t cp, char* dest)
{
    if (!dest || cp > 0x10FFFF)
        return dest;
    auto* d = reinterpret_cast<unsigned char*>(dest);
    if (cp <= 0x7F) {
        d[0] = static_cast<unsigned char>(cp);
        return dest + 1;
    }
    if (cp <= 0x7FF) {
        d[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        d[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return dest + 2;
    }
    if (cp <= 0xFFFF) {
        d[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        d[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        d[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return dest + 3;
    }
    d[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    d[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    d[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    d[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return dest + 4;
}

bool KxUtf8IsLegal(const uint8_t* bytes, int length)
{
    if (!bytes || length < 1 || length > 4)
        return false;
    uint8_t lead = bytes[0];
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms of
    // ASCII.
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    if (lead > 0xF4)
        return false;
    if (TrailingBytes(lead) != length - 1)
        return false;
    // Checked first to last so a NUL (never a trailing byte) ends the look.
    for (int i = 1; i < length; ++i) {
        uint8_t b = bytes[i];
        uint8_t lo = 0x80, hi = 0xBF;
        if (i == 1) {
            // The second byte's range narrows to keep out overlong forms (after E0 and F0),
            // surrogates (ED A0 80 would be U+D800) and values above 0x10FFFF (after F4).
            if (lead == 0xE0) lo = 0xA0;
            else if (lead == 0xED) hi = 0x9F;
            else if (lead == 0xF0) lo = 0x90;
            else if (lead == 0xF4) hi = 0x8F;
        }
        if (b < lo || b > hi)
            return false;
    }
    return true;
}

int KxUtf8DecodeChar(const char* bytes, bool lenient, uint32_t* codePoint, int* length)
{
    uint32_t cp = 0;
    if (codePoint) *codePoint = 0;
    if (length) *length = 0;
    if (!bytes)
        return KX_UTF8_ILLEGAL;
    auto* b = reinterpret_cast<const uint8_t*>(bytes);
    int trailing = TrailingBytes(b[0]);
    // Tested before KxUtf8IsLegal, which would turn these leads into a plain KX_UTF8_ILLEGAL.
    if (trailing >= 4)
        return KX_UTF8_TOO_LONG;
    if (!KxUtf8IsLegal(b, trailing + 1))
        return KX_UTF8_ILLEGAL;
    static const uint8_t kLeadMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
    // For C3 A9 the lead leaves 3, which shifted by six is 0xC0; the 0x29 of the second byte makes
    // it 0xE9.
    cp = b[0] & kLeadMask[trailing];
    for (int i = 1; i <= trailing; ++i)
        cp = (cp << 6) | (b[i] & 0x3F);
    if (cp > 0x10FFFF) {
        if (codePoint) *codePoint = KX_UTF8_REPLACEMENT;
        return KX_UTF8_ILLEGAL;
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) {
        if (!lenient)
            return KX_UTF8_ILLEGAL;
        cp = KX_UTF8_REPLACEMENT;
    }
    if (codePoint) *codePoint = cp;
    if (length) *length = trailing + 1;
    return KX_UTF8_OK;
}

uint32_t KxUtf8Decode(const char* bytes, int* length)
{
    uint32_t cp = 0;
    int len = 0;
    if (KxUtf8DecodeChar(bytes, true, &cp, &len) != KX_UTF8_OK) {
        cp = KX_UTF8_REPLACEMENT;
        // Bad input still yields one byte, so a decoding loop moves on; null yields 0. A NUL
        // decodes to 0 with length 1, so the loop has to look for the end itself.
        len = bytes ? 1 : 0;
    }
    if (length)
        *length = len;
    return cp;
}
