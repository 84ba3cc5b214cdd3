#include "sharing/FileSharing.h"

#include <mutex>

const char* const kShareStatusNoServer = "Discovery Service Not Yet Found";
const char* const kShareStatusNoLibrary = "Discovery Service Not Found";

namespace
{
std::mutex g_mutex;  // guards g_current against a status query from another thread
MyHttpServer* g_current = nullptr;
MyHttpServerOptions g_defaults;
}  // namespace

void SetFileSharingDefaults(const MyHttpServerOptions& options)
{
    g_defaults = options;
}

void StartFileSharingServer(KxContext* context)
{
    StartFileSharingServer(context, g_defaults);
}

void StartFileSharingServer(KxContext* context, const MyHttpServerOptions& options)
{
    StopFileSharingServer();
    auto* server = new MyHttpServer(context, options);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_current = server;
    }
    server->StartThread();
}

bool StopFileSharingServer()
{
    MyHttpServer* server = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        server = g_current;
        g_current = nullptr;
    }
    if (!server) return false;
    server->Stop();
    delete server;
    return true;
}

KxString GetFileSharingStatusText()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_current) return KxString(kShareStatusNoServer);
    if (!g_current->HasDiscovery()) return KxString(kShareStatusNoLibrary);
    return g_current->GetStatusText();
}

FileSharingStatus GetFileSharingStatus()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    FileSharingStatus status;
    if (!g_current || !g_current->HasDiscovery())
    {
        status.text = g_current ? kShareStatusNoLibrary : kShareStatusNoServer;
        return status;
    }
    // The server's thread moves the state on meanwhile: a text read between
    // two different states is not taken.
    const MyHttpServer::State before = g_current->GetState();
    status.text = g_current->GetStatusText();
    const MyHttpServer::State after = g_current->GetState();
    status.known = before == after && before != MyHttpServer::State::Starting;
    status.settled = status.known && before != MyHttpServer::State::Died;
    status.portTaken = status.known && before == MyHttpServer::State::ListenFailed && g_current->PortInUse();
    return status;
}

bool RetryFileSharingPort()
{
    // The message thread alone starts, retries and stops the server: the
    // lock only keeps a status query from another thread consistent.
    MyHttpServer* server = GetFileSharingServer();
    return server && server->RetryTakenPort();
}

MyHttpServer* GetFileSharingServer()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_current;
}
