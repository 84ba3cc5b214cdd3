// Each program that writes a user's file through the safe writer, sent
// SIGINT, SIGTERM, SIGHUP or SIGQUIT while the write is in progress (as
// Ctrl+C, kill, a closed terminal or Ctrl+\ would): the old target stays byte
// for byte, no temporary is left beside it, and the process ends as the
// signal ends it. A window program takes SIGINT as a request to quit: its
// write completes, and it still ends by SIGINT, so its status says it was
// interrupted, before a write as well.
// A writer that finishes too fast to be caught is held at the sync before its
// rename by a preloaded library (StallSync.c), so a loaded machine changes
// nothing but the waiting, which is bounded.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/TempFolder.h"
#include "tests/toolkit/juce/XvfbDisplay.h"

extern char** environ;

namespace
{

constexpr double kStartBoundSeconds = 180;  // a tool reaches its write (a window program under a sanitizer)
constexpr double kEndBoundSeconds = 60;     // a signalled tool ends

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// One note held for about two hours: a render that streams for a long time.
std::string LongMidi()
{
    const uint32_t ticks = 96u * 2 * 7200;
    std::string delta;
    for (uint32_t v = ticks; ; v >>= 7)
    {
        delta.insert(delta.begin(), char((v & 0x7F) | (delta.empty() ? 0 : 0x80)));
        if (v < 0x80) break;
    }
    const std::string track = std::string(1, 0) + std::string{char(0x90), 60, 100} + delta +
                              std::string{char(0x80), 60, 0} + std::string{0, char(0xFF), 0x2F, 0};
    return std::string("MThd") + Be32(6) + std::string{0, 1, 0, 1, 0, 96} + "MTrk" +
           Be32(static_cast<uint32_t>(track.size())) + track;
}

// The temporaries (".saving-" or ".making-" names) anywhere under folder.
std::vector<std::string> Temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        {
            for (const std::string& inner : Temporaries(path)) found.push_back(inner);
        }
        else if (name.find(".saving-") != std::string::npos || name.find(".making-") != std::string::npos)
            found.push_back(path);
    }
    closedir(dir);
    return found;
}

