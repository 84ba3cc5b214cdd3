#include "base/KxWriteStreamToFile.h"

#include "base/KxFile.h"
#include "base/KxStream.h"
#include "base/KxString.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const unsigned char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

int32_t CopyInto(int fd, KxStream* source, int32_t blockSize)
{
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[static_cast<size_t>(blockSize)]);
    if (!block)
        return -998;
    if (source->Seek(0, 0) != 0)
        return -999;
    for (;;) {
        const int32_t n = source->Read(block.get(), blockSize);
        if (n < 0)
            return -999;
        if (n == 0)
            break;
        if (!WriteAll(fd, block.get(), static_cast<size_t>(n)))
            return -999;
    }
    return fsync(fd) == 0 ? 0 : -999;
}

// The folder's own entry list is synced so that the rename itself survives a crash.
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

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

int32_t KxWriteStreamToFile(KxContext* context, KxStream* source, const char* path, int32_t blockSize)
{
    if (!source || !path || !*path)
        return -999;
    if (blockSize <= 0)
        blockSize = 1024;
    KxFile target(context, path);
    target.ToNativeSeparators();
    const std::string targetPath = target.GetText();

    struct stat existing;
    mode_t mode = 0;
    if (lstat(targetPath.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return -997;
        mode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        return -999;
    } else {
        mode = NewFileMode();
    }

    std::string temporary = targetPath + ".saving-XXXXXX";
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
        return -999;
    int32_t result = fchmod(fd, mode) == 0 ? CopyInto(fd, source, blockSize) : -999;
    if (close(fd) != 0 && result == 0)
        result = -999;
    if (result == 0 && rename(temporary.c_str(), targetPath.c_str()) != 0)
        result = -999;
    if (result != 0) {
        unlink(temporary.c_str());
        return result;
    }
    SyncFolder(targetPath);
    return 0;
}
