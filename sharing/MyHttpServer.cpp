#include "sharing/MyHttpServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool IsRootForm(const char* path)
{
    return std::strcmp(path, "/") == 0 || std::strcmp(path, "index.html") == 0
           || std::strcmp(path, "/index.html") == 0 || std::strcmp(path, "index.htm") == 0;
}
}  // namespace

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

void MyHttpServer::Run(KxThread* thread)
{
    if (!m_discovery)
    {
        m_state = State::NoLibrary;
        return;
    }
    if (!m_discovery->ReportWebserver("Quenvar Brevlin Windows", "local.", m_options.port, "index.html"))
    {
        m_state = State::Refused;
        return;
    }
    {
        // Stop either sees the server listening (and clears it) or keeps it from starting.
        std::lock_guard<std::mutex> lock(m_startMutex);
        if (m_stopping) return;
        try
        {
            m_httpServer->set_listening_port(m_options.port);
            if (!m_options.listenIp.empty()) m_httpServer->set_listening_ip(m_options.listenIp);
            m_httpServer->start_async();
            m_state = State::Listening;
        }
        catch (const std::exception& e)
        {
            std::printf("%s\n", e.what());
            std::fflush(stdout);
            m_state = State::ListenFailed;
            return;
        }
    }
    while (!m_stopping && !thread->ShouldExit())
    {
        m_httpServer->ShutSilentConnections();
        thread->Sleep(10);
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
    if (m_state.load() == State::Listening)
        waker = std::thread([this, &cleared] {
            for (int i = 0; i < 40 && !cleared; ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                if (!cleared) PokeListener();
            }
        });
    m_httpServer->clear();
    cleared = true;
    if (waker.joinable()) waker.join();
    while (!m_runDone.load(std::memory_order_acquire) && m_serverThread->IsRunning()) m_serverThread->Sleep(10);
    delete m_serverThread;
    m_serverThread = nullptr;
    m_state = State::Stopped;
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
    if (state == State::Refused || state == State::ListenFailed) return KxString();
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
    if (!requestPath) return nullptr;
    std::string folder;
    // Links are written from the root: on any other page's address they
    // start with "/", or a browser would look for them below that folder.
    bool absolute = false;
    if (IsRootForm(requestPath))
        folder = std::string(m_rootPath.GetText()) + "brevlin";
    else
    {
        std::string relative;
        std::string real;
        bool isFolder = false;
        if (!ShareDecodeRequestPath(requestPath, relative) || !ResolveRequest(relative, real, isFolder) || !isFolder)
            return nullptr;
        // Any folder under the root lists the whole maker folder.
        folder = m_rootPath.GetText();
        absolute = true;
    }
    std::string page = IndexPage(folder, absolute);
    auto* buffer = static_cast<unsigned char*>(KxMalloc(page.size() + 1));
    if (!buffer) return nullptr;
    std::memcpy(buffer, page.data(), page.size());
    buffer[page.size()] = 0;
    if (length) *length = static_cast<int32_t>(page.size());
    return buffer;
}

std::string MyHttpServer::IndexPage(const std::string& folder, bool absolute) const
{
    std::string page = kPageHead;
    ListFolder(page, folder, ShareListPass::Archives, absolute);
    ListFolder(page, folder, ShareListPass::Files, absolute);
    page += kPageTail;
    return page;
}

void MyHttpServer::ListFolder(std::string& page, const std::string& folder, ShareListPass pass, bool absolute) const
{
    int32_t seen = 0;
    std::set<std::pair<uint64_t, uint64_t>> folders;
    struct stat st{};
    if (stat(folder.c_str(), &st) == 0)
        folders.insert({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
    ListInto(page, folder, pass, absolute, 0, seen, folders);
}

void MyHttpServer::ListInto(std::string& page, const std::string& folder, ShareListPass pass, bool absolute, int depth,
                            int32_t& seen, std::set<std::pair<uint64_t, uint64_t>>& folders) const
{
    if (depth > kShareMaxListDepth || m_realRoot.empty()) return;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string root = m_rootPath.GetText();
    while (struct dirent* entry = readdir(dir))
    {
        if (++seen > kShareMaxListEntries || page.size() > kShareMaxIndexBytes) break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        std::string child = folder;
        if (child.empty() || child.back() != '/') child += '/';
        child += name;
        for (char& c : child)
            if (c == '\\') c = '/';
        if (child.compare(0, root.size(), root) != 0) continue;
        std::string relative = child.substr(root.size());
        std::string link = ShareEncodeLink(relative);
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
            ListInto(page, child, pass, absolute, depth + 1, seen, folders);
            continue;
        }
        if (!S_ISREG(st.st_mode) || !ShareExtensionInPass(relative, pass)) continue;
        if (link.size() > kShareMaxRelativePath) continue;
        std::string href = ShareHtmlEscape(absolute ? "/" + link : link);
        page += "<A HREF=\"";
        page += href;
        page += "\">";
        page += ShareHtmlEscape(ShareLinkLabel(link));
        page += "</a><br>";
    }
    closedir(dir);
}
