/*
 * Covers the helpers that search, read, escape and write text: attribute and element lookup, JSON
 * and XML escaping, number parsing and formatting, Base64, and saving a stream to a file. Most
 * cases are tables run through one loop. Lookup and decoding inputs are mostly passed as a pointer
 * and length from a heap copy without a terminator, so a function that ignores its length is
 * caught under the address sanitizer. Lookups return pointers into that copy, which must stay
 * alive while a result is compared. Decoded Base64 blocks are owned by the caller and go back
 * through KxFree.
 */
#include "base/KxBase64.h"
#include "base/KxFile.h"
#include "base/KxJsonEscape.h"
#include "base/KxMemory.h"
#include "base/KxNumberText.h"
#include "base/KxString.h"
#include "base/KxText.h"
#include "base/KxStream.h"
#include "base/KxWriteStreamToFile.h"
#include "base/KxXml.h"
#include "tests/common/CommaLocale.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// A buffer whose bytes end exactly at the end of a heap block, so a read past
// the given length is caught by the address sanitizer.
struct Exact
{
    // Copying the range leaves the terminating NUL behind, so code that looks for one reads past
    // the block.
    explicit Exact(const std::string& s) : bytes(s.begin(), s.end()) {}
    // An empty vector may return null from data(), so a real empty string stands in and the
    // functions get a valid pointer with length 0.
    const char* data() const { return bytes.empty() ? "" : bytes.data(); }
    int32_t size() const { return static_cast<int32_t>(bytes.size()); }
    std::vector<char> bytes;
};

// Keeps a null result apart from an empty value, which would otherwise both compare as "".
std::string Str(const char* p, int32_t n) { return p ? std::string(p, n) : std::string("<null>"); }

TEST(KxTextFind, QuotedValue)
{
    // The pattern is the name, the equals sign and the opening quote, 4 bytes in total; the value
    // starts right after it.
    const std::string pattern = "id=\"";
    struct Case { const char* text; const char* value; };
    const Case cases[] = {
        {"<item id=\"\"\"/>", nullptr},           // marker followed by a second quote: empty
        {"<item ID=\"Lead\"/>", "Lead"},          // name in capitals still found
        {"<item name=\"x\"/>", nullptr},          // marker absent
        {"<item id=\"open", nullptr},             // no closing quote inside the buffer
        {"a id=\"1\" id=\"2\"", "1"},             // first occurrence wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Exact buf(c.text);
        int32_t n = -5;
        const char* v = KxTextFindQuotedValue(buf.data(), buf.size(), pattern.data(), 4, &n);
        EXPECT_EQ(Str(v, n), c.value ? std::string(c.value) : "<null>");
        const char* w = KxXmlFindQuotedValue(buf.data(), buf.size(), pattern.data(), 4, &n);
        // Both functions must return the same pointer for this table, not merely equal text.
        EXPECT_EQ(v, w);
    }
}

TEST(KxTextFind, SpanAndTagAttribute)
{
    Exact text("x<b>one</B>y");
    int32_t n = 0;
    const char* s = KxTextFindSpan(text.data(), text.size(), "<b>", "</b>", &n);
    // The span includes both markers, and the closing one is found although its letter case
    // differs.
    EXPECT_EQ(Str(s, n), "<b>one</B>");
    EXPECT_EQ(KxXmlFindSpan(text.data(), text.size(), "<b>", "</i>", &n), nullptr);

    // The attribute is looked for only inside the first item element.
    Exact items("<item name=\"a\"></item><item id=\"7\"></item>");
    EXPECT_EQ(KxTextFindTagAttribute(items.data(), items.size(), "item", "id", &n), nullptr);
    Exact one("<list><item kind=\"z\" id=\"42\">t</item></list>");
    const char* v = KxTextFindTagAttribute(one.data(), one.size(), "item", "id", &n);
    EXPECT_EQ(Str(v, n), "42");
    // No closing text: null, without reading past the buffer.
    Exact open("<item id=\"9\">");
    EXPECT_EQ(KxTextFindTagAttribute(open.data(), open.size(), "item", "id", &n), nullptr);
}

