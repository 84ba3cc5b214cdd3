/*
 * Checks how StringResource loads a string catalogue, in its compiled text form and in its XML
 * form, and how lookups answer afterwards. Most tests run a table of cases: a text goes through
 * LoadText, then the status, the string count and the looked-up texts are compared. The flag given
 * to LoadText picks the form, and the language picks one block of a compiled catalogue. The two
 * forms differ in key handling and in how they report broken input, so each has its own sample and
 * its own tests.
 */
#include "base/StringResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Key 1 is in both blocks, so its text shows which one was loaded. The English block mixes line
// endings, has a tab after one keyword and lists its numbers out of order. The literal is split
// after \x9F because the following "e" would otherwise be read as another hex digit.
const char kCompiled[] =
    "* generated catalogue\n"
    "CATALOG_START \"fr\"\n"
    "CATALOG_STRING 1, \"Fichier\"\n"
    "CATALOG_END \"Unknown\"\n"
    "CATALOG_START \"en\"\r\n"
    "; CATALOG_STRING 99, \"commented out\"\n"
    "CATALOG_STRING 12, \"Twelve\"\n"
    "CATALOG_STRING\t1, \"File\"\r\n"
    "CATALOG_STRING 3, \"Line\\nBreak\"\n"
    "CATALOG_STRING 4, \"Gr\xC3\xBC\xC3\x9F" "e\"\n"
    "CATALOG_END \"Unknown\"\n";

// The result of LoadText is ignored here; tests ask GetStatus instead, so a failed load still
// returns an object that can be queried.
std::unique_ptr<StringResource> Compiled(const char* text, const char* language)
{
    auto r = std::make_unique<StringResource>();
    r->LoadText(text, static_cast<int64_t>(std::strlen(text)), false, language);
    return r;
}

}  // namespace

TEST(StringResourceCompiled, LanguageChoiceAndFallbacks)
{
    // The wanted language is tried first, then the English fallback. "en-US" becomes "en_us", is
    // cut to "en" and matches the second block. When neither finds a block, the status is -1 and
    // lookups give an empty text.
    const struct
    {
        const char* text;
        const char* language;
        int32_t status;
        const char* key1;  // what key "1" gives
    } cases[] = {
        {kCompiled, "en", 0, "File"},
        {kCompiled, "fr", 0, "Fichier"},
        {kCompiled, "FR", 0, "Fichier"},        // wanted text is lower-cased
        {kCompiled, "de", 0, "File"},           // through the en_GB fallback
        {kCompiled, "en-US", 0, "File"},        // "-" read as "_", cut at the last "_"
        {kCompiled, "", 0, "File"},             // no language: English
        {kCompiled, "C", 0, "File"},
        {"CATALOG_START \"fr\"\nCATALOG_STRING 1, \"x\"\nCATALOG_END\n", "de", -1, ""},
        {"CATALOG_START \"EN\"\nCATALOG_STRING 1, \"x\"\nCATALOG_END\n", "en", -1, ""},  // capitals never match
        {"CATALOG_START \"en_gb\"\nCATALOG_STRING 1, \"gb\"\nCATALOG_END\n", "de", 0, "gb"},
        {"CATALOG_START \"x\" \"de\"\nCATALOG_STRING 1, \"vier\"\nCATALOG_END\n", "de", 0, "vier"},  // second pair
        {"* only a comment\n", "en", -1, ""},
    };
    for (const auto& c : cases)
    {
        auto rp = Compiled(c.text, c.language);
        StringResource& r = *rp;
        EXPECT_EQ(c.status, r.GetStatus()) << c.language << " in " << c.text;
        EXPECT_STREQ(c.key1, r.Lookup("1")) << c.language << " in " << c.text;
    }
}

