/*
 * Converts UTF-16 or platform wide text to UTF-8 held by the converter object. Both constructors
 * wrap a walk over the code points in a lambda, and Convert runs it twice: once to add up the
 * bytes, once to write them. The walks replace bad units first, so both passes see the same valid
 * code points.
 */
#include "base/KxWcharToMultibyte.h"

#include <string>

#include "base/KxMemory.h"
#include "base/KxUtf8.h"

namespace {

// Code points of a UTF-16 text; unpaired surrogates become U+FFFD.
template <typename F>
void ForEachUtf16(const char16_t* text, F&& emit)
{
    for (const char16_t* p = text; *p; ++p) {
        uint32_t c = *p;
        // p[1] is at worst the terminating NUL, which fails the range test. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = KX_UTF8_REPLACEMENT;
        }
        emit(c);
    }
}

template <typename F>
void ForEachWide(const wchar_t* text, F&& emit)
{
    if constexpr (sizeof(wchar_t) == 2) {
        ForEachUtf16(reinterpret_cast<const char16_t*>(text), emit);
    } else {
        for (const wchar_t* p = text; *p; ++p) {
            uint32_t c = static_cast<uint32_t>(*p);
            if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
                c = KX_UTF8_REPLACEMENT;
            emit(c);
        }
    }
}

// Sizes first (including the NUL), then converts into a zero-filled buffer.
template <typename Walk>
char* Convert(Walk&& walk, int32_t* length)
{
    uint64_t size = 1;
    walk([&](uint32_t c) { size += static_cast<uint64_t>(KxUtf8EncodedLength(c)); });
    if (size > INT32_MAX)
        size = 1;  // too long for the length field: give the empty text
    // The second pass writes size - 1 bytes, so the zero fill supplies the final NUL.
    char* text = static_cast<char*>(KxCalloc(size, 1));
    if (size > 1) {
        char* out = text;
        walk([&](uint32_t c) { out = KxUtf8Encode(c, out); });
    }
    *length = static_cast<int32_t>(size);
    return text;
}

}  // namespace

KxWcharToMultibyte::KxWcharToMultibyte(const char16_t* text)
{
    // A null text emits nothing: size stays 1 and the result is an empty string.
    m_text = Convert([&](auto&& emit) { if (text) ForEachUtf16(text, emit); }, &m_length);
}

KxWcharToMultibyte::KxWcharToMultibyte(const wchar_t* text)
{
    m_text = Convert([&](auto&& emit) { if (text) ForEachWide(text, emit); }, &m_length);
}

KxWcharToMultibyte::~KxWcharToMultibyte()
{
    KxFree(m_text);
}

KxMultibyteToWchar::~KxMultibyteToWchar()
{
    KxFree(m_text);
}
