// The compose tool run as a user would: documents play their trigger scripts, hostile
// documents compose a minute of music in seconds with bounded memory, and the tool
// reads and writes only regular files.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/KxBase64.h"
#include "base/KxMemory.h"
#include "base/KxMemoryBuffer.h"
#include "base/KxStream.h"
#include "base/KxString.h"
#include "base/KxZipFile.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "tests/common/Sanitizers.h"
#include "tests/common/TempFolder.h"

namespace {

struct ToolRun
{
    int exitCode = -1;
    std::string output; // standard output and error together
    double seconds = 0;    // wall time: only a guard against a tool that blocks
    double cpuSeconds = 0; // what the run cost, which other load on the machine barely changes
    long peakKb = 0;       // as the tool reports it
};

// Runs the tool with the arguments; its output is read as it comes so a chatty run
// never blocks on a full pipe.
ToolRun RunTool(const std::vector<std::string>& arguments)
{
    ToolRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    std::vector<std::string> copies = arguments;
    std::string tool = GEMVANE_COMPOSE_TOOL;
    std::vector<char*> argv = {&tool[0]};
    for (std::string& a : copies)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return run;
    }
    close(pipeFds[1]);
    char block[65536];
    for (;;) {
        const ssize_t n = read(pipeFds[0], block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (run.output.size() < (4u << 20))
            run.output.append(block, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // The tool's own high-water mark: the spawning copy of this process is not its cost.
    const size_t peak = run.output.rfind("peak memory ");
    run.peakKb = peak == std::string::npos ? 0 : std::strtol(run.output.c_str() + peak + 12, nullptr, 10);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A JSON text literal of the script.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A piece with the given pairs and `voices` voices, each with the voice pairs.
std::string Document(const std::string& piecePairs, int voices = 1, const std::string& voicePairs = "")
{
    std::string text = "{\"n\":[{\"p\":[" + piecePairs + "]}";
    for (int i = 0; i < voices; ++i)
        text += ",{\"vVoice" + std::to_string(i) + "\":[" + voicePairs + "]}";
    return text + "]}";
}

// Script parameter ids: piece start 312, piece bar 314, voice start 313, voice bar 316,
// voice composed 322.
std::string PieceScript(int id, const std::string& script) { return std::to_string(id) + "," + Quoted(script); }

std::string ShareTextOf(const std::string& json)
{
    KxMemoryBufferBase<unsigned char> content;
    content.Refer(reinterpret_cast<unsigned char*>(const_cast<char*>(json.data())), static_cast<int32_t>(json.size()));
    const char* names[] = {kGemvaneShareTextMember};
    const KxMemoryBufferBase<unsigned char>* contents[] = {&content};
    KxStream_ReadWrite_Memory* archive = KxCreateMemoryStream(0);
    KxZipWriteArchive(archive, "gemvane.zip", 1, names, contents);
    int32_t length = 0;
    char* zip = archive->CopyContents(&length);
    archive->Release();
    KxString text;
    KxBase64Encode(reinterpret_cast<const uint8_t*>(zip), length, &text, false, false);
    KxFree(zip);
    return std::string(kGemvaneShareTextPrefix) + text.GetText();
}

uint32_t VarLength(const std::string& m, size_t& at)
{
    uint32_t value = 0;
    while (at < m.size()) {
        const uint8_t b = static_cast<uint8_t>(m[at++]);
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    return value;
}

// The channel messages of a Standard MIDI File, in file order, as (status, data1, data2).
std::vector<std::vector<int>> ChannelMessages(const std::string& m)
{
    std::vector<std::vector<int>> messages;
    size_t at = 14;
    while (at + 8 <= m.size() && m.compare(at, 4, "MTrk") == 0) {
        const size_t length = (static_cast<uint8_t>(m[at + 4]) << 24) | (static_cast<uint8_t>(m[at + 5]) << 16) |
                              (static_cast<uint8_t>(m[at + 6]) << 8) | static_cast<uint8_t>(m[at + 7]);
        const size_t end = std::min(m.size(), at + 8 + length);
        at += 8;
        int status = 0;
        while (at < end) {
            VarLength(m, at);
            int b = static_cast<uint8_t>(m[at]);
            if (b == 0xFF) {
                at += 2; // status and meta type
                const uint32_t length = VarLength(m, at);
                at += length;
                continue;
            }
            if (b == 0xF0 || b == 0xF7) {
                ++at;
                const uint32_t length = VarLength(m, at);
                at += length;
                continue;
            }
            if (b & 0x80) {
                status = b;
                ++at;
            }
            const int kind = status & 0xF0;
            const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            std::vector<int> message = {status};
            for (int i = 0; i < dataBytes && at < end; ++i)
                message.push_back(static_cast<uint8_t>(m[at++]));
            messages.push_back(message);
        }
        at = end;
    }
    return messages;
}

std::vector<int> ControllerValues(const std::string& midi, int controller)
{
    std::vector<int> values;
    for (const auto& message : ChannelMessages(midi))
        if (message.size() == 3 && message[0] == 0xB0 && message[1] == controller)
            values.push_back(message[2]);
    return values;
}

// Peak memory allowed a hostile document's run: the scripts of a document hold at most
// 64 MB together, the largest document a few tens of MB. AddressSanitizer keeps freed
// memory in quarantine (256 MB) and adds its shadow.
#if GEMVANE_TEST_ASAN
constexpr long kPeakMemoryLimitKb = 768 * 1024;
#else
constexpr long kPeakMemoryLimitKb = 256 * 1024;
#endif

class ComposeToolTest : public ::testing::Test
{
protected:
    std::string Write(const std::string& name, const std::string& bytes) { return folder.Write(name, bytes); }
    TempFolder folder;
};

// The tool plays trigger scripts as a document plays anywhere: a bar trigger's
// controllers are in the file, one per bar, in bar order.
TEST_F(ComposeToolTest, BarTriggerControllersReachTheMidiFile)
{
    const std::string script = "function zn_trigger_bar(n) gemvane_Trigger_EmitMidiCC(1, 20, n, 0) end";
    const std::string with = Write("with.json", Document(PieceScript(314, script)));
    const std::string without = Write("without.json", Document(""));
    const ToolRun a = RunTool({"--seconds", "30", "--out", folder / "with.mid", with});
    ASSERT_EQ(a.exitCode, 0) << a.output;
    const ToolRun b = RunTool({"--seconds", "30", "--out", folder / "without.mid", without});
    ASSERT_EQ(b.exitCode, 0) << b.output;
    const std::vector<int> values = ControllerValues(ReadWhole(folder / "with.mid"), 20);
    ASSERT_GE(values.size(), 5u);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], static_cast<int>(i) + 1);
    EXPECT_TRUE(ControllerValues(ReadWhole(folder / "without.mid"), 20).empty());
}

enum class Expect
{
    Stopped,  // composes; a script was stopped and the output says so
    Composes, // composes; stopping is not asked
    Refused   // does not load; the output says which limit
};

struct HostileCase
{
    const char* name;
    std::string document;
    Expect expect;
    const char* message; // for a refused document
};

// Hostile documents: each composes a minute of music in a few seconds of CPU time
// (generous for a 2-core machine) with bounded peak memory, or is refused at once.
TEST_F(ComposeToolTest, HostileDocumentsComposeAMinuteQuicklyInBoundedMemory)
{
    const std::string fillMemory = "function zn_trigger_start() t = {} for i = 1, 1e9 do t[i] = string.rep('m', 1000000) .. i end end";
    const HostileCase cases[] = {
        {"plain find over a long string", Document(PieceScript(312, "function zn_trigger_start() local s = string.rep('x', 1000000) for i = 1, 1e9 do s:find('y', 1, true) end end")), Expect::Stopped, ""},
        {"a 16 MB string", Document(PieceScript(312, "function zn_trigger_start() local s = string.rep('x', 16 * 1024 * 1024) for i = 1, 1e9 do s:find('y', 1, true) end end")), Expect::Composes, ""},
        {"insert at the front in every bar", Document(PieceScript(314, "function zn_trigger_bar(n) local t = {} for i = 1, 900000 do table.insert(t, 1, i) end end")), Expect::Stopped, ""},
        {"load through a 32-byte reader", Document(PieceScript(312, "function zn_trigger_start() local n = 0 load(function() n = n + 1 if n < 1e7 then return 'a = 1 b = 2 c = 3 d = 4 e = 5 f = 6 ' end end) end")), Expect::Stopped, ""},
        {"sorting in every bar", Document(PieceScript(314, "function zn_trigger_bar(n) local t = {} for i = 1, 65536 do t[i] = -i end while true do table.sort(t) end end")), Expect::Stopped, ""},
        {"collecting in every bar", Document(PieceScript(314, "function zn_trigger_bar(n) t = {} for i = 1, 60000 do t[i] = {} end while true do collectgarbage() end end")), Expect::Stopped, ""},
        {"doubling a string", Document(PieceScript(314, "function zn_trigger_bar(n) local s = 'x' while true do s = s .. s end end")), Expect::Composes, ""},
        {"printing in every bar", Document(PieceScript(314, "function zn_trigger_bar(n) while true do print(string.rep('p', 5000)) end end")), Expect::Stopped, ""},
        {"256 voices spinning in every bar", Document("", 256, PieceScript(316, "function zn_trigger_bar(n) while true do end end")), Expect::Stopped, ""},
        {"256 voices spinning on every note", Document("", 256, PieceScript(322, "function zn_trigger_composed() while true do end end")), Expect::Stopped, ""},
        {"30 voices filling memory", Document("", 30, PieceScript(313, fillMemory)), Expect::Composes, ""},
        {"a share text of 40,000 voices", ShareTextOf(Document("", 40000)), Expect::Refused, "more Voice instances"},
        {"tab text of 20,000 voices", [] {
             std::string text = "File\n\tx\tFile\nVoice\n";
             for (int i = 0; i < 20000; ++i)
                 text += "\tx\tv" + std::to_string(i) + "\n";
             return text;
         }(), Expect::Refused, "more Voice instances"},
        {"a 10 MB script", Document(PieceScript(314, "--" + std::string(10 << 20, 'x'))), Expect::Refused, "value text"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("hostile.json", c.document);
        const ToolRun run = RunTool({"--seconds", "60", "--out", folder / "hostile.mid", path});
        std::printf("%-40s %6.2f s %6.2f CPU-s %7ld KB\n", c.name, run.seconds, run.cpuSeconds, run.peakKb);
        EXPECT_LT(run.cpuSeconds, 10.0);
        EXPECT_LT(run.seconds, 60.0);
        if (c.expect == Expect::Refused) {
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
            continue;
        }
        EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
        EXPECT_NE(run.output.find("composed 60.0 s"), std::string::npos) << run.output.substr(0, 2000);
        EXPECT_GT(run.peakKb, 0);
        EXPECT_LT(run.peakKb, kPeakMemoryLimitKb);
        if (c.expect == Expect::Stopped) {
            EXPECT_NE(run.output.find("script stopped"), std::string::npos) << run.output.substr(0, 2000);
        }
        // What scripts print is shown only up to a bound.
        EXPECT_LT(run.output.size(), 512u * 1024);
    }
}

TEST_F(ComposeToolTest, DenseHarmonisingVoicesComposeInLinearTime)
{
    // 256 harmonising Fixed Pattern voices of 1-tick notes at the highest tempo: each
    // note's harmony look-up once walked every note of every voice (8 s took minutes).
    const std::string dense = Document("10,\"400\"", 256, "69,\"Fixed Pattern\",51,\"<100 B 1 1 1 3 1 5 1 2>\"");
    const ToolRun run = RunTool({"--seconds", "8", "--out", folder / "dense.mid", Write("dense.json", dense)});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("composed 8.0 s"), std::string::npos) << run.output;
    EXPECT_LT(run.cpuSeconds, 10.0);
    EXPECT_LT(run.seconds, 60.0);
    EXPECT_LT(run.peakKb, kPeakMemoryLimitKb);
}

TEST_F(ComposeToolTest, ReadsOnlyRegularFilesUpToTheDocumentSize)
{
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = folder / "huge.gemvane";
    {
        const int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 100 << 20), 0); // sparse: costs nothing
        close(fd);
    }
    struct
    {
        std::string path;
        const char* message;
    } cases[] = {{folder.Path(), "not a regular file"},
                 {fifo, "not a regular file"},
                 {"/dev/zero", "not a regular file"},
                 {huge, "larger than a document may be"},
                 {folder / "missing.gemvane", "cannot read"}};
    for (const auto& c : cases) {
        const ToolRun run = RunTool({"--out", folder / "x.mid", c.path});
        EXPECT_EQ(run.exitCode, 1) << c.path;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.path << ": " << run.output;
    }
}

TEST_F(ComposeToolTest, OptionsThatDoNotParseWholeAreRefusedWithTheUsage)
{
    const std::string doc = Write("doc.json", Document(""));
    const std::vector<std::vector<std::string>> cases = {
        {"--seed", "", doc},          {"--seed", "-1", doc},          {"--seed", "4294967296", doc},
        {"--seed", "12x", doc},       {"--seed", " 1", doc},          {"--seconds", "0x10", doc},
        {"--seconds", "1e3", doc},    {"--seconds", "", doc},         {"--seconds", "-5", doc},
        {"--seconds", "0", doc},      {"--seconds", "1,5", doc},      {"--seconds", "200000", doc},
        {"--out", "", doc},           {"--seconds"},                  {doc, doc},
        {"--bogus", doc},             {},
    };
    for (const auto& arguments : cases) {
        const ToolRun run = RunTool(arguments);
        std::string shown;
        for (const std::string& a : arguments)
            shown += "[" + a + "]";
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_EQ(run.output.rfind("usage: ", 0), 0u) << shown << ": " << run.output;
    }
    // The same options in range are taken.
    const ToolRun run = RunTool({"--seed", "4294967295", "--seconds", "0.5", "--out", folder / "ok.mid", doc});
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(ComposeToolTest, ResultReplacesOnlyARegularFile)
{
    const std::string doc = Write("doc.json", Document(""));
    const std::string aim = Write("aim.txt", "kept");
    const std::string link = folder / "link.mid";
    ASSERT_EQ(symlink(aim.c_str(), link.c_str()), 0);
    const std::string sub = folder.MakeFolder("sub.mid");
    for (const std::string& target : {link, sub}) {
        const ToolRun run = RunTool({"--seconds", "1", "--out", target, doc});
        EXPECT_EQ(run.exitCode, 1) << target;
        EXPECT_NE(run.output.find("is not a regular file"), std::string::npos) << run.output;
    }
    EXPECT_EQ(ReadWhole(aim), "kept");
    const std::string old = Write("old.mid", "old");
    const ToolRun run = RunTool({"--seconds", "1", "--out", old, doc});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadWhole(old).compare(0, 4, "MThd"), 0);
    // Nothing but the documents, the link, its aim and the results is left behind.
    EXPECT_EQ(std::system(("test $(ls -A '" + folder.Path() + "' | wc -l) -eq 5").c_str()), 0);
}

} // namespace
