/*
 * Decides whether a start becomes the running instance or hands its command line to one, then
 * serves later starts. Claim holds a file lock while it tries to connect, and binds a socket of
 * its own only when nothing answers. StartListening then runs a poll loop on a thread that takes
 * one message per connection and confirms it with one byte. A pipe wakes that loop to stop it, and
 * the thread must be joined before the listening socket is closed.
 */
#include "platform/KxSingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// How long one side waits for the other's bytes.
constexpr int kIoTimeoutMs = 3000;

void SetTimeouts(int fd)
{
    // 3000 ms becomes 3 s and 0 µs. The limit holds for each send or recv call, not for a whole
    // message; a call that times out returns -1, which WriteAll and ReadAll take as failure.
    timeval tv{};
    tv.tv_sec = kIoTimeoutMs / 1000;
    tv.tv_usec = (kIoTimeoutMs % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    // The kernel supplies these credentials, so the peer cannot state its own. A failed query
    // counts as another user.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return false;
    return cred.uid == getuid();
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that could end the process.
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0)
    {
        const ssize_t n = recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // 0 means the peer closed early, so a message cut short fails as a whole.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path holds 108 bytes on Linux, so a path of 107 is the longest accepted; the zeroed last
    // byte ends it.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// The socket folder: made when missing; it must be a real folder of this user
// (not a link), and it is narrowed to 0700 when it is wider.
bool PrepareFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    if ((st.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

// Connects to a listening socket of the same user; -1 otherwise. *alive tells
// whether something listens there at all.
int Connect(const std::string& path, bool* alive)
{
    if (alive) *alive = false;
    sockaddr_un address;
    if (!FillAddress(path, address)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        close(fd);
        return -1;
    }
    // Set before the user check, so that Claim can tell a listener of another user (-1 with alive
    // true) from a socket nobody answers, which it may replace.
    if (alive) *alive = true;
    if (!PeerIsSameUser(fd))
    {
        close(fd);
        return -1;
    }
    SetTimeouts(fd);
    return fd;
}

bool SendOn(int fd, const std::string& message)
{
    if (message.size() > kKxSingleInstanceMaxMessageBytes) return false;
    const uint32_t n = static_cast<uint32_t>(message.size());
    // Low byte first: a message of 300 bytes sends 44, 1, 0, 0.
    const unsigned char header[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                     static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    if (!WriteAll(fd, header, 4) || !WriteAll(fd, message.data(), message.size())) return false;
    char ack = 0;
    // The answer says the message was read whole, not that the callback has acted on it.
    return ReadAll(fd, &ack, 1) && ack == '1';
}
}  // namespace

KxSingleInstance::KxSingleInstance(const std::string& name, const std::string& folder)
{
    if (!folder.empty())
        m_folder = folder;
    else
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr && runtime[0] == '/')
            m_folder = std::string(runtime) + "/" + name;
        else
            m_folder = "/tmp/" + name + "-" + std::to_string(getuid());
    }
    m_socketPath = m_folder + "/instance.socket";
}

KxSingleInstance::~KxSingleInstance()
{
    StopListening();
    // m_listenFd is set only once this object has bound the socket and listens, so a process that
    // handed over leaves the running instance's socket in place.
    if (m_listenFd >= 0)
    {
        close(m_listenFd);
        unlink(m_socketPath.c_str());
    }
}

bool KxSingleInstance::Send(const std::string& socketPath, const std::string& message)
{
    const int fd = Connect(socketPath, nullptr);
    if (fd < 0) return false;
    const bool sent = SendOn(fd, message);
    close(fd);
    return sent;
}

KxSingleInstance::Role KxSingleInstance::Claim(const std::string& commandLine)
{
    // Without this, a repeated call would connect to this object's own socket and answer
    // kHandedOver.
    if (m_listenFd >= 0) return Role::kFirst;
    sockaddr_un address;
    if (!PrepareFolder(m_folder) || !FillAddress(m_socketPath, address)) return Role::kAlone;
    // One claim at a time, so that two starts never both listen.
    const std::string lockPath = m_folder + "/instance.lock";
    // The lock file stays in place after use: if it were deleted, two starts could each lock a
    // different file of that name. The kernel drops the lock when its holder dies.
    const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0) return Role::kAlone;
    while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR)
    {
    }
    Role role = Role::kAlone;
    bool alive = false;
    const int peer = Connect(m_socketPath, &alive);
    if (peer >= 0)
    {
        // A running instance: it takes the command line (or has hung; either
        // way a second window must not open).
        SendOn(peer, commandLine);
        close(peer);
        role = Role::kHandedOver;
    }
    else if (!alive)
    {
        // Nothing listens: a left-over socket of a crashed run goes.
        struct stat st{};
        // bind fails on a path that exists, so the old socket must go first. Anything other than a
        // socket is kept; bind then fails and the role stays kAlone.
        if (lstat(m_socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(m_socketPath.c_str());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0)
        {
            // The socket is thus created without access for others, even before the chmod. The
            // umask belongs to the whole process, so it is put back right after bind.
            const mode_t old = umask(0077);
            const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            umask(old);
            // Listening begins while the lock is still held, so the next start to get the lock
            // finds a socket it can connect to.
            if (bound && chmod(m_socketPath.c_str(), 0700) == 0 && listen(fd, 8) == 0)
            {
                m_listenFd = fd;
                role = Role::kFirst;
            }
            else
                close(fd);
        }
    }
    // else: something of another user listens in our folder; stay alone.
    flock(lockFd, LOCK_UN);
    close(lockFd);
    return role;
}

bool KxSingleInstance::StartListening(std::function<void(const std::string&)> onMessage)
{
    if (m_listenFd < 0 || m_thread.joinable()) return false;
    if (pipe2(m_wakeFds, O_CLOEXEC) != 0) return false;
    // Stored before the thread starts, since Run reads it without a lock.
    m_onMessage = std::move(onMessage);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void KxSingleInstance::StopListening()
{
    // Must not run on the listener thread, so not from the callback: the thread would join itself.
    // A connection being handled is finished before the join returns.
    if (!m_thread.joinable()) return;
    const char stop = 's';
    (void)!write(m_wakeFds[1], &stop, 1);
    m_thread.join();
    close(m_wakeFds[0]);
    close(m_wakeFds[1]);
    m_wakeFds[0] = m_wakeFds[1] = -1;
}

void KxSingleInstance::OpenToOtherUsersForTest()
{
    chmod(m_folder.c_str(), 0777);
    chmod(m_socketPath.c_str(), 0777);
}

void KxSingleInstance::Run()
{
    for (;;)
    {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
        const int n = poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        // The wake pipe is looked at before the socket, so a stop wins over connections still
        // waiting.
        if (n < 0 || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (!HandleConnection(fd)) m_refused.fetch_add(1);
        close(fd);
    }
}

bool KxSingleInstance::HandleConnection(int fd)
{
    if (!PeerIsSameUser(fd)) return false;
    SetTimeouts(fd);
    unsigned char header[4];
    if (!ReadAll(fd, header, 4)) return false;
    const uint32_t size = static_cast<uint32_t>(header[0]) | (static_cast<uint32_t>(header[1]) << 8) |
                          (static_cast<uint32_t>(header[2]) << 16) | (static_cast<uint32_t>(header[3]) << 24);
    // Checked before the allocation, as four header bytes can claim up to 4 GB. A length of 0 is
    // valid and gives the callback an empty string.
    if (size > kKxSingleInstanceMaxMessageBytes) return false;
    std::string message(size, '\0');
    if (size > 0 && !ReadAll(fd, &message[0], size)) return false;
    const char ack = '1';
    // Answered before the callback, so a slow callback does not use up the sender's 3 s wait. The
    // result is ignored: a message read whole is delivered even when its sender has gone.
    WriteAll(fd, &ack, 1);
    if (m_onMessage) m_onMessage(message);
    return true;
}
