#include "sharing/MyHttpServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/KxMemory.h"
#include "base/KxSystem.h"
#include "base/KxThread_Juce.h"
#include "sharing/FileSharing.h"
#include "sharing/KxBonjour_Dll.h"
#include "sharing/ShareWebServer.h"
#include "sharing/SharingLimits.h"

namespace
{
const char kPageHead[] =
    "<html><title>Quenvar Brevlin Windows Files</title><body>Quenvar Brevlin Files on my Windows PC<br><br>";
const char kPageTail[] = "</body></html>";

std::string RealPath(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string out(real);
    std::free(real);
    return out;
}

// The path below root, or false when path is not root or inside it.
bool RelativeUnder(const std::string& root, const std::string& path, std::string& relative)
{
    if (root.empty()) return false;
    if (path == root)
    {
        relative.clear();
        return true;
    }
    std::string prefix = root == "/" ? root : root + "/";
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    relative = path.substr(prefix.size());
    return true;
}

}  // namespace

bool MyHttpServer::IsRootForm(const char* path)
{
    return std::strcmp(path, "/") == 0 || std::strcmp(path, "index.html") == 0
           || std::strcmp(path, "/index.html") == 0 || std::strcmp(path, "index.htm") == 0;
}

MyHttpServer::MyHttpServer(KxContext* context, const MyHttpServerOptions& options)
    : m_context(context), m_options(options)
{
    std::string root = options.root;
    if (root.empty())
    {
        KxFile documents = KxGetDocumentsFolder(context);
        root = documents.GetPath().GetText();
        if (!root.empty() && root.back() != '/' && root.back() != '\\') root += '/';
        root += "quenvar";
    }
    for (char& c : root)
        if (c == '\\') c = '/';
    if (root.empty() || root.back() != '/') root += '/';
    m_rootPath.Assign(root.c_str());
    m_realRoot = RealPath(root);

    m_httpServer = std::make_unique<web_server>(this);
    m_discovery = std::make_unique<KxBonjour_Dll>();
    if (!m_discovery->Load()) m_discovery.reset();
}

MyHttpServer::~MyHttpServer()
{
    Stop();
    m_httpServer.reset();
    m_discovery.reset();
}

void MyHttpServer::StartThread()
{
    if (m_serverThread) return;
    m_serverThread = KxThread_Juce::Create("HTTPServer", &MyHttpServer::ThreadRun, this);
    if (m_serverThread) m_serverThread->Start();
}

void MyHttpServer::ThreadRun(KxThread* thread, void* user)
{
    auto* server = static_cast<MyHttpServer*>(user);
    server->Run(thread);
    // The body touches nothing of the server after this.
    server->m_runDone.store(true, std::memory_order_release);
}

