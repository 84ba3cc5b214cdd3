/*
 * Checks what is to be opened or mailed, then starts xdg-open or xdg-email through
 * KxPlatformSpawn. A target is either a web address that passes the character check or a local
 * path made absolute and canonical, and each reaches the program as a single argument. Success
 * means that the launcher started, not that it opened or sent anything. Each child has to be
 * reaped, by the caller when it asks for the pid and by a detached thread otherwise.
 */
#include "platform/KxLaunch.h"

#include "platform/KxPlatformFiles.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

extern char** environ;

namespace
{
// The prefix must be in lower case, since only s is folded. A shorter s fails at its NUL, so
// nothing is read past its end.
bool StartsWithNoCase(const char* s, const char* prefix)
{
    for (; *prefix; ++s, ++prefix)
    {
        char c = *s;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != *prefix) return false;
    }
    return true;
}

// The existing local path as an absolute, canonical path; false when it does not exist.
bool ExistingAbsolutePath(const char* path, std::string& out)
{
    if (!path || !*path) return false;
    std::string resolved;
    if (!KxResolvePathCase(path, resolved)) return false;
    char* real = realpath(resolved.c_str(), nullptr);
    if (!real) return false;
    out = real;
    std::free(real);
    return !out.empty() && out[0] == '/';  // never starts with "-", so never read as an option
}
// Files the desktop might run rather than show: executables and launcher entries.
bool IsLaunchable(const std::string& path)
{
    struct stat st;
    // A file that cannot be examined counts as launchable and is therefore refused.
    if (stat(path.c_str(), &st) != 0) return true;
    // Folders must be let through before the mode test, because their search permission uses the
    // same execute bits.
    if (S_ISDIR(st.st_mode)) return false;
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) != 0) return true;
    static const char kDesktop[] = ".desktop";
    size_t n = sizeof(kDesktop) - 1;
    return path.size() >= n && strcasecmp(path.c_str() + path.size() - n, kDesktop) == 0;
}
} // namespace

bool KxIsSafeWebAddress(const char* address)
{
    if (!address) return false;
    size_t skip;
    if (StartsWithNoCase(address, "http://")) skip = 7;
    else if (StartsWithNoCase(address, "https://")) skip = 8;
    else return false;
    const char* host = address + skip;
    if (*host == 0 || *host == '/' || *host == '?' || *host == '#') return false;
    static const char kAllowed[] = "-._~:/?#[]@!&+,=%";
    for (const char* p = address; *p; ++p)
    {
        unsigned char c = static_cast<unsigned char>(*p);
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                  || std::strchr(kAllowed, c) != nullptr;
        if (!ok) return false;
    }
    return true;
}

int KxPlatformSpawn(const char* program, const std::vector<std::string>& args, int* pid)
{
    if (!program || !*program) return -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    // The pointers refer to the caller's strings, which outlive the spawn call; the list must end
    // with a null.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The launched program keeps none of our descriptors (sockets, devices) and
    // runs in its own session with a clean signal mask.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    // Closing starts at 3, so the child keeps standard input, output and error.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // The signal mask set above takes effect only with its flag here.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    pid_t child = 0;
    int r = posix_spawnp(&child, program, &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself instead of setting errno.
    if (r != 0) return -1;
    if (pid)
        *pid = static_cast<int>(child);
    else
        std::thread([child] { waitpid(child, nullptr, 0); }).detach();  // reap; the launcher may outlive us
    return 0;
}

int KxPlatformOpen(const char* target, int* pid)
{
    if (!target || !*target) return -1;
    if (KxIsSafeWebAddress(target)) return KxPlatformSpawn("xdg-open", {target}, pid);
    // Anything that names a scheme but is not a safe web address is refused, not tried as a path.
    if (std::strstr(target, "://") != nullptr) return -1;
    std::string path;
    // The path is canonical by now, so a link is judged by the name and mode of the file it leads
    // to.
    if (!ExistingAbsolutePath(target, path) || IsLaunchable(path)) return -1;
    return KxPlatformSpawn("xdg-open", {path}, pid);
}

int KxShellOpen(const char* path)
{
    return KxPlatformOpen(path);
}

bool KxPlatformSendEmail(const char* recipient, const char* subject, const char* body,
                         const std::vector<std::string>& attachments, int* pid)
{
    std::vector<std::string> args;
    if (subject && *subject) args.insert(args.end(), {"--subject", subject});
    if (body && *body) args.insert(args.end(), {"--body", body});
    for (const std::string& a : attachments)
    {
        std::string path;
        // One missing attachment refuses the whole message before any program is started.
        if (!ExistingAbsolutePath(a.c_str(), path)) return false;
        args.insert(args.end(), {"--attach", path});
    }
    if (recipient && *recipient)
    {
        // A recipient is an address, never an option or a list of arguments.
        for (const char* p = recipient; *p; ++p)
            if (static_cast<unsigned char>(*p) <= ' ' || *p == '"' || *p == '\\') return false;
        // A leading "-" would be read by xdg-email as an option.
        if (recipient[0] == '-') return false;
        args.push_back(recipient);
    }
    return KxPlatformSpawn("xdg-email", args, pid) == 0;
}

bool KxPlatformMailAvailable()
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t at = 0;
    // With "/a:/b" the passes start at 0 and 3, and the next start, 6, is past the length 5 and
    // ends the loop. An empty PATH gives one pass with an empty folder, which is skipped.
    while (at <= folders.size())
    {
        size_t end = folders.find(':', at);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(at, end - at);
        if (!folder.empty() && access((folder + "/xdg-email").c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}
