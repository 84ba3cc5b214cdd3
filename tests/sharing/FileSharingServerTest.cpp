#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <fstream>
#include <thread>
#include <vector>

#include "ShareTestSupport.h"
#include "base/KxMemory.h"
#include "sharing/FileSharing.h"
#include "sharing/KxBonjour_Dll.h"
#include "sharing/ShareWebServer.h"
#include "sharing/SharingLimits.h"

namespace
{
namespace fs = std::filesystem;

const char kHead[] =
    "<html><title>Quenvar Brevlin Windows Files</title><body>Quenvar Brevlin Files on my Windows PC<br><br>";


// quenvar is the shared root, brevlin inside it holds the files, and outside lies next to quenvar,
// so whatever is reached there has left the share. The two paths are static because the suite is
// set up once, while gtest makes a new fixture object for each test.
class FileSharingServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_tmp = MakeTempFolder();
        s_root = s_tmp + "/quenvar";
        const std::string b = s_root + "/brevlin/";
        // The explicit length of 10 counts mix (3), the NUL (1), bytes (5) and 0xFF (1); without
        // it the string would end at the NUL.
        WriteFile(b + "my mix.brevlin", std::string("mix\0bytes\xff", 10));
        WriteFile(b + "a&b.wav", "RIFF");
        WriteFile(b + "<b>x.mid", "MThd");
        WriteFile(b + "say \"hi\".kar", "kar");
        WriteFile(b + "#?.kar", "hash");
        WriteFile(b + "\xC3\xA9t\xC3\xA9.wav", "utf8");
        WriteFile(b + "x.zip", "PK-lower");
        WriteFile(b + "12:30 take.wav", "take");
        WriteFile(b + "x.ZIP", "PK-upper");
        WriteFile(b + "page.brevlin", "<html><script>alert(1)</script></html>");
        WriteFile(b + "ui/hidden.wav", "ui");
        WriteFile(b + "UI/hidden2.wav", "UI");
        WriteFile(b + "deep/ui/deeper/hidden3.wav", "deep");
        WriteFile(b + "notes.txt", "notes");
        WriteFile(b + "mru.xml", "<mru/>");
        WriteFile(s_root + "/ui/top.wav", "top");
        std::string deep = b;
        for (int i = 0; i < 40; ++i)
        {
            // Appends first and tests after, so i == 4 means five levels: d/d/d/d/d/shallow.wav.
            // After the loop the path is 40 levels down, beyond the listing's depth bound.
            deep += "d/";
            if (i == 4) WriteFile(deep + "shallow.wav", "5");
        }
        WriteFile(deep + "deepest.wav", "40");
        WriteFile(s_tmp + "/outside/secret.wav", "secret");
        // A file link and a folder link lead out of the share; loop has the target .., taken from
        // brevlin, and so names quenvar again. The files come first because a link needs its
        // folder to exist.
        fs::create_symlink(s_tmp + "/outside/secret.wav", b + "outside.wav");
        fs::create_symlink(s_tmp + "/outside", b + "outdir");
        fs::create_symlink("..", b + "loop");
        {
            // Fifty blocks of 1 MiB, each starting with its own number, so the byte at offset 49
            // << 20 is 49 and shows that the last block is in place. The inner scope closes the
            // stream, and so flushes it, before the server starts.
            std::ofstream big(b + "big.wav", std::ios::binary);
            std::string block(1 << 20, '\0');
            for (int i = 0; i < 50; ++i)
            {
                block[0] = static_cast<char>(i);
                big << block;
            }
        }
        KxBonjour_Dll::SetPathForTests(GEMVANE_TEST_BONJOUR_ACCEPT);
        MyHttpServerOptions options{s_root, SharePort(), "127.0.0.1"};
        StartFileSharingServer(nullptr, options);
        ASSERT_EQ(SettledShareState(), MyHttpServer::State::Listening);
    }

    static void TearDownTestSuite()
    {
        // The server stops before its folder is removed, so no request is answered from a
        // half-deleted tree.
        StopFileSharingServer();
        KxBonjour_Dll::SetPathForTests(nullptr);
        RemoveTree(s_tmp);
    }

    static std::string s_tmp;
    static std::string s_root;
};
std::string FileSharingServer::s_tmp;
std::string FileSharingServer::s_root;