TEST(StringResourceCompiled, KeysAndTexts)
{
    auto rp = Compiled(kCompiled, "en");
        StringResource& r = *rp;
    ASSERT_EQ(0, r.GetStatus());
    EXPECT_FALSE(r.IsXml());
    // Both blocks are listed, in file order, although only the English one was loaded.
    ASSERT_EQ(2, r.GetLanguageCount());
    EXPECT_STREQ("fr", r.GetLanguage(0));
    EXPECT_STREQ("en", r.GetLanguage(1));
    EXPECT_EQ(nullptr, r.GetLanguage(2));
    // The count is in characters, not bytes: key 4 gives 7 bytes but 5 characters, since two of
    // its letters take two bytes each.
    const struct
    {
        const char* key;
        const char* text;
        int32_t chars;
    } cases[] = {
        {"1", "File", 4},
        {"0012", "Twelve", 6},          // leading zeros
        {"12abc", "Twelve", 6},         // digits up to the first other byte
        {"13", "", 0},                  // absent number
        {"99", "", 0},                  // only in a comment line
        {"Title", "", 0},               // compiled form has numbers only
        {"3", "Line\nBreak", 10},
        {"4", "Gr\xC3\xBC\xC3\x9F" "e", 5},
        {"[Title]", "[Title]", 7},      // literal text passes through
        {"<b>x</b>", "<b>x</b>", 8},
        {"np=3", "np=3", 4},
        {"", "", 0},
    };
    for (const auto& c : cases)
    {
        // Starts at -1 so that a count of 0 must really have been written.
        int32_t chars = -1;
        EXPECT_STREQ(c.text, r.LookupWithCount(KxString(c.key), &chars)) << c.key;
        EXPECT_EQ(c.chars, chars) << c.key;
    }
    const char* pass = "[same pointer]";
    // A literal comes back as the very pointer passed in, not as a copy, so the result lives only
    // as long as the caller's text.
    EXPECT_EQ(pass, r.Lookup(pass));
    EXPECT_STREQ("", r.Lookup(static_cast<const char*>(nullptr)));
    // The source spelling has 11 bytes; the backslash and "n" became one line feed, which leaves
    // 10.
    EXPECT_EQ(std::strlen("Line\\nBreak") - 1, std::strlen(r.Lookup("3")));
}

TEST(StringResourceCompiled, MalformedTextAnswersTheErrorAndNeverCrashes)
{
    // Damage to a block's frame, such as its language or its end marker, gives -999 and no
    // strings, even if it lies in a block after the wanted one. Damage to a string line inside the
    // chosen block keeps status 0 and the strings read before it: "quote before number" keeps
    // "one" but never reaches "two".
    const struct
    {
        const char* name;
        const char* text;
        int32_t status;
        int32_t strings;
    } cases[] = {
        {"three quotes", "CATALOG_START \"a\" \"b\nCATALOG_STRING 1, \"x\"\nCATALOG_END\n", -999, 0},
        {"one quote", "CATALOG_START \"en\nCATALOG_END\n", -999, 0},
        {"no quotes", "CATALOG_START en\nCATALOG_END\n", -999, 0},
        {"empty language", "CATALOG_START \"\"\nCATALOG_END\n", -999, 0},
        {"no end", "CATALOG_START \"en\"\nCATALOG_STRING 1, \"x\"\n", -999, 0},
        // The start line may end right after the end marker.
        {"end on the start line", "CATALOG_START \"en\" CATALOG_END\n", 0, 0},
        {"end before the line feed", "CATALOG_START \"en\" CATALOG_END x\n", -999, 0},
        {"no line feed at all", "CATALOG_START \"en\" CATALOG_END", -999, 0},
        {"second catalogue broken", "CATALOG_START \"en\"\nCATALOG_END\nCATALOG_START \"a\" \"b\n", -999, 0},
        {"no strings", "CATALOG_START \"en\"\nCATALOG_END\n", 0, 0},
        // Errors inside the chosen table end the reading; earlier strings stay.
        {"quote before number",
         "CATALOG_START \"en\"\nCATALOG_STRING 1, \"one\"\nCATALOG_STRING \"bad\"\nCATALOG_STRING 2, \"two\"\nCATALOG_END\n",
         0, 1},
        {"unterminated text",
         "CATALOG_START \"en\"\nCATALOG_STRING 1, \"one\"\nCATALOG_STRING 2, \"two\nCATALOG_END\n", 0, 1},
        {"number at line end", "CATALOG_START \"en\"\nCATALOG_STRING 1, \"one\"\nCATALOG_STRING   \nCATALOG_END\n", 0, 1},
        {"string without line feed", "CATALOG_START \"en\"\nCATALOG_STRING 1, \"one\"", -999, 0},
        {"huge and negative numbers",
         "CATALOG_START \"en\"\nCATALOG_STRING 99999999999999999999, \"big\"\nCATALOG_STRING -5, \"neg\"\nCATALOG_END\n",
         0, 2},
    };
    for (const auto& c : cases)
    {
        auto rp = Compiled(c.text, "en");
        StringResource& r = *rp;
        EXPECT_EQ(c.status, r.GetStatus()) << c.name;
        EXPECT_EQ(c.strings, r.GetStringCount()) << c.name;
        // In the rows that expect exactly one string, the survivor is the one before the error.
        if (c.status == 0 && c.strings == 1)
        {
            EXPECT_STREQ("one", r.Lookup("1")) << c.name;
        }
    }
    // Index 14 is the "huge and negative numbers" row, so a row inserted above it would make this
    // load the wrong text.
    auto bigp = Compiled(cases[14].text, "en");
    StringResource& big = *bigp;
    EXPECT_STREQ("big", big.Lookup("99999999999999999999"));  // both held at the int32 limit
    // The entry numbered -5 is not found under 5: the sign is not dropped.
    EXPECT_STREQ("", big.Lookup("5"));
}

