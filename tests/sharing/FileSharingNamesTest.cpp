// Names of every kind a folder may hold, through the index page as a
// browser reads it: each link, resolved and requested the way a browser
// does for a page that says UTF-8, fetches its file's exact bytes, and the
// page itself is valid UTF-8 (a byte that is no character shows as U+FFFD).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ShareTestSupport.h"
#include "sharing/FileSharing.h"
#include "sharing/KxBonjour_Dll.h"

namespace
{
const char kReplacement[] = "\xEF\xBF\xBD";

// text read as UTF-8 the way a browser decodes a page: a byte that starts no
// well-formed character becomes U+FFFD.
std::string DecodeAsBrowser(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();)
    {
        const auto u = static_cast<unsigned char>(text[i]);
        size_t length = u < 0x80 ? 1 : u >= 0xC2 && u <= 0xDF ? 2 : u >= 0xE0 && u <= 0xEF ? 3 : u >= 0xF0 && u <= 0xF4 ? 4 : 0;
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (whole)
        {
            out.append(text, i, length);
            i += length;
        }
        else
        {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

std::string Unescape(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::strlen(entity), plain);
    return text;
}

std::string Escape(const std::string& text, const char* alsoEscaped)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text)
    {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || std::strchr(alsoEscaped, c))
        {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
        else
            out += c;
    }
    return out;
}

// The request target a browser sends for an HREF of a page in folder base
// ("/" or "/brevlin/"), as the URL standard resolves it: the attribute
// decoded with the page, the fragment dropped, the path's and the query's
// own sets of bytes percent-encoded ("%" is left as it is), the path made
// absolute and its "." and ".." segments resolved.
std::string BrowserTarget(const std::string& attribute, const std::string& base)
{
    std::string href = Unescape(DecodeAsBrowser(attribute));
    href = href.substr(0, href.find('#'));
    const size_t question = href.find('?');
    std::string path = Escape(href.substr(0, question), "\"<>`{}");
    if (path.empty() || path[0] != '/') path = base + path;
    std::vector<std::string> segments;
    size_t start = 1;
    while (start <= path.size())
    {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string segment = path.substr(start, slash - start);
        if (segment == "..")
        {
            if (!segments.empty()) segments.pop_back();
        }
        else if (segment != "." || slash == path.size())
            segments.push_back(segment == "." ? "" : segment);
        start = slash + 1;
    }
    std::string target;
    for (const std::string& segment : segments) target += "/" + segment;
    if (question != std::string::npos) target += "?" + Escape(href.substr(question + 1), "\"<>'");
    return target;
}

struct Name
{
    std::string what;
    std::string path;  // below brevlin/names/
};

// Names with bytes of every kind, and one with each control byte a Linux name
// may hold (all but NUL; "/" separates).
std::vector<Name> AllNames()
{
    std::vector<Name> names = {
        {"a Latin-1 byte", "caf\xE9.wav"},
        {"bytes that are no UTF-8", "bad \xC3\x28 \xFF\xFE.wav"},
        {"a cut UTF-8 character", "cut \xE2\x82.wav"},
        {"UTF-8 characters", "\xC3\xA9t\xC3\xA9 \xE2\x99\xAA.wav"},
        {"a percent sign", "100%.wav"},
        {"what looks like escapes", "%41%2e%2F%zz.wav"},
        {"a hash", "#1 take.wav"},
        {"a question mark", "why?.wav"},
        {"a semicolon", "a;b.wav"},
        {"a colon", "12:30.wav"},
        {"spaces", " two  spaces .wav"},
        {"HTML's own characters", "a&b <i> 'x' \"y\".wav"},
        {"brackets and braces", "[1] {2}.wav"},
        {"a folder with a Latin-1 byte", "dossi\xE9/in it.wav"},
        {"a folder with a tab", "tab\tfolder/in\tit.wav"},
    };
    for (int byte = 1; byte < 0x80; byte = byte == 0x1F ? 0x7F : byte + 1)
        names.push_back({"control byte " + std::to_string(byte), "c" + std::to_string(byte) + " " + char(byte) + ".wav"});
    return names;
}
const std::vector<Name> kNames = AllNames();

class FileSharingNames : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_tmp = MakeTempFolder();
        for (const Name& name : kNames) WriteFile(s_tmp + "/quenvar/brevlin/names/" + name.path, Content(name));
        KxBonjour_Dll::SetPathForTests(GEMVANE_TEST_BONJOUR_ACCEPT);
        StartFileSharingServer(nullptr, MyHttpServerOptions{s_tmp + "/quenvar", SharePort(), "127.0.0.1"});
        ASSERT_EQ(SettledShareState(), MyHttpServer::State::Listening);
    }
    static void TearDownTestSuite()
    {
        StopFileSharingServer();
        KxBonjour_Dll::SetPathForTests(nullptr);
        RemoveTree(s_tmp);
    }
    static std::string Content(const Name& name) { return "bytes of " + name.path; }
    static RawAnswer Get(const std::string& target)
    {
        int s = ConnectFrom("");
        if (s < 0) return {};
        RawAnswer answer = Split(Exchange(s, "GET " + target + " HTTP/1.0\r\n\r\n"));
        close(s);
        return answer;
    }
    static std::string s_tmp;
};
std::string FileSharingNames::s_tmp;

TEST_F(FileSharingNames, EveryLinkFetchesItsFileAsABrowserAsksForIt)
{
    for (const char* page : {"/", "/brevlin/"})
    {
        SCOPED_TRACE(page);
        RawAnswer index = Get(page);
        ASSERT_EQ(index.statusLine, "HTTP/1.0 200 OK");
        EXPECT_EQ(DecodeAsBrowser(index.body), index.body) << "the page is not UTF-8";
        std::map<std::string, int> fetched;
        const std::regex link("<A HREF=\"([^\"]*)\">([^<]*)</a>");
        for (auto it = std::sregex_iterator(index.body.begin(), index.body.end(), link); it != std::sregex_iterator();
             ++it)
        {
            const std::string href = (*it)[1];
            if (href.find("names/") == std::string::npos) continue;
            const std::string target = BrowserTarget(href, page);
            RawAnswer file = Get(target);
            EXPECT_EQ(file.statusLine, "HTTP/1.0 200 OK") << href << " asked as " << target;
            ++fetched[file.body];
        }
        for (const Name& name : kNames) EXPECT_EQ(fetched[Content(name)], 1) << name.what;
        // The label shows the Latin-1 byte as a replacement character.
        EXPECT_NE(index.body.find(std::string(">names/caf") + kReplacement + ".wav</a>"), std::string::npos);
    }
}

TEST_F(FileSharingNames, EveryLinkDownloadsItsFileWithCurl)
{
    for (const std::string page : {"/", "/brevlin/"})
    {
        SCOPED_TRACE(page);
        CurlAnswer index = Curl(page);
        ASSERT_EQ(index.status, 200);
        std::map<std::string, int> fetched;
        const std::regex link("<A HREF=\"([^\"]*)\">");
        for (auto it = std::sregex_iterator(index.body.begin(), index.body.end(), link); it != std::sregex_iterator();
             ++it)
        {
            const std::string href = Unescape((*it)[1]);
            if (href.find("names/") == std::string::npos) continue;
            CurlAnswer file = Curl(href[0] == '/' ? href : page + href);
            EXPECT_EQ(file.status, 200) << href;
            ++fetched[file.body];
        }
        for (const Name& name : kNames) EXPECT_EQ(fetched[Content(name)], 1) << name.what;
    }
}
}  // namespace
