#include "plugin/GemvanePluginDocumentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "sound/modules/VosMomSniff.h"

namespace {

// Bytes read at a time: random bytes are told within the first read.
constexpr size_t kReadBytes = 16 * 1024;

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

std::string GemvanePluginWhyNotADocument(const std::string& path, size_t maxBytes)
{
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
    VosMomDocumentSniff sniff;
    uint8_t bytes[kReadBytes];
    // Never past its size at the open: a file that grows is not followed.
    uint64_t left = why.empty() ? static_cast<uint64_t>(st.st_size) : 0;
    while (left > 0)
    {
        const ssize_t n = ::read(fd, bytes, left < sizeof bytes ? static_cast<size_t>(left) : sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            why = std::string("could not be read: ") + std::strerror(errno);
            break;
        }
        if (n == 0)
            break;
        left -= static_cast<uint64_t>(n);
        if (sniff.Feed(bytes, static_cast<size_t>(n)) != VosMomDocumentSniff::kUndecided)
            break;
    }
    ::close(fd);
    if (why.empty() && sniff.End() == VosMomDocumentSniff::kNot)
        why = kGemvanePluginFileNoForm;
    return why;
}