TEST_F(FileSharingServer, IndexListsArchivesFirstWithEncodedLinksAndPlainLabels)
{
    for (const char* target : {"/", "/index.html"})
    {
        CurlAnswer page = Curl(target);
        ASSERT_EQ(page.status, 200) << target;
        // rfind with position 0 can match at the start only, so the result 0 means that the page
        // begins with kHead. The other tests check prefixes the same way.
        EXPECT_EQ(page.body.rfind(kHead, 0), 0u) << page.body;
        EXPECT_EQ(page.body.substr(page.body.size() - 14), "</body></html>");
        std::string entries = page.body.substr(sizeof(kHead) - 1);
        // x.zip and x.ZIP lead, in folder order.
        EXPECT_TRUE(entries.rfind("<A HREF=\"brevlin/x.zip\">x.zip</a><br><A HREF=\"brevlin/x.ZIP\">x.ZIP</a><br>", 0) == 0
                    || entries.rfind("<A HREF=\"brevlin/x.ZIP\">x.ZIP</a><br><A HREF=\"brevlin/x.zip\">x.zip</a><br>", 0) == 0)
            << entries;
        // Link and label share the percent-encoding of ASCII bytes, but the label drops brevlin/
        // and shows valid UTF-8 as it is. The ampersand becomes an HTML entity in both, since one
        // stands in an attribute and the other in text.
        for (const char* entry : {"<A HREF=\"brevlin/my%20mix.brevlin\">my%20mix.brevlin</a><br>",
                                  "<A HREF=\"brevlin/a&amp;b.wav\">a&amp;b.wav</a><br>",
                                  "<A HREF=\"brevlin/%3Cb%3Ex.mid\">%3Cb%3Ex.mid</a><br>",
                                  "<A HREF=\"brevlin/say%20%22hi%22.kar\">say%20%22hi%22.kar</a><br>",
                                  "<A HREF=\"brevlin/%23%3F.kar\">%23%3F.kar</a><br>",
                                  "<A HREF=\"brevlin/%C3%A9t%C3%A9.wav\">\xC3\xA9t\xC3\xA9.wav</a><br>",
                                  "<A HREF=\"brevlin/page.brevlin\">page.brevlin</a><br>",
                                  "<A HREF=\"brevlin/big.wav\">big.wav</a><br>"})
            EXPECT_NE(entries.find(entry), std::string::npos) << entry << "\n" << entries;
        // top.wav may be served but lies in quenvar/ui, and the root index covers brevlin alone;
        // the page for /brevlin/ does list it. outside and secret would betray a followed link,
        // loop/ a walk through the link back to the root.
        for (const char* absent : {"hidden", "notes.txt", "mru.xml", "outside", "secret", "loop/", "top.wav"})
            EXPECT_EQ(entries.find(absent), std::string::npos) << absent;
        // Every file once: the loop back to the root is not walked again.
        EXPECT_EQ(entries.find("HREF=\"brevlin/my%20mix"), entries.rfind("HREF=\"brevlin/my%20mix"));
    }
}

TEST_F(FileSharingServer, ListingStopsAtItsDepthBound)
{
    CurlAnswer page = Curl("/");
    EXPECT_NE(page.body.find("d/d/d/d/d/shallow.wav\">"), std::string::npos);
    EXPECT_EQ(page.body.find("deepest.wav"), std::string::npos);
}

// What a raw request gets back (up to 64 KB), waiting at most timeoutMs for the first byte.
std::string RawRequest(int s, const std::string& request, int timeoutMs)
{
    // MSG_NOSIGNAL turns a peer that has already closed into an error return; without it SIGPIPE
    // would end the whole test run.
    if (!request.empty()) send(s, request.data(), request.size(), MSG_NOSIGNAL);
    // Splits milliseconds into seconds and microseconds: 1500 gives {1, 500000}. The limit holds
    // for each recv, so silence after the first bytes ends the reading too, and 0 would mean
    // waiting without limit.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    std::string answer;
    // The size is tested before each read, so the answer can pass 65536 by almost one buffer. A
    // close, an error and the timeout look alike here: each ends the loop, and what has come so
    // far is returned.
    char buf[4096];
    ssize_t n;
    while (answer.size() < 65536 && (n = recv(s, buf, sizeof(buf), 0)) > 0) answer.append(buf, static_cast<size_t>(n));
    return answer;
}