// The size of the target's temporary, or -1 while there is none.
long TemporarySize(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = target.substr(0, slash), file = target.substr(slash + 1) + ".saving-";
    long size = -1;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return size;
    while (const dirent* entry = readdir(dir))
    {
        struct stat st;
        if (std::strncmp(entry->d_name, file.c_str(), file.size()) == 0 &&
            stat((folder + "/" + entry->d_name).c_str(), &st) == 0)
            size = static_cast<long>(st.st_size);
    }
    closedir(dir);
    return size;
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How a program ended, for a message.
std::string Ending(int status)
{
    return WIFSIGNALED(status) ? " ended by signal " + std::to_string(WTERMSIG(status)) + ":\n"
                               : " ended with exit code " + std::to_string(WEXITSTATUS(status)) + ":\n";
}

// A started tool; killed at the end of the test should a check fail first.
class Child
{
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          const std::string& log)
    {
        std::vector<std::string> args = arguments;
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        // The case's variables replace the inherited ones of the same name.
        std::vector<std::string> env = environment;
        for (char** e = environ; *e; ++e)
        {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& own : environment) replaced = replaced || own.rfind(name, 0) == 0;
            if (!replaced) env.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // SIGQUIT dumps core by default: none of a tool's is wanted in the build.
        struct rlimit core;
        const bool limited = getrlimit(RLIMIT_CORE, &core) == 0;
        if (limited)
        {
            const struct rlimit none = {0, core.rlim_max};
            setrlimit(RLIMIT_CORE, &none);
        }
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
        if (limited) setrlimit(RLIMIT_CORE, &core);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t Pid() const { return m_pid; }
    // Whether it has ended (its status in status).
    bool Ended(int& status)
    {
        if (m_pid <= 0) return true;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
        m_pid = -1;
        return true;
    }
    // Waits, within the bound, for it to end; false when it did not.
    bool Wait(int& status, double seconds)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!Ended(status))
        {
            if (Since(start) > seconds) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    pid_t m_pid = -1;
};

struct Tool
{
    const char* name;
    const char* program;
    // Its arguments: "{dir}" is the case's folder, "{target}" the target.
    std::vector<std::string> args;
    std::string target;  // under the case's folder
    // Held at its sync (a write too quick to catch), or caught streaming once
    // its temporary holds this many bytes.
    bool hold;
    long streamed;
    std::vector<std::string> env;
    // A JUCE program: SIGINT is JUCE's request to quit, so the write in
    // progress completes, the program shuts down, then ends by SIGINT.
    bool window;
};

// Named in gtest's messages.
void PrintTo(const Tool& tool, std::ostream* out)
{
    *out << tool.name;
}

std::string Expand(std::string text, const std::string& dir, const std::string& target)
{
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{dir}", dir}, {"{target}", target}})
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

const char kOld[] = "the old target\n\x01\x02\x03 kept byte for byte\n";

std::vector<Tool> Tools()
{
    const std::string seed = "quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane";
    const std::string home = "HOME={dir}/home";
    return {
        {"render_midi", GEMVANE_RENDER_TOOL, {"{dir}/long.mid", "{target}"}, "out.wav", false, 1 << 20, {}, false},
        {"play", GEMVANE_PLAY_TOOL, {"--seconds", "20000", "--out", "{target}"}, "out.wav", false, 1 << 20, {}, false},
        {"play_normalize", GEMVANE_PLAY_TOOL, {"--seconds", "2", "--normalize", "--out", "{target}"}, "out.wav", true, 0,
         {}, false},
        {"tone", GEMVANE_TONE_TOOL, {"20000"}, "tone.wav", false, 1 << 20,
         {"GEMVANE_AUDIO=offline", "GEMVANE_AUDIO_CAPTURE={target}"}, false},
        {"compose", GEMVANE_COMPOSE_TOOL, {"--seconds", "5", "--out", "{target}", seed}, "out.mid", true, 0, {}, false},
        {"make_examples", GEMVANE_EXAMPLES_TOOL, {"{dir}/examples"}, "examples/rhythmic.gemvane", true, 0, {}, false},
        {"skin_art", GEMVANE_SKIN_ART_TOOL, {"{dir}/gui"}, "gui/quenvar/brevlin/skins/generic/backgrounds/bvl_blank.png",
         true, 0, {}, false},
        {"sf2_to_dls", GEMVANE_SF2_TOOL, {GEMVANE_GM_SOUNDFONT, "{target}", "{dir}/kx_gm.xml"}, "kx_gm.dls", true, 0, {},
         false},
        {"font_strips", GEMVANE_FONT_TOOL, {GEMVANE_SANS_FONT, "{dir}/fonts", "{target}"}, "fonts.stamp", true, 0, {},
         false},
        {"rests_pak", GEMVANE_RESTS_TOOL, {"{dir}/paks"}, "paks/quenvar/brevlin/paks/ZZZ_Rests/rest_1bar.mid", true, 0,
         {}, false},
        {"content_paks", GEMVANE_CONTENT_TOOL, {"{dir}/paks", GEMVANE_GM_ROOT, GEMVANE_OGGENC},
         "paks/quenvar/brevlin/paks/KX_RarAre1_DMaj/pak.xml", true, 0, {}, false},
        {"gadget_gallery", GEMVANE_GALLERY_TOOL, {"--snapshot", "{target}"}, "gallery.png", true, 0,
         {home, "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"}, true},
        {"mixer_window", GEMVANE_MIXER_WINDOW_TOOL, {"--snapshot", "{target}"}, "mixer.png", true, 0,
         {home, "XDG_DOCUMENTS_DIR={dir}/home/Documents", "XDG_CONFIG_HOME={dir}/home/config", "GEMVANE_AUDIO=null",
          "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
         true},
    };
}

class SignalCleanup : public ::testing::TestWithParam<Tool>
{
};

TEST_P(SignalCleanup, ASignalDuringTheWriteLeavesTheOldTargetAndNoTemporary)
{
    const Tool& tool = GetParam();
    if (tool.window && !EnsureTestDisplay()) GTEST_SKIP() << "no Xvfb";
    const struct
    {
        const char* name;
        int signal;
    } signals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};
    for (const auto& s : signals)
    {
        SCOPED_TRACE(s.name);
        TempFolder folder;
        char* real = realpath(folder.Path().c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        const std::string dir = real;
        std::free(real);
        const std::string target = dir + "/" + tool.target;
        folder.Write(tool.target, kOld);
        folder.Write("long.mid", LongMidi());
        folder.MakeFolder("home/Documents");
        folder.MakeFolder("home/config");
        const std::string release = dir + "/release";
        std::vector<std::string> args = {tool.program};
        for (const std::string& a : tool.args) args.push_back(Expand(a, dir, target));
        std::vector<std::string> env;
        for (const std::string& e : tool.env) env.push_back(Expand(e, dir, target));
        if (tool.hold)
        {
            const char* preloaded = std::getenv("LD_PRELOAD");
            env.push_back(std::string("LD_PRELOAD=") + GEMVANE_STALL_SYNC +
                          (preloaded && *preloaded ? std::string(":") + preloaded : ""));
            env.push_back("GEMVANE_STALL_SYNC_OF=" + target);
            env.push_back("GEMVANE_STALL_RELEASE=" + release);
        }
        const std::string log = dir + "/log.txt";
        Child child(args, env, log);
        ASSERT_GT(child.Pid(), 0) << tool.program;

        // Signalled once the write is under way.
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        bool ended = false;
        while (TemporarySize(target) < tool.streamed)
        {
            ended = child.Ended(status);
            if (ended || Since(start) > kStartBoundSeconds) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(ended) << tool.name << " ended before its write was seen:\n" << ReadFile(log);
        ASSERT_GE(TemporarySize(target), tool.streamed) << tool.name << " did not start its write within "
                                                        << kStartBoundSeconds << " s:\n" << ReadFile(log);
        ASSERT_EQ(0, kill(child.Pid(), s.signal));
        const bool quits = tool.window && s.signal == SIGINT;
        if (quits) folder.Write("release", "");
        ASSERT_TRUE(child.Wait(status, kEndBoundSeconds)) << tool.name << " did not end:\n" << ReadFile(log);

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == s.signal) << tool.name << Ending(status) << ReadFile(log);
        if (quits)
            EXPECT_NE(kOld, ReadFile(target)) << "the write completes before the program quits";
        else
            EXPECT_EQ(kOld, ReadFile(target)) << tool.name;
        const std::vector<std::string> left = Temporaries(dir);
        EXPECT_TRUE(left.empty()) << tool.name << " left " << left.size() << " temporaries, the first "
                                  << (left.empty() ? "" : left[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, SignalCleanup, ::testing::ValuesIn(Tools()),
                         [](const ::testing::TestParamInfo<Tool>& info) { return std::string(info.param.name); });

// A window program interrupted before any write (at rest on its first
// screen, a snapshot still to come): it quits without writing, the old
// target stays, and it ends by SIGINT: its status does not say it succeeded.
TEST(SignalCleanupStatus, AWindowProgramInterruptedBeforeItsWriteEndsBySigint)
{
    if (!EnsureTestDisplay()) GTEST_SKIP() << "no Xvfb";
    const struct
    {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* ready;  // "{log}" or "{report}": the file that shows the program is up
        const char* shows;  // what that file holds once it is
    } cases[] = {
        {"gadget_gallery", GEMVANE_GALLERY_TOOL, {"--script", "logtop wait:600000", "--snapshot", "{target}"},
         {}, "{log}", "top "},
        {"mixer_window", GEMVANE_MIXER_WINDOW_TOOL, {"--script", "logtop wait:600000", "--snapshot", "{target}"},
         {"GEMVANE_AUDIO=null"}, "{log}", "top "},
        {"app", GEMVANE_APP_PROGRAM, {}, {"GEMVANE_AUDIO=null", "GEMVANE_STATE_REPORT={dir}/report.txt"},
         "{report}", "window|"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string dir = folder.Path();
        const std::string target = dir + "/shot.png";
        folder.Write("shot.png", kOld);
        folder.MakeFolder("home/Documents");
        folder.MakeFolder("home/config");
        folder.MakeFolder("home/run");
        chmod((dir + "/home/run").c_str(), 0700);
        std::vector<std::string> args = {c.program};
        for (const std::string& a : c.args) args.push_back(Expand(a, dir, target));
        std::vector<std::string> env = {"HOME={dir}/home", "XDG_DOCUMENTS_DIR={dir}/home/Documents",
                                        "XDG_CONFIG_HOME={dir}/home/config", "XDG_RUNTIME_DIR={dir}/home/run",
                                        "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        for (std::string& e : env) e = Expand(e, dir, target);
        const std::string log = dir + "/log.txt";
        const std::string ready = std::string(c.ready) == "{log}" ? log : dir + "/report.txt";
        Child child(args, env, log);
        ASSERT_GT(child.Pid(), 0) << c.program;
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        bool ended = false;
        while (ReadFile(ready).find(c.shows) == std::string::npos)
        {
            ended = child.Ended(status);
            if (ended || Since(start) > kStartBoundSeconds) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(ended) << c.name << Ending(status) << ReadFile(log);
        ASSERT_NE(std::string::npos, ReadFile(ready).find(c.shows))
            << c.name << " was not up within " << kStartBoundSeconds << " s:\n" << ReadFile(log);
        ASSERT_EQ(0, kill(child.Pid(), SIGINT));
        ASSERT_TRUE(child.Wait(status, kEndBoundSeconds)) << c.name << " did not end:\n" << ReadFile(log);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << c.name << Ending(status) << ReadFile(log);
        EXPECT_EQ(kOld, ReadFile(target));
        const std::vector<std::string> left = Temporaries(dir);
        EXPECT_TRUE(left.empty()) << c.name << " left " << left.size() << " temporaries, the first "
                                  << (left.empty() ? "" : left[0]);
    }
}

// The normalized render is cut and scaled while it is still the temporary
// file: the target is replaced once, so at no moment does it hold a render
// that is not the finished one.
TEST(SignalCleanupRender, ANormalizedRenderReplacesItsTargetOnce)
{
    const struct
    {
        const char* name;
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {"play", GEMVANE_PLAY_TOOL, {"--seconds", "2", "--normalize", "--out", "{target}"}},
        {"render_midi", GEMVANE_RENDER_TOOL, {"{dir}/short.mid", "{target}", "--max-seconds", "2", "--normalize"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string target = folder / "out.wav";
        folder.Write("out.wav", kOld);
        folder.Write("short.mid", LongMidi());
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, folder.Path().c_str(), IN_MOVED_TO), 0);
        std::vector<std::string> args = {c.program};
        for (const std::string& a : c.args) args.push_back(Expand(a, folder.Path(), target));
        const std::string log = folder / "log.txt";
        Child child(args, {}, log);
        int status = 0;
        ASSERT_TRUE(child.Wait(status, kStartBoundSeconds)) << ReadFile(log);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(log);
        int replaced = 0;
        alignas(inotify_event) char events[1 << 16];
        for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
            for (char* at = events; at < events + n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                replaced += event->len > 0 && std::strcmp(event->name, "out.wav") == 0;
                at += sizeof(inotify_event) + event->len;
            }
        close(watch);
        EXPECT_EQ(1, replaced);
        const std::string wav = ReadFile(target);
        EXPECT_EQ(0, wav.compare(0, 4, "RIFF"));
        EXPECT_GT(wav.size(), 44u + 2 * 44100);
    }
}

}  // namespace
