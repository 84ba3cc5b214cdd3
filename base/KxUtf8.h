#pragma once
#include <cstdint>

// UTF-8 character functions on NUL-terminated text (unless a length is given).
// Characters are stepped by their lead byte, but no function reads past the
// terminating NUL: a sequence cut short by the NUL steps only up to it.

// Results of KxUtf8DecodeChar.
enum : int
{
    KX_UTF8_OK = 0,
    KX_UTF8_TOO_LONG = 1,  // lead byte announces 4 or 5 trailing bytes
    KX_UTF8_ILLEGAL = 3    // not a well-formed character
};

constexpr uint32_t KX_UTF8_REPLACEMENT = 0xFFFD;

// 1 + the trailing bytes announced by the first byte (1 to 6); a continuation
// byte counts as 1. Looks at the first byte only.
int KxUtf8CharLength(const char* p);

// Like KxUtf8CharLength but stops at a NUL inside the announced sequence, so
// stepping by it never leaves the text. 0 at the terminating NUL.
int KxUtf8StepLength(const char* p);

// Number of characters.
int32_t KxUtf8CharCount(const char* text);
// Characters whose first byte lies within the first n bytes (stops at NUL).
int32_t KxUtf8CharCountN(const char* text, int32_t n);
// Bytes taken by the first n characters (stops at NUL).
int32_t KxUtf8ByteCount(const char* text, int32_t n);
// Pointer n characters further (stops at NUL).
const char* KxUtf8Advance(const char* text, int32_t n);
char* KxUtf8Advance(char* text, int32_t n);
// Pointer to the last character; the text itself when empty.
const char* KxUtf8LastChar(const char* text);

// First or last character equal to an ASCII byte; null when absent.
const char* KxUtf8StrChr(const char* text, char byte);
const char* KxUtf8StrRChr(const char* text, char byte);
char* KxUtf8StrChr(char* text, char byte);
char* KxUtf8StrRChr(char* text, char byte);

// First character start where text matches find ignoring ASCII case; null when absent.
const char* KxUtf8StrIStr(const char* text, const char* find);
// The same inside a buffer of length bytes (need not be NUL-terminated).
const char* KxUtf8FindNoCase(const char* buffer, int32_t length, const char* find, int32_t findLength);

// Character-wise comparison of at most n characters; 0 also when a ends first
// (a prefix of b compares equal). Nonzero (-1 or 1) at the first differing character.
int KxUtf8StrNCmp(const char* a, const char* b, int32_t n);
// At most n characters, ASCII letters compared without regard to case; 0 when
// equal up to n characters or where both texts end.
int KxUtf8StrNICmp(const char* a, const char* b, int32_t n);

// Copies at most n whole characters and returns the bytes written; writes a
// NUL only when src ends first. dest must hold them.
int32_t KxUtf8StrNCpy(char* dest, const char* src, int32_t n);
// KxUtf8StrNCpy at the end of dest.
int32_t KxUtf8StrNCat(char* dest, const char* src, int32_t n);

// Lower-cases the single-byte characters in place.
void KxUtf8MakeLower(char* text);
// When the first character of text is a single byte a-z, writes its upper-case
// form at dest (dest may equal text).
void KxUtf8UpperFirst(char* dest, const char* text);

// 1 up to 0x7F, 2 up to 0x7FF, 3 up to 0xFFFF, 4 up to 0x1FFFFF, 5 up to 0x3FFFFFF, else 6.
int KxUtf8EncodedLength(uint32_t codePoint);
// Writes 1 to 4 bytes and returns the end; above 0x10FFFF writes nothing and returns dest.
char* KxUtf8Encode(uint32_t codePoint, char* dest);

// Whether length bytes form one well-formed character (stops at the first bad byte).
bool KxUtf8IsLegal(const uint8_t* bytes, int length);

// Decodes one character. Returns KX_UTF8_OK with the code point and length, or
// KX_UTF8_TOO_LONG / KX_UTF8_ILLEGAL with code point 0 (or U+FFFD) and length 0.
// Never reads past a NUL.
int KxUtf8DecodeChar(const char* bytes, bool lenient, uint32_t* codePoint, int* length);

// Lenient decode for stepping: the code point and its byte length. A byte that
// begins no well-formed character gives U+FFFD with length 1; NUL gives 0, length 1.
uint32_t KxUtf8Decode(const char* bytes, int* length);
