#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "base/KxString.h"
#include "sharing/KxHttpServer_Base.h"
#include "sharing/SharePage.h"
#include "sharing/SharePath.h"
#include "sharing/SharingLimits.h"

class KxContext;
class KxThread;
class KxBonjour_Dll;
class web_server;

// Where and how a server listens. The program uses the defaults; the share
// tool, the tests and the benchmark choose the root, the port or the address.
struct MyHttpServerOptions
{
    std::string root;       // shared folder; empty: <documents>/quenvar/
    int port = 8080;
    std::string listenIp;   // empty: every local address
    int requestDeadlineMs = kShareRequestDeadlineMs;  // tests shorten it
    int sendDeadlineMs = kShareSendDeadlineMs;        // tests shorten it
};

// The file-sharing server: its "HTTPServer" thread reports the service to
// the discovery library and then listens (nothing listens without the
// library or when it refuses). It lists and serves the shared kinds of file
// under rootPath and nothing else. Construct, StartThread, Stop and delete
// on one thread (the message thread); GetContent and the listing run on the
// connections' threads.
class MyHttpServer : public KxHttpServer_Base
{
public:
    // Where the server stands (GetState).
    enum class State
    {
        Starting,      // the thread has not reported yet
        NoLibrary,     // no discovery library: nothing listens
        Refused,       // the library refused the report: nothing listens
        Listening,     // serving
        ListenFailed,  // the port could not be opened (taken, refused)
        Died,          // the listener ended by itself (no thread for a
                       // connection); it listens again a second later
        Stopped        // Stop was called
    };

    explicit MyHttpServer(KxContext* context, const MyHttpServerOptions& options = MyHttpServerOptions());
    ~MyHttpServer() override;
    MyHttpServer(const MyHttpServer&) = delete;
    MyHttpServer& operator=(const MyHttpServer&) = delete;

    // The index page for the four root forms and for any folder under the
    // root; null for anything else (files are streamed, never read whole).
    unsigned char* GetContent(const char* requestPath, bool isFolder, int32_t* length) override;
    // The same page without a copy, shared by every connection sending it;
    // null when the path names no folder. Built once and again only when
    // the listed folder changed or the page is older than its bound.
    std::shared_ptr<const SharePageText> IndexPageFor(const char* requestPath);
    // The cached page itself: of the maker's "brevlin" folder with links
    // relative to the root (the root forms), or of the whole maker folder
    // with links from "/" (any other folder).
    std::shared_ptr<const SharePageText> CachedIndex(bool wholeRoot);
    // True for "/", "index.html", "/index.html" and "index.htm".
    static bool IsRootForm(const char* requestPath);

    // Starts the "HTTPServer" thread.
    void StartThread();
    // Stops listening, ends every connection at its next chunk and waits for
    // the thread in 10 ms steps. Safe to call twice.
    void Stop();
    // After the port was found taken (ListenFailed, PortInUse): tries it
    // again on a new "HTTPServer" thread, without reporting the service
    // anew (the report stands); the state is Starting until it knows. False,
    // and nothing done, in any other state.
    bool RetryTakenPort();

    // The index entries of folder (recursive) for one pass, appended to page:
    // links relative to the root, labels without the maker prefixes.
    // absolute: the links start with "/" (a page whose address is not the root's).
    void ListFolder(std::string& page, const std::string& folder, ShareListPass pass, bool absolute = false) const;

    // The real (link-free) file a decoded path names when it may be served;
    // false otherwise. isFolder tells a folder (the whole root is listed).
    bool ResolveRequest(const std::string& relative, std::string& realPath, bool& isFolder) const;

    // The text the share dialog shows for this server (see FileSharing.h).
    KxString GetStatusText() const;

    State GetState() const { return m_state.load(); }
    // True when the port could not be opened because it is taken.
    bool PortInUse() const { return m_portInUse.load(); }
    bool IsStopping() const { return m_stopping.load(); }
    bool HasDiscovery() const { return m_discovery != nullptr; }
    const KxString& GetRootPath() const { return m_rootPath; }
    int GetPort() const { return m_options.port; }
    const MyHttpServerOptions& GetOptions() const { return m_options; }
    KxContext* GetContext() const { return m_context; }
    web_server* GetWebServer() const { return m_httpServer.get(); }

private:
    static void ThreadRun(KxThread* thread, void* user);
    void Run(KxThread* thread);
    SharePageText IndexPage(const std::string& folder, bool absolute) const;
    // Opens the listening socket and starts dlib's accepting loop; false
    // (and the state set) when the port cannot be opened.
    bool StartListening(bool again);
    // A connection to the listening port and nothing more (wakes the listener).
    void PokeListener() const;
    // The whole tree below folder in one walk: its archives and its files.
    void ListTree(SharePageText& archives, SharePageText& files, const std::string& folder, bool absolute) const;
    // One walk fills both passes: archives and files.
    void ListInto(SharePageText& archives, SharePageText& files, const std::string& folder, bool absolute, int depth,
                  int32_t& seen, std::set<std::pair<uint64_t, uint64_t>>& folders) const;

    // A built index page and what it was built from.
    struct IndexCache
    {
        std::shared_ptr<const SharePageText> page;
        std::chrono::steady_clock::time_point built;
        struct timespec mtime{};  // of the listed folder
        struct timespec ctime{};
    };

    KxContext* m_context;
    MyHttpServerOptions m_options;
    KxString m_rootPath;    // with a trailing "/"
    std::string m_realRoot; // the root with links resolved; empty when missing
    std::unique_ptr<web_server> m_httpServer;
    std::unique_ptr<KxBonjour_Dll> m_discovery;
    KxThread* m_serverThread = nullptr;
    std::mutex m_startMutex;  // orders the start of listening against Stop
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_runDone{false};  // the thread's body has returned
    std::atomic<State> m_state{State::Starting};
    std::atomic<bool> m_portInUse{false};
    bool m_reported = false;  // the service was reported: a retry only listens
    std::mutex m_cacheLock;     // guards m_cache
    std::mutex m_buildLock[2];  // one builder per page form at a time
    IndexCache m_cache[2];      // [0] the root forms, [1] any other folder
};
