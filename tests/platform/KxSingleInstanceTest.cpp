// One running instance per user: hand-over of a second start's command line,
// a left-over socket, and peers or messages the listener must refuse.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/KxSingleInstance.h"
#include "tests/common/TempFolder.h"

namespace
{
// Collects what the listener hands over.
struct Inbox
{
    // Guards messages, which the callback fills while the test thread sits in WaitFor.
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> messages;

    // The returned function holds a pointer to this Inbox, not a copy, so it must not be called
    // once the Inbox is gone.
    std::function<void(const std::string&)> Callback()
    {
        return [this](const std::string& m) {
            std::lock_guard<std::mutex> hold(lock);
            messages.push_back(m);
            arrived.notify_all();
        };
    }
    // Messages that came before the call count too, since the predicate is tested before sleeping.
    // After five seconds the answer is false, so a lost message fails the test instead of hanging
    // it.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> hold(lock);
        return arrived.wait_for(hold, std::chrono::seconds(5), [&] { return messages.size() >= count; });
    }
};

// Connects and writes raw bytes, as a hostile local client would.
int RawConnect(const std::string& path)
{
    // Goes round KxSingleInstance::Send so that a test can write malformed bytes. The caller owns
    // the returned descriptor; on failure it is closed here and -1 is returned.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, so the zeroed last byte stays as
    // terminator. A longer path would be cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

// The listener counts on its own time, so this polls up to 500 times 10 ms, about five seconds.
// The final test is for equality: with count 2 and a counter at 3 the loop ends but the answer is
// false.
bool WaitForRefusals(const KxSingleInstance& instance, int count)
{
    for (int i = 0; i < 500 && instance.GetRefusedCount() < count; ++i) usleep(10000);
    return instance.GetRefusedCount() == count;
}

TEST(KxSingleInstance, ASecondStartHandsItsCommandLineToTheFirst)
{
    TempFolder temp;
    const std::string folder = temp / "socket";
    KxSingleInstance first("gemvane", folder);
    ASSERT_EQ(first.Claim("first"), KxSingleInstance::Role::kFirst);
    // A start before the listener runs waits in the socket's queue.
    KxSingleInstance early("gemvane", folder);
    // Needs a thread of its own, because this one still has to start the listener that takes the
    // message.
    std::thread waiting([&] { EXPECT_EQ(early.Claim("\"/home/u/a b.gemvane\""), KxSingleInstance::Role::kHandedOver); });
    Inbox inbox;
    ASSERT_TRUE(first.StartListening(inbox.Callback()));
    // Joining before the second start fixes the order in which the two messages are checked below.
    waiting.join();
    KxSingleInstance second("gemvane", folder);
    EXPECT_EQ(second.Claim("gemvane:///?gmv2AAAA"), KxSingleInstance::Role::kHandedOver);
    ASSERT_TRUE(inbox.WaitFor(2));
    EXPECT_EQ(inbox.messages[0], "\"/home/u/a b.gemvane\"");
    EXPECT_EQ(inbox.messages[1], "gemvane:///?gmv2AAAA");
    EXPECT_EQ(first.GetRefusedCount(), 0);

    // The folder and the socket are the user's own.
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // lstat does not follow links, so the path itself must be the socket and not a link to one.
    ASSERT_EQ(lstat(first.GetSocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(KxSingleInstance, ALeftOverSocketOfACrashedRunIsTakenOver)
{
    TempFolder temp;
    const std::string folder = temp / "socket";
    std::string path;
    {
        // The scope ends the instance but keeps its path. The bind below would fail on an existing
        // file, so it also shows that a normal end removes the socket.
        KxSingleInstance crashed("gemvane", folder);
        ASSERT_EQ(crashed.Claim(""), KxSingleInstance::Role::kFirst);
        path = crashed.GetSocketPath();
    }
    // A socket file nobody listens on, as a killed process leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a Unix socket leaves its file behind, and a connection to that file is refused.
    close(fd);
    KxSingleInstance next("gemvane", folder);
    EXPECT_EQ(next.Claim("x"), KxSingleInstance::Role::kFirst);
}

TEST(KxSingleInstance, AWideFolderIsNarrowedAndALinkedOneRefused)
{
    TempFolder temp;
    const std::string wide = temp.MakeFolder("wide");
    // Set explicitly, since the umask may have narrowed the mode the folder was created with.
    chmod(wide.c_str(), 0777);
    KxSingleInstance a("gemvane", wide);
    EXPECT_EQ(a.Claim(""), KxSingleInstance::Role::kFirst);
    struct stat st{};
    ASSERT_EQ(stat(wide.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string target = temp.MakeFolder("target");
    ASSERT_EQ(symlink(target.c_str(), (temp / "linked").c_str()), 0);
    KxSingleInstance b("gemvane", temp / "linked");
    // The link leads to an ordinary folder of the same user, so the link alone decides the
    // refusal.
    EXPECT_EQ(b.Claim(""), KxSingleInstance::Role::kAlone);
}

TEST(KxSingleInstance, MessagesTooLongOrCutShortAreDropped)
{
    TempFolder temp;
    KxSingleInstance first("gemvane", temp / "socket");
    ASSERT_EQ(first.Claim(""), KxSingleInstance::Role::kFirst);
    Inbox inbox;
    ASSERT_TRUE(first.StartListening(inbox.Callback()));
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const uint32_t tooLong = kKxSingleInstanceMaxMessageBytes + 1;
    // A message is a four-byte length in host byte order followed by the body. On a little-endian
    // machine the third case announces 16 bytes and brings 3; the fourth stops after two bytes of
    // the length. The explicit string sizes keep the embedded zero bytes.
    const Case cases[] = {
        {"length above the cap", std::string(reinterpret_cast<const char*>(&tooLong), 4) + "abc"},
        {"length 0xffffffff", std::string(4, '\xff')},
        {"body shorter than its length", std::string("\x10\0\0\0abc", 7)},
        {"header cut short", std::string("\x01\0", 2)},
    };
    int refused = 0;
    for (const Case& c : cases)
    {
        const int fd = RawConnect(first.GetSocketPath());
        ASSERT_GE(fd, 0) << c.what;
        ASSERT_EQ(send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()))
            << c.what;
        // Ends the sending side while leaving the reading side open, so the listener sees the end
        // of the data instead of a pause.
        shutdown(fd, SHUT_WR);
        char ack = 0;
        // Either 0 for an orderly close or -1 for a reset connection will do; 1 would mean an
        // acknowledgement.
        EXPECT_LE(read(fd, &ack, 1), 0) << c.what;  // closed without the acknowledgement
        close(fd);
        // Waiting for the exact running count, 1 to 4, ties each refusal to its own case.
        EXPECT_TRUE(WaitForRefusals(first, ++refused)) << c.what;
    }
    // The largest message that fits still arrives.
    EXPECT_TRUE(KxSingleInstance::Send(first.GetSocketPath(), std::string(kKxSingleInstanceMaxMessageBytes, 'p')));
    // This being the first entry in the inbox also shows that none of the four bad messages was
    // handed over.
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_EQ(inbox.messages[0].size(), kKxSingleInstanceMaxMessageBytes);
    EXPECT_FALSE(KxSingleInstance::Send(first.GetSocketPath(), std::string(kKxSingleInstanceMaxMessageBytes + 1, 'p')));
}

TEST(KxSingleInstance, APeerOfAnotherUserIsRefused)
{
    if (getuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    TempFolder temp;
    KxSingleInstance first("gemvane", temp / "socket");
    ASSERT_EQ(first.Claim(""), KxSingleInstance::Role::kFirst);
    Inbox inbox;
    ASSERT_TRUE(first.StartListening(inbox.Callback()));
    // Only with the modes widened can another user reach the socket at all.
    first.OpenToOtherUsersForTest();
    // Reaching a socket needs search permission on the folders above it as well.
    chmod(temp.Path().c_str(), 0755);
    const std::string path = first.GetSocketPath();
    const pid_t child = fork();
    if (child == 0)
    {
        // The group goes first, because after setuid the process may no longer change it. _exit
        // leaves without running the destructors and exit handlers inherited from the parent.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const int fd = RawConnect(path);
        if (fd < 0) _exit(4);
        // The listener may already have closed the connection: no SIGPIPE.
        const char message[] = "\x05\0\0\0hello";
        (void)!send(fd, message, 9, MSG_NOSIGNAL);
        char ack = 0;
        // The message was well formed, a length of 5 and five bytes, so only the sender's user can
        // be the reason for a refusal.
        const ssize_t n = read(fd, &ack, 1);
        _exit(n == 1 ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no other user, 4: no connection, 5: acknowledged";
    EXPECT_TRUE(WaitForRefusals(first, 1));
    EXPECT_TRUE(inbox.messages.empty());
}
}  // namespace
