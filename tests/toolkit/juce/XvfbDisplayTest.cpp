// The private display of the GUI tests goes with the test program however
// the program ends, also where no exit handler runs: the _exit of a case past
// its time limit (tests/common/CaseTimeLimit.cpp) and a kill.
#include "tests/toolkit/juce/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <ostream>
#include <sstream>
#include <thread>

#include "tests/common/TempFolder.h"

namespace
{

// The parent's process id from /proc, or -1.
pid_t ParentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    long parent = -1;
    rest >> state >> parent;
    return static_cast<pid_t>(parent);
}

// The Xvfb this process started through its watcher, or 0.
pid_t OwnServer()
{
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    pid_t found = 0;
    while (const dirent* entry = readdir(proc))
    {
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "Xvfb" && ParentOf(ParentOf(pid)) == getpid()) found = pid;
    }
    closedir(proc);
    return found;
}

// Whether the process is a live Xvfb (not gone, not a zombie, not another program by now).
bool ServerRuns(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name != "Xvfb") return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

struct Ending
{
    const char* name;
    void (*end)();
    std::function<bool(int)> ended;
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

class XvfbDisplayEnd : public ::testing::TestWithParam<Ending>
{
};

TEST_P(XvfbDisplayEnd, TheServerGoesWithTheTestProgram)
{
    const Ending& ending = GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    // The child runs this case again from its start, with the parent's variables.
    ScopedEnv env;
    if (!std::getenv("GEMVANE_XVFB_REPORT")) env.Set("GEMVANE_XVFB_REPORT", (folder / "server.txt").c_str());
    const std::string report = std::getenv("GEMVANE_XVFB_REPORT");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            if (!EnsureTestDisplay())
            {
                std::ofstream(report) << "none\n";
                ending.end();
            }
            std::ofstream(report) << OwnServer() << "\n";
            ending.end();
        },
        ending.ended, "");
    std::ifstream written(report);
    std::string first;
    written >> first;
    if (first == "none") GTEST_SKIP() << "no Xvfb";
    const pid_t server = static_cast<pid_t>(std::atol(first.c_str()));
    ASSERT_GT(server, 0) << "the child found its server";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ServerRuns(server) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ServerRuns(server)) << "Xvfb " << server << " still runs";
    if (ServerRuns(server)) kill(server, SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Endings, XvfbDisplayEnd,
                         ::testing::Values(Ending{"CaseTimeLimit", [] { _exit(124); }, ::testing::ExitedWithCode(124)},
                                           Ending{"Killed", [] { raise(SIGKILL); },
                                                  ::testing::KilledBySignal(SIGKILL)}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