TEST(KxTextFind, XmlElementText)
{
    Exact text("x<a k=\"1\">t</a>y");
    KxString out("old");
    // Success is 1, not 0. The output is the element with its tags, and it replaces the old text.
    EXPECT_EQ(KxXmlFindElementText(text.data(), text.size(), "a", &out), 1);
    EXPECT_STREQ(out.GetText(), "<a k=\"1\">t</a>");
    // Closing tag cut off by the length: -1 and the string emptied.
    EXPECT_EQ(KxXmlFindElementText(text.data(), text.size() - 3, "a", &out), -1);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(KxXmlFindElementText(text.data(), text.size(), "b", &out), -1);
}

TEST(KxTextFind, XmlTagAttributeLooksInFirstTagOnly)
{
    Exact text("<param id=\"43\" name=\"\"><parinst value=\"60\"> </parinst>");
    int32_t n = -1;
    const char* v = KxXmlFindTagAttribute(text.data(), text.size(), "ID=\"", 4, &n);
    EXPECT_EQ(Str(v, n), "43");
    v = KxXmlFindTagAttribute(text.data(), text.size(), "name=\"", 6, &n);
    ASSERT_NE(v, nullptr); // an empty value is allowed here
    // A non-null pointer with length 0 tells an empty value from a missing one;
    // KxTextFindQuotedValue returns null for both.
    EXPECT_EQ(n, 0);
    // The attribute exists in the nested element, beyond the end of the first tag, so it must not
    // be found.
    EXPECT_EQ(KxXmlFindTagAttribute(text.data(), text.size(), "value=\"", 7, &n), nullptr);
    Exact unterminated("<param id=\"4");
    EXPECT_EQ(KxXmlFindTagAttribute(unterminated.data(), unterminated.size(), "id=\"", 4, &n), nullptr);
}

TEST(KxTextAttributes, Readers)
{
    Exact t("<w size=\"0x1F\" flag=\"1\" off=\"0\" empty=\"\" name=\"Bob\">");
    // Hexadecimal values are accepted: 0x1F is 31. An empty value counts as missing and gives the
    // default.
    EXPECT_EQ(KxTextGetIntAttribute(t.data(), t.size(), "size", 5), 31);
    EXPECT_EQ(KxTextGetIntAttribute(t.data(), t.size(), "empty", 5), 5);
    EXPECT_EQ(KxTextGetIntAttribute(t.data(), t.size(), "missing", 5), 5);
    EXPECT_EQ(KxTextGetIntAttribute(nullptr, 0, "size", 5), 5);
    EXPECT_TRUE(KxTextGetBoolAttribute(t.data(), t.size(), "flag", false));
    EXPECT_FALSE(KxTextGetBoolAttribute(t.data(), t.size(), "off", true));
    EXPECT_TRUE(KxTextGetBoolAttribute(t.data(), t.size(), "missing", true));

    KxString s;
    EXPECT_TRUE(KxTextGetValueOr(t.data(), t.size(), "name", &s, "def"));
    EXPECT_STREQ(s.GetText(), "Bob");
    // Here too an empty value is treated as missing: the result is false and the default replaces
    // the earlier "Bob".
    EXPECT_FALSE(KxTextGetValueOr(t.data(), t.size(), "empty", &s, "def"));
    EXPECT_STREQ(s.GetText(), "def");

    Exact tag("<skin><font size=\"12\" bold=\"1\" italic=\"2\" face=\"Sans\"></font></skin>");
    EXPECT_EQ(KxTextGetIntAttributeOr(tag.data(), tag.size(), "font", "size", 9), 12);
    EXPECT_EQ(KxTextGetIntAttributeOr(tag.data(), tag.size(), "font", "width", 9), 9);
    KxTextGetStringAttributeOr(&s, tag.data(), tag.size(), "font", "face", "Serif");
    EXPECT_STREQ(s.GetText(), "Sans");
    KxTextGetStringAttributeOr(&s, tag.data(), tag.size(), "font", "colour", "Serif");
    EXPECT_STREQ(s.GetText(), "Serif");
    EXPECT_TRUE(KxTextGetBoolTagAttribute(tag.data(), tag.size(), "font", "bold", false));
    // A value that is present but not "1" is false even with a default of true; the default
    // applies when the attribute is absent.
    EXPECT_FALSE(KxTextGetBoolTagAttribute(tag.data(), tag.size(), "font", "italic", true));
    EXPECT_TRUE(KxTextGetBoolTagAttribute(tag.data(), tag.size(), "font", "under", true));
}

