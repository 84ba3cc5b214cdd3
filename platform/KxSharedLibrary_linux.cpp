/*
 * Finds the installation folder from the running executable, and loads a library only after
 * checking who may alter it. The load resolves links first, checks the file and then its folder by
 * the resolved name, and gives dlopen that same name. Every refused or failed load returns null
 * with a reason; a returned handle serves the symbol lookup.
 */
#include "platform/KxSharedLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

std::string KxPlatformInstallPrefix()
{
    char buf[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the length it returns.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return {};
    std::string exe(buf, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    std::string bin = exe.substr(0, slash);
    slash = bin.rfind('/');
    if (slash == std::string::npos) return {};
    // /opt/app/bin/tool gives /opt/app; /bin/tool leaves the slash at 0 and gives "/".
    return slash == 0 ? std::string("/") : bin.substr(0, slash);
}

namespace
{
// Owned by the user or root and writable by no one else.
bool TrustedOwnerAndMode(const struct stat& st)
{
    if (st.st_uid != geteuid() && st.st_uid != 0) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
}  // namespace

void* KxPlatformLoadTrustedLibrary(const char* path, std::string& error)
{
    if (!path || path[0] != '/')
    {
        error = "not an absolute path";
        return nullptr;
    }
    char* real = realpath(path, nullptr);
    if (!real)
    {
        error = "missing";
        return nullptr;
    }
    std::string resolved(real);
    std::free(real);
    struct stat st{};
    if (stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        error = "not a regular file";
        return nullptr;
    }
    if (!TrustedOwnerAndMode(st))
    {
        error = "writable by others than its owner";
        return nullptr;
    }
    std::string folder = resolved.substr(0, resolved.rfind('/'));
    struct stat dst{};
    // A library directly under the root leaves an empty folder name, so "/" is checked instead.
    if (stat(folder.empty() ? "/" : folder.c_str(), &dst) != 0 || !TrustedOwnerAndMode(dst))
    {
        error = "its folder is writable by others";
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    void* handle = dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* why = dlerror();
        error = why ? why : "cannot be loaded";
        return nullptr;
    }
    return handle;
}

void* KxPlatformLibrarySymbol(void* library, const char* name)
{
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}
