// What a command line or a link opens: a path or a share text.
#include <gtest/gtest.h>

#include "editor/app/GemvaneLinks.h"

namespace
{
// For a path, opened is the text without its quotes; for a share link it is the http form. The
// given text doubles as the label of a failed row.
struct LinkCase
{
    const char* given;
    bool isShareLink;
    const char* opened;
};

// A private scheme may have two slashes or three before the question mark, and both spellings give
// the same http text. The quotes come off before the scheme is recognised, as the quoted link row
// shows.
const LinkCase kLinkCases[] = {
    {"/home/u/a.gemvane", false, "/home/u/a.gemvane"},
    // Quotes go wherever they are, so a quoted path with spaces opens.
    {"\"/home/u/my songs/a.gemvane\"", false, "/home/u/my songs/a.gemvane"},
    // Two file names are one path (which names no file).
    {"/home/u/a.gemvane /home/u/b.gemvane", false, "/home/u/a.gemvane /home/u/b.gemvane"},
    {"gemvane://?gmv2AAAA", true, "http://gemvane.org/?gmv2AAAA"},
    {"gemvane:///?gmv2AAAA", true, "http://gemvane.org/?gmv2AAAA"},
    {"\"gemvane:///?gmv2AAAA\"", true, "http://gemvane.org/?gmv2AAAA"},
    {"sylbrin://?sbn3BBBB", true, "http://sylbrin.org/?sbn3BBBB"},
    {"sylbrin:///?sbn3BBBB", true, "http://sylbrin.org/?sbn3BBBB"},
    {"http://gemvane.org/?gmv2CCCC", true, "http://gemvane.org/?gmv2CCCC"},
    {"http://sylbrin.org/?sbn3CCCC", true, "http://sylbrin.org/?sbn3CCCC"},
    // Another key or scheme case is not a share link: it stays a path.
    {"gemvane://?xyz", false, "gemvane://?xyz"},
    {"GEMVANE://?gmv2AAAA", false, "GEMVANE://?gmv2AAAA"},
    {"http://gemvane.org/?gmv", false, "http://gemvane.org/?gmv"},
    {"", false, ""},
};

TEST(GemvaneLinks, ResolvesPathsAndShareLinks)
{
    for (const LinkCase& c : kLinkCases)
    {
        const GemvaneLinkTarget target = GemvaneResolveLink(c.given);
        EXPECT_EQ(target.isShareLink, c.isShareLink) << c.given;
        EXPECT_EQ(target.text, c.opened) << c.given;
    }
}

TEST(GemvaneLinks, LinkTextsNeedOneOfTheTwoSchemes)
{
    // The scheme with both slashes is enough here, whatever follows: the sylbrin row passes with a
    // bare x and no key. The http form is refused, although GemvaneResolveLink takes it as a share
    // link. Null must answer false.
    const std::pair<const char*, bool> cases[] = {
        {"gemvane://?gmv2A", true}, {"sylbrin://x", true}, {"gemvane:/x", false},
        {"Gemvane://?gmv2A", false}, {"http://gemvane.org/?gmv2A", false}, {"", false}, {nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(GemvaneIsLinkText(c.first), c.second) << (c.first ? c.first : "null");
}

TEST(GemvaneLinks, SwitchesAreNeverOpened)
{
    // What counts is a hyphen at the start of the whole argument. In the last check it only starts
    // the file name, after a folder, so that path may be opened.
    EXPECT_FALSE(GemvaneMayOpenPath("-psn_0"));
    EXPECT_FALSE(GemvaneMayOpenPath("--gtest_filter=x"));
    EXPECT_FALSE(GemvaneMayOpenPath(""));
    EXPECT_TRUE(GemvaneMayOpenPath("/a/-b.gemvane"));
}
}  // namespace

TEST(GemvaneLinks, RelativeArgumentsJoinTheStartingFolder)
{
    // Joining works on the text: a leading ./ is dropped and a trailing slash on the folder is not
    // doubled, but ../ stays, so /w/x with ../up.gemvane gives /w/x/../up.gemvane. With an empty
    // or relative folder the argument comes back unchanged.
    const struct
    {
        const char* argument;
        const char* cwd;
        const char* expected;
    } cases[] = {
        {"doc.gemvane", "/home/u/songs", "/home/u/songs/doc.gemvane"},
        {"./doc.json", "/home/u/songs/", "/home/u/songs/doc.json"},
        {"sub/my doc.gemvane", "/w", "/w/sub/my doc.gemvane"},
        {"../up.gemvane", "/w/x", "/w/x/../up.gemvane"},
        {"/abs/doc.gemvane", "/w", "/abs/doc.gemvane"},
        {"gemvane://?gmv2abc", "/w", "gemvane://?gmv2abc"},
        {"http://gemvane.org/?gmv2x", "/w", "http://gemvane.org/?gmv2x"},
        {"-psn_0", "/w", "-psn_0"},
        {"doc.gemvane", "", "doc.gemvane"},
        {"doc.gemvane", "relative", "doc.gemvane"},
        {"", "/w", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, GemvaneAbsoluteArgument(c.argument, c.cwd)) << c.argument;
}
