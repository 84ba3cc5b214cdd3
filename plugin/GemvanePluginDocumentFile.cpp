#include "plugin/GemvanePluginDocumentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "composer/storedforms/Gemvane_JsonParser.h"
#include "sound/modules/VosMomSniff.h"

namespace {

// Bytes read at a time: random bytes are told within the first read.
constexpr size_t kReadBytes = 16 * 1024;
// Bytes read at a time into a file's kept bytes.
constexpr size_t kKeptReadBytes = 256 * 1024;
// How a compact JSON text starts (as the loader's tests have it).
constexpr char kJsonStart[] = "{\"n\":";
constexpr size_t kJsonStartBytes = sizeof kJsonStart - 1;

std::string WhyNotOpened(int error, const std::string& path)
{
    struct stat link;
    switch (error)
    {
    case ENOENT:
        return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? kGemvanePluginFileDanglingLink
                                                                          : kGemvanePluginFileMissing;
    case ENOTDIR: return std::string(kGemvanePluginFileMissing) + ": a part of its path is a file, not a folder";
    case EACCES:
    case EPERM: return kGemvanePluginFileUnreadable;
    case ELOOP: return "not found: its links lead round in a circle";
    case ENAMETOOLONG: return "its path, or a name in it, is longer than the system allows";
    default: return std::string("could not be opened: ") + std::strerror(error);
    }
}

// Reads `count` bytes at `offset` whole; false (errno set) when it cannot.
bool ReadAt(int fd, uint8_t* into, size_t count, off_t offset)
{
    while (count > 0)
    {
        const ssize_t n = ::pread(fd, into, count, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = EIO;
            return false;
        }
        into += n;
        count -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Why a file of this kind and size is no document, or empty.
std::string WhyNotByKind(const struct stat& st, size_t maxBytes)
{
    if (S_ISDIR(st.st_mode))
        return kGemvanePluginFileFolder;
    if (S_ISFIFO(st.st_mode))
        return kGemvanePluginFilePipe;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return kGemvanePluginFileDevice;
    if (S_ISSOCK(st.st_mode))
        return kGemvanePluginFileSocket;
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (st.st_size == 0)
        return kGemvanePluginFileEmpty;
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
        return std::string(kGemvanePluginFileTooLarge) + " (" +
               std::to_string((static_cast<uint64_t>(st.st_size) + (1 << 20) - 1) >> 20) + " MB; at most " +
               std::to_string(maxBytes >> 20) + " MB)";
    return {};
}

}  // namespace

uint8_t* GemvanePluginFileBytes::Reserve(size_t bytes)
{
    m_size = 0;
    if (bytes <= m_capacity && m_data)
        return m_data.get();
    Release();
    // Not cleared: only what a read fills is touched.
    m_data.reset(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]);
    m_capacity = m_data ? bytes : 0;
    return m_data.get();
}

void GemvanePluginFileBytes::Release()
{
    m_data.reset();
    m_capacity = 0;
    m_size = 0;
}

std::string GemvanePluginWhyNotADocument(const std::string& path, size_t maxBytes, GemvanePluginFileBytes* bytes)
{
    if (bytes)
        bytes->Clear();
    // Its kind before any open: opening a pipe would wake a writer waiting on it.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return WhyNotOpened(errno, path);
    std::string why = WhyNotByKind(st, maxBytes);
    if (!why.empty())
        return why;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return WhyNotOpened(errno, path);
    // What was opened may have been put there since the look-up.
    if (::fstat(fd, &st) != 0)
        why = WhyNotOpened(errno, path);
    else
        why = WhyNotByKind(st, maxBytes);
    // Never past its size at the open: a file that grows is not followed.
    const uint64_t size = why.empty() ? static_cast<uint64_t>(st.st_size) : 0;
    uint8_t* kept = nullptr;
    if (bytes && size > 0)
    {
        kept = bytes->Reserve(static_cast<size_t>(size));
        if (!kept)
            why = "could not be read: not enough memory";
    }
    VosMomDocumentSniff sniff;
    VosMomDocumentSniff::Verdict verdict = VosMomDocumentSniff::kUndecided;
    // The compact JSON form is checked as it comes: a text that breaks is read no further.
    uint8_t head[kJsonStartBytes];
    size_t headLength = 0;
    std::unique_ptr<Gemvane_JsonTextCheck> json;
    bool jsonEnded = false;
    // Until the file may be a document its bytes pass through a small buffer
    // (most files are told within it); then they go to `bytes`.
    bool intoKept = false;
    uint8_t chunk[kReadBytes];
    uint64_t done = 0;
    while (why.empty() && done < size)
    {
        uint8_t* into = intoKept ? kept + done : chunk;
        const uint64_t left = size - done;
        const size_t most = intoKept ? kKeptReadBytes : kReadBytes;
        const ssize_t n = ::read(fd, into, left < most ? static_cast<size_t>(left) : most);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            why = std::string("could not be read: ") + std::strerror(errno);
            break;
        }
        if (n == 0)
            break;
        done += static_cast<uint64_t>(n);
        if (verdict == VosMomDocumentSniff::kUndecided)
            verdict = sniff.Feed(into, static_cast<size_t>(n));
        size_t checked = 0;
        if (headLength < kJsonStartBytes)
        {
            checked = std::min(kJsonStartBytes - headLength, static_cast<size_t>(n));
            std::memcpy(head + headLength, into, checked);
            headLength += checked;
            if (headLength == kJsonStartBytes && std::memcmp(head, kJsonStart, kJsonStartBytes) == 0)
            {
                json = std::make_unique<Gemvane_JsonTextCheck>();
                json->Feed(reinterpret_cast<const char*>(head), headLength);
            }
        }
        if (json && !jsonEnded)
            jsonEnded = !json->Feed(reinterpret_cast<const char*>(into) + checked, static_cast<size_t>(n) - checked);
        // Decided: no form at all, a JSON text that broke or ended at a NUL (what
        // follows is no part of it), or a form whose bytes are not wanted.
        if (verdict == VosMomDocumentSniff::kNot || jsonEnded ||
            (!kept && !json && verdict == VosMomDocumentSniff::kMay))
            break;
        if (kept && !intoKept && verdict == VosMomDocumentSniff::kMay)
        {
            // What was read so far again (from the page cache), then the rest straight in.
            if (!ReadAt(fd, kept, static_cast<size_t>(done), 0))
                why = std::string("could not be read: ") + std::strerror(errno);
            intoKept = true;
        }
    }
    if (why.empty() && sniff.End() == VosMomDocumentSniff::kNot)
        why = kGemvanePluginFileNoForm;
    if (why.empty() && json && !json->Finish())
        why = kGemvanePluginFileDamaged;
    // Told before its bytes went to `bytes` (a whole text ended by a NUL early on): those read, again.
    if (why.empty() && kept && !intoKept && !ReadAt(fd, kept, static_cast<size_t>(done), 0))
        why = std::string("could not be read: ") + std::strerror(errno);
    ::close(fd);
    if (bytes)
        bytes->SetSize(why.empty() && kept ? static_cast<size_t>(done) : 0);
    return why;
}