TEST_F(FileSharingServer, ALargeRequestBodyIsRefused)
{
    int s = ConnectFrom("");
    ASSERT_GE(s, 0);
    // Announces 100000 bytes but sends 8192 and then waits, so the refusal must not depend on the
    // rest of the body arriving.
    std::string answer = RawRequest(s,
                                    "POST / HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                    "Content-Length: 100000\r\n\r\n" + std::string(8192, 'x'),
                                    5000);
    close(s);
    EXPECT_EQ(answer.rfind("HTTP/1.0 413", 0), 0u) << answer.substr(0, 80);
}

TEST_F(FileSharingServer, WhenEveryAddressHoldsOneANewcomerIsTurnedAwayAtOnce)
{
    // Idle connections filling every slot, one per address: none is busier than the newcomer's.
    web_server* web = GetFileSharingServer()->GetWebServer();
    std::vector<int> idle;
    for (int i = 0; i < kShareMaxConnections; ++i)
    {
        int s = ConnectFrom("127.0.1." + std::to_string(i + 1));
        ASSERT_GE(s, 0);
        idle.push_back(s);
    }
    // connect succeeds once the kernel has queued the connection, before the server has taken it,
    // so the count is polled.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (web->HeldConnections() < kShareMaxConnections && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(web->HeldConnections(), kShareMaxConnections);
    int late = ConnectFrom("127.0.2.1");
    ASSERT_GE(late, 0);
    EXPECT_EQ(Split(Exchange(late, "GET / HTTP/1.0\r\n\r\n", 10000)).statusLine, "HTTP/1.0 503 Service Unavailable");
    close(late);
    EXPECT_EQ(web->HeldConnections(), kShareMaxConnections);  // nobody was cut for it
    // One leaves: the next newcomer has its slot.
    close(idle.back());
    // Taken off the list so that the last loop does not close the same descriptor twice; by then
    // its number could belong to another socket.
    idle.pop_back();
    int next = ConnectFrom("127.0.2.2");
    ASSERT_GE(next, 0);
    // The server needs a moment to notice the closed connection, and until then a newcomer can
    // still get 503. Each try therefore uses a fresh connection, and next becomes -1 after success
    // so that the cleanup closes nothing twice.
    until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string status;
    while (status != "HTTP/1.0 200 OK" && std::chrono::steady_clock::now() < until)
    {
        status = Split(Exchange(next, "GET /brevlin/x.zip HTTP/1.0\r\n\r\n", 10000)).statusLine;
        close(next);
        next = status == "HTTP/1.0 200 OK" ? -1 : ConnectFrom("127.0.2.2");
    }
    EXPECT_EQ(status, "HTTP/1.0 200 OK");
    if (next >= 0) close(next);
    for (int s : idle) close(s);
}

std::string MachineName()
{
    // The zeroed buffer and the size less one keep a final NUL even when the name is cut, since
    // gethostname need not write one then.
    char name[256] = {};
    gethostname(name, sizeof(name) - 1);
    return name;
}

