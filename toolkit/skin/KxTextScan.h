#pragma once
#include <cstdint>
#include <string>

// Skin and layout files are searched, not parsed: an element is the span from
// its opening text to the end of its closing text, an attribute the quoted
// text after name=" anywhere inside that span, both found without regard to
// case. Every scan is bounded by its span, never by a terminator.
struct KxTextSpan
{
    const char* begin = nullptr;
    const char* end = nullptr;

    bool IsValid() const { return begin != nullptr; }
    size_t Size() const { return begin ? static_cast<size_t>(end - begin) : 0; }
    std::string ToString() const { return begin ? std::string(begin, end) : std::string(); }
};

// The first occurrence of needle (case ignored) in [begin, end), or null.
const char* KxScanFind(const char* begin, const char* end, const char* needle);

// The element from its opening text to the end of its closing text; a missing
// closing text ends the element at the end of the text. Invalid when the
// opening text is absent.
KxTextSpan KxScanElement(KxTextSpan text, const char* open, const char* close);

// The text between the quotes of name="..." inside the element; invalid when
// absent or when its closing quote is missing.
KxTextSpan KxScanAttribute(KxTextSpan element, const char* name);

// Decimal after leading blanks with an optional sign, or (when allowed)
// hexadecimal after a small "0x" (digits of either case); reading stops at
// the first other character, so "0X10" is 0. Decimal saturates at the int32
// range; hexadecimal saturates past eight digits and keeps the bits.
int32_t KxScanNumber(const char* begin, const char* end, const char** stop = nullptr, bool allowHex = true);

// The attribute as a number, def when absent.
int32_t KxScanIntAttribute(KxTextSpan element, const char* name, int32_t def);
