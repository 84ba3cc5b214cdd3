/*
 * Works out folder paths from environment variables, the password database, user-dirs.dirs and the
 * running executable's location. The home folder is the base: the application-data folder falls
 * back to it, and the documents lookup uses both, one to find user-dirs.dirs and the other to
 * expand $HOME. Nothing is cached, so a changed variable shows on the next call, and an empty
 * string means no answer.
 */
#include "platform/KxUserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/KxPlatformLimits.h"
#include "platform/KxSafeFile.h"

namespace
{
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The size test keeps the root: "///" ends as "/", not as an empty string.
std::string StripTrailingSlashes(std::string p)
{
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// The value of key in user-dirs.dirs ("$HOME/..." or an absolute path), or
// empty. Only a regular file of a sane size is read: a pipe or a device there
// must not hold the start.
std::string ReadUserDir(const std::string& configHome, const std::string& home, const char* key)
{
    std::string text;
    if (KxReadRegularFile(configHome + "/user-dirs.dirs", kKxMaxUserDirsBytes, text) != KxSafeFile::kOk) return {};
    std::istringstream in(text);
    std::string line, prefix = std::string(key) + "=";
    while (std::getline(in, line))
    {
        size_t start = line.find_first_not_of(" \t");
        // The npos test must come first: compare throws when its start lies past the end of the
        // line.
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
        std::string value = line.substr(start + prefix.size());
        // Trailing blanks go before the quote test, which needs the closing quote to be the last
        // character.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a whole $HOME component expands: with home /home/a, "$HOME/Docs" gives
        // /home/a/Docs, while "$HOMES/Docs" stays and fails the absolute test below.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return StripTrailingSlashes(value);
        // The first line with the key decides; a relative value ends the search.
        return {};
    }
    return {};
}
} // namespace

std::string KxPlatformHomeFolder()
{
    std::string home = Env("HOME");
    if (!home.empty()) return StripTrailingSlashes(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    // A user without an entry gives 0 with a null result, so both are tested. pw_dir points into
    // buf and is copied before buf goes.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return StripTrailingSlashes(result->pw_dir);
    return {};
}

bool KxJuceCanReadUserDirsFile()
{
    const std::string home = KxPlatformHomeFolder();
    if (home.empty()) return true;
    const std::string path = home + "/.config/user-dirs.dirs";
    struct stat st;
    // Other errors, such as a denied search permission, don't prove the file absent and give
    // false.
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    return KxCheckRegularFile(path, kKxMaxUserDirsBytes) == KxSafeFile::kOk;
}

std::string KxPlatformAppDataFolder()
{
    std::string config = Env("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/') return StripTrailingSlashes(config);
    std::string home = KxPlatformHomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string KxPlatformDocumentsFolder()
{
    std::string home = KxPlatformHomeFolder();
    std::string env = Env("XDG_DOCUMENTS_DIR");
    if (!env.empty() && env[0] == '/') return StripTrailingSlashes(env);
    std::string config = KxPlatformAppDataFolder();
    if (!config.empty())
    {
        std::string dir = ReadUserDir(config, home, "XDG_DOCUMENTS_DIR");
        if (!dir.empty()) return dir;
    }
    return home.empty() ? std::string() : home + "/Documents";
}

std::string KxPlatformCommonAppDataFolder()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return {};
    // readlink adds no terminating zero, so n sets the length.
    std::string exe(buf, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    std::string bin = exe.substr(0, slash);
    slash = bin.rfind('/');
    // /opt/x/bin/app gives /opt/x; /bin/app gives an empty prefix, hence /share/gemvane.
    std::string prefix = slash == std::string::npos || slash == 0 ? std::string() : bin.substr(0, slash);
    return prefix + "/share/gemvane";
}
