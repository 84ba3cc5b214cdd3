// The one safe file writer: what it does to each kind of target, what a
// writer that never finishes leaves behind, and the umask it reads once.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "base/KxFile.h"
#include "base/KxStream.h"
#include "platform/KxFileStamp.h"
#include "platform/KxSafeFile.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/TempFolder.h"

namespace kx_safe_file_test
{

namespace {

void WriteWhole(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(KxSafeFile, EachKindOfTarget)
{
    TempFolder t;
    WriteWhole(t / "other.txt", "keep me");
    WriteWhole(t / "old.wav", "old");
    chmod((t / "old.wav").c_str(), 0640);
    ASSERT_EQ(0, symlink((t / "other.txt").c_str(), (t / "link.wav").c_str()));
    ASSERT_EQ(0, mkdir((t / "folder.wav").c_str(), 0755));
    const int before = CountEntries(t.Path());

    struct Case
    {
        const char* name;
        int32_t result;
        const char* content;  // what the target reads after the write (null: not a file)
    } cases[] = {
        {"new.wav", KxSafeFile::kOk, "new"},
        {"old.wav", KxSafeFile::kOk, "new"},
        {"link.wav", KxSafeFile::kNotRegular, nullptr},
        {"folder.wav", KxSafeFile::kNotRegular, nullptr},
        {"no/such/folder.wav", KxSafeFile::kFailed, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, KxSafeWriteFile(t / c.name, "new", 3));
        if (c.content)
        {
            EXPECT_EQ(c.content, ReadWhole(t / c.name));
        }
    }
    EXPECT_EQ("keep me", ReadWhole(t / "other.txt")) << "a link's target is never written";
    struct stat st;
    ASSERT_EQ(0, lstat((t / "link.wav").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(0, stat((t / "old.wav").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777) << "a replaced file keeps its mode";
    ASSERT_EQ(0, stat((t / "new.wav").c_str(), &st));
    EXPECT_EQ(KxNewFileMode(), st.st_mode & 0777);
    EXPECT_EQ(before + 1, CountEntries(t.Path())) << "only new.wav was added";
}

TEST(KxSafeFile, AWriterThatNeverCommitsLeavesTheTargetAsItWas)
{
    TempFolder t;
    WriteWhole(t / "out.wav", "complete old render");
    {
        KxSafeFile file;
        ASSERT_EQ(KxSafeFile::kOk, file.Open(t / "out.wav"));
        ASSERT_TRUE(file.Write("half", 4));
        // Killed or failed here: no commit.
    }
    EXPECT_EQ("complete old render", ReadWhole(t / "out.wav"));
    EXPECT_EQ(1, CountEntries(t.Path()));
    {
        KxSafeFile file;
        ASSERT_EQ(KxSafeFile::kOk, file.Open(t / "fresh.wav"));
        ASSERT_TRUE(file.Write("half", 4));
    }
    EXPECT_NE(0, access((t / "fresh.wav").c_str(), F_OK)) << "no truncated new file either";

    // A target that turns into a link before the commit is still refused.
    KxSafeFile late;
    ASSERT_EQ(KxSafeFile::kOk, late.Open(t / "late.wav"));
    ASSERT_TRUE(late.Write("x", 1));
    ASSERT_EQ(0, symlink((t / "out.wav").c_str(), (t / "late.wav").c_str()));
    EXPECT_EQ(KxSafeFile::kNotRegular, late.Commit());
    EXPECT_EQ("complete old render", ReadWhole(t / "out.wav"));
}

// A writer killed during its save left "<name>.saving-XXXXXX" behind.
TEST(KxSafeFile, ALaterSaveRemovesTheTemporariesOfKilledWriters)
{
    TempFolder t;
    const auto age = [](const std::string& path, int seconds) {
        const struct timeval old[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        utimes(path.c_str(), old);
    };
    WriteWhole(t / "doc.json.saving-AbC123", "killed");
    age(t / "doc.json.saving-AbC123", 60);
    WriteWhole(t / "doc.json.saving-killd1", "killed a moment ago");  // a writer holds its saving file
    WriteWhole(t / "doc.json.making-young1", "just made");  // may be another writer's, not locked yet
    WriteWhole(t / "doc.json.making-old123", "killed before it was held");
    age(t / "doc.json.making-old123", 60);
    WriteWhole(t / "other.json.saving-Zz9999", "not this target's");
    age(t / "other.json.saving-Zz9999", 60);
    WriteWhole(t / "doc.json.saving-toolong7", "not a temporary name");
    age(t / "doc.json.saving-toolong7", 60);
    // A live writer of the same target holds its temporary: it stays.
    KxSafeFile live;
    ASSERT_EQ(KxSafeFile::kOk, live.Open(t / "doc.json"));
    DIR* dir = opendir(t.Path().c_str());
    while (const dirent* e = readdir(dir))
        if (std::string(e->d_name).rfind("doc.json.saving-", 0) == 0 && std::string(e->d_name) != "doc.json.saving-killd1" &&
            std::string(e->d_name) != "doc.json.saving-toolong7" && std::string(e->d_name) != "doc.json.saving-AbC123")
            age(t / e->d_name, 60);
    closedir(dir);
    EXPECT_EQ(KxSafeFile::kOk, KxSafeWriteFile(t / "doc.json", "saved", 5));
    EXPECT_NE(0, access((t / "doc.json.saving-AbC123").c_str(), F_OK)) << "the killed writer's file is gone";
    EXPECT_NE(0, access((t / "doc.json.saving-killd1").c_str(), F_OK)) << "whatever its age";
    EXPECT_NE(0, access((t / "doc.json.making-old123").c_str(), F_OK));
    EXPECT_EQ("just made", ReadWhole(t / "doc.json.making-young1"));
    EXPECT_EQ("not this target's", ReadWhole(t / "other.json.saving-Zz9999"));
    EXPECT_EQ("not a temporary name", ReadWhole(t / "doc.json.saving-toolong7"));
    ASSERT_TRUE(live.Write("live", 4));
    EXPECT_EQ(KxSafeFile::kOk, live.Commit()) << "the live writer's temporary survived";
    EXPECT_EQ("live", ReadWhole(t / "doc.json"));
}

TEST(KxSafeFile, AFolderSweepRemovesEveryStaleTemporaryOfOurPattern)
{
    TempFolder t;
    const auto age = [](const std::string& path) {
        const struct timeval old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        utimes(path.c_str(), old);
    };
    struct Case
    {
        const char* name;
        bool old;
        bool stays;
    } cases[] = {
        {"mix_4b_20261215_170000.wav.saving-AbC123", true, false},
        {"take.au.saving-Zz9999", true, false},
        {"young.wav.saving-Yy1234", false, false},  // a writer holds its file before it has this name
        {"young.wav.making-Yy1234", false, true},   // a writer may not hold it yet
        {"old.wav.making-Xx1234", true, false},
        {"old.wav.making-Xx12", true, true},
        {"take.wav.saving-toolong7", true, true},
        {"take.wav.saving-ab_123", true, true},
        {"take.wav", true, true},
    };
    for (const Case& c : cases)
    {
        WriteWhole(t / c.name, "x");
        if (c.old) age(t / c.name);
    }
    // A live writer's temporary, however old, stays.
    KxSafeFile live;
    ASSERT_EQ(KxSafeFile::kOk, live.Open(t / "live.wav"));
    DIR* dir = opendir(t.Path().c_str());
    while (const dirent* e = readdir(dir))
        if (std::string(e->d_name).rfind("live.wav.saving-", 0) == 0) age(t / e->d_name);
    closedir(dir);
    KxSafeFileRemoveStaleIn(t.Path());
    for (const Case& c : cases) EXPECT_EQ(c.stays, access((t / c.name).c_str(), F_OK) == 0) << c.name;
    ASSERT_TRUE(live.Write("live", 4));
    EXPECT_EQ(KxSafeFile::kOk, live.Commit());
    KxSafeFileRemoveStaleIn(t / "missing");  // no folder: nothing happens
}

TEST(KxSafeFile, AWritePastAFileSizeLimitFailsInsteadOfKillingTheProcess)
{
    TempFolder t;
    const std::string path = t / "big";
    struct Case
    {
        const char* name;
        bool ignore;     // the program set-up ran
        bool handler;    // a host installed its own handler first
        int expected;    // the child's exit code, or 128 + the signal that killed it
        bool termination = false;  // the set-up that removes the temporaries on termination ran instead
    } cases[] = {
        {"set-up ran: the write fails with EFBIG", true, false, 0},
        {"no set-up: SIGXFSZ ends the process", false, false, 128 + SIGXFSZ},
        {"a host's handler is kept", true, true, 3},
        {"the termination set-up ran: the write fails with EFBIG", false, false, 0, true},
    };
    for (const Case& c : cases)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            if (c.handler)
            {
                struct sigaction own{};
                own.sa_handler = [](int) { _exit(3); };
                sigaction(SIGXFSZ, &own, nullptr);
            }
            if (c.ignore) KxIgnoreFileSizeSignal();
            if (c.termination) KxRemoveTemporariesOnTermination();
            struct rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            char block[8192] = {};
            ssize_t written = write(fd, block, sizeof block);  // 4096 fit
            written = write(fd, block, sizeof block);
            _exit(written < 0 && errno == EFBIG ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        EXPECT_EQ(c.expected, code) << c.name;
    }
}

// A save in progress when the program is told to end: the old file stays
// whole and the temporary goes with the process (the next start finds none).
TEST(KxSafeFile, ATerminatingSignalDuringASaveLeavesNoTemporary)
{
    struct Case
    {
        const char* name;
        int signal;
        bool setUp;      // the program set-up ran
        bool handler;    // a host installed its own handler first
        int temporaries; // left in the folder
    } cases[] = {
        {"SIGTERM", SIGTERM, true, false, 0},
        {"SIGHUP", SIGHUP, true, false, 0},
        {"SIGINT", SIGINT, true, false, 0},
        {"SIGQUIT", SIGQUIT, true, false, 0},
        {"SIGUSR1", SIGUSR1, true, false, 0},
        {"SIGUSR2", SIGUSR2, true, false, 0},
        {"SIGPIPE", SIGPIPE, true, false, 0},
        {"SIGALRM", SIGALRM, true, false, 0},
        {"SIGXCPU", SIGXCPU, true, false, 0},
        {"SIGVTALRM", SIGVTALRM, true, false, 0},
        {"a real-time signal", SIGRTMIN + 1, true, false, 0},
        {"no set-up: the temporary stays for the next write to remove", SIGTERM, false, false, 1},
        {"a host's handler is kept", SIGTERM, true, true, 1},
    };
    for (const Case& c : cases)
    {
        TempFolder t;
        WriteWhole(t / "song.gemvane", "old");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            if (c.handler)
            {
                struct sigaction own{};
                own.sa_handler = [](int) { _exit(3); };
                sigaction(c.signal, &own, nullptr);
            }
            if (c.setUp) KxRemoveTemporariesOnTermination();
            // SIGQUIT and SIGXCPU dump core by default: no core file is wanted.
            const struct rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            KxSafeFile file;
            if (file.Open(t / "song.gemvane") != KxSafeFile::kOk || !file.Write("new and longer", 14)) _exit(1);
            std::fflush(file.GetFile());
            kill(getpid(), c.signal);
            _exit(2);  // not reached while the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        if (c.handler)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.name;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << ": ends as the signal would";
        std::ifstream in(t / "song.gemvane", std::ios::binary);
        EXPECT_EQ("old", std::string(std::istreambuf_iterator<char>(in), {})) << c.name;
        EXPECT_EQ(1 + c.temporaries, CountEntries(t.Path())) << c.name;
    }
}

// Writers saving over and over on several threads, ended by a signal at
// whatever moment it lands (a file being made, named, written, renamed or
// removed): every target is one whole version, old or new, and no temporary
// is left. On tmpfs where there is one, so that a save costs little and the
// moments of making and renaming are a large share of the time.
TEST(KxSafeFile, ASignalAtAnyMomentOfBusyWritersLeavesWholeFilesAndNoTemporary)
{
    constexpr int kWriters = 4;
    constexpr int kRounds = 60;
    // A target's version n: its header names the writer and n, the rest repeats them.
    const auto version = [](int writer, long n) {
        const std::string head = std::to_string(writer) + " " + std::to_string(n) + "\n";
        std::string text = head;
        while (text.size() < 3000) text += head;
        return text;
    };
    const struct
    {
        const char* name;
        bool onAWriter;  // the main thread holds the signals off: a writer's thread takes them
    } cases[] = {{"handled beside the writers", false}, {"handled on a writer's thread", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        char pattern[] = "/dev/shm/gemvane_safe_XXXXXX";
        char fallback[] = "/tmp/gemvane_safe_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) made = mkdtemp(fallback);
        ASSERT_NE(made, nullptr);
        const std::string folder = made;
        // Removed however the case ends.
        const std::unique_ptr<const char, void (*)(const char*)> removal(
            made, [](const char* path) { std::system(("rm -rf '" + std::string(path) + "'").c_str()); });
        for (int round = 0; round < kRounds; ++round)
        {
            for (int w = 0; w < kWriters; ++w) WriteWhole(folder + "/t" + std::to_string(w), version(w, 0));
            int ready[2];
            ASSERT_EQ(0, pipe(ready));
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0)
            {
                close(ready[0]);
                KxRemoveTemporariesOnTermination();
                std::atomic<int> started{0};
                std::vector<std::thread> writers;
                for (int w = 0; w < kWriters; ++w)
                    writers.emplace_back([&, w] {
                        for (long n = 1;; ++n)
                        {
                            const std::string text = version(w, n);
                            KxSafeWriteFile(folder + "/t" + std::to_string(w), text.data(), text.size());
                            if (n == 1 && ++started == kWriters) (void)!write(ready[1], "r", 1);
                        }
                    });
                if (c.onAWriter)
                {
                    sigset_t set;
                    sigemptyset(&set);
                    sigaddset(&set, SIGTERM);
                    pthread_sigmask(SIG_BLOCK, &set, nullptr);
                }
                for (;;) pause();
            }
            close(ready[1]);
            pollfd wait{ready[0], POLLIN, 0};
            const bool started = poll(&wait, 1, 30000) == 1;
            close(ready[0]);
            // Signalled as soon as every writer is under way, at whatever moment that is.
            kill(child, started ? SIGTERM : SIGKILL);
            int status = 0;
            ASSERT_EQ(child, waitpid(child, &status, 0));
            ASSERT_TRUE(started) << "round " << round << ": the writers did not start";
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "round " << round;
            ASSERT_EQ(kWriters, CountEntries(folder)) << "round " << round << ": a temporary is left";
            for (int w = 0; w < kWriters; ++w)
            {
                std::ifstream in(folder + "/t" + std::to_string(w), std::ios::binary);
                const std::string text((std::istreambuf_iterator<char>(in)), {});
                const long n = std::atol(text.substr(text.find(' ') + 1).c_str());
                EXPECT_EQ(version(w, n), text) << "round " << round << ": target " << w << " is not whole";
            }
        }
    }
}

TEST(KxSafeFile, ABoundedReadTakesRegularFilesOnly)
{
    TempFolder t;
    WriteWhole(t / "small.dat", "12345");
    WriteWhole(t / "large.dat", std::string(100, 'x'));
    ASSERT_EQ(0, symlink((t / "small.dat").c_str(), (t / "link.dat").c_str()));
    ASSERT_EQ(0, symlink("/dev/zero", (t / "zero.dat").c_str()));
    ASSERT_EQ(0, mkfifo((t / "fifo.dat").c_str(), 0600));
    ASSERT_EQ(0, mkdir((t / "folder.dat").c_str(), 0755));
    const struct
    {
        const char* name;
        int32_t result;
        const char* bytes;
    } cases[] = {
        {"small.dat", KxSafeFile::kOk, "12345"},
        {"link.dat", KxSafeFile::kOk, "12345"},
        {"large.dat", KxSafeFile::kTooLarge, ""},
        {"zero.dat", KxSafeFile::kNotRegular, ""},
        {"fifo.dat", KxSafeFile::kNotRegular, ""},  // never waits for a writer
        {"folder.dat", KxSafeFile::kNotRegular, ""},
        {"missing.dat", KxSafeFile::kFailed, ""},
    };
    for (const auto& c : cases)
    {
        std::string bytes = "stale";
        int32_t read = 0, checked = 0;
        // The check without reading answers the same; neither waits on the pipe.
        const PipeWatch::Result watched = PipeWatch::Run({t / "fifo.dat"}, [&] {
            read = KxReadRegularFile(t / c.name, 64, bytes);
            checked = KxCheckRegularFile(t / c.name, 64);
        });
        EXPECT_EQ(0, watched.waitedOn) << c.name;
        EXPECT_EQ(c.result, read) << c.name;
        EXPECT_EQ(c.bytes, bytes) << c.name;
        EXPECT_EQ(c.result, checked) << c.name;
    }
}

TEST(KxSafeFile, TheUmaskIsReadWithoutChangingIt)
{
    const mode_t saved = umask(027);
    KxSafeFileReadUmask();
    EXPECT_EQ(0640u, KxNewFileMode());
    // Reading it left it as it was (no moment of umask 0 for other threads).
    const mode_t now = umask(saved);
    EXPECT_EQ(027u, now);
    KxSafeFileReadUmask();
}

TEST(KxSafeFile, FileStreamsAndCopiesGoThroughIt)
{
    TempFolder t;
    WriteWhole(t / "other.txt", "keep me");
    WriteWhole(t / "source.txt", "copied bytes");
    ASSERT_EQ(0, symlink((t / "other.txt").c_str(), (t / "link.txt").c_str()));

    // A write stream on a link does not open; on a file it replaces it on release.
    EXPECT_EQ(nullptr, KxCreateFileWriteStream(KxFile(nullptr, (t / "link.txt").c_str())));
    WriteWhole(t / "doc.txt", "old");
    KxStream* w = KxCreateFileWriteStream(KxFile(nullptr, (t / "doc.txt").c_str()));
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(3, w->Write("new", 3));
    EXPECT_EQ("old", ReadWhole(t / "doc.txt")) << "nothing in place before the stream ends";
    w->Release();
    EXPECT_EQ("new", ReadWhole(t / "doc.txt"));

    // CopyTo answers the truth and never writes through a link or over a folder.
    const KxFile source(nullptr, (t / "source.txt").c_str());
    EXPECT_TRUE(source.CopyTo(KxFile(nullptr, (t / "copy.txt").c_str())));
    EXPECT_EQ("copied bytes", ReadWhole(t / "copy.txt"));
    EXPECT_FALSE(source.CopyTo(KxFile(nullptr, (t / "link.txt").c_str())));
    EXPECT_EQ("keep me", ReadWhole(t / "other.txt"));
    ASSERT_EQ(0, mkdir((t / "folder").c_str(), 0755));
    EXPECT_FALSE(source.CopyTo(KxFile(nullptr, (t / "folder").c_str())));
    EXPECT_FALSE(source.CopyTo(KxFile(nullptr, (t / "no/such/copy.txt").c_str())));
}

}  // namespace

}  // namespace kx_safe_file_test

// A failed writer keeps the system's reason, for a report that names it.
TEST(KxSafeFile, AFailureKeepsTheSystemsErrorNumber)
{
    TempFolder t;
    KxSafeFile missingFolder;
    EXPECT_EQ(KxSafeFile::kFailed, missingFolder.Open(t / "no/such/folder/file"));
    EXPECT_EQ(ENOENT, missingFolder.GetError());

    KxSafeFile tooLong;
    EXPECT_EQ(KxSafeFile::kFailed, tooLong.Open(t / std::string(300, 'x')));
    EXPECT_EQ(ENAMETOOLONG, tooLong.GetError());

    // Past a file-size limit (as on a full disk) the commit fails with EFBIG
    // and the old file stays.
    const std::string path = t.Write("old", "old bytes");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        KxIgnoreFileSizeSignal();
        struct rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        KxSafeFile out;
        if (out.Open(path) != KxSafeFile::kOk) _exit(2);
        const std::string big(16384, 'b');
        out.Write(big.data(), big.size());
        const int32_t committed = out.Commit();
        _exit(committed == KxSafeFile::kFailed && out.GetError() == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(path);
    EXPECT_EQ("old bytes", std::string(std::istreambuf_iterator<char>(in), {}));
}

// A stamp changes with every save through the writer (a new inode) and with
// an edit in place; a missing file has none.
TEST(KxSafeFile, AFileStampTellsAnotherWritersSave)
{
    TempFolder t;
    const std::string path = t.Write("song", "first");
    const KxFileStamp read = KxFileStamp::Of(path);
    ASSERT_TRUE(read.IsKnown());
    EXPECT_TRUE(read == KxFileStamp::Of(path));
    ASSERT_EQ(0, KxSafeWriteFile(path, "first", 5));
    const KxFileStamp saved = KxFileStamp::Of(path);
    EXPECT_TRUE(saved != read) << "same bytes, but another writer's save";
    {
        std::ofstream again(path, std::ios::app);
        again << "!";
    }
    EXPECT_TRUE(KxFileStamp::Of(path) != saved);
    EXPECT_FALSE(KxFileStamp::Of(t / "missing").IsKnown());
    EXPECT_FALSE(KxFileStamp::Of(t.Path()).IsKnown()) << "a folder is no file";

    EXPECT_EQ(0, KxProbeReadableFile(path));
    EXPECT_EQ(ENOENT, KxProbeReadableFile(t / "missing"));
    EXPECT_EQ(EISDIR, KxProbeReadableFile(t.Path()));
    EXPECT_EQ(0, KxProbeWritableFolder(t.Path()));
    EXPECT_EQ(ENOENT, KxProbeWritableFolder(t / "missing"));
}
