/*
 * Builds a file's stamp from one stat call and compares stamps field by field; the two probes test
 * access and report errno values without reading or creating anything.
 */
#include "platform/KxFileStamp.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KxFileStamp KxFileStamp::Of(const std::string& path)
{
    KxFileStamp stamp;
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
    stamp.m_known = true;
    stamp.m_device = static_cast<uint64_t>(st.st_dev);
    stamp.m_inode = static_cast<uint64_t>(st.st_ino);
    stamp.m_size = static_cast<int64_t>(st.st_size);
    // Seconds and nanoseconds join in one number: 2 s and 5 ns become 2000000005.
    stamp.m_modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

bool KxFileStamp::operator==(const KxFileStamp& other) const
{
    // Two unknown stamps compare equal because their fields keep the zero defaults, so IsKnown is
    // needed to tell "no file" from "unchanged".
    return m_known == other.m_known && m_device == other.m_device && m_inode == other.m_inode &&
           m_size == other.m_size && m_modifiedNs == other.m_modifiedNs;
}

int KxProbeReadableFile(const std::string& path)
{
    if (path.empty()) return ENOENT;
    // O_NONBLOCK: a pipe named here must not hold the caller until a writer comes.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st;
    // The error is kept before close, which may change errno.
    const int error = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EISDIR;
    close(fd);
    return error;
}

int KxProbeWritableFolder(const std::string& path)
{
    if (path.empty()) return ENOENT;
    return access(path.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}