TEST_F(FileSharingServer, HostileAndOddRequestsGetTheirOwnFixedAnswers)
{
    struct Case
    {
        const char* what;
        std::string request;
        const char* statusLine;
        const char* header;  // a header line the answer carries, or null
        const char* body;    // the exact body, or null for any
    };
    const std::string name = MachineName();
    // The HTTP/1.1 requests are the ones about Host, because 1.1 without a Host is itself refused;
    // answers carry HTTP/1.0 in either case. For HEAD, Content-Length: 8 is the size of PK-lower,
    // which GET would send, while the empty body demands that nothing follows the head.
    const Case cases[] = {
        {"index names its charset", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", "Content-Type: text/html; charset=utf-8",
         nullptr},
        {"bare line feeds", "GET /brevlin/x.zip HTTP/1.0\nUser-Agent: t\n\n", "HTTP/1.0 200 OK", nullptr, "PK-lower"},
        {"HEAD sends no body", "HEAD /brevlin/x.zip HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", "Content-Length: 8", ""},
        {"HEAD of the index", "HEAD / HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", "Content-Type: text/html; charset=utf-8",
         ""},
        {"a name with a colon", "GET /brevlin/12:30%20take.wav HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK",
         "Content-Disposition: attachment; 12:30 take.wav", "take"},
        {"POST", "POST / HTTP/1.0\r\n\r\n", "HTTP/1.0 405 Method Not Allowed", "Allow: GET, HEAD", nullptr},
        {"DELETE", "DELETE /brevlin/x.zip HTTP/1.0\r\n\r\n", "HTTP/1.0 405 Method Not Allowed", "Allow: GET, HEAD",
         nullptr},
        {"an unknown method", "FOO / HTTP/1.0\r\n\r\n", "HTTP/1.0 405 Method Not Allowed", "Allow: GET, HEAD", nullptr},
        {"a foreign Host", "GET /brevlin/x.zip HTTP/1.1\r\nHost: attacker.example:8080\r\n\r\n",
         "HTTP/1.0 421 Misdirected Request", nullptr, "Misdirected Request\n"},
        {"a name ending in a local name", "GET / HTTP/1.1\r\nHost: evil.local.example\r\n\r\n",
         "HTTP/1.0 421 Misdirected Request", nullptr, nullptr},
        {"HTTP/1.1 without Host", "GET /brevlin/x.zip HTTP/1.1\r\n\r\n", "HTTP/1.0 400 Bad Request", nullptr,
         "Bad Request\n"},
        {"two Hosts", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.0 400 Bad Request",
         nullptr, nullptr},
        {"an address Host", "GET /brevlin/x.zip HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n", "HTTP/1.0 200 OK", nullptr,
         "PK-lower"},
        {"an IPv6 Host", "GET /brevlin/x.zip HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n", "HTTP/1.0 200 OK", nullptr,
         "PK-lower"},
        {"localhost", "GET /brevlin/x.zip HTTP/1.1\r\nhost: LocalHost\r\n\r\n", "HTTP/1.0 200 OK", nullptr, "PK-lower"},
        {"the machine's name", "GET /brevlin/x.zip HTTP/1.1\r\nHost: " + name + ":8080\r\n\r\n", "HTTP/1.0 200 OK",
         nullptr, "PK-lower"},
        {"a .local name", "GET /brevlin/x.zip HTTP/1.1\r\nHost: studio-pc.local\r\n\r\n", "HTTP/1.0 200 OK", nullptr,
         "PK-lower"},
        {"a carriage return in the target", "GET /x\r.wav HTTP/1.0\r\n\r\n", "HTTP/1.0 400 Bad Request", nullptr,
         "Bad Request\n"},
        {"no version", "GET /\r\n\r\n", "HTTP/1.0 400 Bad Request", nullptr, nullptr},
        {"another version", "GET / HTTP/2.0\r\n\r\n", "HTTP/1.0 505 HTTP Version Not Supported", nullptr, nullptr},
        {"a folded header", "GET / HTTP/1.0\r\nX-A: 1\r\n 2\r\n\r\n", "HTTP/1.0 400 Bad Request", nullptr, nullptr},
        {"a space before the colon", "GET / HTTP/1.0\r\nHost : x\r\n\r\n", "HTTP/1.0 400 Bad Request", nullptr, nullptr},
        {"a missing file", "GET /brevlin/none.wav HTTP/1.0\r\n\r\n", "HTTP/1.0 404 Not Found", nullptr, ""},
    };
    for (const Case& c : cases)
    {
        int s = ConnectFrom("");
        ASSERT_GE(s, 0);
        RawAnswer answer = Split(Exchange(s, c.request));
        close(s);
        EXPECT_EQ(answer.statusLine, c.statusLine) << c.what;
        // The line breaks on both sides make this match a whole header line: Content-Length: 8
        // does not match Content-Length: 80.
        if (c.header) EXPECT_NE(answer.head.find(std::string("\r\n") + c.header + "\r\n"), std::string::npos)
            << c.what << "\n" << answer.head;
        if (c.body) EXPECT_EQ(answer.body, c.body) << c.what;
    }
    CurlAnswer index = Curl("/");
    EXPECT_NE(index.body.find("<A HREF=\"brevlin/12:30%20take.wav\">12:30%20take.wav</a>"), std::string::npos);
}

