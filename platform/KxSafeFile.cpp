#include "platform/KxSafeFile.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <climits>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kUnknownMask = -1;
// A writer's temporary is "<target><mark>XXXXXX": made under the making mark,
// renamed to the saving mark once its writer holds it. Both marks have the
// same length.
constexpr char kSavingMark[] = ".saving-";
constexpr char kMakingMark[] = ".making-";
std::atomic<int> g_umask{kUnknownMask};

// The umask as the kernel reports it in /proc/self/status ("Umask:\t0022"):
// reading it there changes nothing, so no thread ever sees a umask of 0.
int UmaskFromStatus()
{
    std::FILE* f = std::fopen("/proc/self/status", "re");
    if (!f)
        return kUnknownMask;
    char line[256];
    int mask = kUnknownMask;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "Umask:", 6) == 0) {
            char* end = nullptr;
            const long v = std::strtol(line + 6, &end, 8);
            if (end != line + 6 && v >= 0 && v <= 0777)
                mask = static_cast<int>(v);
            break;
        }
    }
    std::fclose(f);
    return mask;
}

void SyncFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// Moves from to a name that must not exist yet: 0, EEXIST when it does, or
// another errno value.
int KxSafeFilePlaceNew(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag: a hard link fails when the name exists.
    if (link(from.c_str(), to.c_str()) != 0)
        return errno;
    unlink(from.c_str());
    return 0;
}

// "<stem>_n<ext>" of a path (the extension from the last "." of the name).
std::string KxSafeFileNumbered(const std::string& target, int n)
{
    const size_t slash = target.find_last_of('/');
    const size_t dot = target.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExt ? target.substr(0, dot) : target;
    const std::string ext = hasExt ? target.substr(dot) : std::string();
    return stem + "_" + std::to_string(n) + ext;
}

// The temporaries of the writes in progress, for a terminating signal to
// remove. A slot is free, busy (its writer is making, naming or renaming its
// file) or live (it names a file of this process). A writer holds the
// terminating signals off its own thread while its slot is busy, so a handler
// running elsewhere waits for the slot to settle and one running on the
// writer's thread finds it settled: no file is made, renamed or removed
// unseen. The handler reads the slots with atomics that need no lock.
constexpr int kLiveSlots = 64;
enum SlotState : int { kSlotFree = 0, kSlotBusy = 1, kSlotLive = 2 };
struct LiveTemporary
{
    std::atomic<int> state{kSlotFree};
    pid_t owner = 0;  // a child made by fork leaves its parent's files alone
    char path[PATH_MAX];
};
LiveTemporary g_live[kLiveSlots];
// Set by the handler before it looks at the slots: a write starting after
// that is refused, since the handler may have passed its slot already.
std::atomic<bool> g_ending{false};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets the end");

// Every signal whose default action ends the process and that a handler can
// take: whichever of them ends a program, its temporaries go with it. Left
// out: the faults a program raises on itself (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS), after which nothing in the process can
// be trusted (the sanitizers report them; the next write of the target
// sweeps what was left); and SIGXFSZ, which is ignored so that a write past
// the file-size limit fails and its writer removes its own temporary.
// The real-time signals are added from SIGRTMIN to SIGRTMAX.
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT,    SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE,
                                       SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};

template <class Each>
void ForEachTerminationSignal(Each each)
{
    for (const int signalNumber : kTerminationSignals)
        each(signalNumber);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        each(signalNumber);
}

sigset_t TerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    ForEachTerminationSignal([&](int signalNumber) { sigaddset(&set, signalNumber); });
    return set;
}

// The terminating signals held off this thread for a scope (they are
// delivered when it ends).
class TerminationHeldOff
{
public:
    TerminationHeldOff()
    {
        const sigset_t set = TerminationSignals();
        pthread_sigmask(SIG_BLOCK, &set, &m_before);
    }
    ~TerminationHeldOff() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    TerminationHeldOff(const TerminationHeldOff&) = delete;
    TerminationHeldOff& operator=(const TerminationHeldOff&) = delete;

private:
    sigset_t m_before;
};

