// Load on the file-sharing server, in process, driven by wrk over loopback,
// side by side with nginx serving the same folder in the same run (when
// nginx is installed; its column is left empty otherwise):
//   - the index page and a 4 KB file at 1, 16 and 64 connections
//     (requests per second);
//   - the index of a 20,000-file tree at 64 connections: requests per
//     second and peak resident memory (ours: this process; nginx: its
//     processes together).
//   bench_share_server [--seconds N] [--port N]   (10 s and 8080 by default;
//   nginx takes the next port)
// Needs wrk on the path; built into <build>/bin so the server finds the
// installed discovery stand-in as the program does. nginx lists one folder
// (autoindex) where ours lists the whole tree: the same files, not the same
// page.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/KxMemory.h"
#include "sharing/FileSharing.h"

namespace
{
namespace fs = std::filesystem;

long StatusKb(const std::string& file, const char* key)
{
    std::ifstream status(file);
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// Resident memory of nginx's processes together (KB), found by their pid file's master and its children.
long NginxResidentKb(pid_t master)
{
    long total = StatusKb("/proc/" + std::to_string(master) + "/status", "VmRSS:");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec))
    {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (StatusKb(entry.path() / "status", "PPid:") == master) total += StatusKb(entry.path() / "status", "VmRSS:");
    }
    return total;
}

struct WrkResult
{
    double rate = 0;
    std::string errors;
};

WrkResult RunWrk(const std::string& url, int connections, int seconds)
{
    std::string command = "wrk -t" + std::to_string(std::min(connections, 2)) + " -c" + std::to_string(connections)
                          + " -d" + std::to_string(seconds) + "s --timeout 20s '" + url + "' 2>&1";
    WrkResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe))
    {
        if (std::strncmp(line, "Requests/sec:", 13) == 0) result.rate = std::atof(line + 13);
        if (std::strstr(line, "Non-2xx") || std::strstr(line, "Socket errors")) result.errors += line;
    }
    pclose(pipe);
    return result;
}