bool MyHttpServer::StartListening(bool again)
{
    try
    {
        // dlib forgets these whenever its listener ends.
        m_httpServer->set_listening_port(m_options.port);
        if (!m_options.listenIp.empty()) m_httpServer->set_listening_ip(m_options.listenIp);
        m_httpServer->set_max_connections(kShareMaxConnections + kShareSpareConnections);
        m_httpServer->set_graceful_close_timeout(kShareGracefulCloseMs);
        m_httpServer->start_async();
    }
    catch (const dlib::socket_error& e)
    {
        std::printf("%s\n", e.what());
        std::fflush(stdout);
        m_portInUse = e.type == dlib::EPORT_IN_USE;
        m_state = State::ListenFailed;
        return false;
    }
    catch (const std::exception& e)
    {
        // No thread for the accepting loop: try again later like a listener that died.
        std::printf("%s\n", e.what());
        std::fflush(stdout);
        m_state = again ? State::Died : State::ListenFailed;
        return again;
    }
    // The accepting loop marks itself running on its own thread; Stop must
    // not clear the server before that, or the loop would outlive the clear.
    for (int i = 0; i < 200 && !m_httpServer->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m_state = State::Listening;
    return true;
}

void MyHttpServer::Run(KxThread* thread)
{
    if (!m_discovery)
    {
        m_state = State::NoLibrary;
        return;
    }
    if (!m_reported && !m_discovery->ReportWebserver("Quenvar Brevlin Windows", "local.", m_options.port, "index.html"))
    {
        m_state = State::Refused;
        return;
    }
    m_reported = true;
    for (bool again = false;; again = true)
    {
        {
            // Stop either sees the server listening (and clears it) or keeps it from starting.
            std::lock_guard<std::mutex> lock(m_startMutex);
            if (m_stopping) return;
            if (!StartListening(again)) return;
        }
        // dlib closes its listening socket for good when it cannot start a
        // connection's thread (a thread limit, no memory): watch for that.
        while (!m_stopping && !thread->ShouldExit() && m_state.load() == State::Listening
               && m_httpServer->is_running())
            thread->Sleep(10);
        if (m_stopping || thread->ShouldExit()) return;
        if (m_state.load() == State::Listening)
        {
            std::printf("file sharing: the listener ended; listening again\n");
            std::fflush(stdout);
            m_state = State::Died;
        }
        for (int i = 0; i < 100 && !m_stopping && !thread->ShouldExit(); ++i) thread->Sleep(10);
    }
}

void MyHttpServer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_startMutex);
        m_stopping = true;
    }
    if (!m_serverThread) return;
    // Shuts every connection down, so a download ends at its next chunk.
    // The listener notices the stop only when its accept returns (up to a
    // second); a connection of our own made meanwhile returns it at once.
    std::atomic<bool> cleared{false};
    std::thread waker;
    try
    {
        waker = std::thread([this, &cleared] {
            for (int i = 0; i < 40 && !cleared; ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                if (!cleared) PokeListener();
            }
        });
    }
    catch (const std::system_error&)
    {
        // No thread to spare (a thread limit): the accept's own timeout ends it.
    }
    m_httpServer->clear();
    cleared = true;
    if (waker.joinable()) waker.join();
    while (!m_runDone.load(std::memory_order_acquire) && m_serverThread->IsRunning()) m_serverThread->Sleep(10);
    // A connection accepted just before the listener ended may still be
    // starting: wait for it before anything it reaches is deleted.
    m_httpServer->CloseConnections();
    delete m_serverThread;
    m_serverThread = nullptr;
    m_state = State::Stopped;
}

bool MyHttpServer::RetryTakenPort()
{
    // The thread has ended (or is ending) after its failed listen: it
    // touches nothing of the server once m_runDone is set.
    if (m_stopping.load() || !m_serverThread || m_state.load() != State::ListenFailed || !m_portInUse.load()
        || !m_runDone.load(std::memory_order_acquire))
        return false;
    delete m_serverThread;
    m_serverThread = nullptr;
    m_runDone.store(false, std::memory_order_relaxed);
    m_state = State::Starting;
    m_portInUse = false;
    StartThread();
    if (m_serverThread) return true;
    // No thread to spare: as it was, tried again later.
    m_portInUse = true;
    m_state = State::ListenFailed;
    return false;
}

void MyHttpServer::PokeListener() const
{
    const std::string host = m_options.listenIp.empty() ? std::string("127.0.0.1") : m_options.listenIp;
    sockaddr_storage address{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1)
    {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(m_options.port));
        length = sizeof(sockaddr_in);
    }
    else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1)
    {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(m_options.port));
        length = sizeof(sockaddr_in6);
    }
    else
        return;
    int s = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return;
    connect(s, reinterpret_cast<sockaddr*>(&address), length);
    close(s);
}

KxString MyHttpServer::GetStatusText() const
{
    if (!m_discovery) return KxString(kShareStatusNoLibrary);
    State state = m_state.load();
    if (state == State::ListenFailed && m_portInUse)
        return KxString(("Not connected: port " + std::to_string(m_options.port) + " is in use").c_str());
    if (state == State::Refused || state == State::ListenFailed || state == State::Died) return KxString();
    return m_discovery->GetServerIpAddress();
}