TEST(KxTextAttributes, IntTuples)
{
    struct Case
    {
        const char* text;
        int32_t width;
        // Counted in integers, not tuples: 4 with a width of 2 leaves room for two tuples.
        int32_t capacity;
        int32_t result;
        // Tuples started, including one that breaks off: "10,20:30" gives 2 together with the
        // error result, and its three values stay in the output.
        int32_t count;
        std::vector<int32_t> values;
    };
    const Case cases[] = {
        {"<p pts=\"10,20:30,40\"/>", 2, 8, 0, 2, {10, 20, 30, 40}},
        {"<p pts=\"10,20:30,40:\"/>", 2, 8, 0, 2, {10, 20, 30, 40}},        // colon before the quote ends
        {"<p pts=\"1,2,3:-4,5,6\"/>", 3, 8, 0, 2, {1, 2, 3, -4, 5, 6}},
        {"<p pts=\"10,20:30\"/>", 2, 8, -999, 2, {10, 20, 30}},              // second tuple lacks a comma
        {"<p pts=\"1,2:3,4:5,6\"/>", 2, 4, 0, 2, {1, 2, 3, 4}},             // capacity stops the read
        {"<p pts=\"1,2\"/> <q a=\",9:7,7\"/>", 2, 8, 0, 1, {1, 2}},          // never reads past the value
        {"<p other=\"1,2\"/>", 2, 8, -999, 0, {}},                          // name absent
        {"<p pts=\"1,2\"/>", 0, 8, -999, 0, {}},                            // bad width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Exact t(c.text);
        std::vector<int32_t> out(static_cast<size_t>(c.capacity), 1234);
        int32_t count = -1;
        EXPECT_EQ(KxTextGetIntTuples(t.data(), t.size(), "pts", out.data(), c.capacity, c.width, &count), c.result);
        EXPECT_EQ(count, c.count);
        // The unused tail still holds the filler value, so it is cut off before the comparison.
        out.resize(c.values.size());
        EXPECT_EQ(out, c.values);

        // The list version takes no capacity, so the case that depends on one is left out.
        if (c.capacity == 8) {
            // The existing 99 must survive, which shows that values are appended. When the read
            // fails halfway, the values already parsed remain in the list as well.
            std::vector<int32_t> list{99};
            EXPECT_EQ(KxTextGetIntTupleList(t.data(), t.size(), "pts", &list, c.width), c.result);
            std::vector<int32_t> expect{99};
            expect.insert(expect.end(), c.values.begin(), c.values.end());
            EXPECT_EQ(list, expect);
        }
    }
}

TEST(KxTextEscape, Json)
{
    struct Case { std::string in; std::string out; };
    const Case cases[] = {
        {"a\tb\"c", "a\\tb\\\"c"},
        {"\\ \n \r", "\\\\ \\n \\r"},
        // Other control bytes become \u00XX so the parser reads them back.
        {"\f\x01\x1f", "\\u000c\\u0001\\u001f"},
        {"\xC3\xA9\x7F", "\xC3\xA9\x7F"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KxJsonEscapeStd(c.in.c_str()), c.out);
        EXPECT_STREQ(KxJsonEscape(c.in.c_str()).GetText(), c.out.c_str());
    }
    EXPECT_EQ(KxJsonEscapeStd(nullptr), "");
}

TEST(KxTextEscape, XmlEntities)
{
    EXPECT_STREQ(KxXmlEncodeEntities("a\"b&c'd<e>f\xC3\xA9").GetText(), "a&quot;b&amp;c&apos;d&lt;e&gt;f\xC3\xA9");
    struct Case { std::string in; std::string out; };
    // Entity names match in any letter case. Unknown or unfinished entities are copied as they
    // stand, so a lone ampersand is not lost.
    const Case cases[] = {
        {"&AMP;&foo;", "&&foo;"},
        {"&lt;&GT;&quot;&apos;", "<>\"'"},
        {"&amp;lt;", "&lt;"},  // one pass only
        {"tail &am", "tail &am"},
        {"&", "&"},
    };
    for (const auto& c : cases) {
        Exact b(c.in);
        EXPECT_STREQ(KxXmlDecodeEntities(b.data(), b.size()).GetText(), c.out.c_str());
    }
    // A length of zero or less gives an empty string whatever the pointer holds.
    EXPECT_TRUE(KxXmlDecodeEntities("abc", 0).IsEmpty());
    EXPECT_TRUE(KxXmlDecodeEntities("abc", -3).IsEmpty());
}