TEST_F(FileSharingServer, ARequestAnnouncingABodyReservesNothing)
{
    struct Case
    {
        const char* header;
        const char* statusLine;
    };
    // Blanks around the number, letter case and leading zeros change nothing. A number too long
    // for 64 bits counts as too large and not as malformed, while 1e9, -1, a second Content-Length
    // and both Transfer-Encoding values get 400.
    const Case cases[] = {
        {"Content-Length:1000000000", "HTTP/1.0 413 Content Too Large"},
        {"Content-Length: 1000000000", "HTTP/1.0 413 Content Too Large"},
        {"content-length:\t  1000000000  ", "HTTP/1.0 413 Content Too Large"},
        {"CONTENT-LENGTH: 000001000000000", "HTTP/1.0 413 Content Too Large"},
        {"Content-Length: 99999999999999999999999", "HTTP/1.0 413 Content Too Large"},
        {"Content-Length: 1e9", "HTTP/1.0 400 Bad Request"},
        {"Content-Length: -1", "HTTP/1.0 400 Bad Request"},
        {"Content-Length: 0\r\nContent-Length: 1000000000", "HTTP/1.0 400 Bad Request"},
        {"Transfer-Encoding: chunked", "HTTP/1.0 400 Bad Request"},
        {"Transfer-Encoding: identity", "HTTP/1.0 400 Bad Request"},
        {"Content-Length: 0", "HTTP/1.0 200 OK"},
    };
    // The server runs in this process, so the test's own memory shows what the server takes. A
    // buffer freed again before the last reading would show in the peak alone.
    const long before = ResidentKb();
    const long peakBefore = PeakResidentKb();
    for (const Case& c : cases)
        for (const char* method : {"GET", "POST"})
        {
            int s = ConnectFrom("");
            ASSERT_GE(s, 0);
            std::string request = std::string(method) + " /brevlin/x.zip HTTP/1.0\r\n" + c.header + "\r\n\r\n";
            RawAnswer answer = Split(Exchange(s, request));
            close(s);
            std::string expected = c.statusLine;
            // Content-Length: 0 passes the length check, so POST gets as far as the method check
            // and is refused there; the other cases fail earlier, alike for both methods.
            if (std::string(method) == "POST" && expected == "HTTP/1.0 200 OK") expected = "HTTP/1.0 405 Method Not Allowed";
            EXPECT_EQ(answer.statusLine, expected) << method << " " << c.header;
        }
    // Nothing near an announced size was reserved (a gigabyte per request before).
    EXPECT_LT(ResidentKb() - before, 32 * 1024);
    // The figures are in KB: 32 * 1024 is 32 MB, far under the roughly 977,000 KB of one announced
    // 1000000000 bytes.
    EXPECT_LT(PeakResidentKb() - peakBefore, 32 * 1024);
}

TEST_F(FileSharingServer, AHeaderFloodIsCutAtTheHeadBound)
{
    const long peakBefore = PeakResidentKb();
    std::vector<std::thread> peers;
    // Sized before the threads start, and each thread writes its own element, so no lock is
    // needed; growing the vector meanwhile would move the strings under them. An element left
    // empty by a failed connect fails the comparison below.
    std::vector<std::string> statusLines(8);
    for (int p = 0; p < 8; ++p)
        peers.emplace_back([p, &statusLines] {
            int s = ConnectFrom("");
            if (s < 0) return;
            // 9 + 1000 + 2 = 1011 bytes, so 4096 lines make about 4 MB per peer and 32 MB for the
            // eight, about twice the growth allowed below.
            std::string line = "X-Flood: " + std::string(1000, 'f') + "\r\n";
            send(s, "GET / HTTP/1.0\r\n", 16, MSG_NOSIGNAL);
            // Up to 4 MB of header lines, until the server answers.
            for (int i = 0; i < 4096; ++i)
            {
                pollfd p{s, POLLIN | POLLOUT, 0};
                // Stops after 10 seconds of standstill or on an event besides writability, such as
                // an answer or a hang-up. Sending on after the server has closed could bring a
                // reset that discards the unread answer.
                if (poll(&p, 1, 10000) <= 0 || (p.revents & ~POLLOUT)) break;
                if (send(s, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) <= 0) break;
            }
            statusLines[static_cast<size_t>(p)] = Split(Exchange(s, "")).statusLine;
            close(s);
        });
    for (std::thread& t : peers) t.join();
    for (const std::string& line : statusLines) EXPECT_EQ(line, "HTTP/1.0 431 Request Header Fields Too Large");
    EXPECT_LT(PeakResidentKb() - peakBefore, 16 * 1024);
    EXPECT_EQ(Curl("/brevlin/x.zip").body, "PK-lower");
}

