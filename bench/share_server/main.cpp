// Load on the file-sharing server, in process, driven by wrk over loopback:
// the index page, a small file and a 50 MB file, each at 64 and 256
// connections. Prints requests per second and the process's resident
// memory: the peak during the load and what it settles to after.
//   bench_share_server [--seconds N] [--port N]   (30 s and 8080 by default)
// Needs wrk on the path; built into <build>/bin so the server finds the
// installed discovery stand-in as the program does.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "sharing/FileSharing.h"

namespace
{
long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Runs wrk and gives its requests per second (0 when it failed).
double RunWrk(const std::string& url, int connections, int seconds)
{
    std::string command = "wrk -t2 -c" + std::to_string(connections) + " -d" + std::to_string(seconds)
                          + "s --timeout 20s '" + url + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    double rate = 0;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe))
    {
        if (std::strncmp(line, "Requests/sec:", 13) == 0) rate = std::atof(line + 13);
        if (std::strstr(line, "Non-2xx") || std::strstr(line, "Socket errors")) std::fprintf(stderr, "  wrk: %s", line);
    }
    pclose(pipe);
    return rate;
}
}  // namespace

int main(int argc, char** argv)
{
    int seconds = 30;
    int port = 8080;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
    }
    if (std::system("wrk --version >/dev/null 2>&1") == -1)
    {
        std::fprintf(stderr, "wrk is needed\n");
        return 2;
    }
    char pattern[] = "/tmp/gemvane_share_bench_XXXXXX";
    std::string tmp = mkdtemp(pattern);
    std::string root = tmp + "/quenvar";
    std::filesystem::create_directories(root + "/brevlin");
    // An index of a few hundred entries, as a well-used maker folder has.
    for (int i = 0; i < 300; ++i)
        std::ofstream(root + "/brevlin/mix " + std::to_string(i) + ".brevlin") << "mix";
    std::ofstream(root + "/brevlin/small.wav") << std::string(4096, 's');
    {
        std::ofstream big(root + "/brevlin/big.wav", std::ios::binary);
        std::string block(1 << 20, 'b');
        for (int i = 0; i < 50; ++i) big << block;
    }

    MyHttpServerOptions options;
    options.root = root;
    options.port = port;
    options.listenIp = "127.0.0.1";
    StartFileSharingServer(nullptr, options);
    MyHttpServer* server = GetFileSharingServer();
    for (int i = 0; i < 500 && server->GetState() == MyHttpServer::State::Starting; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (server->GetState() != MyHttpServer::State::Listening)
    {
        std::fprintf(stderr, "the server does not listen (discovery library missing or port %d taken)\n", port);
        StopFileSharingServer();
        std::filesystem::remove_all(tmp);
        return 1;
    }
    std::printf("file-sharing server under wrk, %d s per run, resident memory at start %ld KB\n", seconds,
                ResidentKb());
    std::printf("%-12s %6s %12s %14s %16s\n", "target", "conns", "requests/s", "peak RSS (KB)", "settled RSS (KB)");
    const char* const targets[][2] = {{"index", "/"}, {"small file", "/brevlin/small.wav"},
                                      {"50 MB file", "/brevlin/big.wav"}};
    for (const auto& target : targets)
    {
        for (int connections : {64, 256})
        {
            std::atomic<bool> running{true};
            std::atomic<long> peak{ResidentKb()};
            std::thread sampler([&] {
                while (running)
                {
                    long now = ResidentKb();
                    if (now > peak) peak = now;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
            double rate = RunWrk("http://127.0.0.1:" + std::to_string(port) + target[1], connections, seconds);
            running = false;
            sampler.join();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            std::printf("%-12s %6d %12.1f %14ld %16ld\n", target[0], connections, rate, peak.load(), ResidentKb());
            std::fflush(stdout);
        }
    }
    StopFileSharingServer();
    std::filesystem::remove_all(tmp);
    return 0;
}
