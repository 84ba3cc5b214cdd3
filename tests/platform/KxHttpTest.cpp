// The bounded web read against a server the test starts on loopback: the
// status and body come back, a long body is cut at the cap, only http and
// https are tried, a missing server fails within the timeout, and a raised
// cancel flag stops the read.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/KxHttp.h"
#include "tests/common/LoopbackHttpServer.h"

namespace
{
TEST(KxHttp, ReadsStatusAndBodyAndCutsALongBodyAtTheCap)
{
    LoopbackHttpServer server;
    ASSERT_NE(0, server.Port());
    KxHttpResponse response;
    server.Answer(200, "2.0.8\r\n");
    EXPECT_EQ(KxHttpResult::kOk, KxHttpGet(server.Address("/v.txt").c_str(), 256, 3000, &response));
    EXPECT_EQ(200, response.status);
    EXPECT_EQ("2.0.8\r\n", response.body);
    EXPECT_EQ("/v.txt", server.Paths().back());

    server.Answer(404, "404 not here");
    EXPECT_EQ(KxHttpResult::kOk, KxHttpGet(server.Address("/v.txt").c_str(), 256, 3000, &response));
    EXPECT_EQ(404, response.status);

    server.Answer(200, std::string(1 << 20, '7'));
    EXPECT_EQ(KxHttpResult::kTruncated, KxHttpGet(server.Address("/big").c_str(), 256, 3000, &response));
    EXPECT_EQ(256u, response.body.size());
    EXPECT_EQ(std::string(256, '7'), response.body);
}

TEST(KxHttp, RefusesOtherSchemesAndFailsQuietlyWithoutAServer)
{
    KxHttpResponse response;
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://x", "", "127.0.0.1/x"})
        EXPECT_EQ(KxHttpResult::kRefused, KxHttpGet(address, 256, 1000, &response)) << address;
    EXPECT_EQ(KxHttpResult::kRefused, KxHttpGet(nullptr, 256, 1000, &response));

    int port = 0;
    {
        LoopbackHttpServer gone;
        port = gone.Port();
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KxHttpResult::kFailed,
              KxHttpGet(("http://127.0.0.1:" + std::to_string(port) + "/x").c_str(), 256, 2000, &response));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(response.body.empty());
}

TEST(KxHttp, ARaisedCancelFlagStopsTheRead)
{
    LoopbackHttpServer server;
    server.Answer(200, "2.0.8");
    std::atomic<bool> cancel{true};
    KxHttpResponse response;
    EXPECT_EQ(KxHttpResult::kCancelled, KxHttpGet(server.Address("/v").c_str(), 256, 3000, &response, &cancel));
}
}  // namespace