// nginx on port over root, or -1 when it cannot run.
pid_t StartNginx(const std::string& dir, const std::string& root, int port)
{
    if (std::system("command -v nginx >/dev/null 2>&1") != 0) return -1;
    fs::create_directories(dir + "/logs");
    std::ofstream(dir + "/nginx.conf") << "daemon off; worker_processes 2; pid " << dir << "/nginx.pid;\n"
                                       << "error_log " << dir << "/logs/error.log;\n"
                                       << "events { worker_connections 1024; }\n"
                                       << "http { access_log off; sendfile on; server { listen 127.0.0.1:" << port
                                       << "; root " << root << "; autoindex on; } }\n";
    pid_t pid = fork();
    if (pid == 0)
    {
        execlp("nginx", "nginx", "-p", dir.c_str(), "-c", (dir + "/nginx.conf").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Ready once it answers.
    const std::string probe = "curl -s -o /dev/null --max-time 1 http://127.0.0.1:" + std::to_string(port) + "/";
    for (int i = 0; i < 100; ++i)
    {
        if (std::system(probe.c_str()) == 0) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
}

void StopNginx(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGQUIT);
    waitpid(pid, nullptr, 0);
}

// Samples a resident-memory figure every 20 ms while a load runs; gives the peak.
template <typename Sample>
long PeakDuring(Sample sample, const std::function<void()>& load)
{
    std::atomic<bool> running{true};
    std::atomic<long> peak{sample()};
    std::thread sampler([&] {
        while (running)
        {
            long now = sample();
            if (now > peak) peak = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    load();
    running = false;
    sampler.join();
    return peak;
}

void MakeTree(const std::string& root, int files)
{
    // Folders of 100 files each, as a maker folder with many projects has.
    for (int i = 0; i < files; ++i)
    {
        std::string folder = root + "/brevlin/project " + std::to_string(i / 100);
        if (i % 100 == 0) fs::create_directories(folder);
        std::ofstream(folder + "/take " + std::to_string(i) + ".wav") << "RIFF";
    }
}
}  // namespace

int main(int argc, char** argv)
{
    int seconds = 10;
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
    signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/gemvane_share_bench_XXXXXX";
    std::string tmp = mkdtemp(pattern);
    // nginx's workers run as another user: they must read the folder.
    fs::permissions(tmp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                             | fs::perms::others_exec);
    std::string root = tmp + "/quenvar";
    fs::create_directories(root + "/brevlin");
    // The fixture tree: an index of a few hundred entries, as a well-used maker folder has.
    for (int i = 0; i < 300; ++i) std::ofstream(root + "/brevlin/mix " + std::to_string(i) + ".brevlin") << "mix";
    std::ofstream(root + "/brevlin/small.wav") << std::string(4096, 's');
    std::string bigRoot = tmp + "/big/quenvar";
    MakeTree(bigRoot, 20000);

    auto startOurs = [&](const std::string& folder) {
        MyHttpServerOptions options;
        options.root = folder;
        options.port = port;
        options.listenIp = "127.0.0.1";
        StartFileSharingServer(nullptr, options);
        MyHttpServer* server = GetFileSharingServer();
        for (int i = 0; i < 500 && server->GetState() == MyHttpServer::State::Starting; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return server->GetState() == MyHttpServer::State::Listening;
    };
    if (!startOurs(root))
    {
        std::fprintf(stderr, "the server does not listen (discovery library missing or port %d taken)\n", port);
        StopFileSharingServer();
        fs::remove_all(tmp);
        return 1;
    }
    pid_t nginx = StartNginx(tmp + "/nginx", root, port + 1);
    const std::string ours = "http://127.0.0.1:" + std::to_string(port);
    const std::string theirs = "http://127.0.0.1:" + std::to_string(port + 1);
    std::printf("file-sharing server and nginx%s under wrk over loopback, %d s per run\n",
                nginx > 0 ? "" : " (not installed: its column empty)", seconds);
    std::printf("%-28s %6s %14s %14s\n", "target", "conns", "ours req/s", "nginx req/s");
    const char* const targets[][3] = {{"index (301 entries)", "/", "/brevlin/"},
                                      {"4 KB file", "/brevlin/small.wav", "/brevlin/small.wav"}};
    for (const auto& target : targets)
        for (int connections : {1, 16, 64})
        {
            WrkResult a = RunWrk(ours + target[1], connections, seconds);
            WrkResult b = nginx > 0 ? RunWrk(theirs + target[2], connections, seconds) : WrkResult{};
            std::printf("%-28s %6d %14.1f %14s\n", target[0], connections, a.rate,
                        nginx > 0 ? std::to_string(static_cast<long>(b.rate)).c_str() : "-");
            if (!a.errors.empty()) std::printf("  ours: %s", a.errors.c_str());
            if (!b.errors.empty()) std::printf("  nginx: %s", b.errors.c_str());
            std::fflush(stdout);
        }
    StopFileSharingServer();
    StopNginx(nginx);

    // The 20,000-file tree: peak memory while 64 clients fetch its index.
    if (!startOurs(bigRoot))
    {
        std::fprintf(stderr, "the server does not listen again\n");
        fs::remove_all(tmp);
        return 1;
    }
    nginx = StartNginx(tmp + "/nginx", bigRoot, port + 1);
    const long before = StatusKb("/proc/self/status", "VmRSS:");
    WrkResult a;
    long oursPeak = PeakDuring([] { return StatusKb("/proc/self/status", "VmRSS:"); },
                               [&] { a = RunWrk(ours + "/", 64, seconds); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long settled = StatusKb("/proc/self/status", "VmRSS:");
    WrkResult b;
    long nginxPeak = 0;
    if (nginx > 0)
    {
        // nginx lists one folder per request: the tree's biggest, all 200 project folders.
        nginxPeak = PeakDuring([&] { return NginxResidentKb(nginx); },
                               [&] { b = RunWrk(theirs + "/brevlin/", 64, seconds); });
    }
    int32_t pageBytes = 0;
    if (unsigned char* page = GetFileSharingServer()->GetContent("/", false, &pageBytes)) KxFree(page);
    std::printf("\n20,000-file tree, index at 64 connections (our page %d bytes)\n", pageBytes);
    std::printf("  ours:  %10.1f req/s, resident %ld KB before, peak %ld KB, %ld KB a second after\n", a.rate, before,
                oursPeak, settled);
    if (nginx > 0) std::printf("  nginx: %10.1f req/s, peak resident %ld KB (all its processes)\n", b.rate, nginxPeak);
    if (!a.errors.empty()) std::printf("  ours: %s", a.errors.c_str());
    StopFileSharingServer();
    StopNginx(nginx);
    fs::remove_all(tmp);
    return 0;
}