// A busy slot for a file about to be made, or -1 when none is free or the
// process is ending. Only with the terminating signals held off.
int ClaimSlot()
{
    for (int i = 0; i < kLiveSlots; ++i) {
        int expected = kSlotFree;
        if (!g_live[i].state.compare_exchange_strong(expected, kSlotBusy))
            continue;
        if (g_ending.load()) {
            g_live[i].state.store(kSlotFree);
            return -1;
        }
        return i;
    }
    return -1;
}

// The busy slot now names the live file at path.
void MarkLive(int slot, const std::string& path)
{
    std::memcpy(g_live[slot].path, path.c_str(), path.size() + 1);
    g_live[slot].owner = getpid();
    g_live[slot].state.store(kSlotLive);
}

void FreeSlot(int& slot)
{
    if (slot >= 0)
        g_live[slot].state.store(kSlotFree);
    slot = -1;
}

extern "C" void KxRemoveTemporariesAndEnd(int signalNumber)
{
    g_ending.store(true);
    const pid_t self = getpid();
    // A busy slot settles within a rename; a writer stuck longer (a hung
    // file system) is not waited for past about two seconds in all.
    int steps = 2000;
    const struct timespec step = {0, 1000000};
    for (LiveTemporary& live : g_live) {
        while (live.state.load() == kSlotBusy && steps > 0) {
            nanosleep(&step, nullptr);
            --steps;
        }
        if (live.state.load() == kSlotLive && live.owner == self)
            unlink(live.path);
    }
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    // Delivered once this handler returns (the signal is blocked in it):
    // the process ends as the signal would have ended it.
    raise(signalNumber);
}

} // namespace

void KxRemoveTemporariesOnTermination()
{
    KxIgnoreFileSizeSignal();
    const sigset_t blocked = TerminationSignals();
    ForEachTerminationSignal([&](int signalNumber) {
        struct sigaction current;
        if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO))
            return;
        struct sigaction action{};
        action.sa_handler = &KxRemoveTemporariesAndEnd;
        action.sa_mask = blocked;
        // No SA_RESETHAND: a second signal during the removal runs the
        // handler again (on another thread) instead of ending the process
        // before the files are gone.
        sigaction(signalNumber, &action, nullptr);
    });
}

namespace
{
// The framework's own SIGINT handler (its request to quit), and the signal
// noted on its way there.
void (*g_frameworkInterrupt)(int) = nullptr;
std::atomic<int> g_interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler notes the signal");

extern "C" void KxNoteInterruptAndPassOn(int signalNumber)
{
    g_interrupted.store(signalNumber);
    g_frameworkInterrupt(signalNumber);
}

// At exit: a program that was interrupted ends by that signal.
extern "C" void KxEndByTheInterrupt()
{
    const int signalNumber = g_interrupted.load();
    if (signalNumber == 0)
        return;
    std::fflush(nullptr);
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signalNumber);
}
}  // namespace