bool MyHttpServer::ResolveRequest(const std::string& relative, std::string& realPath, bool& isFolder) const
{
    if (m_realRoot.empty()) return false;
    std::string joined = m_rootPath.GetText() + relative;
    std::string real = RealPath(joined);
    std::string realRelative;
    if (real.empty() || !RelativeUnder(m_realRoot, real, realRelative)) return false;
    struct stat st{};
    if (stat(real.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode))
    {
        isFolder = true;
        realPath = real;
        return true;
    }
    if (!S_ISREG(st.st_mode)) return false;
    // Both the name asked for and the file it reaches must be of a listed kind.
    if (!ShareIsServableName(relative) || !ShareIsServableName(realRelative)) return false;
    isFolder = false;
    realPath = real;
    return true;
}

unsigned char* MyHttpServer::GetContent(const char* requestPath, bool /*isFolder*/, int32_t* length)
{
    if (length) *length = 0;
    std::shared_ptr<const SharePageText> page = IndexPageFor(requestPath);
    if (!page) return nullptr;
    auto* buffer = static_cast<unsigned char*>(KxMalloc(page->size() + 1));
    if (!buffer) return nullptr;
    std::memcpy(buffer, page->data(), page->size());
    buffer[page->size()] = 0;
    if (length) *length = static_cast<int32_t>(page->size());
    return buffer;
}

std::shared_ptr<const SharePageText> MyHttpServer::IndexPageFor(const char* requestPath)
{
    if (!requestPath) return nullptr;
    if (IsRootForm(requestPath)) return CachedIndex(false);
    std::string relative;
    std::string real;
    bool isFolder = false;
    if (!ShareDecodeRequestPath(requestPath, relative) || !ResolveRequest(relative, real, isFolder) || !isFolder)
        return nullptr;
    // Any folder under the root lists the whole maker folder.
    return CachedIndex(true);
}

std::shared_ptr<const SharePageText> MyHttpServer::CachedIndex(bool wholeRoot)
{
    // Links are written from the root: on any other page's address they
    // start with "/", or a browser would look for them below that folder.
    const bool absolute = wholeRoot;
    const std::string folder = wholeRoot ? std::string(m_rootPath.GetText()) : std::string(m_rootPath.GetText()) + "brevlin";
    IndexCache& cache = m_cache[absolute ? 1 : 0];
    struct stat st{};
    const bool listed = stat(folder.c_str(), &st) == 0;
    auto fresh = [&]() -> std::shared_ptr<const SharePageText> {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        if (!cache.page || !listed) return nullptr;
        if (std::chrono::steady_clock::now() - cache.built > std::chrono::milliseconds(kShareIndexMaxAgeMs))
            return nullptr;
        if (cache.mtime.tv_sec != st.st_mtim.tv_sec || cache.mtime.tv_nsec != st.st_mtim.tv_nsec
            || cache.ctime.tv_sec != st.st_ctim.tv_sec || cache.ctime.tv_nsec != st.st_ctim.tv_nsec)
            return nullptr;
        return cache.page;
    };
    if (auto page = fresh()) return page;
    // One builder at a time; the others take what it built.
    std::lock_guard<std::mutex> build(m_buildLock[absolute ? 1 : 0]);
    if (auto page = fresh()) return page;
    auto built = std::chrono::steady_clock::now();
    auto page = std::make_shared<const SharePageText>(IndexPage(folder, absolute));
    std::lock_guard<std::mutex> lock(m_cacheLock);
    // An unchanged page keeps its buffer: slow readers of the old one and
    // new ones share a single copy.
    if (!cache.page || *cache.page != *page) cache.page = page;
    cache.built = built;
    cache.mtime = listed ? st.st_mtim : timespec{};
    cache.ctime = listed ? st.st_ctim : timespec{};
    return cache.page;
}

