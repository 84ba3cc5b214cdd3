// How the server shares its connections between peers that read slowly or
// not at all: a peer that arrives is served while others hold every slot,
// and a peer that takes nothing of its answer is cut at the send deadline
// while one that takes a little at a time keeps its download.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ShareTestSupport.h"
#include "sharing/FileSharing.h"
#include "sharing/KxBonjour_Dll.h"
#include "sharing/ShareWebServer.h"
#include "sharing/SharingLimits.h"
#include "tests/common/RunQueueWait.h"

namespace
{
using Clock = std::chrono::steady_clock;

const char kIndexStart[] = "<html><title>Quenvar Brevlin Windows Files</title>";

// A shared tree with a 64 MB file (sparse: nothing is written) and its
// server on the loopback, stopped and removed at the end.
class SlowPeers : public ::testing::Test
{
protected:
    void Start(int sendDeadlineMs)
    {
        m_tmp = MakeTempFolder();
        WriteFile(m_tmp + "/quenvar/brevlin/a.brevlin", "mix");
        WriteFile(m_tmp + "/quenvar/brevlin/big.wav", "");
        std::filesystem::resize_file(m_tmp + "/quenvar/brevlin/big.wav", 64u << 20);
        KxBonjour_Dll::SetPathForTests(GEMVANE_TEST_BONJOUR_ACCEPT);
        MyHttpServerOptions options{m_tmp + "/quenvar", SharePort(), "127.0.0.1"};
        options.sendDeadlineMs = sendDeadlineMs;
        StartFileSharingServer(nullptr, options);
        ASSERT_EQ(SettledShareState(), MyHttpServer::State::Listening);
        m_web = GetFileSharingServer()->GetWebServer();
    }
    void TearDown() override
    {
        for (int s : m_sockets) close(s);
        StopFileSharingServer();
        KxBonjour_Dll::SetPathForTests(nullptr);
        RemoveTree(m_tmp);
    }
    // A download of the big file from ip that reads nothing by itself.
    int Download(const std::string& ip, int rcvbuf)
    {
        int s = ConnectFrom(ip, SharePort(), rcvbuf);
        if (s < 0) return -1;
        const std::string request = "GET /brevlin/big.wav HTTP/1.0\r\n\r\n";
        send(s, request.data(), request.size(), MSG_NOSIGNAL);
        m_sockets.push_back(s);
        return s;
    }
    // Waits, bounded, until ip (all peers: "") holds count connections.
    bool AwaitHeld(const std::string& ip, int count, int seconds = 30)
    {
        auto until = Clock::now() + std::chrono::seconds(seconds);
        while (m_web->HeldConnections(ip) != count && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_web->HeldConnections(ip) == count;
    }

    std::string m_tmp;
    web_server* m_web = nullptr;
    std::vector<int> m_sockets;
};

// Takes up to bytes from each socket every period (waiting at most 50 ms
// for each) until stopped: downloads that go on, slowly, for as long as the
// test runs.
class SlowReader
{
public:
    SlowReader(const std::vector<int>& sockets, size_t bytes, std::chrono::milliseconds period)
        : m_thread([this, sockets, bytes, period] {
              std::vector<char> buffer(bytes);
              while (m_reading)
              {
                  for (int s : sockets)
                  {
                      size_t got = 0;
                      auto until = Clock::now() + std::chrono::milliseconds(50);
                      while (got < bytes && Clock::now() < until)
                      {
                          ssize_t n = recv(s, buffer.data(), bytes - got, MSG_DONTWAIT);
                          if (n > 0)
                              got += static_cast<size_t>(n);
                          else if (n == 0)
                              break;
                          else
                          {
                              pollfd p{s, POLLIN, 0};
                              poll(&p, 1, 5);
                          }
                      }
                      m_taken += got;
                  }
                  std::this_thread::sleep_for(period);
              }
          })
    {
    }
    ~SlowReader()
    {
        m_reading = false;
        m_thread.join();
    }
    size_t Taken() const { return m_taken; }

private:
    std::atomic<bool> m_reading{true};
    std::atomic<size_t> m_taken{0};
    std::thread m_thread;
};

TEST_F(SlowPeers, TwoPeersHoldingSlowDownloadsLeaveAThirdServed)
{
    Start(kShareSendDeadlineMs);
    // Two addresses each hold their whole share with downloads read slowly
    // (8 KB a second each: within the send deadline, so none is cut by it).
    for (const char* ip : {"127.0.0.1", "127.0.0.2"})
        for (int i = 0; i < kShareMaxConnectionsPerPeer; ++i) ASSERT_GE(Download(ip, 4096), 0);
    SlowReader reader(m_sockets, 4096, std::chrono::milliseconds(500));
    ASSERT_TRUE(AwaitHeld("", kShareMaxConnections)) << m_web->HeldConnections("");
    // A third address asks for the index five times: each is answered at once.
    for (int i = 0; i < 5; ++i)
    {
        auto start = Clock::now();
        int s = ConnectFrom("127.0.0.3");
        ASSERT_GE(s, 0);
        RawAnswer answer = Split(Exchange(s, "GET / HTTP/1.0\r\n\r\n", 5000));
        close(s);
        EXPECT_EQ(answer.statusLine, "HTTP/1.0 200 OK") << i;
        EXPECT_EQ(answer.body.rfind(kIndexStart, 0), 0u) << i;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << i;
    }
    // The first made room by cutting one download of the two; the others
    // took the room it left. The rest go on.
    EXPECT_EQ(m_web->HeldConnections("127.0.0.1") + m_web->HeldConnections("127.0.0.2"), kShareMaxConnections - 1);
    const size_t taken = reader.Taken();
    auto until = Clock::now() + std::chrono::seconds(10);
    while (reader.Taken() == taken && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(reader.Taken(), taken);
}

TEST_F(SlowPeers, APeerThatTakesNothingIsCutAtTheDeadlineAndOneThatTakesALittleIsNot)
{
    const int deadlineMs = 3000;
    Start(deadlineMs);
    // The sleeper reads nothing; the kernel's buffers on both sides fill and
    // grow, which is no progress of the peer's.
    ASSERT_GE(Download("127.0.0.4", 0), 0);
    auto start = Clock::now();
    const double waited = RunQueueWaitMs();
    // The taker reads a chunk every second: three in each deadline.
    ASSERT_GE(Download("127.0.0.5", 4096), 0);
    SlowReader taker({m_sockets.back()}, kShareChunkBytes, std::chrono::milliseconds(1000));
    ASSERT_TRUE(AwaitHeld("127.0.0.4", 1));
    ASSERT_TRUE(AwaitHeld("127.0.0.4", 0));
    auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(deadlineMs - 100));
    // The cut's margin plus what a loaded machine kept the threads waiting for a core.
    EXPECT_LT(took, std::chrono::milliseconds(deadlineMs + 2000) +
                        std::chrono::milliseconds(static_cast<int64_t>(RunQueueWaitMs() - waited)));
    // Two deadlines more: the taker still holds its download.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * deadlineMs));
    EXPECT_EQ(m_web->HeldConnections("127.0.0.5"), 1);
    EXPECT_GT(taker.Taken(), 2 * kShareChunkBytes);
}
}  // namespace