void KxInterruptedQuitEndsBySignal()
{
    struct sigaction current;
    if (sigaction(SIGINT, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN ||
        current.sa_handler == &KxRemoveTemporariesAndEnd || current.sa_handler == &KxNoteInterruptAndPassOn)
        return;
    g_frameworkInterrupt = current.sa_handler;
    struct sigaction action = current;
    action.sa_handler = &KxNoteInterruptAndPassOn;
    sigaction(SIGINT, &action, nullptr);
    std::atexit(&KxEndByTheInterrupt);
}

void KxSafeFileReadUmask()
{
    int mask = UmaskFromStatus();
    if (mask == kUnknownMask) {
        // No /proc: the classic probe, safe only while no other thread creates files.
        const mode_t m = umask(0);
        umask(m);
        mask = static_cast<int>(m & 0777);
    }
    g_umask.store(mask);
}

mode_t KxNewFileMode()
{
    int mask = g_umask.load();
    if (mask == kUnknownMask) {
        mask = UmaskFromStatus();
        if (mask == kUnknownMask)
            mask = 022;  // never probe with umask(0) once threads may run
        g_umask.store(mask);
    }
    return static_cast<mode_t>(0666 & ~mask);
}

KxSafeFile::~KxSafeFile()
{
    Abandon();
}

int32_t KxSafeFile::Open(const std::string& target)
{
    Abandon();
    m_error = 0;
    if (target.empty()) {
        m_error = ENOENT;
        return kFailed;
    }
    struct stat existing;
    if (lstat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return kNotRegular;
        m_mode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        m_error = errno;
        return kFailed;
    } else {
        m_mode = KxNewFileMode();
    }
    KxSafeFileRemoveStale(target);
    // The file is made under a "making" name, locked, and only then takes its
    // "saving" name: a "saving" temporary that nobody holds is stale at any
    // age. The lock is held until the file is renamed or removed. The
    // terminating signals wait until the file is in its slot (or gone).
    TerminationHeldOff heldOff;
    // A name too long for a slot cannot be opened either.
    int slot = target.size() + sizeof kSavingMark + 6 < PATH_MAX ? ClaimSlot() : -1;
    if (slot < 0 && g_ending.load()) {
        m_error = EINTR;
        return kFailed;
    }
    const auto fail = [&](int error) {
        m_error = error;
        FreeSlot(slot);
        return kFailed;
    };
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        std::string making = target + kMakingMark + "XXXXXX";
        fd = mkostemp(&making[0], O_CLOEXEC);
        if (fd < 0)
            return fail(errno);
        temporary = target + kSavingMark + making.substr(making.size() - 6);
        // Where locks are not kept, a sweeper cannot take one either.
        flock(fd, LOCK_EX | LOCK_NB);
        const int placed = KxSafeFilePlaceNew(making, temporary);
        if (placed != 0) {
            unlink(making.c_str());
            close(fd);
            fd = -1;
            if (placed != EEXIST)
                return fail(placed);
        }
    }
    if (fd < 0)
        return fail(EEXIST);
    m_file = fdopen(fd, "w+b");
    if (!m_file) {
        const int error = errno;
        unlink(temporary.c_str());
        close(fd);
        return fail(error);
    }
    m_target = target;
    m_temporary = temporary;
    if (slot >= 0)
        MarkLive(slot, temporary);
    m_liveSlot = slot;
    m_failed = false;
    return kOk;
}

bool KxSafeFile::Write(const void* bytes, size_t length)
{
    if (!m_file) {
        m_failed = true;
        return false;
    }
    if (length > 0 && std::fwrite(bytes, 1, length, m_file) != length) {
        if (!m_failed)
            m_error = errno;
        m_failed = true;
    }
    return !m_failed;
}

int32_t KxSafeFile::Commit()
{
    if (!m_file)
        return kFailed;
    // The first failing call's errno is the cause a report names.
    const auto step = [this](bool done) {
        if (!done && m_error == 0)
            m_error = errno;
        return done;
    };
    bool ok = !m_failed && step(std::ferror(m_file) == 0) && step(std::fflush(m_file) == 0);
    const int fd = fileno(m_file);
    ok = ok && step(fchmod(fd, m_mode) == 0) && step(fsync(fd) == 0);
    // The file stays open (and locked) until it has its name or is gone; the
    // terminating signals wait until then, so a handler never removes a
    // name that now belongs to the target.
    const int32_t result = [&] {
        TerminationHeldOff heldOff;
        if (m_liveSlot >= 0)
            g_live[m_liveSlot].state.store(kSlotBusy);
        const auto finish = [this](int32_t placed) {
            if (placed != kOk)
                unlink(m_temporary.c_str());
            m_temporary.clear();
            FreeSlot(m_liveSlot);
            // Flushed and synced already: nothing is left for the close to lose.
            std::fclose(m_file);
            m_file = nullptr;
            return placed;
        };
        // Checked again: the target may have become a link or a folder meanwhile.
        struct stat existing;
        if (ok && !m_keepExisting && lstat(m_target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
            return finish(kNotRegular);
        if (ok && m_keepExisting) {
            int error = EEXIST;
            for (int n = 1; n < 100 && error == EEXIST; ++n) {
                const std::string name = n == 1 ? m_target : KxSafeFileNumbered(m_target, n);
                error = KxSafeFilePlaceNew(m_temporary, name);
                if (error == 0)
                    m_target = name;
            }
            ok = error == 0;
            if (!ok && m_error == 0)
                m_error = error;
        } else {
            ok = ok && step(rename(m_temporary.c_str(), m_target.c_str()) == 0);
        }
        return finish(ok ? kOk : kFailed);
    }();
    if (result == kOk)
        SyncFolder(m_target);
    return result;
}

void KxSafeFile::Abandon()
{
    if (!m_file && m_temporary.empty() && m_liveSlot < 0)
        return;
    TerminationHeldOff heldOff;
    if (m_liveSlot >= 0)
        g_live[m_liveSlot].state.store(kSlotBusy);
    // Removed while still held, so no sweeper ever sees it unheld.
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    FreeSlot(m_liveSlot);
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

namespace
{
// "<anything><mark>XXXXXX" with six characters of mkostemp's alphabet, for
// the saving or the making mark: the length of the name before the suffix,
// or 0 when it is none.
size_t KxSafeFileTemporaryStem(const std::string& name, const char* mark)
{
    const size_t length = std::strlen(mark);
    if (name.size() < length + 7)
        return 0;
    const size_t at = name.size() - 6 - length;
    if (name.compare(at, length, mark) != 0)
        return 0;
    for (size_t i = name.size() - 6; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return 0;
    return at;
}

bool KxSafeFileIsTemporaryName(const std::string& name)
{
    return KxSafeFileTemporaryStem(name, kSavingMark) > 0 || KxSafeFileTemporaryStem(name, kMakingMark) > 0;
}

// Removes the folder's temporaries whose names `matches` takes and that no
// live writer holds.
template <class Match>
void KxSafeFileRemoveStaleWhere(const std::string& folder, Match matches)
{
    // A writer locks its file just after making it under the making name:
    // one of those this young may not be held yet.
    constexpr time_t kMakingStaleAfterSeconds = 5;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!matches(name))
            continue;
        const int fd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        const bool making = KxSafeFileTemporaryStem(name, kMakingMark) > 0;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            (!making || now - st.st_mtime >= kMakingStaleAfterSeconds) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirfd(dir), name.c_str(), 0);
        close(fd);
    }
    closedir(dir);
}
}  // namespace

void KxIgnoreFileSizeSignal()
{
    struct sigaction current;
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO))
        signal(SIGXFSZ, SIG_IGN);
}

