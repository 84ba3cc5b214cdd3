// Load on the file-sharing server, in process, driven by wrk over loopback,
// side by side with nginx serving the same folder in the same run (when
// nginx is installed; its column is left empty otherwise):
//   - the index page and a 4 KB file at 1, 16 and 64 connections
//     (requests per second; --seconds each, 0 leaves the table out);
//   - the index of a 20,000-file tree at 64 connections for --load seconds,
//     then --rest seconds without load: requests per second, resident
//     memory before, its peak under the load and what is left after the rest
//     (ours: this process, which must stay within 64 MB and return near its
//     idle size; nginx: its processes together).
//   bench_share_server [--seconds N] [--load N] [--rest N] [--port N]
//   (10, 60 and 20 s; ours and nginx on free ports unless --port names ours)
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
#include "tests/common/FreePort.h"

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
        execlp("nginx", "nginx", "-p", dir.c_str(), "-e", (dir + "/logs/error.log").c_str(), "-c",
               (dir + "/nginx.conf").c_str(), static_cast<char*>(nullptr));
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

// Resident memory of this process, in KB.
long OwnResidentKb()
{
    return StatusKb("/proc/self/status", "VmRSS:");
}

// A sustained load and a rest after it, with resident memory sampled.
struct Sustained
{
    WrkResult load;
    long before = 0;  // KB
    long peak = 0;
    long after = 0;   // at the end of the rest
};

Sustained LoadAndRest(const std::function<long()>& resident, const std::string& url, int loadSeconds, int restSeconds)
{
    Sustained out;
    out.before = resident();
    out.peak = PeakDuring(resident, [&] { out.load = RunWrk(url, 64, loadSeconds); });
    std::this_thread::sleep_for(std::chrono::seconds(restSeconds));
    out.after = resident();
    return out;
}

std::string Megabytes(long kb)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f MB", static_cast<double>(kb) / 1024.0);
    return text;
}
}  // namespace

int main(int argc, char** argv)
{
    int seconds = 10;
    int loadSeconds = 60;
    int restSeconds = 20;
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(0, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--load") == 0) loadSeconds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--rest") == 0) restSeconds = std::max(0, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
    }
    if (port <= 0) port = FreeLoopbackPort();
    const int nginxPort = FreeLoopbackPort();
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
    const std::string ours = "http://127.0.0.1:" + std::to_string(port);
    const std::string theirs = "http://127.0.0.1:" + std::to_string(nginxPort);
    pid_t nginx = -1;
    if (seconds > 0)
    {
        if (!startOurs(root))
        {
            std::fprintf(stderr, "the server does not listen (discovery library missing or port %d taken)\n", port);
            StopFileSharingServer();
            fs::remove_all(tmp);
            return 1;
        }
        nginx = StartNginx(tmp + "/nginx", root, nginxPort);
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
        std::printf("\n");
    }

    // The 20,000-file tree: a sustained index load, then rest.
    if (!startOurs(bigRoot))
    {
        std::fprintf(stderr, "the server does not listen (discovery library missing or port %d taken)\n", port);
        StopFileSharingServer();
        fs::remove_all(tmp);
        return 1;
    }
    nginx = StartNginx(tmp + "/nginx", bigRoot, nginxPort);
    std::printf("20,000-file tree, index at 64 connections for %d s, then %d s of rest\n", loadSeconds, restSeconds);
    std::fflush(stdout);
    // The first page is built before the load, as a user who opened the share has.
    int32_t pageBytes = 0;
    if (unsigned char* page = GetFileSharingServer()->GetContent("/", false, &pageBytes)) KxFree(page);
    Sustained a = LoadAndRest(OwnResidentKb, ours + "/", loadSeconds, restSeconds);
    std::printf("  ours  (page %d bytes): %8.1f req/s; resident %s before, peak %s, %s after the rest\n", pageBytes,
                a.load.rate, Megabytes(a.before).c_str(), Megabytes(a.peak).c_str(), Megabytes(a.after).c_str());
    if (!a.load.errors.empty()) std::printf("  ours: %s", a.load.errors.c_str());
    std::fflush(stdout);
    StopFileSharingServer();
    if (nginx > 0)
    {
        // nginx lists one folder per request: the tree's biggest, all 200 project folders.
        Sustained b = LoadAndRest([&] { return NginxResidentKb(nginx); }, theirs + "/brevlin/", loadSeconds, restSeconds);
        std::printf("  nginx (all processes): %8.1f req/s; resident %s before, peak %s, %s after the rest\n", b.load.rate,
                    Megabytes(b.before).c_str(), Megabytes(b.peak).c_str(), Megabytes(b.after).c_str());
        if (!b.load.errors.empty()) std::printf("  nginx: %s", b.load.errors.c_str());
    }
    StopNginx(nginx);
    const bool within = a.peak <= 64 * 1024 && a.after <= 64 * 1024;
    std::printf("  ours within 64 MB at its peak and after: %s\n", within ? "yes" : "NO");
    fs::remove_all(tmp);
    return within ? 0 : 1;
}
