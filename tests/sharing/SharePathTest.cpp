/*
 * Checks, with tables of inputs and expected results, the functions that judge names and requests
 * before a file is served: decoding request paths, writing links and labels, choosing servable
 * kinds, accepting peers and Host values, and finding the end of a request head. No server or
 * socket is involved, and the rows do not depend on each other. The input is streamed into most
 * failure messages, so a failure names its row.
 */
#include <gtest/gtest.h>

#include "sharing/SharePath.h"
#include "sharing/ShareRequest.h"

namespace
{
// relative is null where ok is false; the loop does not compare it then, but checks that the
// output string was left alone.
struct DecodeCase
{
    const char* target;
    bool ok;
    const char* relative;
};

TEST(SharePath, DecodesOnceAndRefusesWhatLeavesTheRoot)
{
    // The query is cut off before decoding, so %3F stays part of a name. Empty parts and single
    // dots vanish, which turns /a//./b/ into a/b. A .. part is refused even in /%09/../x, which
    // would not leave the root.
    const DecodeCase cases[] = {
        {"/", true, ""},
        {"/brevlin/my%20mix.brevlin", true, "brevlin/my mix.brevlin"},
        {"/brevlin/my%20mix.brevlin?x=1&y", true, "brevlin/my mix.brevlin"},
        {"/a//./b/", true, "a/b"},
        {"/%3Cb%3Ex.mid", true, "<b>x.mid"},
        {"/%23%3F.kar", true, "#?.kar"},
        {"/%C3%A9t%C3%A9.wav", true, "\xC3\xA9t\xC3\xA9.wav"},
        {"/%252e%252e/x", true, "%2e%2e/x"},  // decoded once: stays literal
        {"/brevlin/%2fetc%2fpasswd", true, "brevlin/etc/passwd"},  // inside the root
        {"/../../etc/passwd", false, nullptr},
        {"/%2e%2e/%2e%2e/etc/passwd", false, nullptr},
        {"/..%2f..%2fetc", false, nullptr},
        {"/a/%2E%2E", false, nullptr},
        {"/a\\b.wav", false, nullptr},
        {"/a%5cb.wav", false, nullptr},
        {"/a%00.wav", false, nullptr},
        // Escaped control bytes are name bytes (a Linux name may hold any
        // but NUL); written raw they are refused.
        {"/a%0d%0aX:y.wav", true, "a\r\nX:y.wav"},
        {"/a%09b/%01%1F%7F.wav", true, "a\tb/\x01\x1F\x7F.wav"},
        {"/a\tb.wav", false, nullptr},
        {"/a\x7F.wav", false, nullptr},
        {"/%2e%2e%09/x", true, "..\t/x"},  // a name, not ".."
        {"/%09/../x", false, nullptr},
        {"/c:/x.wav", true, "c:/x.wav"},  // ":" is a name byte; the real-path check keeps it inside
        {"/brevlin/12:30%20take.wav", true, "brevlin/12:30 take.wav"},
        {"/x%", false, nullptr},
        {"/x%2", false, nullptr},
        {"/x%zz", false, nullptr},
        {"/%c0%ae%c0%ae/x", true, "\xC0\xAE\xC0\xAE/x"},  // overlong bytes are only bytes, not ".."
    };
    for (const DecodeCase& c : cases)
    {
        std::string relative = "untouched";
        EXPECT_EQ(ShareDecodeRequestPath(c.target, relative), c.ok) << c.target;
        if (c.ok)
            EXPECT_EQ(relative, c.relative) << c.target;
        else
            EXPECT_EQ(relative, "untouched") << c.target;
    }
    std::string relative;
    // Nothing but the length is wrong with this path, so its 5001 characters alone must cause the
    // refusal.
    EXPECT_FALSE(ShareDecodeRequestPath("/" + std::string(5000, 'a'), relative));
}

TEST(SharePath, LinksEncodeWhatBreaksAnAddressAndLabelsDropTheMakerPrefix)
{
    EXPECT_EQ(ShareEncodeLink("brevlin/my mix.brevlin"), "brevlin/my%20mix.brevlin");
    // The link leaves & and ' plain; ShareHtmlEscape, checked next, turns them into entities.
    EXPECT_EQ(ShareEncodeLink("a%\"<>#?\\\x01\x7F&'.wav"), "a%25%22%3C%3E%23%3F%5C%01%7F&'.wav");
    EXPECT_EQ(ShareHtmlEscape("a&b<\"'>"), "a&amp;b&lt;&quot;&#39;&gt;");
    EXPECT_EQ(ShareLinkLabel("brevlin/my%20mix.brevlin"), "my%20mix.brevlin");
    // The prefix is matched without regard to case, and also with a slash and the outer folder in
    // front.
    EXPECT_EQ(ShareLinkLabel("/Quenvar/BREVLIN/x.wav"), "x.wav");
    EXPECT_EQ(ShareLinkLabel("sylbrin/x.wav"), "sylbrin/x.wav");
    // Bytes past ASCII: the link names them exactly; its text shows UTF-8 as
    // it is and U+FFFD for each byte that is no character.
    struct Case
    {
        const char* relative;
        const char* link;
        const char* text;
    };
    // An ill-formed sequence gives as many U+FFFD (EF BF BD) as it has bytes: the cut E2 82 gives
    // two, the surrogate ED A0 80 three, and F4 90 80 80, past U+10FFFF, four.
    const Case cases[] = {
        {"caf\xE9 1.wav", "caf%E9%201.wav", "caf\xEF\xBF\xBD%201.wav"},
        {"\xC3\xA9t\xC3\xA9.wav", "%C3%A9t%C3%A9.wav", "\xC3\xA9t\xC3\xA9.wav"},
        {"\xF0\x9F\x8E\xB5#.mid", "%F0%9F%8E%B5%23.mid", "\xF0\x9F\x8E\xB5%23.mid"},
        {"cut \xE2\x82.wav", "cut%20%E2%82.wav", "cut%20\xEF\xBF\xBD\xEF\xBF\xBD.wav"},
        {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80", "%C0%AF%20%ED%A0%80%20%F4%90%80%80",
         "\xEF\xBF\xBD\xEF\xBF\xBD%20\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD%20\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ShareEncodeLink(c.relative), c.link) << c.relative;
        EXPECT_EQ(ShareLinkText(c.relative), c.text) << c.relative;
    }
    // Every encoded link decodes back to its path.
    for (const char* name : {"my mix.brevlin", "a%\"<>#?.kar", "\xC3\xA9.wav", "caf\xE9\xFF.wav"})
    {
        // The encoded link has no leading slash, so one is added to make it a request path.
        std::string back;
        ASSERT_TRUE(ShareDecodeRequestPath("/" + ShareEncodeLink(name), back)) << name;
        EXPECT_EQ(back, name);
    }
}

TEST(SharePath, OnlyTheListedKindsOutsideUiFoldersAreServed)
{
    struct Case
    {
        const char* name;
        bool servable;
    };
    // The case of the ending does not matter. A ui folder is refused below brevlin but not at the
    // top, wav lacks the dot of an ending, and a.wav/x is judged by its last part.
    const Case cases[] = {
        {"brevlin/x.zip", true},   {"brevlin/x.ZIP", true},      {"brevlin/a.BREVLIN", true},
        {"a.sylbrin", true},       {"a.gemvane", true},          {"a.mid", true},
        {"a.midi", true},          {"a.mod", true},              {"a.kar", true},
        {"a.wav", true},           {"a.au", true},               {"ui/top.wav", true},
        {"brevlin/ui/top.wav", false}, {"brevlin/UI/top.wav", false}, {"notes.txt", false},
        {"brevlin/mru.xml", false}, {"wav", false},              {"a.wav/x", false},
        {"brevlin/options.xml", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ShareIsServableName(c.name), c.servable) << c.name;
    EXPECT_TRUE(ShareExtensionInPass("x.ZIP", ShareListPass::Archives));
    EXPECT_FALSE(ShareExtensionInPass("x.zip", ShareListPass::Files));
    EXPECT_FALSE(ShareExtensionInPass("x.wav", ShareListPass::Archives));
}

TEST(SharePath, OnlyLocalNetworkPeersAreAnswered)
{
    struct Case
    {
        const char* ip;
        bool local;
    };
    const Case cases[] = {
        {"127.0.0.1", true},     {"10.1.2.3", true},        {"172.16.0.1", true},   {"172.31.255.255", true},
        {"172.32.0.1", false},   {"192.168.1.5", true},     {"169.254.3.4", true},  {"203.0.113.7", false},
        {"8.8.8.8", false},      {"::1", true},             {"fe80::1", true},      {"fe80::1%eth0", true},
        {"fd12::5", true},       {"2001:db8::1", false},    {"::ffff:10.0.0.2", true},
        {"::ffff:203.0.113.7", false}, {"", false},          {"not an address", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ShareIsLocalPeer(c.ip), c.local) << c.ip;
}
}  // namespace

namespace
{
TEST(ShareRequest, HostsOfThisMachineAreAcceptedAndNamesElsewhereAreNot)
{
    struct Case
    {
        const char* host;
        bool accepted;
    };
    // A valid port, a final dot and letter case make no difference. A .local name needs something
    // before the dot and must end there, so evil.local.example fails; 127.0.0.1.nip.io starts like
    // an address but is a name.
    const Case cases[] = {
        {"192.168.1.20", true},        {"192.168.1.20:8080", true},   {"[fe80::1%25eth0]:8080", true},
        {"[::1]", true},               {"localhost", true},           {"LOCALHOST.:8080", true},
        {"studio", true},              {"Studio:8080", true},         {"studio-pc.local", true},
        {"studio-pc.LOCAL.", true},    {"attacker.example", false},   {"127.0.0.1.nip.io", false},
        {"evil.local.example", false}, {".local", false},             {"localhost.attacker.example", false},
        {"[::1", false},               {"[::1]x", false},             {"127.0.0.1:80a", false},
        {"", false},                   {":8080", false},              {"studio/x", false},
        {"a b.local", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ShareIsAcceptedHost(c.host, "studio"), c.accepted) << c.host;
}

TEST(ShareRequest, TheHeadEndsAtItsFirstBlankLineWhateverTheLineEnds)
{
    struct Case
    {
        const char* bytes;
        size_t end;
    };
    // The end includes the blank line: 14 characters of request line plus two CRLF make 18. Bytes
    // after it do not count, so rest leaves 17. 0 means that no blank line has come yet, and an
    // extra carriage return does not make one.
    const Case cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", 18},      {"GET / HTTP/1.0\n\n", 16},       {"GET / HTTP/1.0\r\n\nrest", 17},
        {"GET / HTTP/1.0\nA: b\r\n\r\nx", 23}, {"GET / HTTP/1.0\r\n", 0},        {"GET / HTTP/1.0\r\nA: b\r\n\r", 0},
        {"GET / HTTP/1.0\r\r\n", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ShareHeadEnd(c.bytes), c.end) << c.bytes;
}
}  // namespace
