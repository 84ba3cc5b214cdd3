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
#include <sys/file.h>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kUnknownMask = -1;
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

} // namespace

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
    std::string temporary = target + ".saving-XXXXXX";
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return kFailed;
    }
    // Held while the file is written: a later writer sees it is not stale.
    flock(fd, LOCK_EX | LOCK_NB);
    m_file = fdopen(fd, "w+b");
    if (!m_file) {
        m_error = errno;
        close(fd);
        unlink(temporary.c_str());
        return kFailed;
    }
    m_target = target;
    m_temporary = temporary;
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
    ok = step(std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    // Checked again: the target may have become a link or a folder meanwhile.
    struct stat existing;
    if (ok && !m_keepExisting && lstat(m_target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
        return kNotRegular;
    }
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
    if (!ok) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
        return kFailed;
    }
    m_temporary.clear();
    SyncFolder(m_target);
    return kOk;
}

void KxSafeFile::Abandon()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

namespace
{
constexpr char kSavingMark[] = ".saving-";
constexpr size_t kSavingMarkLength = sizeof kSavingMark - 1;

// "<anything>.saving-XXXXXX" with six characters of mkostemp's alphabet.
bool KxSafeFileIsTemporaryName(const std::string& name)
{
    if (name.size() < kSavingMarkLength + 7)
        return false;
    const size_t mark = name.size() - 6 - kSavingMarkLength;
    if (name.compare(mark, kSavingMarkLength, kSavingMark) != 0)
        return false;
    for (size_t i = name.size() - 6; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Removes the folder's temporaries whose names `matches` takes.
template <class Match>
void KxSafeFileRemoveStaleWhere(const std::string& folder, Match matches)
{
    // A writer takes its lock just after making the file: one this young may
    // not hold it yet.
    constexpr time_t kStaleAfterSeconds = 5;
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
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && now - st.st_mtime >= kStaleAfterSeconds &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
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
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + kSavingMark;
    KxSafeFileRemoveStaleWhere(folder, [&](const std::string& name) {
        return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
               KxSafeFileIsTemporaryName(name);
    });
}

void KxSafeFileRemoveStaleIn(const std::string& folder)
{
    KxSafeFileRemoveStaleWhere(folder.empty() ? std::string(".") : folder, &KxSafeFileIsTemporaryName);
}

int32_t KxReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    // Non-blocking: opening a pipe must not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return KxSafeFile::kFailed;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return KxSafeFile::kNotRegular;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        close(fd);
        return KxSafeFile::kFailed;
    }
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