TEST_F(FileSharingServer, StalledDownloadsFromOnePeerLeaveTheShareToOthers)
{
    // As many as one peer may hold, then more from the same address.
    std::vector<int> stalled;
    // Eight more than one address may hold. big.wav is 50 MB, far more than socket buffers usually
    // take, so the server's sending stalls while the client reads nothing.
    for (int i = 0; i < kShareMaxConnectionsPerPeer + 8; ++i)
    {
        int s = ConnectFrom("127.0.0.1", SharePort(), 4096);
        ASSERT_GE(s, 0);
        const std::string request = "GET /brevlin/big.wav HTTP/1.0\r\n\r\n";
        send(s, request.data(), request.size(), MSG_NOSIGNAL);
        stalled.push_back(s);  // read nothing
    }
    auto start = std::chrono::steady_clock::now();
    int other = ConnectFrom("127.0.0.2");
    ASSERT_GE(other, 0);
    RawAnswer answer = Split(Exchange(other, "GET /brevlin/x.zip HTTP/1.0\r\n\r\n", 10000));
    close(other);
    EXPECT_EQ(answer.statusLine, "HTTP/1.0 200 OK");
    EXPECT_EQ(answer.body, "PK-lower");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The stalling peer's own connections past its share were turned away.
    int more = ConnectFrom("127.0.0.1");
    ASSERT_GE(more, 0);
    // Asked while the stalled sockets are still open; closing them first would free the very slots
    // whose use brings the 503.
    EXPECT_EQ(Split(Exchange(more, "GET / HTTP/1.0\r\n\r\n", 10000)).statusLine, "HTTP/1.0 503 Service Unavailable");
    close(more);
    for (int s : stalled) close(s);
}

