// The sender's deadline over a socket pair: progress is what the peer
// read, never what the kernel took into a buffer that grew.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sharing/ShareSender.h"
#include "sharing/SharingLimits.h"
#include "tests/common/RunQueueWait.h"

namespace
{
using Clock = std::chrono::steady_clock;

struct SocketPair
{
    int ours = -1;
    int peer = -1;
    SocketPair()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
        ours = fds[0];
        peer = fds[1];
        int small = 16 * 1024;
        setsockopt(ours, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    }
    ~SocketPair()
    {
        if (ours >= 0) close(ours);
        if (peer >= 0) close(peer);
    }
};

TEST(ShareSender, APeerThatReadsNothingIsCutAtTheDeadlineThoughTheBufferGrows)
{
    SocketPair pair;
    ASSERT_GE(pair.ours, 0);
    const std::string answer(8u << 20, 'x');
    const int deadlineMs = 2000;
    ShareSender sender(pair.ours, deadlineMs);
    // Halfway, the send buffer grows by far more than a chunk (as the
    // kernel grows it for a fast link): the kernel takes more, the peer nothing.
    std::thread grow([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(deadlineMs / 2));
        int big = 1 << 20;
        setsockopt(pair.ours, SOL_SOCKET, SO_SNDBUF, &big, sizeof(big));
    });
    auto start = Clock::now();
    const double waited = RunQueueWaitMs();
    EXPECT_FALSE(sender.Send(answer.data(), answer.size()));
    auto took = Clock::now() - start;
    grow.join();
    EXPECT_GT(sender.Written(), 4 * kShareChunkBytes);  // the buffer did grow
    EXPECT_GE(took, std::chrono::milliseconds(deadlineMs - 100));
    // The cut's margin plus what a loaded machine kept the threads waiting for a core.
    EXPECT_LT(took, std::chrono::milliseconds(deadlineMs + 800) +
                        std::chrono::milliseconds(static_cast<int64_t>(RunQueueWaitMs() - waited)));
}

TEST(ShareSender, APeerThatReadsAChunkWithinEachDeadlineGetsItAll)
{
    SocketPair pair;
    ASSERT_GE(pair.ours, 0);
    const std::string answer(1u << 20, 'y');
    const int deadlineMs = 1000;
    std::atomic<size_t> read{0};
    std::thread peer([&] {
        // Two chunks every 300 ms, in the pieces the socket has.
        std::vector<char> buffer(2 * kShareChunkBytes);
        while (read < answer.size())
        {
            size_t got = 0;
            while (got < buffer.size() && read + got < answer.size())
            {
                ssize_t n = recv(pair.peer, buffer.data(), buffer.size() - got, 0);
                if (n <= 0) return;
                got += static_cast<size_t>(n);
            }
            read += got;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    ShareSender sender(pair.ours, deadlineMs);
    EXPECT_TRUE(sender.Send(answer.data(), answer.size() / 2, answer.data() + answer.size() / 2, answer.size() / 2));
    peer.join();
    EXPECT_EQ(read.load(), answer.size());
    EXPECT_EQ(sender.Written(), answer.size());
}
}  // namespace
