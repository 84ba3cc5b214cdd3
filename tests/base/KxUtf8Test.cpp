/*
 * Pins down the UTF-8 helpers with tables of byte strings and expected results. Strict decoding
 * accepts only well-formed characters, while the stepping, counting, searching and copying helpers
 * must also cope with malformed text without passing its NUL or the given length. Counts passed to
 * the compare, copy and advance helpers are in characters, but the copy helpers return bytes, and
 * KxUtf8CharCountN and KxUtf8FindNoCase take byte lengths. Case handling is exercised on ASCII
 * letters, with accented ones expected to stay as they are.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/KxUtf8.h"

namespace {

struct DecodeCase
{
    const char* name;
    // One character or a broken piece of one. c_str() adds a NUL, which is what a truncated
    // sequence meets in place of its next continuation byte.
    std::string bytes;
    bool lenient;
    int result;
    // Expected value, zero on failure. For the euro row, E2 82 AC gives (0x2 << 12) + (0x02 << 6)
    // + 0x2C = 0x20AC.
    uint32_t codePoint;
    int length;
};

class KxUtf8DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KxUtf8DecodeTest, Decodes)
{
    const auto& c = GetParam();
    // Starting values that no row expects, so the zeros demanded on failure prove that both
    // outputs were written.
    uint32_t cp = 12345;
    int len = 99;
    EXPECT_EQ(KxUtf8DecodeChar(c.bytes.c_str(), c.lenient, &cp, &len), c.result);
    EXPECT_EQ(cp, c.codePoint);
    EXPECT_EQ(len, c.length);
    // The legality check must agree with the decoder: true only when decoding succeeds and the
    // character fills the whole string.
    EXPECT_EQ(KxUtf8IsLegal(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                            static_cast<int>(c.bytes.size())),
              c.result == KX_UTF8_OK && c.length == static_cast<int>(c.bytes.size()));
}

// Valid rows sit on the edges of each length and of the surrogate gap; the rest step just outside.
// Malformed sequences expect 3, while the old five- and six-byte leads expect 1. The lenient flag
// rescues none of the bad rows that set it.
INSTANTIATE_TEST_SUITE_P(
    Table, KxUtf8DecodeTest,
    ::testing::Values(
        DecodeCase{"ascii", "A", false, 0, 0x41, 1},
        DecodeCase{"two_byte", "\xC3\xA9", false, 0, 0xE9, 2},
        DecodeCase{"euro", "\xE2\x82\xAC", false, 0, 0x20AC, 3},
        DecodeCase{"four_byte", "\xF0\x9F\x8E\xB5", false, 0, 0x1F3B5, 4},
        DecodeCase{"max", "\xF4\x8F\xBF\xBF", false, 0, 0x10FFFF, 4},
        DecodeCase{"lowest_two_byte", "\xC2\x80", false, 0, 0x80, 2},
        DecodeCase{"lowest_three_byte", "\xE0\xA0\x80", false, 0, 0x800, 3},
        DecodeCase{"before_surrogates", "\xED\x9F\xBF", false, 0, 0xD7FF, 3},
        DecodeCase{"after_surrogates", "\xEE\x80\x80", false, 0, 0xE000, 3},
        DecodeCase{"overlong_nul", "\xC0\x80", false, 3, 0, 0},
        DecodeCase{"overlong_slash", "\xC1\xAF", true, 3, 0, 0},
        DecodeCase{"overlong_three", "\xE0\x80\xAF", false, 3, 0, 0},
        DecodeCase{"overlong_four", "\xF0\x80\x80\xAF", false, 3, 0, 0},
        DecodeCase{"surrogate", "\xED\xA0\x80", false, 3, 0, 0},
        DecodeCase{"surrogate_lenient", "\xED\xBF\xBF", true, 3, 0, 0},
        DecodeCase{"above_max", "\xF4\x90\x80\x80", false, 3, 0, 0},
        DecodeCase{"lead_f5", "\xF5\x80\x80\x80", false, 3, 0, 0},
        DecodeCase{"lone_continuation", "\x80", false, 3, 0, 0},
        DecodeCase{"bad_trail", "\xC3\x41", false, 3, 0, 0},
        DecodeCase{"truncated_two", "\xC3", false, 3, 0, 0},
        DecodeCase{"truncated_three", "\xE2\x82", false, 3, 0, 0},
        DecodeCase{"truncated_four", "\xF0\x9F\x8E", true, 3, 0, 0},
        DecodeCase{"five_byte_lead", "\xF8\x88\x80\x80\x80", false, 1, 0, 0},
        DecodeCase{"six_byte_lead", "\xFC\x84\x80\x80\x80\x80", true, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KxUtf8Test, LenientDecodeStepsOverBadBytes)
{
    // Bad input yields the replacement character and a length of 1, so a loop moves on by one
    // byte. The empty string also reports length 1, so a caller must test for code point 0 before
    // advancing or it steps over the terminator.
    struct Case { const char* bytes; uint32_t cp; int len; } cases[] = {
        {"\xC3\xA9", 0xE9, 2}, {"\x80", KX_UTF8_REPLACEMENT, 1}, {"\xC3", KX_UTF8_REPLACEMENT, 1},
        {"\xFC\x80", KX_UTF8_REPLACEMENT, 1}, {"", 0, 1}};
    for (const auto& c : cases) {
        int len = 0;
        EXPECT_EQ(KxUtf8Decode(c.bytes, &len), c.cp) << c.bytes;
        EXPECT_EQ(len, c.len);
    }
}

TEST(KxUtf8Test, IsLegalChecksLengthAgainstLead)
{
    // An ASCII lead claims one byte, so a length of 2 is refused even though the second byte looks
    // like a continuation.
    const uint8_t ascii2[] = {0x41, 0x80};
    const uint8_t e9[] = {0xC3, 0xA9};
    EXPECT_FALSE(KxUtf8IsLegal(ascii2, 2));
    EXPECT_FALSE(KxUtf8IsLegal(e9, 1));
    EXPECT_TRUE(KxUtf8IsLegal(e9, 2));
    EXPECT_FALSE(KxUtf8IsLegal(e9, 0));
    EXPECT_FALSE(KxUtf8IsLegal(nullptr, 1));
}

TEST(KxUtf8Test, EncodeRoundTripsAndRefusesAboveMax)
{
    // Both sides of each length boundary. Surrogates are left out because the strict decoder
    // refuses them.
    const uint32_t points[] = {0, 0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    for (uint32_t cp : points) {
        // Zero-filled because the encoder's result is decoded as a string below and needs a
        // terminator.
        char buf[8] = {};
        char* end = KxUtf8Encode(cp, buf);
        ASSERT_EQ(end - buf, KxUtf8EncodedLength(cp)) << std::hex << cp;
        // Code point 0 leaves buf reading as an empty string, so only its encoded length is
        // checked.
        if (cp == 0)
            continue;
        uint32_t back = 0;
        int len = 0;
        EXPECT_EQ(KxUtf8DecodeChar(buf, false, &back, &len), KX_UTF8_OK);
        EXPECT_EQ(back, cp);
        EXPECT_EQ(len, end - buf);
    }
    // Filled with a marker to show that a refused code point writes nothing and returns the start
    // pointer.
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(KxUtf8Encode(0x110000, buf), buf);
    EXPECT_EQ(buf[0], 'x');
    // Surrogates are encoded like any other code point.
    EXPECT_EQ(KxUtf8Encode(0xD800, buf) - buf, 3);
    EXPECT_EQ(std::memcmp(buf, "\xED\xA0\x80", 3), 0);
}

TEST(KxUtf8Test, EncodedLengthBands)
{
    // The bands run on to six bytes, beyond what KxUtf8Encode accepts: 0x110000 has a length of 4
    // here but is refused there. A length therefore doesn't mean the value can be encoded.
    struct Case { uint32_t cp; int len; } cases[] = {
        {0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x1FFFFF, 4},
        {0x200000, 5}, {0x3FFFFFF, 5}, {0x4000000, 6}, {0xFFFFFFFF, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(KxUtf8EncodedLength(c.cp), c.len) << std::hex << c.cp;
}

TEST(KxUtf8Test, CharLengthFromLeadByte)
{
    // Only the lead byte counts, so the result is what the byte claims, not what is present.
    // Continuation bytes and NUL give 1, and leads the decoder refuses, such as 0xC0, still give
    // their nominal length.
    struct Case { unsigned char b; int len; } cases[] = {
        {0x00, 1}, {0x41, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
        {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFF, 6}};
    for (const auto& c : cases) {
        char s[2] = {static_cast<char>(c.b), 0};
        EXPECT_EQ(KxUtf8CharLength(s), c.len) << int(c.b);
    }
}

// "é€" (2 + 3 bytes).
const char kMixed[] = "\xC3\xA9\xE2\x82\xAC";

TEST(KxUtf8Test, CountingAndStepping)
{
    EXPECT_EQ(KxUtf8CharCount(kMixed), 2);
    EXPECT_EQ(KxUtf8ByteCount(kMixed, 1), 2);
    EXPECT_EQ(KxUtf8ByteCount(kMixed, 2), 5);
    // Asking for more characters than exist stops at the end of the text.
    EXPECT_EQ(KxUtf8ByteCount(kMixed, 9), 5);
    // The limit is in bytes, and a character counts once its lead byte lies within it. The euro
    // sign starts at offset 2, so a limit of 2 gives one character and a limit of 3 gives two.
    EXPECT_EQ(KxUtf8CharCountN(kMixed, 1), 1);
    EXPECT_EQ(KxUtf8CharCountN(kMixed, 2), 1);
    EXPECT_EQ(KxUtf8CharCountN(kMixed, 3), 2);
    EXPECT_EQ(KxUtf8CharCountN(kMixed, 100), 2);
    EXPECT_EQ(KxUtf8Advance(kMixed, 1), kMixed + 2);
    EXPECT_EQ(KxUtf8Advance(kMixed, 5), kMixed + 5);
    EXPECT_EQ(KxUtf8LastChar(kMixed), kMixed + 2);
    const char* empty = "";
    EXPECT_EQ(KxUtf8LastChar(empty), empty);
    EXPECT_EQ(KxUtf8CharCount(""), 0);
}

TEST(KxUtf8Test, TruncatedSequenceNeverStepsPastNul)
{
    // Each text ends inside a multi-byte character; the byte after the NUL is a
    // guard that stepping must not reach.
    struct Case { const char* bytes; size_t len; int chars; } cases[] = {
        {"a\xE2\x82\0Z", 3, 2}, {"\xF0\0Z", 1, 1}, {"\xFC\x80\0Z", 2, 1}, {"ab\xC3\0Z", 3, 3}};
    // In the first case, E2 claims three bytes but only 82 follows, so the fragment counts as one
    // character: two in all, over three bytes. Trusting the claim would jump over the NUL and find
    // the Z.
    for (const auto& c : cases) {
        EXPECT_EQ(KxUtf8CharCount(c.bytes), c.chars);
        EXPECT_EQ(KxUtf8Advance(c.bytes, 10), c.bytes + c.len);
        EXPECT_EQ(KxUtf8ByteCount(c.bytes, 10), static_cast<int32_t>(c.len));
        EXPECT_EQ(KxUtf8StrChr(c.bytes, 'Z'), nullptr);
        EXPECT_EQ(KxUtf8StrRChr(c.bytes, 'Z'), nullptr);
        EXPECT_EQ(KxUtf8StrIStr(c.bytes, "Z"), nullptr);
        EXPECT_LT(KxUtf8LastChar(c.bytes), c.bytes + c.len);
        char dest[16];
        std::memset(dest, 'q', sizeof dest);
        EXPECT_EQ(KxUtf8StrNCpy(dest, c.bytes, 10), static_cast<int32_t>(c.len));
        // One byte more than the text, so the copied NUL is checked too.
        EXPECT_EQ(std::memcmp(dest, c.bytes, c.len + 1), 0);
        // Unlike KxUtf8CharLength, which gives 1 for a NUL, the step length is 0 there, which
        // keeps a walk at the terminator.
        EXPECT_EQ(KxUtf8StepLength(c.bytes + c.len), 0);
    }
}

TEST(KxUtf8Test, ByteSearch)
{
    // The accented letter takes offsets 2 and 3, which puts the second slash at 4.
    const char* path = "a/\xC3\xA9/b";
    EXPECT_EQ(KxUtf8StrChr(path, '/'), path + 1);
    EXPECT_EQ(KxUtf8StrRChr(path, '/'), path + 4);
    EXPECT_EQ(KxUtf8StrChr(path, 'x'), nullptr);
    EXPECT_EQ(KxUtf8StrRChr(path, 'x'), nullptr);
    // A continuation byte equal to the searched byte is never a match.
    const char* trap = "\xC3\xA9";
    EXPECT_EQ(KxUtf8StrChr(trap, '\xA9'), nullptr);
}

TEST(KxUtf8Test, CaseInsensitiveSearch)
{
    const char* text = "Voice \xC3\xA9 BASS bass";
    // The first match wins whatever its case: BASS at offset 9, not the exact bass after it.
    EXPECT_EQ(KxUtf8StrIStr(text, "bass"), text + 9);
    EXPECT_EQ(KxUtf8StrIStr(text, "VOICE"), text);
    EXPECT_EQ(KxUtf8StrIStr(text, "drums"), nullptr);
    EXPECT_EQ(KxUtf8StrIStr(text, ""), text);

    // Has no terminator, so the search can rely only on the lengths it is given.
    const char buffer[] = {'x', 'A', 'b', 'C', 'a', 'b'};
    EXPECT_EQ(KxUtf8FindNoCase(buffer, 6, "abc", 3), buffer + 1);
    EXPECT_EQ(KxUtf8FindNoCase(buffer, 6, "ab", 2), buffer + 1);
    EXPECT_EQ(KxUtf8FindNoCase(buffer + 3, 3, "ab", 2), buffer + 4);
    // Bounded: a match would need a byte past the length.
    EXPECT_EQ(KxUtf8FindNoCase(buffer, 5, "cab", 3), nullptr);
    EXPECT_EQ(KxUtf8FindNoCase(buffer, 2, "abc", 3), nullptr);
    // A lead byte at the end of the buffer does not let the search step past it.
    const char lead[] = {'a', '\xF0'};
    EXPECT_EQ(KxUtf8FindNoCase(lead, 2, "z", 1), nullptr);
}

TEST(KxUtf8Test, CharacterComparison)
{
    // The comparison isn't symmetric: it ends as equal when a runs out, but not when b does. A
    // zero result therefore means a is a prefix of b or the first n characters match, not that the
    // strings are equal.
    struct Case { const char* a; const char* b; int n; bool equal; } cases[] = {
        {"abc", "abc", 3, true},
        {"abc", "abd", 2, true},
        {"abc", "abd", 3, false},
        {"ab", "abc", 5, true},          // a prefix of b compares equal
        {"abc", "ab", 5, false},         // b ending first does not
        {"\xC3\xA9x", "\xC3\xA8x", 2, false},
        {"\xC3\xA9", "e", 1, false},     // different byte lengths
        {"", "anything", 3, true},
        {"x", "y", 0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(KxUtf8StrNCmp(c.a, c.b, c.n) == 0, c.equal) << c.a << " / " << c.b;
    EXPECT_LT(KxUtf8StrNCmp("abc", "abd", 3), 0);
    EXPECT_GT(KxUtf8StrNCmp("abd", "abc", 3), 0);
}

TEST(KxUtf8Test, CaseInsensitiveComparison)
{
    // Here a shorter string on either side is unequal unless n is reached first, unlike
    // KxUtf8StrNCmp. The accented pair shares the lead byte C3 and differs only in the second, so
    // n = 1 must cover both bytes.
    struct Case { const char* a; const char* b; int n; bool equal; } cases[] = {
        {"Hello", "hELLO", 5, true},
        {"Hello", "help", 3, true},
        {"Hello", "help", 4, false},
        {"ab", "ab", 10, true},          // both end
        {"ab", "abc", 10, false},
        {"abc", "ab", 10, false},
        {"\xC3\xA9", "\xC3\xA8", 1, false},  // whole characters, not just lead bytes
        {"\xC3\xA9", "\xC3\xA9", 1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(KxUtf8StrNICmp(c.a, c.b, c.n) == 0, c.equal) << c.a << " / " << c.b;
}

TEST(KxUtf8Test, CopyWholeCharacters)
{
    char dest[16];
    std::memset(dest, 'q', sizeof dest);
    // Returns the bytes copied without the NUL: 2 + 3 = 5.
    EXPECT_EQ(KxUtf8StrNCpy(dest, kMixed, 3), 5);  // two characters: both and the NUL
    EXPECT_STREQ(dest, kMixed);

    // The literal is split because a hex escape takes every hex digit that follows, and b, c and d
    // are hex digits.
    const char* five = "a\xC3\xA9" "bcd";
    std::memset(dest, 'q', sizeof dest);
    // Three characters are a, the accented letter and b: 1 + 2 + 1 = 4 bytes. The source goes on,
    // so the caller has to terminate the copy.
    EXPECT_EQ(KxUtf8StrNCpy(dest, five, 3), 4);
    EXPECT_EQ(std::memcmp(dest, "a\xC3\xA9" "b", 4), 0);
    EXPECT_EQ(dest[4], 'q');  // no NUL when src goes on

    char cat[16] = "x";
    // Returns only the bytes appended, 2, not the new total of 3.
    EXPECT_EQ(KxUtf8StrNCat(cat, kMixed, 1), 2);
    EXPECT_EQ(std::memcmp(cat, "x\xC3\xA9", 3), 0);
}

TEST(KxUtf8Test, CaseChanges)
{
    // The capital accented letter, C3 89, must come through unchanged while the ASCII letters
    // around it are lowered.
    char text[] = "ABC \xC3\x89 Xy";
    KxUtf8MakeLower(text);
    EXPECT_STREQ(text, "abc \xC3\x89 xy");

    char word[] = "voice";
    // Source and destination are the same buffer, so the function has to work in place.
    KxUtf8UpperFirst(word, word);
    EXPECT_STREQ(word, "Voice");
    char accented[] = "\xC3\xA9t\xC3\xA9";
    KxUtf8UpperFirst(accented, accented);
    EXPECT_STREQ(accented, "\xC3\xA9t\xC3\xA9");
}

}  // namespace