TEST_F(FileSharingServer, TheIndexFollowsChangesOfTheFolder)
{
    const std::string b = s_root + "/brevlin/";
    ASSERT_EQ(Curl("/").body.find("added now"), std::string::npos);
    // In the listed folder itself: on the next request.
    WriteFile(b + "added now.wav", "new");
    EXPECT_NE(Curl("/").body.find("brevlin/added%20now.wav"), std::string::npos);
    // Deeper down: within the page's age bound.
    WriteFile(b + "d/added deeper.wav", "new");
    bool listed = false;
    // Adding a file changes the modification time of its own folder d and not that of brevlin, so
    // this change may show late; the loop asks again every 200 ms for up to 10 seconds.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!listed && std::chrono::steady_clock::now() < until)
    {
        listed = Curl("/").body.find("added%20deeper.wav") != std::string::npos;
        if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(listed);
    // The other tests share this folder, so the added files go again. The last check also shows
    // that a removal in the listed folder is seen on the next request.
    fs::remove(b + "added now.wav");
    fs::remove(b + "d/added deeper.wav");
    EXPECT_EQ(Curl("/").body.find("added%20now.wav"), std::string::npos);
}

TEST_F(FileSharingServer, AnyFolderListsTheWholeMakerFolder)
{
    CurlAnswer page = Curl("/brevlin/");
    ASSERT_EQ(page.status, 200);
    // Its links are written from the root, so they work from this page's address.
    EXPECT_NE(page.body.find("<A HREF=\"/ui/top.wav\">ui/top.wav</a><br>"), std::string::npos) << page.body;
    // Without the leading slash, brevlin/x.zip on a page at /brevlin/ would lead to
    // /brevlin/brevlin/x.zip.
    EXPECT_NE(page.body.find("<A HREF=\"/brevlin/x.zip\">x.zip</a>"), std::string::npos);
    EXPECT_EQ(Curl("/ui/top.wav").body, "top");
    EXPECT_EQ(page.body.find("hidden"), std::string::npos);
}

TEST_F(FileSharingServer, FilesDownloadByteForByteWithTheirKind)
{
    CurlAnswer mix = Curl("/brevlin/my%20mix.brevlin");
    ASSERT_EQ(mix.status, 200);
    EXPECT_EQ(mix.body, std::string("mix\0bytes\xff", 10));
    EXPECT_EQ(HeaderValue(mix.headers, "Content-Type"), "application/octet-stream");
    EXPECT_EQ(HeaderValue(mix.headers, "Content-Disposition"), "attachment; my mix.brevlin");
    EXPECT_EQ(HeaderValue(mix.headers, "Content-Transfer-Encoding"), "binary");

    CurlAnswer zip = Curl("/brevlin/x.zip");
    EXPECT_EQ(zip.body, "PK-lower");
    EXPECT_EQ(HeaderValue(zip.headers, "Content-Type"), "application/zip");
    EXPECT_EQ(HeaderValue(zip.headers, "Content-Disposition"), "attachment; x.zip");
    CurlAnswer upper = Curl("/brevlin/x.ZIP");
    EXPECT_EQ(upper.body, "PK-upper");
    // The type depends on the exact spelling .zip: x.ZIP is listed among the archives, yet goes
    // out as plain bytes.
    EXPECT_EQ(HeaderValue(upper.headers, "Content-Type"), "application/octet-stream");

    CurlAnswer odd = Curl("/brevlin/%23%3F.kar");
    EXPECT_EQ(odd.body, "hash");
    EXPECT_EQ(HeaderValue(odd.headers, "Content-Disposition"), "attachment; #?.kar");
    EXPECT_EQ(Curl("/ui/top.wav").body, "top");

    // Ends in .brevlin like my mix.brevlin above, yet is sent as HTML, so the ending alone does
    // not decide the kind. In a browser the sandbox policy keeps the page's script from running,
    // and nosniff keeps the type from being guessed anew.
    CurlAnswer page = Curl("/brevlin/page.brevlin");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body.rfind("<html>", 0), 0u);
    EXPECT_EQ(HeaderValue(page.headers, "Content-Type"), "text/html");
    EXPECT_EQ(HeaderValue(page.headers, "Content-Security-Policy"), "sandbox");
    EXPECT_EQ(HeaderValue(page.headers, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(HeaderValue(page.headers, "Content-Disposition"), "");

    CurlAnswer big = Curl("/brevlin/big.wav");
    // 50u << 20 is 52,428,800 bytes. ASSERT and not EXPECT, because the next line would read past
    // the end of a shorter body.
    ASSERT_EQ(big.body.size(), 50u << 20);
    EXPECT_EQ(big.body[49u << 20], 49);
}

TEST_F(FileSharingServer, WhatIsNotListedAnswers404WithAnEmptyBody)
{
    // Several of these exist on disk, such as notes.txt, mru.xml and the ui files. They get the
    // same status and empty body as missing.wav, so the answer does not tell a withheld file from
    // an absent one.
    for (const char* target : {"/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/brevlin/%2fetc%2fpasswd",
                               "/brevlin/outside.wav", "/brevlin/outdir/secret.wav", "/brevlin/notes.txt",
                               "/brevlin/mru.xml", "/brevlin/missing.wav", "/brevlin/ui/hidden.wav",
                               "/brevlin/UI/hidden2.wav", "/brevlin/loop/brevlin/ui/hidden.wav", "/x%zz.wav",
                               "/%252e%252e/etc/passwd", "/brevlin/a%00.wav", "/index.htm"})
    {
        CurlAnswer answer = Curl(target);
        EXPECT_EQ(answer.status, 404) << target;
        EXPECT_EQ(answer.body, "") << target;
    }
}

TEST_F(FileSharingServer, GetContentGivesTheIndexForTheFourRootForms)
{
    MyHttpServer* server = GetFileSharingServer();
    ASSERT_NE(server, nullptr);
    for (const char* form : {"/", "index.html", "/index.html", "index.htm"})
    {
        int32_t length = -1;
        // The caller owns the page and gives it back with KxFree, so the text is copied and the
        // closing NUL checked before that. index.htm without a slash is accepted in this direct
        // call, while /index.htm over HTTP gets 404.
        unsigned char* page = server->GetContent(form, false, &length);
        ASSERT_NE(page, nullptr) << form;
        std::string text(reinterpret_cast<char*>(page), static_cast<size_t>(length));
        EXPECT_EQ(page[length], 0);
        KxFree(page);
        EXPECT_EQ(text.rfind(kHead, 0), 0u) << form;
        EXPECT_NE(text.find("brevlin/my%20mix.brevlin"), std::string::npos) << form;
    }
    int32_t length = -1;
    EXPECT_EQ(server->GetContent("/brevlin/x.zip", false, &length), nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(FileSharingServer, OnlyLocalNetworkPeersAreServed)
{
    MyHttpServer* server = GetFileSharingServer();
    ASSERT_NE(server, nullptr);
    struct Case
    {
        const char* ip;
        unsigned short status;
    };
    for (Case c : {Case{"203.0.113.7", 403}, Case{"2001:db8::1", 403}, Case{"192.168.1.5", 200},
                   Case{"fe80::1", 200}, Case{"::ffff:10.0.0.2", 200}})
    {
        // The handler is called directly, since a test cannot connect from a public address. The
        // arguments are the peer's address, the local address and their ports in the same order;
        // the first one decides the status.
        dlib::incoming_things incoming(c.ip, "127.0.0.1", 40000, static_cast<unsigned short>(SharePort()));
        incoming.path = "/";
        dlib::outgoing_things outgoing;
        std::string body = server->GetWebServer()->on_request(incoming, outgoing);
        EXPECT_EQ(outgoing.http_return, c.status) << c.ip;
        EXPECT_EQ(body.empty(), c.status == 403) << c.ip;
    }
}

// A client that stops reading mid-download does not hold up the stop.
TEST(FileSharingStop, ADownloadEndsWithTheServerAndTheStopDoesNotWait)
{
    std::string tmp = MakeTempFolder();
    fs::create_directories(tmp + "/quenvar/brevlin");
    {
        std::ofstream big(tmp + "/quenvar/brevlin/big.wav", std::ios::binary);
        std::string block(1 << 20, 'x');
        for (int i = 0; i < 50; ++i) big << block;
    }
    KxBonjour_Dll::SetPathForTests(GEMVANE_TEST_BONJOUR_ACCEPT);
    StartFileSharingServer(nullptr, MyHttpServerOptions{tmp + "/quenvar", SharePort(), "127.0.0.1"});
    ASSERT_EQ(SettledShareState(), MyHttpServer::State::Listening);

    int s = ConnectFrom("", SharePort(), 4096);
    ASSERT_GE(s, 0);
    const char request[] = "GET /brevlin/big.wav HTTP/1.0\r\n\r\n";
    ASSERT_EQ(send(s, request, sizeof(request) - 1, 0), static_cast<ssize_t>(sizeof(request) - 1));
    char first[1024];
    ASSERT_GT(recv(s, first, sizeof(first), 0), 0);  // the download has begun; we read no more

    auto start = std::chrono::steady_clock::now();
    // The server may be blocked in a send, as this client reads nothing more; the stop has to
    // break that off instead of waiting for it.
    EXPECT_TRUE(StopFileSharingServer());
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_FALSE(PortOpen());
    // What reached the client is short of the whole file.
    size_t total = 0;
    // Empties what was already under way. The loop ends when the connection is closed or fails, so
    // it has to come after the stop.
    char buf[65536];
    ssize_t n;
    while ((n = recv(s, buf, sizeof(buf), 0)) > 0) total += static_cast<size_t>(n);
    EXPECT_LT(total, 50u << 20);
    close(s);
    KxBonjour_Dll::SetPathForTests(nullptr);
    RemoveTree(tmp);
}
// Closing the share while clients keep asking: every connection thread is
// out of the server before it is deleted (the sanitizer builds see a use
// after free otherwise), and the stop does not wait for the clients.
TEST(FileSharingStop, StoppingWhileManyClientsAskEndsCleanly)
{
    std::string tmp = MakeTempFolder();
    WriteFile(tmp + "/quenvar/brevlin/a.brevlin", std::string(200000, 'a'));
    for (int i = 0; i < 50; ++i) WriteFile(tmp + "/quenvar/brevlin/m" + std::to_string(i) + ".wav", "w");
    KxBonjour_Dll::SetPathForTests(GEMVANE_TEST_BONJOUR_ACCEPT);
    for (int round = 0; round < 3; ++round)
    {
        StartFileSharingServer(nullptr, MyHttpServerOptions{tmp + "/quenvar", SharePort(), "127.0.0.1"});
        ASSERT_EQ(SettledShareState(), MyHttpServer::State::Listening);
        std::atomic<bool> asking{true};
        std::atomic<int> answered{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < 16; ++c)
            clients.emplace_back([c, &asking, &answered] {
                const char* request = c % 2 ? "GET / HTTP/1.0\r\n\r\n" : "GET /brevlin/a.brevlin HTTP/1.0\r\n\r\n";
                while (asking)
                {
                    int s = ConnectFrom("127.0.0." + std::to_string(1 + c % 4));
                    if (s < 0) continue;
                    if (!Exchange(s, request, 2000, 4096).empty()) ++answered;
                    close(s);
                }
            });
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Waits for 50 answers so that the stop falls into running traffic, but for 5 seconds at
        // most.
        while (answered < 50 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(StopFileSharingServer());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Cleared only after the stop, so clients keep connecting during it. The join comes before
        // asking and answered go out of scope, since the threads hold references to them.
        asking = false;
        for (std::thread& t : clients) t.join();
        EXPECT_GE(answered.load(), 50);
        EXPECT_FALSE(PortOpen());
    }
    KxBonjour_Dll::SetPathForTests(nullptr);
    RemoveTree(tmp);
}
}  // namespace
