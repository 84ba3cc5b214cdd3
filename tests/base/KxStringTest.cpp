/*
 * Pins down the behaviour of the string class, the plain text functions beside it, the string
 * array and the UTF-16 and wide character converter. The tests build small values, change them in
 * place and compare text, byte length and character count, which differ once UTF-8 sequences are
 * present. Null pointers, negative counts, embedded NULs and arguments that point into the
 * string's own buffer are treated as ordinary input with a defined result. Number formatting and
 * parsing are also run under a locale with a decimal comma, and must not follow it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/KxMemory.h"
#include "base/KxString.h"
#include "base/KxWcharToMultibyte.h"
#include "tests/common/CommaLocale.h"

namespace {

TEST(KxStringTest, EmptyStringsAreAlike)
{
    // Four ways to get an empty string, including a null pointer with a non-zero count. GetText
    // returns "" for them, not null, so callers can use it unchecked.
    KxString a;
    KxString b(nullptr);
    KxString c("xyz", 0);
    KxString d(nullptr, 5);
    for (const KxString* s : {&a, &b, &c, &d}) {
        EXPECT_EQ(s->GetLength(), 0);
        EXPECT_EQ(s->GetCharCount(), 0);
        EXPECT_STREQ(s->GetText(), "");
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_FALSE(s->IsNotEmpty());
    }
}

TEST(KxStringTest, ByteConstructorIsBoundedCopy)
{
    KxString s("abcdef", 3);
    EXPECT_STREQ(s.GetText(), "abc");
    EXPECT_EQ(s.GetLength(), 3);
    // The constructor stops at the first NUL even when the count reaches further. Assign with a
    // count, tested below, keeps the NUL and the bytes after it.
    KxString t("ab\0cd", 5);
    EXPECT_STREQ(t.GetText(), "ab");
    EXPECT_EQ(t.GetLength(), 2);
}

TEST(KxStringTest, AssignVariants)
{
    KxString s("old");
    s.Assign("new text");
    EXPECT_STREQ(s.GetText(), "new text");
    s.Assign(nullptr);
    EXPECT_EQ(s.GetLength(), 0);
    s.Assign("a\0b", 3);
    EXPECT_EQ(s.GetLength(), 3);
    // Four bytes take in the embedded NUL and the terminator after "b", which a plain string
    // comparison would miss.
    EXPECT_EQ(std::memcmp(s.GetText(), "a\0b", 4), 0);
    // A negative count empties the string; it does not mean "up to the terminator".
    s.Assign("abc", -1);
    EXPECT_EQ(s.GetLength(), 0);
    s.Assign("abc", 0);
    EXPECT_STREQ(s.GetText(), "");
    // The count is in characters, not bytes: two characters here are 2 + 1 = 3 bytes, and a
    // sequence is not split.
    s.AssignChars("\xC3\xA9t\xC3\xA9", 2);
    EXPECT_STREQ(s.GetText(), "\xC3\xA9t");
    s.AssignByte('Q');
    EXPECT_STREQ(s.GetText(), "Q");
    s.AssignByte(0);
    EXPECT_EQ(s.GetLength(), 0);
    // Spelled as a subtraction because 2147483648 does not fit in an int before the minus sign is
    // applied.
    s.AssignInt(-2147483647 - 1);
    EXPECT_STREQ(s.GetText(), "-2147483648");
    // The source lies inside the buffer being replaced, so its bytes must be taken before that
    // buffer is overwritten or freed.
    s.Assign(s.GetText() + 1);  // from its own buffer
    EXPECT_STREQ(s.GetText(), "2147483648");
}

TEST(KxStringTest, CopyKeepsEmbeddedBytes)
{
    KxString s("ab");
    // AppendBytes is needed to get a NUL inside, since the constructor would stop there. Copying
    // must go by length: a copy by terminator would give 2 bytes instead of 4.
    s.AppendBytes("\0c", 2);
    KxString copy(s);
    EXPECT_EQ(copy.GetLength(), 4);
    EXPECT_TRUE(copy.Equals(s));
    KxString other;
    other = s;
    EXPECT_TRUE(other.Equals(s));
    // Self-assignment must not drop the text before copying it.
    other = other;
    EXPECT_EQ(other.GetLength(), 4);
}

TEST(KxStringTest, AppendAndCharCount)
{
    KxString s("abc");
    s.Append("\xC3\xA9");
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(s.GetCharCount(), 4);
    // None of these four calls adds anything: null, empty text, null with a count, and a count of
    // zero.
    s.Append(nullptr);
    s.Append("");
    s.AppendBytes(nullptr, 3);
    s.AppendBytes("zz", 0);
    EXPECT_EQ(s.GetLength(), 5);
    s += "d";
    s.AppendByte('!');
    s.AppendCodePoint(0x20AC);
    s.AppendCodePoint(0x110000);  // nothing
    // The literal is split because a hex escape runs on through following hex digits, and "d"
    // would be taken as part of \xA9.
    EXPECT_STREQ(s.GetText(), "abc\xC3\xA9" "d!\xE2\x82\xAC");
    EXPECT_EQ(s.GetCharCount(), 7);
    s += KxString("x");
    EXPECT_EQ(s.GetCharCount(), 8);
    // The text being read is also the one that grows, so the append must work from the original 8
    // characters and stop there.
    s.Append(s);  // from itself
    EXPECT_EQ(s.GetCharCount(), 16);
    s.Clear();
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetCharCount(), 0);
}

TEST(KxStringTest, GetCharAt)
{
    KxString s("a\xC3\xA9\xE2\x82\xAC");
    // The index counts characters, so 2 finds the euro sign although it starts at byte 3. An index
    // outside the text, negative or too large, gives 0.
    struct Case { int n; uint32_t cp; } cases[] = {{0, 'a'}, {1, 0xE9}, {2, 0x20AC}, {3, 0}, {99, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(s.GetCharAt(c.n), c.cp) << c.n;
    // A lead byte without its continuation reads as U+FFFD and still counts as one character.
    KxString bad("\xC3");
    EXPECT_EQ(bad.GetCharAt(0), 0xFFFDu);
    EXPECT_EQ(bad.GetCharCount(), 1);
}

TEST(KxStringTest, Comparisons)
{
    KxString s("Bass");
    EXPECT_EQ(s.Compare("Bass"), 0);
    // The result is reduced to -1, 0 or 1, whatever the distance between the differing bytes.
    EXPECT_EQ(s.Compare("Bast"), -1);
    EXPECT_EQ(s.Compare("Bas"), 1);
    EXPECT_EQ(KxString("\xC3\xA9").Compare("z"), 1);  // unsigned bytes
    // StartsWith follows the compare convention: 0 means that the prefix matches. Used directly as
    // a condition it reads the wrong way round.
    EXPECT_EQ(s.StartsWith("Ba"), 0);
    EXPECT_NE(s.StartsWith("ba"), 0);
    EXPECT_NE(s.StartsWith("Basses"), 0);
    EXPECT_EQ(s.ICompare("bASS"), 0);
    EXPECT_EQ(s.NCompare("Bat", 2), 0);
    EXPECT_NE(s.NCompare("Bat", 3), 0);
    EXPECT_TRUE(s.Equals("Bass"));
    EXPECT_FALSE(s.Equals("Bas"));
    // A null pointer is equal to an empty string.
    EXPECT_TRUE(KxString().Equals(nullptr));
}

TEST(KxStringTest, Searching)
{
    KxString s("a/b\xC3\xA9/c");
    EXPECT_EQ(s.IndexOf("/"), 1);
    // Positions are byte offsets. The accented letter takes bytes 3 and 4, so the second slash is
    // at 5 although it is the fifth character, with index 4.
    EXPECT_EQ(s.IndexOf("/c"), 5);
    EXPECT_EQ(s.IndexOf("x"), -1);
    // Find and FindChar return pointers into the string's own text, not copies, and null when
    // nothing matches.
    EXPECT_EQ(s.Find("b"), s.GetText() + 2);
    EXPECT_EQ(s.Find("zz"), nullptr);
    EXPECT_EQ(s.FindChar('/'), s.GetText() + 1);
    EXPECT_EQ(s.FindLastChar('/'), s.GetText() + 5);
    EXPECT_EQ(s.FindChar('x'), nullptr);
}

TEST(KxStringTest, Substring)
{
    KxString s("hello");
    // A negative start is moved to 0 and the count is kept, so {-2, 2} gives "he". A count that
    // runs too far is cut to what is left, and a start at or beyond the end gives an empty string.
    struct Case { int start, n; const char* expected; } cases[] = {
        {2, 10, "llo"}, {7, 2, ""}, {0, 5, "hello"}, {1, 0, ""}, {1, -3, ""}, {5, 1, ""}, {-2, 2, "he"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(s.Substring(c.start, c.n).GetText(), c.expected) << c.start << "," << c.n;
        EXPECT_STREQ(s.Mid(c.start, c.n).GetText(), c.expected);
    }
}

TEST(KxStringTest, ConcatAndTrim)
{
    EXPECT_STREQ(KxString::Concat("ab", "cd").GetText(), "abcd");
    EXPECT_STREQ(KxString::Concat(nullptr, "cd").GetText(), "cd");
    // Form feed and vertical tab are trimmed along with the usual blanks, while the space between
    // the words stays.
    EXPECT_STREQ(KxString(" \t\r\n\v\fmid dle \n").Trimmed().GetText(), "mid dle");
    // The no-break space is a two-byte sequence and is not treated as white space.
    EXPECT_STREQ(KxString("\xC2\xA0x\xC2\xA0").Trimmed().GetText(), "\xC2\xA0x\xC2\xA0");
    EXPECT_STREQ(KxString("   ").Trimmed().GetText(), "");
}

TEST(KxStringTest, CaseInPlace)
{
    // Case changes touch ASCII letters alone; both bytes of an accented letter pass through
    // unchanged in either direction.
    KxString s("Mix \xC3\x89t\xC3\xA9 A-z");
    s.MakeLower();
    EXPECT_STREQ(s.GetText(), "mix \xC3\x89t\xC3\xA9 a-z");
    s.MakeUpper();
    EXPECT_STREQ(s.GetText(), "MIX \xC3\x89T\xC3\xA9 A-Z");
}

// One replacement, with the text and the number of matches expected afterwards. ignoreCase selects
// the method: ReplaceAll matches without regard to case, Replace matches exactly, and both replace
// every match.
struct ReplaceCase
{
    const char* text;
    const char* find;
    const char* with;
    bool ignoreCase;
    const char* expected;
    int count;
};

TEST(KxStringTest, Replace)
{
    // Matching runs left to right without overlap: "aaa" holds one "aa", and the leftover "a" is
    // kept. An empty or null search text changes nothing, while a null replacement deletes the
    // match.
    const ReplaceCase cases[] = {
        {"aaaa", "aa", "b", false, "bb", 2},
        {"aaa", "aa", "b", false, "ba", 1},
        {"abc", "x", "y", false, "abc", 0},
        {"abca", "A", "Z", true, "ZbcZ", 2},
        {"abca", "A", "Z", false, "abca", 0},
        {"one two", " ", "", false, "onetwo", 1},
        {"x", "x", "longer text", false, "longer text", 1},
        {"abc", "", "y", false, "abc", 0},
        {"abc", nullptr, "y", false, "abc", 0},
        {"abc", "b", nullptr, false, "ac", 1},
        // A match never starts inside a multi-byte character.
        {"\xC3\xA9\xA9", "\xA9", "!", false, "\xC3\xA9!", 1},
        {"\r\n\r\n", "\r\n", "\n", false, "\n\n", 2}};
    for (const auto& c : cases) {
        KxString s(c.text);
        int n = c.ignoreCase ? s.ReplaceAll(c.find, c.with) : s.Replace(c.find, c.with);
        EXPECT_STREQ(s.GetText(), c.expected) << c.text;
        EXPECT_EQ(s.GetLength(), static_cast<int32_t>(std::strlen(c.expected)));
        EXPECT_EQ(n, c.count);
    }
}

TEST(KxStringTest, ReplaceChar)
{
    KxString s("a/b");
    // Writing a NUL over the slash ends the text there, and the length must follow, from 3 to 1.
    s.ReplaceChar('/', 0);
    EXPECT_STREQ(s.GetText(), "a");
    EXPECT_EQ(s.GetLength(), 1);
    KxString t("a\\b\\c");
    t.ReplaceChar('\\', '/');
    EXPECT_STREQ(t.GetText(), "a/b/c");
    t.ReplaceChar('x', 'x');
    EXPECT_EQ(t.GetLength(), 5);
}

TEST(KxStringTest, CopyToNewBufferAndNumbers)
{
    KxString s("12.5");
    char* copy = s.CopyToNewBuffer();
    EXPECT_STREQ(copy, "12.5");
    // The copy belongs to the caller and is released with KxFree.
    KxFree(copy);
    EXPECT_EQ(s.ToInt(), 12);
    EXPECT_DOUBLE_EQ(s.ToDouble(), 12.5);
}

TEST(KxStringTest, FormatGrowsPastWorkBuffer)
{
    KxString s("old");
    std::string hundred(100, 'x');
    EXPECT_EQ(s.Format("%s", hundred.c_str()), 100);
    EXPECT_EQ(s.GetLength(), 100);
    EXPECT_EQ(hundred, s.GetText());

    // Exactly at and around the 30-byte start.
    for (int n : {0, 28, 29, 30, 31, 59, 60, 61}) {
        // 29 characters and a terminator fill the 30-byte start exactly, and 30 characters are the
        // first to need more room. The lengths 59 to 61 probe around twice that size.
        std::string text(static_cast<size_t>(n), 'y');
        EXPECT_EQ(s.Format("%s", text.c_str()), n);
        EXPECT_EQ(text, s.GetText());
    }
}

TEST(KxStringTest, AppendFormat)
{
    KxString s("bar ");
    // The return value counts the added characters, 7, not the new total of 11.
    EXPECT_EQ(s.AppendFormat("%d of %d", 3, 16), 7);
    EXPECT_STREQ(s.GetText(), "bar 3 of 16");
    EXPECT_EQ(s.AppendFormat("%s", ""), 0);
    EXPECT_STREQ(s.GetText(), "bar 3 of 16");
    // The temporary std::string lives until the end of the full expression, so its pointer stays
    // valid during the call.
    EXPECT_EQ(s.AppendFormat("%s", std::string(40, 'z').c_str()), 40);
    EXPECT_EQ(s.GetLength(), 51);
    // A null format returns -1 and leaves the old text in place.
    EXPECT_EQ(s.Format(nullptr), -1);
    EXPECT_EQ(s.GetLength(), 51);
}

// Numbers print and parse with '.' whatever the process locale says.
TEST(KxStringLocaleTest, DecimalPointIsAlwaysDot)
{
    CommaLocale comma;
    if (comma.LocaledefMissing())
        GTEST_SKIP() << CommaLocale::kSkipReason;
    ASSERT_TRUE(comma.FormatsDecimalComma());

    KxString s;
    EXPECT_EQ(s.Format("%.2f", 0.5), 4);
    EXPECT_STREQ(s.GetText(), "0.50");
    s.AppendFormat(" %g", 1.25);
    EXPECT_STREQ(s.GetText(), "0.50 1.25");
    EXPECT_DOUBLE_EQ(KxAtoF("0.5"), 0.5);
    EXPECT_DOUBLE_EQ(KxString("-1.75e1").ToDouble(), -17.5);
}

TEST(KxStringFormatTest, NumbersUnderCLocale)
{
    KxString s;
    // "3.142" is already five characters wide, so %5.3f adds no padding.
    s.Format("%d|%5.3f|%x|%s|%c", -12, 3.14159, 255, "t", 'z');
    EXPECT_STREQ(s.GetText(), "-12|3.142|ff|t|z");
    EXPECT_DOUBLE_EQ(KxAtoF("2.5xyz"), 2.5);
    EXPECT_DOUBLE_EQ(KxAtoF(nullptr), 0.0);
}

TEST(KxStrTest, PlainTextFunctions)
{
    EXPECT_EQ(KxStrLen("abc"), 3);
    EXPECT_EQ(KxStrLen(nullptr), 0);
    EXPECT_EQ(KxStrCmp("a", "b"), -1);
    EXPECT_EQ(KxStrCmp("b", "a"), 1);
    EXPECT_EQ(KxStrCmp("\xC3", "a"), 1);
    EXPECT_EQ(KxStrCmp("a", "a"), 0);
    EXPECT_EQ(KxStrNCmp("abc", "abd", 2), 0);
    EXPECT_EQ(KxStrICmp("Voice", "vOICE"), 0);
    EXPECT_EQ(KxStrICmp("a", "B"), -1);
    EXPECT_EQ(KxStrNICmp("Voice1", "vOICE2", 5), 0);
    EXPECT_NE(KxStrNICmp("Voice1", "vOICE2", 6), 0);
    char buf[8];
    EXPECT_EQ(KxStrCpy(buf, "ab"), buf);
    EXPECT_STREQ(buf, "ab");
    // The limit applies to the bytes appended, not to the result: "ab" plus two gives "abcd" and a
    // terminator, 5 of the 8 bytes.
    EXPECT_EQ(KxStrNCat(buf, "cdef", 2), buf);
    EXPECT_STREQ(buf, "abcd");
    KxStrNCpy(buf, "xy", 4);
    EXPECT_STREQ(buf, "xy");
    const char* hay = "find the needle";
    EXPECT_EQ(KxStrStr(hay, "needle"), hay + 9);
    EXPECT_EQ(KxStrStr(hay, "pin"), nullptr);
}

TEST(KxStrTest, AtoL)
{
    // Leading white space and a sign are accepted and parsing stops at the first non-digit. Values
    // out of range clamp to the 32-bit limits instead of wrapping.
    struct Case { const char* text; int32_t value; } cases[] = {
        {"42", 42}, {"  -17xyz", -17}, {"+8", 8}, {"", 0}, {"abc", 0}, {nullptr, 0},
        {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN}, {"\t\n 5", 5}};
    for (const auto& c : cases)
        EXPECT_EQ(KxAtoL(c.text), c.value) << (c.text ? c.text : "(null)");
}

TEST(KxStrTest, IsSpaceAndLess)
{
    // Form feed (12) is not a space here, although Trimmed removes it.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(KxIsSpace(c), c == 9 || c == 10 || c == 11 || c == 13 || c == 32) << c;
    std::map<KxString, int, KxStringLess> m;
    m[KxString("b")] = 2;
    m[KxString("a")] = 1;
    m[KxString("\xC3\xA9")] = 3;
    auto it = m.begin();
    EXPECT_STREQ(it->first.GetText(), "a");
    EXPECT_STREQ((++it)->first.GetText(), "b");
    // std::map needs an ordering in which equal keys are not less than each other; otherwise
    // lookups break.
    EXPECT_FALSE(KxStringLess()("a", "a"));
}

TEST(KxStringArrayTest, GetPastEnd)
{
    KxStringArray empty;
    // Get on an empty array adds an element so that it has something to refer to, which makes the
    // call change the count from 0 to 1.
    KxString& s = empty.Get(5);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(empty.GetCount(), 1);

    KxStringArray three;
    three.Append(KxString("one"));
    three.Append(KxString("two"));
    three.Append(KxString("three"));
    // Once the array has elements, an index out of range falls back to the first one and the count
    // stays the same.
    EXPECT_STREQ(three.Get(5).GetText(), "one");
    EXPECT_STREQ(three.Get(3).GetText(), "one");
    EXPECT_STREQ(three.Get(-1).GetText(), "one");
    EXPECT_STREQ(three.Get(2).GetText(), "three");
    EXPECT_EQ(three.GetCount(), 3);

    KxStringArray sized(2);
    EXPECT_EQ(sized.GetCount(), 2);
}

TEST(KxStringArrayTest, InsertAndReferencesStayValid)
{
    KxStringArray a;
    a.Append(KxString("b"));
    // This reference is held across insertions before it and a hundred appends, so growing the
    // array must not move its elements.
    KxString& b = a.Get(0);
    a.InsertAt(0, KxString("a"));
    // The array goes from a, b to a, b, d, then c is put before d, and index 99 is beyond the end
    // and therefore appends e.
    a.InsertAt(2, KxString("d"));
    a.InsertAt(2, KxString("c"));
    a.InsertAt(99, KxString("e"));
    for (int i = 0; i < 100; ++i)
        a.Append(KxString("x"));
    EXPECT_STREQ(b.GetText(), "b");
    const char* expected[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(a.Get(i).GetText(), expected[i]);
    KxStringArray copy(a);
    a.Clear();
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(copy.GetCount(), 105);
}

TEST(KxStringArrayTest, Split)
{
    // The separators form a set of characters, one of which may be a multi-byte sequence. Empty
    // tokens between, before and after separators are dropped, and null separators keep the text
    // whole.
    struct Case { const char* text; const char* seps; std::vector<std::string> tokens; } cases[] = {
        {",a,,b,c,,", ",", {"a", "b", "c"}},
        {"one two\tthree", " \t", {"one", "two", "three"}},
        {"\xC4\x8D" "a\xC2\xB7" "b", "\xC2\xB7", {"\xC4\x8D" "a", "b"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"whole", nullptr, {"whole"}}};
    for (const auto& c : cases) {
        // Split appends to what is there and returns the new total: one existing element plus
        // three tokens gives 4, with the tokens starting at index 1.
        KxStringArray a(1);  // not cleared first
        EXPECT_EQ(a.Split(c.text, c.seps), static_cast<int32_t>(1 + c.tokens.size())) << c.text;
        for (size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ(c.tokens[i], a.Get(static_cast<int32_t>(i + 1)).GetText());
    }
}

TEST(KxWcharToMultibyteTest, Conversions)
{
    KxWcharToMultibyte a(u"A\u00E9\u20AC\U0001F3B5");
    EXPECT_STREQ(a.GetText(), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5");
    // 1 + 2 + 3 + 4 bytes of UTF-8 make 10, and GetLength counts the terminator as well.
    EXPECT_EQ(a.GetLength(), 11);

    // Surrogates without a partner become U+FFFD one by one, and the "y" after the first is kept.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
    KxWcharToMultibyte b(lone);
    EXPECT_STREQ(b.GetText(), "x\xEF\xBF\xBDy\xEF\xBF\xBD");

    KxWcharToMultibyte c(L"\u00E9t\u00E9");
    EXPECT_STREQ(c.GetText(), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(c.GetLength(), 6);

    // The cast picks the overload, since a bare nullptr could mean either character type.
    KxWcharToMultibyte d(static_cast<const char16_t*>(nullptr));
    EXPECT_STREQ(d.GetText(), "");
    EXPECT_EQ(d.GetLength(), 1);
}

}  // namespace