TEST(KxTextNumbers, ParseIntOrHex)
{
    struct Case { const char* text; int32_t value; };
    // Only a lower-case "0x" starts a hexadecimal number, so "0X1F" stops after its first digit
    // and gives 0. 0xffffffff fills all 32 bits and reads back as -1.
    const Case cases[] = {
        {"0x1F", 31}, {"0X1F", 0}, {"-12", -12}, {"0xffffffff", -1}, {"0x", 0}, {"  7z", 7}, {"0x1g", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIntOrHex(c.text), c.value) << c.text;
}

TEST(KxTextNumbers, FormatDecimalTrimmed)
{
    // keep decides whether the decimal point stays once trailing zeros are gone: 2.0 becomes "2."
    // or "2".
    struct Case { double v; int precision; bool keep; const char* text; };
    // A positive fraction loses its leading zero, so 0.25 gives ".25", but a negative one keeps
    // it: "-0.5".
    const Case cases[] = {
        {2.5, 3, false, "2.5"}, {2.0, 3, false, "2"}, {2.0, 3, true, "2."}, {0.25, 3, false, ".25"},
        {0.0, 3, false, "0"},   {0.0, 3, true, "0."}, {-0.5, 2, false, "-0.5"}, {120.0, 0, false, "120"},
        {1234.5678, 2, false, "1234.57"},
    };
    for (const auto& c : cases) {
        char buf[64];
        int32_t n = FormatDecimalTrimmed(buf, sizeof buf, c.v, c.precision, c.keep);
        EXPECT_STREQ(buf, c.text) << c.v;
        EXPECT_EQ(n, static_cast<int32_t>(std::strlen(c.text)));
    }
    // Four bytes hold three digits and the terminator, so the output is cut to fit and still ends
    // properly.
    char small[4];
    FormatDecimalTrimmed(small, sizeof small, 123456.0, 0, false);
    EXPECT_STREQ(small, "123");

    // v has 24 fraction bits: 0x1000000 is 1.0 and 0x1800000 is 1.5. Whole values keep their
    // decimal point.
    struct Fix { int32_t v; int precision; const char* text; };
    const Fix fixes[] = {
        {0, 2, "0."}, {0x1000000, 2, "1."}, {0x2000000, 2, "2."}, {0x800000, 2, ".5"}, {0x1800000, 3, "1.5"},
        {0x3000000, 2, "3."},
    };
    for (const auto& f : fixes) {
        char buf[64];
        KxFormatFix24(buf, sizeof buf, f.v, f.precision);
        EXPECT_STREQ(buf, f.text) << f.v;
    }
}

TEST(KxTextNumbers, IndependentOfLocale)
{
    CommaLocale comma;
    if (comma.LocaledefMissing())
        GTEST_SKIP() << CommaLocale::kSkipReason;
    ASSERT_TRUE(comma.FormatsDecimalComma());
    char buf[32];
    FormatDecimalTrimmed(buf, sizeof buf, 2.5, 2, false);
    EXPECT_STREQ(buf, "2.5");
}

std::string Encode(const std::string& bytes, bool continuation = false, bool lines = false)
{
    KxString out;
    KxBase64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), &out,
                   continuation, lines);
    // Built with the explicit length, so a stray NUL in the output would show up in the
    // comparisons.
    return std::string(out.GetText(), out.GetLength());
}

// url selects the full decoder, which also skips "%0A" sequences; the core decoder takes their
// digits and letters as data.
std::string Decode(const std::string& text, bool url = true)
{
    Exact t(text);
    int32_t n = -1;
    uint8_t* p = url ? KxBase64UrlDecode(t.data(), t.size(), &n) : KxBase64UrlDecodeCore(t.data(), t.size(), &n);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(p[n], 0); // NUL after the bytes
    std::string out(reinterpret_cast<char*>(p), n);
    KxFree(p);
    return out;
}

