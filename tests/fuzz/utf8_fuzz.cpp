// Outside text through the UTF-8 functions, strings, splitting, line analysis
// and the wide-text conversion; invariants that fail abort the run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/KxString.h"
#include "base/KxUtf8.h"
#include "base/KxWcharToMultibyte.h"
#include "base/StringToLineAnalyser.h"

// The expression runs in every build, unlike an assert, which NDEBUG removes. The do/while makes
// it one statement, so it can be the whole body of an unbraced loop.
#define CHECK(x) do { if (!(x)) std::abort(); } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // Exact-size copy so a read past the NUL is caught by the sanitizers.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    const char* t = text.data();
    // Everything below works up to the first NUL of the input: the bytes 'a', 0, 'b' have size 3
    // but len 1.
    const int32_t len = static_cast<int32_t>(std::strlen(t));

    for (const char* p = t; *p;) {
        uint32_t cp = 0;
        int n = 0;
        int r = KxUtf8DecodeChar(p, false, &cp, &n);
        CHECK(r == KX_UTF8_OK || r == KX_UTF8_TOO_LONG || r == KX_UTF8_ILLEGAL);
        if (r == KX_UTF8_OK) {
            CHECK(n >= 1 && n <= 4 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF));
            char buf[4];
            // Encoding the code point again must give the same bytes, so an overlong form can't
            // pass as OK: C0 AF read as '/' has n = 2 but encodes to one byte.
            CHECK(KxUtf8Encode(cp, buf) - buf == n && std::memcmp(buf, p, static_cast<size_t>(n)) == 0);
        }
        int step = 0;
        KxUtf8Decode(p, &step);
        // A step of 0 on malformed bytes would loop forever, and one past the NUL would leave the
        // text.
        CHECK(step >= 1 && step <= len - (p - t));
        p += step;
    }

    int32_t chars = KxUtf8CharCount(t);
    CHECK(KxUtf8ByteCount(t, chars) == len);
    // Asking for one character too many has to stop at the NUL.
    CHECK(KxUtf8Advance(t, chars + 1) == t + len);
    CHECK(KxUtf8CharCountN(t, len) == chars);
    const char* last = KxUtf8LastChar(t);
    CHECK(last >= t && last <= t + len);
    KxUtf8StrRChr(t, '/');
    KxUtf8StrIStr(t, "ab");
    KxUtf8FindNoCase(t, static_cast<int32_t>(size), "\xC3\xA9", 2);
    KxUtf8StrNCmp(t, "abc", 5);
    KxUtf8StrNICmp(t, t, chars);

    // Room for the text and its NUL only, so a longer write is out of bounds.
    std::vector<char> dest(static_cast<size_t>(len) + 1);
    CHECK(KxUtf8StrNCpy(dest.data(), t, chars + 1) == len);
    CHECK(std::strcmp(dest.data(), t) == 0);

    KxString s(t);
    CHECK(s.GetCharCount() == chars);
    s.GetCharAt(chars / 2);
    // Half of a two-byte character: replacing it can leave a lone continuation byte behind.
    s.Replace("\xC3", "x");
    s.ReplaceAll("A", "bb");
    CHECK(s.GetLength() == static_cast<int32_t>(std::strlen(s.GetText())));
    s.Format("%s|%d", t, chars);
    KxStringArray parts;
    parts.Split(t, ",\xE2\x82\xAC");
    for (int32_t i = 0; i < parts.GetCount(); ++i)
        CHECK(parts.Get(i).GetLength() > 0);
    StringToLineAnalyser lines(t, size & 1);
    for (int32_t i = 0; i < lines.GetLineCount(); ++i)
        lines.GetWordCount(i);

    // Only whole units are copied and the last one stays 0: size 5 gives 3 units, 4 bytes copied
    // and the fifth dropped.
    std::vector<char16_t> wide(size / 2 + 1, 0);
    std::memcpy(wide.data(), data, size / 2 * 2);
    wide.back() = 0;
    KxWcharToMultibyte converted(wide.data());
    // This length counts the NUL, unlike KxString's above.
    CHECK(converted.GetLength() == static_cast<int32_t>(std::strlen(converted.GetText())) + 1);
    return 0;
}
