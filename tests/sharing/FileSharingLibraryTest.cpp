/*
 * Checks how the file sharing server's state, status text and port depend on the discovery library
 * it loads, on whether the port is free, and on the threads it can get. The fixture tests run the
 * server in this process: a library path is set, the server is started, and its settled state is
 * compared with the status text and the port. The recording libraries log the calls made to them,
 * and that log outlives a server, so it is cleared before each fixture test. The tests that need a
 * thread limit or another user run the share tool as a child process and follow the lines it
 * prints. Both kinds take SharePort(), so one server has to be gone before the next test listens.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "ShareTestSupport.h"
#include "sharing/FileSharing.h"
#include "sharing/KxBonjour_Dll.h"

extern char** environ;

namespace
{
// RTLD_NOLOAD gives a handle only when the library is already in the process, so asking for the
// log never loads it: a library that was not loaded reads as "". The log is copied before dlclose
// because the text belongs to the library.
std::string RecordedCalls(const char* library)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return "";
    auto log = reinterpret_cast<const char* (*)()>(dlsym(handle, "recording_bonjour_log"));
    std::string calls = log ? log() : "";
    dlclose(handle);
    return calls;
}

void ResetRecording(const char* library)
{
    if (void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD))
    {
        // The log is the library's own static state and carries over between tests in one process.
        // A library not loaded yet has nothing to clear and is skipped.
        if (auto reset = reinterpret_cast<void (*)()>(dlsym(handle, "recording_bonjour_reset"))) reset();
        dlclose(handle);
    }
}

// Gives each test a small shared tree and cleared call logs. The server and the library path are
// process-wide, so TearDown undoes both even when a test stops at a failed ASSERT.
class FileSharingLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tmp = MakeTempFolder();
        WriteFile(m_tmp + "/quenvar/brevlin/a.brevlin", "mix");
        for (const char* lib : {GEMVANE_TEST_BONJOUR_ACCEPT, GEMVANE_TEST_BONJOUR_REFUSE, GEMVANE_TEST_BONJOUR_MISSING})
            ResetRecording(lib);
    }
    void TearDown() override
    {
        // The server goes first: it uses the library path and serves files from the folder removed
        // below.
        StopFileSharingServer();
        KxBonjour_Dll::SetPathForTests(nullptr);
        RemoveTree(m_tmp);
    }
    void Start(const char* library)
    {
        // The path has to be set before the start, which is when the server goes looking for its
        // library.
        KxBonjour_Dll::SetPathForTests(library);
        StartFileSharingServer(nullptr, MyHttpServerOptions{m_tmp + "/quenvar", SharePort(), "127.0.0.1"});
    }
    std::string m_tmp;
};

TEST_F(FileSharingLibrary, StatusAndListeningFollowTheLibrary)
{
    EXPECT_EQ(std::string(GetFileSharingStatusText().GetText()), "Discovery Service Not Yet Found");
    struct Case
    {
        // Borrowed pointers: the strings built below have to outlive the table of cases.
        const char* library;
        MyHttpServer::State state;
        const char* status;
        const char* calls;  // what the recording library saw by the stop, "" for none
    };
    const std::string missingFile = m_tmp + "/no/such/libkxbonjour.so";
    // The log separates calls with ";" and the arguments of a report with "|": service name,
    // domain, port, page.
    const std::string report = "init;report Quenvar Brevlin Windows|local.|" + std::to_string(SharePort())
                               + "|index.html@HTTPServer;";
    // After a refused report no address is asked for, yet deinit still pairs with the init that
    // ran.
    const std::string refused = report + "deinit;";
    const std::string accepted = report + "address;deinit;";
    const Case cases[] = {
        {missingFile.c_str(), MyHttpServer::State::NoLibrary, "Discovery Service Not Found", ""},
        {GEMVANE_TEST_BONJOUR_MISSING, MyHttpServer::State::NoLibrary, "Discovery Service Not Found", ""},
        {GEMVANE_TEST_BONJOUR_REFUSE, MyHttpServer::State::Refused, "", refused.c_str()},
        {GEMVANE_TEST_BONJOUR_ACCEPT, MyHttpServer::State::Listening, "http://192.168.55.66:8080/", accepted.c_str()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.library);
        Start(c.library);
        EXPECT_EQ(SettledShareState(), c.state);
        EXPECT_EQ(std::string(GetFileSharingStatusText().GetText()), c.status);
        // The port opens in the Listening state alone; without a library, or with a refused
        // report, nothing may accept connections.
        EXPECT_EQ(PortOpen(), c.state == MyHttpServer::State::Listening);
        EXPECT_TRUE(StopFileSharingServer());
        // Stop returns whether there was a server to stop, so a second call in a row gives false.
        EXPECT_FALSE(StopFileSharingServer());
        EXPECT_FALSE(PortOpen());
        EXPECT_EQ(std::string(GetFileSharingStatusText().GetText()), "Discovery Service Not Yet Found");
    }
    for (const Case& c : cases)
        if (c.calls[0]) EXPECT_EQ(RecordedCalls(c.library), c.calls) << c.library;
    // The library lacking an entry point was bound to nothing: init never ran.
    EXPECT_EQ(RecordedCalls(GEMVANE_TEST_BONJOUR_MISSING), "");
}

// Starting without a stop in between has to shut the first server down and free its port before
// the second one binds it.
TEST_F(FileSharingLibrary, ASecondStartReplacesTheFirstServer)
{
    Start(GEMVANE_TEST_BONJOUR_ACCEPT);
    ASSERT_EQ(SettledShareState(), MyHttpServer::State::Listening);
    MyHttpServer* first = GetFileSharingServer();
    Start(GEMVANE_TEST_BONJOUR_ACCEPT);
    EXPECT_NE(GetFileSharingServer(), nullptr);
    ASSERT_EQ(SettledShareState(), MyHttpServer::State::Listening);  // no "address in use"
    EXPECT_TRUE(PortOpen());
    // The same position from the front and from the back means no second "deinit;" stands in the
    // log. The second server is still running here, so its own deinit must not show yet.
    EXPECT_EQ(RecordedCalls(GEMVANE_TEST_BONJOUR_ACCEPT).find("deinit;"),
              RecordedCalls(GEMVANE_TEST_BONJOUR_ACCEPT).rfind("deinit;"));  // the first one's, once
    (void)first;
    EXPECT_TRUE(StopFileSharingServer());
    EXPECT_FALSE(PortOpen());
}

TEST_F(FileSharingLibrary, AConnectionThatSendsNoWholeRequestIsShut)
{
    KxBonjour_Dll::SetPathForTests(GEMVANE_TEST_BONJOUR_ACCEPT);
    MyHttpServerOptions options{m_tmp + "/quenvar", SharePort(), "127.0.0.1"};
    options.requestDeadlineMs = 300;
    StartFileSharingServer(nullptr, options);
    ASSERT_EQ(SettledShareState(), MyHttpServer::State::Listening);
    // One connection stays silent; the other sends a request line but not the blank line that ends
    // the headers. Neither is a whole request, so the 300 ms deadline applies to both.
    for (const char* sent : {"", "GET / HTTP/1.0\r\n"})
    {
        int s = ConnectFrom("");
        ASSERT_GE(s, 0);
        send(s, sent, std::strlen(sent), MSG_NOSIGNAL);
        // Bounds the loop below: if the server never shut the connection, recv would give up after
        // 10 s, which fails the 8 s check instead of hanging the test.
        timeval tv{10, 0};
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        auto start = std::chrono::steady_clock::now();
        char buf[256];
        while (recv(s, buf, sizeof(buf), 0) > 0) {}
        // Ended by the server, well before the receive timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << sent;
        close(s);
    }
    // A whole request in time is still answered.
    EXPECT_EQ(Curl("/brevlin/a.brevlin").body, "mix");
}

TEST_F(FileSharingLibrary, ATakenPortIsNamedInTheStatus)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    // Lets the bind succeed while connections of earlier tests on this port are still in
    // TIME_WAIT.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(SharePort()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // Listening is what blocks the server: on Linux two sockets with SO_REUSEADDR may share an
    // address as long as neither listens.
    ASSERT_EQ(listen(s, 1), 0);
    Start(GEMVANE_TEST_BONJOUR_ACCEPT);
    EXPECT_EQ(SettledShareState(), MyHttpServer::State::ListenFailed);
    EXPECT_EQ(std::string(GetFileSharingStatusText().GetText()),
              "Not connected: port " + std::to_string(SharePort()) + " is in use");
    EXPECT_TRUE(GetFileSharingStatus().portTaken);
    // Tried again (once its thread has ended): still taken, then free and
    // served; the service is reported once throughout.
    auto retried = [] {
        // RetryFileSharingPort returns false until the failed listener's thread has ended, so it
        // is polled for up to 10 s. Time left over afterwards means a retry was accepted.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!RetryFileSharingPort() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::chrono::steady_clock::now() < until;
    };
    ASSERT_TRUE(retried());
    EXPECT_EQ(SettledShareState(), MyHttpServer::State::ListenFailed);
    // Frees the port, so the next retry can bind it.
    close(s);
    ASSERT_TRUE(retried());
    EXPECT_EQ(SettledShareState(), MyHttpServer::State::Listening);
    EXPECT_FALSE(GetFileSharingStatus().portTaken);
    EXPECT_FALSE(RetryFileSharingPort()) << "nothing to try again while serving";
    EXPECT_EQ(Curl("/brevlin/a.brevlin").body, "mix");
    const std::string calls = RecordedCalls(GEMVANE_TEST_BONJOUR_ACCEPT);
    EXPECT_NE(std::string::npos, calls.find("report ")) << calls;
    // Found once from the front and at the same place from the back: exactly one report across
    // three attempts to listen.
    EXPECT_EQ(calls.find("report "), calls.rfind("report ")) << calls;
    EXPECT_TRUE(StopFileSharingServer());
}

TEST_F(FileSharingLibrary, ALibraryOthersCanWriteIsNotLoaded)
{
    std::string copy = m_tmp + "/lib/libkxbonjour.so";
    std::filesystem::create_directories(m_tmp + "/lib");
    // A copy is used so that the modes can be changed without touching the built library.
    std::filesystem::copy_file(GEMVANE_TEST_BONJOUR_ACCEPT, copy);
    chmod((m_tmp + "/lib").c_str(), 0755);
    // First half: only the file is open to others, its folder is not. The second half swaps the
    // two, so each condition is shown to be enough by itself.
    chmod(copy.c_str(), 0666);
    Start(copy.c_str());
    EXPECT_EQ(SettledShareState(), MyHttpServer::State::NoLibrary);
    EXPECT_EQ(std::string(GetFileSharingStatusText().GetText()), "Discovery Service Not Found");
    StopFileSharingServer();
    chmod(copy.c_str(), 0644);
    // Whoever can write a folder can replace the files in it, so the file's own 0644 is not
    // enough.
    chmod((m_tmp + "/lib").c_str(), 0777);
    Start(copy.c_str());
    EXPECT_EQ(SettledShareState(), MyHttpServer::State::NoLibrary);  // its folder is open to all
}

// What the stand-in may show: an address of the private ranges or
// link-local one on the port (another computer of the network can use it),
// or that there is none; never the loopback address.
std::regex ReachableAddress(int port)
{
    return std::regex(
        "http://(10\\.[0-9.]+|172\\.(1[6-9]|2[0-9]|3[01])\\.[0-9.]+|192\\.168\\.[0-9.]+|169\\.254\\.[0-9.]+):"
        + std::to_string(port) + "/|No local network address");
}

TEST(KxBonjourStandIn, ChecksItsArgumentsAndGivesAnAddressOnThePort)
{
    void* handle = dlopen(GEMVANE_KXBONJOUR, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto init = reinterpret_cast<KxBonjourInitFn>(dlsym(handle, "kxlibbonjour_init"));
    auto deinit = reinterpret_cast<KxBonjourDeinitFn>(dlsym(handle, "kxlibbonjour_deinit"));
    auto report = reinterpret_cast<KxBonjourReportFn>(dlsym(handle, "kxlibbonjour_ReportWebserver"));
    auto address = reinterpret_cast<KxBonjourAddressFn>(dlsym(handle, "kxlibbonjour_GetServerIpAddress"));
    ASSERT_TRUE(init && deinit && report && address);
    init();
    EXPECT_FALSE(report(nullptr, "local.", 8080, "index.html"));
    EXPECT_FALSE(report("", "local.", 8080, "index.html"));
    // A DNS label holds at most 63 bytes, so a name of 64 is the shortest one too long.
    EXPECT_FALSE(report(std::string(64, 'n').c_str(), "local.", 8080, "index.html"));
    EXPECT_FALSE(report("Quenvar Brevlin Windows", nullptr, 8080, "index.html"));
    EXPECT_FALSE(report("Quenvar Brevlin Windows", "local.", 0, "index.html"));
    // Above 65535, the highest TCP port.
    EXPECT_FALSE(report("Quenvar Brevlin Windows", "local.", 70000, "index.html"));
    EXPECT_FALSE(report("Quenvar Brevlin Windows", "local.", 8080, nullptr));
    EXPECT_TRUE(report("Quenvar Brevlin Windows", "local.", 8080, "index.html"));
    // Copied into a string while the library is still loaded, as it is checked before deinit and
    // dlclose.
    std::string text = address();
    EXPECT_TRUE(std::regex_match(text, ReachableAddress(8080))) << text;
    deinit();
    dlclose(handle);
}

TEST_F(FileSharingLibrary, TheInstalledStandInServes)
{
    Start(GEMVANE_KXBONJOUR);
    ASSERT_EQ(SettledShareState(), MyHttpServer::State::Listening);
    std::string status = GetFileSharingStatusText().GetText();
    EXPECT_TRUE(std::regex_match(status, ReachableAddress(SharePort()))) << status;
    EXPECT_EQ(Curl("/brevlin/a.brevlin").body, "mix");
}
// The threads the user uid runs now (what a thread limit counts).
int TasksOf(uid_t uid)
{
    int tasks = 0;
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec))
    {
        std::string name = process.path().filename();
        // Processes are the entries of /proc whose names are all digits; others, such as "self" or
        // "sys", are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end between being listed and being opened; with an error code its task
        // folder then gives an empty range instead of an exception.
        std::error_code inner;
        for (const auto& task : std::filesystem::directory_iterator(process.path() / "task", inner))
        {
            std::ifstream status(task.path() / "status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("Uid:", 0) == 0)
                {
                    // The line holds the real, effective, saved and file system ids in that order.
                    // atol skips the tab and reads the first, the real id, which is the one the
                    // limit counts by.
                    if (std::atol(line.c_str() + 4) == static_cast<long>(uid)) ++tasks;
                    break;
                }
        }
    }
    return tasks;
}

// The share tool run under a thread limit (none: 0) and, as root, as
// nobody; its output read line by line.
class LimitedShareTool
{
public:
    // Builds one command line of nested launchers, for example "setpriv ... prlimit --nproc=58
    // tool folder --port N". Each launcher replaces itself with the next program, so m_pid ends up
    // being the tool itself and the destructor's signal reaches it. If the pipe fails, nothing is
    // spawned and Started() is false.
    LimitedShareTool(const std::string& folder, int threadLimit, uid_t uid)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> args;
        if (uid != getuid())
            for (const char* a : {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}) args.push_back(a);
        if (threadLimit > 0)
        {
            args.push_back("prlimit");
            args.push_back("--nproc=" + std::to_string(threadLimit));
        }
        args.push_back(GEMVANE_SHARE_FOLDER_TOOL);
        args.push_back(folder);
        args.push_back("--port");
        args.push_back(std::to_string(SharePort()));
        // Points into the strings of args, which must not change or go away before the spawn.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end has to go, or read would never report the end of
        // output after the tool exits.
        close(fds[1]);
        m_out = fds[0];
    }
    ~LimitedShareTool()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            int status = 0;
            // Waits until the tool is really gone, so that it leaves no zombie and its port is
            // free for the next test.
            waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0) close(m_out);
    }
    bool Started() const { return m_pid > 0; }
    // The next line of output, waiting at most timeoutMs; "" when none came.
    std::string NextLine(int timeoutMs)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_pending.find('\n') == std::string::npos)
        {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
            // A part of a line received so far stays in m_pending for the next call.
            if (left <= 0) return {};
            pollfd p{m_out, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the check of the time left.
            if (poll(&p, 1, left) <= 0) continue;
            char buf[256];
            ssize_t n = read(m_out, buf, sizeof(buf));
            // End of output also gives "", so callers cannot tell it from a timeout.
            if (n <= 0) return {};
            m_pending.append(buf, static_cast<size_t>(n));
        }
        size_t end = m_pending.find('\n');
        std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return line;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    // Output read past the last line returned: after "a\nb" arrives, "a" is returned and "b" waits
    // here for its newline.
    std::string m_pending;
};

TEST(FileSharingThreadLimit, AListenerThatGetsNoThreadLeavesListeningAndComesBack)
{
    // The limit spares root: the tool then runs as nobody, whose threads are few.
    const uid_t uid = geteuid() == 0 ? 65534 : getuid();
    std::string tmp = MakeTempFolder();
    // When root made the folder, nobody has to be able to enter it to serve the tree.
    chmod(tmp.c_str(), 0755);
    WriteFile(tmp + "/quenvar/brevlin/a.brevlin", "mix");
    // The tool's own threads fit; a few connections more do not.
    LimitedShareTool tool(tmp + "/quenvar", TasksOf(uid) + 8, uid);
    ASSERT_TRUE(tool.Started());
    std::string first = tool.NextLine(20000);
    ASSERT_NE(first, "");
    ASSERT_NE(first, "Not connected") << "the tool did not listen";
    ASSERT_TRUE(PortOpen());

    // Idle connections from many addresses (no per-peer bound reached),
    // each holding a connection thread until its request deadline. The
    // tool's output mixes the status lines with the server's own messages.
    std::vector<int> idle;
    bool died = false;
    for (int i = 0; i < 40 && !died; ++i)
    {
        int s = ConnectFrom("127.0.1." + std::to_string(i + 1));
        if (s >= 0) idle.push_back(s);
        // Drains what the tool has printed until 100 ms pass without a line, so that "Not
        // connected" is noticed while connections are still being added.
        for (std::string line = tool.NextLine(100); !line.empty() && !died; line = tool.NextLine(100))
            died = line == "Not connected";
    }
    for (std::string line = "-"; !died && !line.empty();)
    {
        line = tool.NextLine(10000);
        died = line == "Not connected";
    }
    EXPECT_TRUE(died) << "the state never left Listening";
    // Ends the idle connections, so that their threads can finish and leave room under the limit
    // again.
    for (int s : idle) close(s);
    // A second later it listens again and serves.
    bool back = false;
    for (std::string line = "-"; !back && !line.empty();)
    {
        line = tool.NextLine(30000);
        // The first line printed was the listening status; seeing the same text again means the
        // tool is back. Other messages in between are passed over.
        back = line == first;
    }
    EXPECT_TRUE(back);
    EXPECT_EQ(Curl("/brevlin/a.brevlin").body, "mix");
    RemoveTree(tmp);
}
TEST(FileSharingUnreadable, AFileTheServerCannotOpenIsNotListed)
{
    // Root opens anything: the tool then serves as nobody.
    const uid_t uid = geteuid() == 0 ? 65534 : getuid();
    std::string tmp = MakeTempFolder();
    chmod(tmp.c_str(), 0755);
    WriteFile(tmp + "/quenvar/brevlin/open.wav", "open");
    WriteFile(tmp + "/quenvar/brevlin/locked.wav", "locked");
    // As the same user, the tool would own the file, so all permissions are removed; as nobody it
    // is a stranger to root's file, and 0600 shuts it out.
    chmod((tmp + "/quenvar/brevlin/locked.wav").c_str(), uid == getuid() ? 0 : 0600);
    LimitedShareTool tool(tmp + "/quenvar", 0, uid);
    ASSERT_TRUE(tool.Started());
    // The first line of output shows that the tool is up before the index is requested.
    ASSERT_NE(tool.NextLine(20000), "");
    std::string index = Curl("/").body;
    EXPECT_NE(index.find("brevlin/open.wav"), std::string::npos) << index;
    EXPECT_EQ(index.find("locked.wav"), std::string::npos) << index;
    // Leaving the file out of the index is not all: asking for it by name gives 404 as well.
    EXPECT_EQ(Curl("/brevlin/locked.wav").status, 404);
    RemoveTree(tmp);
}
}  // namespace