void MyHttpServer::ListTree(SharePageText& archives, SharePageText& files, const std::string& folder, bool absolute) const
{
    int32_t seen = 0;
    std::set<std::pair<uint64_t, uint64_t>> folders;
    struct stat st{};
    if (stat(folder.c_str(), &st) == 0)
        folders.insert({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
    ListInto(archives, files, folder, absolute, 0, seen, folders);
}

SharePageText MyHttpServer::IndexPage(const std::string& folder, bool absolute) const
{
    SharePageText archives;
    SharePageText files;
    ListTree(archives, files, folder, absolute);
    SharePageText page = kPageHead;
    page.reserve(page.size() + archives.size() + files.size() + sizeof(kPageTail));
    page += archives;
    page += files;
    page += kPageTail;
    return page;
}

void MyHttpServer::ListFolder(std::string& page, const std::string& folder, ShareListPass pass, bool absolute) const
{
    SharePageText archives;
    SharePageText files;
    ListTree(archives, files, folder, absolute);
    const SharePageText& listed = pass == ShareListPass::Archives ? archives : files;
    page.append(listed.data(), listed.size());
}

void MyHttpServer::ListInto(SharePageText& archives, SharePageText& files, const std::string& folder, bool absolute,
                            int depth, int32_t& seen, std::set<std::pair<uint64_t, uint64_t>>& folders) const
{
    if (depth > kShareMaxListDepth || m_realRoot.empty()) return;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string root = m_rootPath.GetText();
    while (struct dirent* entry = readdir(dir))
    {
        if (++seen > kShareMaxListEntries || archives.size() + files.size() > kShareMaxIndexBytes) break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        std::string child = folder;
        if (child.empty() || child.back() != '/') child += '/';
        child += name;
        for (char& c : child)
            if (c == '\\') c = '/';
        if (child.compare(0, root.size(), root) != 0) continue;
        std::string relative = child.substr(root.size());
        // A "ui" folder below the first level is skipped with all it holds.
        std::string probe = "/" + relative + "/";
        bool underUi = false;
        for (size_t i = 1; i + 4 <= probe.size(); ++i)
            if (strncasecmp(probe.c_str() + i, "/ui/", 4) == 0) underUi = true;
        if (underUi) continue;

        struct stat lst{};
        if (lstat(child.c_str(), &lst) != 0) continue;
        struct stat st = lst;
        if (S_ISLNK(lst.st_mode))
        {
            // A link is followed only when it stays inside the shared root.
            std::string real = RealPath(child);
            std::string realRelative;
            if (real.empty() || !RelativeUnder(m_realRoot, real, realRelative)) continue;
            if (stat(real.c_str(), &st) != 0) continue;
            if (S_ISREG(st.st_mode) && !ShareIsServableName(realRelative)) continue;
        }
        if (S_ISDIR(st.st_mode))
        {
            auto key = std::make_pair(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
            if (!folders.insert(key).second) continue;  // a loop or a second way in
            ListInto(archives, files, child, absolute, depth + 1, seen, folders);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        const bool archive = ShareExtensionInPass(relative, ShareListPass::Archives);
        if (!archive && !ShareExtensionInPass(relative, ShareListPass::Files)) continue;
        if (relative.size() > kShareMaxRelativePath) continue;  // a request could not name it
        // A file the server could not open would only answer 404.
        int fd = open(child.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        close(fd);
        // The link carries the name's exact bytes; the label shows them as text.
        const std::string link = ShareHtmlEscape((absolute ? "/" : "") + ShareEncodeLink(relative));
        const std::string label = ShareHtmlEscape(ShareLinkLabel(ShareLinkText(relative)));
        SharePageText& page = archive ? archives : files;
        page += "<A HREF=\"";
        page.append(link.data(), link.size());
        page += "\">";
        page.append(label.data(), label.size());
        page += "</a><br>";
    }
    closedir(dir);
}
