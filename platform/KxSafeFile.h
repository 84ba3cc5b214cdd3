#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

// The one way the system writes a whole file: the bytes go to a new temporary
// file with a unique name beside the target (never through a link), which is
// flushed, synced and renamed over the target when complete; the folder is
// synced after the rename. A failed write, or a process killed at any moment,
// leaves the old file (or none) whole, never a truncated one. A target that
// exists and is not a regular file (a link, a folder, a device) is refused.
// A new file gets 0666 less the umask; a replaced one keeps its own mode.
// One writer belongs to one thread; writers of different files run at once.
class KxSafeFile
{
public:
    enum Result : int32_t
    {
        kOk = 0,
        kNotRegular = -997,  // the target exists and is not a regular file: nothing written
        kTooLarge = -996,    // a read: the file is larger than the reader's bound (nothing read)
        kFailed = -999       // the temporary file could not be made, written, synced or renamed
    };

    KxSafeFile() = default;
    ~KxSafeFile();  // an uncommitted file is removed
    KxSafeFile(const KxSafeFile&) = delete;
    KxSafeFile& operator=(const KxSafeFile&) = delete;

    // Starts a file for `target`. kOk, kNotRegular or kFailed.
    int32_t Open(const std::string& target);
    // The open temporary file (writes and seeks go here); null when not open.
    std::FILE* GetFile() const { return m_file; }
    // Writes all bytes; false on a write error (the commit then fails too).
    bool Write(const void* bytes, size_t length);
    // Flushes, syncs and renames over the target. kOk or kFailed (temporary removed).
    int32_t Commit();
    // Drops the temporary file; the target stays as it was.
    void Abandon();
    // The system's error number (errno) of the last failure of Open, Write or
    // Commit, so that a report can name the cause; 0 when none was given.
    int GetError() const { return m_error; }
    // The target, or after a commit that kept an existing file the name used.
    const std::string& GetTarget() const { return m_target; }
    // With keep set, a commit never replaces a file: when one is at the target
    // (it may have appeared while the file was written) the file goes to the
    // first free "<stem>_2<ext>" .. "<stem>_99<ext>" instead (kFailed when none
    // is free).
    void SetKeepExisting(bool keep) { m_keepExisting = keep; }

private:
    std::FILE* m_file = nullptr;
    std::string m_target;
    std::string m_temporary;
    mode_t m_mode = 0;
    int m_liveSlot = -1;  // where a terminating signal finds the temporary
    bool m_failed = false;
    bool m_keepExisting = false;
    int m_error = 0;
};

// Removes the temporary files that writers of `target` left behind when they
// were killed: "<target>.saving-XXXXXX" of ours, regular and not held by a
// live writer, whatever its age; and "<target>.making-XXXXXX" (a writer
// killed before it held its file) once untouched for a few seconds. Open
// calls it; any thread.
void KxSafeFileRemoveStale(const std::string& target);
// The same for every file of the folder named "<any name>.saving-XXXXXX" or
// "<any name>.making-XXXXXX" (a folder of files written through KxSafeFile,
// such as the recordings).
void KxSafeFileRemoveStaleIn(const std::string& folder);

// Reads a whole regular file of at most maxBytes into `bytes`. A link is
// followed; a device, a pipe or a folder is refused without blocking or
// reading, and so is a larger file. 0, kNotRegular, kTooLarge, or kFailed
// (missing, unreadable).
int32_t KxReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes);
// What KxReadRegularFile would answer, found by opening the file without
// blocking and reading nothing: for telling a user why a file is refused.
int32_t KxCheckRegularFile(const std::string& path, size_t maxBytes);

// Writes `length` bytes as the whole file at `target` through a KxSafeFile.
int32_t KxSafeWriteFile(const std::string& target, const void* bytes, size_t length);

// Under a file-size limit (ulimit -f) a write past it would kill the process
// with SIGXFSZ: ignored, the write fails with EFBIG and is told as a failed
// write. A handler the host process installed is left alone. Program set-up.
void KxIgnoreFileSizeSignal();

// Program set-up of a program (never of a library a host may unload), as
// early as its main: every signal that would end the process (SIGTERM,
// SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE, SIGALRM, SIGXCPU and the rest
// whose default is to end it, but not the faults a program raises on itself)
// first removes the temporary files of the writes in progress, then ends the
// process as the signal would have (the targets stay as they were). A signal
// arriving while a writer makes, names, renames or removes its file waits
// until that is done; a write starting after it fails. A signal whose handler
// is already set is left alone. SIGXFSZ is ignored (KxIgnoreFileSizeSignal).
void KxRemoveTemporariesOnTermination();

// Program set-up of a program whose framework takes SIGINT as a request to
// quit (a JUCE program), once the framework's handler is in place (from the
// application object on): SIGINT still asks the framework to quit, so a
// write in progress completes and the program shuts down as it would; then,
// at its exit, the process ends by SIGINT, so that its status says it was
// interrupted rather than that it succeeded. Without such a handler it does
// nothing.
void KxInterruptedQuitEndsBySignal();

// 0666 less the process umask. The umask is read once (from the process status,
// which never changes it; a program that changes its umask calls
// KxSafeFileReadUmask again); any thread.
mode_t KxNewFileMode();
// Reads the umask now: called at start-up, before other threads run.
void KxSafeFileReadUmask();
