#pragma once
// One running instance per user: a second start hands its command line to the
// first through a Unix-domain socket and ends. The socket lives in a folder
// of its own under $XDG_RUNTIME_DIR (else /tmp/<name>-<uid>), mode 0700 and
// owned by the user; both ends check that the peer runs as the same user.
// A message is a 4-byte little-endian length and that many bytes of UTF-8;
// anything longer than the cap, short, or from another user is dropped.
//
// Claim runs on the starting thread before any window; the listener has its
// own thread and hands each message to the callback on that thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// The longest command line a second start may hand over.
constexpr uint32_t kKxSingleInstanceMaxMessageBytes = 64 * 1024;

class KxSingleInstance
{
public:
    enum class Role
    {
        kFirst,       // this process listens now: it is the running instance
        kHandedOver,  // a running instance took the command line: end this process
        kAlone,       // no socket could be had: run without single-instance handling
    };

    // name: the socket folder's name ("gemvane"); an empty folder means the
    // default location above (tests pass their own).
    explicit KxSingleInstance(const std::string& name, const std::string& folder = std::string());
    // Stops the listener and removes the socket it made.
    ~KxSingleInstance();

    KxSingleInstance(const KxSingleInstance&) = delete;
    KxSingleInstance& operator=(const KxSingleInstance&) = delete;

    // Hands the command line to a running instance, or becomes it. Connections
    // made before StartListening wait in the socket's queue.
    Role Claim(const std::string& commandLine);

    // Starts the listener thread (after Claim answered kFirst); each accepted
    // message goes to the callback, on the listener thread. False when there
    // is nothing to listen on.
    bool StartListening(std::function<void(const std::string&)> onMessage);
    void StopListening();

    const std::string& GetSocketPath() const { return m_socketPath; }
    // Messages dropped by the listener so far (wrong user, too long, short).
    int32_t GetRefusedCount() const { return m_refused.load(); }

    // Test hook: the folder and socket modes are widened so that a process of
    // another user can reach the socket, to show that its peer check refuses it.
    void OpenToOtherUsersForTest();

    // Sends a message to a listening socket as any process would; answers
    // whether the peer (of the same user) accepted it. Used by Claim.
    static bool Send(const std::string& socketPath, const std::string& message);

private:
    void Run();
    bool HandleConnection(int fd);

    std::string m_folder;
    std::string m_socketPath;
    int m_listenFd = -1;
    int m_wakeFds[2] = {-1, -1};
    std::thread m_thread;
    std::function<void(const std::string&)> m_onMessage;
    std::atomic<int32_t> m_refused{0};
};
