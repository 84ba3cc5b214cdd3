/*
 * Serves path requests with plain POSIX calls. Status queries and opening for reading try the name
 * as given and, only when that reports ENOENT, ask KxResolvePathCase for the spelling on disk and
 * try once more. Creating, deleting, renaming and the link test take the path literally. errno
 * carries the decision between these steps, so it has to be read before another call can change
 * it.
 */
#include "platform/KxPlatformFiles.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Folds only A to Z; other bytes, such as those of accented UTF-8 letters, must match exactly.
bool AsciiEqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat, so a link whose target is missing still counts as an existing name.
    return lstat(path.c_str(), &st) == 0;
}

// Finds the entry of folder that matches name without regard to case; when
// several do, the byte-wise smallest, so the answer does not depend on readdir order.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    // An empty folder means the first component of a relative path, looked up in the current
    // folder.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (dirent* e = readdir(dir))
    {
        if (AsciiEqualNoCase(e->d_name, name.c_str()) && (!any || std::strcmp(e->d_name, found.c_str()) < 0))
        {
            found = e->d_name;
            any = true;
        }
    }
    closedir(dir);
    return any;
}
} // namespace

// Rebuilds the path component by component, preferring an exact name and never going back to try
// another match. With /data/foo.txt on disk, "/Data/Foo.TXT" grows as "/", "/data/",
// "/data/foo.txt".
bool KxResolvePathCase(const char* path, std::string& resolved)
{
    if (!path || !*path) return false;
    std::string p(path);
    if (Exists(p))
    {
        resolved = p;
        return true;
    }
    std::string out = (p[0] == '/') ? "/" : "";
    size_t i = 0;
    while (i <= p.size())
    {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string comp = p.substr(i, j - i);
        i = j + 1;
        // Leading, doubled and trailing slashes give empty components.
        if (comp.empty()) continue;
        std::string candidate = out + comp;
        if (comp == "." || comp == ".." || Exists(candidate))
        {
            out = candidate;
        }
        else
        {
            std::string found;
            if (!FindNoCase(out, comp, found)) return false;
            out += found;
        }
        if (i <= p.size()) out += '/';
    }
    // Keep a trailing separator only when the caller gave one.
    if (out.size() > 1 && out.back() == '/' && p.back() != '/') out.pop_back();
    resolved = out;
    return true;
}

bool KxIsSymbolicLink(const char* path)
{
    struct stat st;
    return path && *path && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

int KxStat(const char* path, KxStatRecord* record)
{
    if (!path || !*path || !record) return -1;
    struct stat st;
    if (stat(path, &st) != 0)
    {
        std::string resolved;
        // Other errors, such as denied access, are not a matter of spelling and fail at once.
        if (errno != ENOENT || !KxResolvePathCase(path, resolved) || stat(resolved.c_str(), &st) != 0)
            return -1;
    }
    // The kernel's type bits already have the values of the KX_STAT constants: a regular file with
    // permissions 0644 gives 0x81A4.
    record->mode = static_cast<uint16_t>(st.st_mode & 0xFFFF);
    record->size = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
    record->modified = static_cast<int64_t>(st.st_mtime);
    return 0;
}

FILE* KxOpenFile(const char* path, const char* mode)
{
    if (!path || !*path || !mode) return nullptr;
    FILE* f = std::fopen(path, mode);
    // Write and append modes are left out, so a new file gets exactly the name asked for.
    if (!f && errno == ENOENT && mode[0] == 'r')
    {
        std::string resolved;
        if (KxResolvePathCase(path, resolved)) f = std::fopen(resolved.c_str(), mode);
    }
    return f;
}

namespace
{
// O_NONBLOCK: opening a pipe with no writer, or some devices, would wait.
FILE* OpenRegular(const char* path, int64_t* size)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    // Checked on the open descriptor, so the answer concerns the very file that will be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        // Being different from ENOENT, this also keeps KxOpenRegularFile from starting the case
        // fallback.
        errno = EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    // Only the open had to be non-blocking; the stream reads in the normal mode.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f)
    {
        // The descriptor passes to the stream only when fdopen succeeds.
        close(fd);
        return nullptr;
    }
    if (size) *size = static_cast<int64_t>(st.st_size);
    return f;
}
}  // namespace

FILE* KxOpenRegularFile(const char* path, int64_t* size)
{
    if (size) *size = 0;
    if (!path || !*path) return nullptr;
    FILE* f = OpenRegular(path, size);
    if (!f && errno == ENOENT)
    {
        std::string resolved;
        if (KxResolvePathCase(path, resolved)) f = OpenRegular(resolved.c_str(), size);
    }
    return f;
}

int KxPlatformCreateFolder(const char* path)
{
    if (!path || !*path) return ENOENT;
    struct stat st;
    if (stat(path, &st) == 0) return 0;
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // Create each missing ancestor from the top down.
    for (size_t i = 1; i <= p.size(); ++i)
    {
        // Stops at each separator and at the end: "/a/b" makes "/a", then "/a/b". Starting at 1
        // skips the root.
        if (i != p.size() && p[i] != '/') continue;
        std::string prefix = p.substr(0, i);
        // An existing ancestor is no error. If it is a file, the mkdir below it fails with
        // ENOTDIR.
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

int KxPlatformDeletePath(const char* path)
{
    if (!path || !*path) return -1;
    struct stat st;
    if (lstat(path, &st) != 0) return -1;
    // rmdir refuses a folder with contents. A link to a folder is not a folder to lstat, so it is
    // unlinked.
    int r = S_ISDIR(st.st_mode) ? rmdir(path) : unlink(path);
    return r == 0 ? 0 : -1;
}

int KxPlatformRename(const char* oldPath, const char* newPath)
{
    if (!oldPath || !*oldPath || !newPath || !*newPath) return -1;
    if (renameat2(AT_FDCWD, oldPath, AT_FDCWD, newPath, RENAME_NOREPLACE) == 0) return 0;
    // Only these two mean the flag is unsupported; any other error, EEXIST included, is final.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // File systems without the no-replace flag: refuse an existing target, then rename.
    struct stat st;
    if (lstat(newPath, &st) == 0) return -1;
    return std::rename(oldPath, newPath) == 0 ? 0 : -1;
}