// Only the wanted language is normalised and shortened; the recorded one is compared as it stands.
// "de_AT_x" is cut to "de_at" and then to "de", so it matches "de", but wanting "de" does not find
// the longer "de_at". A recorded "EN" cannot match, since the wanted text is lower-cased.
TEST(StringResourceCompiled, LanguageMatching)
{
    const std::string tooLong(250, 'e');
    const struct
    {
        const char* wanted;
        const char* recorded;
        bool match;
    } cases[] = {
        {"en_GB", "en", true},  {"en_GB", "en_gb", true}, {"EN-gb", "en", true},   {"en_GB", "EN", false},
        {"de", "en", false},    {"de_AT_x", "de", true},  {"de", "de_at", false},  {tooLong.c_str(), "e", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.match, StringResource::LanguageMatches(c.wanted, c.recorded)) << c.wanted << " / " << c.recorded;
}

namespace {

// The \\n in Title puts a backslash and an "n" into the document, not a line break; the lookup
// turns the pair into a line feed.
const char kXml[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<resources>\n"
    "  <string name=\"bv_12\">Twelve</string>\n"
    "  <string name=\"Title\">My\\nTitle</string>\n"
    "  <string name=\"Title\">Second</string>\n"
    "  <string name=\"nbsp\">a&#160;b</string>\n"
    "  <string name=\"empty\"/>\n"
    "  <string>no name</string>\n"
    "  <other name=\"x\">after</other>\n"
    "</resources>\n";

std::unique_ptr<StringResource> Xml(const char* text)
{
    auto r = std::make_unique<StringResource>();
    r->LoadText(text, static_cast<int64_t>(std::strlen(text)), true, "en");
    return r;
}

}  // namespace

TEST(StringResourceXml, KeysAndTexts)
{
    auto rp = Xml(kXml);
        StringResource& r = *rp;
    ASSERT_EQ(0, r.GetStatus());
    EXPECT_TRUE(r.IsXml());
    // Unlike the compiled form, a numeric key is not reduced to its value: "0012" finds nothing
    // here, while the compiled catalogue answers it with key 12.
    const struct
    {
        const char* key;
        const char* text;
    } cases[] = {
        {"12", "Twelve"},            // numbered keys become bv_ keys
        {"bv_12", "Twelve"},
        {"0012", ""},                // the XML form looks up "bv_0012" as written
        {"13", ""},
        {"Title", "My\nTitle"},      // first occurrence wins; "\n" pair is a line feed
        {"nbsp", "a b"},             // no-break space becomes a plain space
        {"empty", ""},
        {"", "no name"},             // a string without name has the empty key
        {"x", "after"},              // following siblings of any name are read
        {"[x", "[x"},
        {"np=1", "np=1"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, r.Lookup(c.key)) << c.key;
    int32_t chars = 0;
    r.LookupWithCount(KxString("Title"), &chars);
    // Two letters, one line feed and five letters.
    EXPECT_EQ(8, chars);
}

TEST(StringResourceXml, MalformedDocumentsGiveAnEmptyCatalogue)
{
    // Together with the 50000 nested elements below, this checks that extreme input ends in an
    // ordinary empty result.
    const std::string deep = "<resources>" + std::string(200000, '<') ;
    std::string nested;
    for (int i = 0; i < 50000; ++i)
        nested += "<a>";
    // Nothing read before the break is kept: "truncated" holds a complete string "a", yet the
    // count is 0. The status stays 0 too, so for XML it does not tell a broken document from an
    // empty one.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"truncated", "<resources><string name=\"a\">x</string><string"},
        {"no resources", "<strings><string name=\"a\">x</string></strings>"},
        {"not xml", "CATALOG_START \"en\"\n"},
        {"deep nesting", nested},
        {"many opens", deep},
        // Cut inside a UTF-8 sequence: once read past the end of its block.
        {"ends inside a UTF-8 sequence", "<resources><string name=\"a\">x\xC2"},
    };
    for (const auto& c : cases)
    {
        StringResource r;
        r.LoadText(c.text.data(), static_cast<int64_t>(c.text.size()), true, "en");
        EXPECT_EQ(0, r.GetStatus()) << c.name;
        EXPECT_EQ(0, r.GetStringCount()) << c.name;
        EXPECT_STREQ("", r.Lookup("a")) << c.name;
    }
    StringResource empty;
    // A text of length zero is reported, with -1, unlike the malformed documents above.
    EXPECT_EQ(-1, empty.LoadText("", 0, true, "en"));
}