void KxSafeFileRemoveStale(const std::string& target)
{
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string file = slash == std::string::npos ? target : target.substr(slash + 1);
    KxSafeFileRemoveStaleWhere(folder, [&](const std::string& name) {
        for (const char* mark : {kSavingMark, kMakingMark})
            if (KxSafeFileTemporaryStem(name, mark) == file.size() && name.compare(0, file.size(), file) == 0)
                return true;
        return false;
    });
}

void KxSafeFileRemoveStaleIn(const std::string& folder)
{
    KxSafeFileRemoveStaleWhere(folder.empty() ? std::string(".") : folder, &KxSafeFileIsTemporaryName);
}

namespace
{
// Opens a regular file of at most maxBytes without blocking: the descriptor,
// or -1 with the answer in result.
int OpenRegularForRead(const std::string& path, size_t maxBytes, int32_t& result, struct stat& st)
{
    // Non-blocking: opening a pipe must not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    result = KxSafeFile::kFailed;
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        result = KxSafeFile::kNotRegular;
    else if (static_cast<uint64_t>(st.st_size) > maxBytes)
        result = KxSafeFile::kTooLarge;
    else {
        result = KxSafeFile::kOk;
        return fd;
    }
    close(fd);
    return -1;
}
}  // namespace

int32_t KxCheckRegularFile(const std::string& path, size_t maxBytes)
{
    int32_t result = KxSafeFile::kFailed;
    struct stat st;
    const int fd = OpenRegularForRead(path, maxBytes, result, st);
    if (fd >= 0)
        close(fd);
    return result;
}

int32_t KxReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    int32_t result = KxSafeFile::kFailed;
    struct stat st;
    const int fd = OpenRegularForRead(path, maxBytes, result, st);
    if (fd < 0)
        return result;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // The file may grow while read: never past its size at the open.
    while (got < bytes.size()) {
        const ssize_t n = read(fd, &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    return KxSafeFile::kOk;
}

int32_t KxSafeWriteFile(const std::string& target, const void* bytes, size_t length)
{
    KxSafeFile file;
    const int32_t opened = file.Open(target);
    if (opened != KxSafeFile::kOk)
        return opened;
    if (!file.Write(bytes, length))
        return KxSafeFile::kFailed;
    return file.Commit();
}