TEST(KxBase64, Encode)
{
    EXPECT_EQ(Encode("abc"), "YWJj");
    EXPECT_EQ(Encode("ab"), "YWI=");
    EXPECT_EQ(Encode("a"), "YQ==");
    EXPECT_EQ(Encode(""), "");
    // The 24 bits split into the values 62, 63, 63, 62, the two places where this alphabet differs
    // from the standard one.
    EXPECT_EQ(Encode("\xfb\xff\xfe"), "-__-");  // URL-safe alphabet

    // 57 bytes are 19 groups of three, or 76 characters, exactly one line, and no break follows
    // it.
    std::string line(57, 'x');
    EXPECT_EQ(Encode(line, false, true).size(), 76u);
    // One byte more starts a second line: 76 characters, a two-byte break and one padded group of
    // 4 make 82.
    std::string broken = Encode(line + "y", false, true);
    EXPECT_EQ(broken.substr(76, 2), "\r\n");
    EXPECT_EQ(broken.size(), 76u + 2 + 4);
    // With continuation on, a backslash precedes the line break.
    std::string continued = Encode(line + "y", true, true);
    EXPECT_EQ(continued.substr(76, 3), "\\\r\n");
    EXPECT_EQ(Encode(line + line + "y").find('\r'), std::string::npos);  // no breaks unless asked
}

TEST(KxBase64, Decode)
{
    struct Case { const char* text; std::string bytes; };
    // Both alphabets are accepted, and blanks and equals signs are skipped wherever they stand. A
    // single leftover character carries 6 bits, too few for a byte, and is dropped.
    const Case cases[] = {
        {"YWI", "ab"}, {"YWI=", "ab"}, {"YW%0AI=", "ab"}, {"YW%0aI=", "ab"}, {"Y W I =", "ab"},
        {"YWJj", "abc"}, {"-__-", "\xfb\xff\xfe"}, {"+//+", "\xfb\xff\xfe"}, {"YQ", "a"},
        {"YWJjZ", "abc"},  // a lone trailing character is ignored
        {"", ""}, {"====", ""}, {"Y=W=J=j", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.text), c.bytes) << c.text;
    // The core does not know "%0A": '0' and 'A' are alphabet characters.
    EXPECT_NE(Decode("YW%0AI=", false), "ab");
}

TEST(KxBase64, RoundTripAllLengths)
{
    std::string bytes;
    // Lengths 0 to 299 cover the three padding cases and several lines. The encoder adds
    // backslashes and line breaks, which the decoder has to skip.
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(Decode(Encode(bytes, true, true)), bytes);
        bytes += static_cast<char>(i * 37 + 11);
    }
}

TEST(KxBase64, DecodeIntoMemoryBuffer)
{
    KxMemoryBufferBase<unsigned char> buffer;
    // The input length of 7 includes the "%0A"; the four characters left decode to 3 bytes. The
    // NUL checked below lies outside the reported size.
    EXPECT_EQ(KxBase64UrlDecode("YW%0AJj", 7, &buffer), 3);
    ASSERT_EQ(buffer.GetSize(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.GetData()), 3), "abc");
    EXPECT_EQ(buffer.GetData()[3], 0);
}

TEST(KxWriteStreamToFile, WritesWholeStreamAndKeepsOldFileOnFailure)
{
    TempFolder folder;
    std::string text(3000, 'x');
    text += "end";
    KxStream_ReadWrite_Memory* source = KxCreateMemoryStream(0);
    ASSERT_EQ(source->Write(text.data(), static_cast<int32_t>(text.size())), static_cast<int32_t>(text.size()));
    // The copy starts at the beginning wherever the stream stands.
    std::string target = folder / "out.txt";
    // The source still stands at its end after the write, so a copy from the current position
    // would produce an empty file.
    EXPECT_EQ(KxWriteStreamToFile(nullptr, source, target.c_str(), 1000), 0);
    EXPECT_EQ(ReadWhole(target), text);

    // A folder that does not exist: -999 and nothing written anywhere.
    std::string missing = folder / "none/out.txt";
    EXPECT_EQ(KxWriteStreamToFile(nullptr, source, missing.c_str(), 7), -999);
    // An existing file is replaced whole; no temporary file stays behind.
    KxStream_ReadWrite_Memory* shorter = KxCreateMemoryStream(0);
    // Shorter than the 3003 bytes already in the file, so any old content left behind would show.
    shorter->Write("new", 3);
    EXPECT_EQ(KxWriteStreamToFile(nullptr, shorter, target.c_str(), 0), 0);
    EXPECT_EQ(ReadWhole(target), "new");
    // A single entry in the folder also shows that the failed call above did not create the
    // missing subfolder.
    EXPECT_EQ(std::system(("test $(ls " + folder.Path() + " | wc -l) -eq 1").c_str()), 0);
    EXPECT_EQ(KxWriteStreamToFile(nullptr, nullptr, target.c_str(), 8), -999);
    source->Release();
    shorter->Release();
}

} // namespace
