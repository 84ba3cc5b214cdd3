// Serves a folder through the file-sharing server until interrupted, for
// checks with curl, a browser or a load generator:
//   gemvane_share_folder FOLDER [--port N]
// FOLDER takes the place of the maker folder (<documents>/quenvar); the
// discovery library is the installed one, as in the program. Prints the
// status text the share dialog would show, and again whenever the server's
// state changes (a listener that ended shows "Not connected"), until Ctrl+C.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "sharing/FileSharing.h"

int main(int argc, char** argv)
{
    std::string folder;
    int port = 8080;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
        {
            char* end = nullptr;
            long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end || value < 1 || value > 65535)
            {
                std::fprintf(stderr, "bad port: %s\n", argv[i]);
                return 2;
            }
            port = static_cast<int>(value);
        }
        else if (folder.empty() && argv[i][0] != '-')
            folder = argv[i];
        else
        {
            std::fprintf(stderr, "usage: %s FOLDER [--port N]\n", argv[0]);
            return 2;
        }
    }
    if (folder.empty())
    {
        std::fprintf(stderr, "usage: %s FOLDER [--port N]\n", argv[0]);
        return 2;
    }
    // Every thread inherits the blocked signals; only sigwait takes them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    MyHttpServerOptions options;
    options.root = folder;
    options.port = port;
    StartFileSharingServer(nullptr, options);
    MyHttpServer* server = GetFileSharingServer();
    for (int i = 0; i < 500 && server->GetState() == MyHttpServer::State::Starting; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto show = [] {
        KxString status = GetFileSharingStatusText();
        std::printf("%s\n", status.IsEmpty() ? "Not connected" : status.GetText());
        std::fflush(stdout);
    };
    show();
    bool serving = server->GetState() == MyHttpServer::State::Listening;
    if (serving)
    {
        MyHttpServer::State shown = server->GetState();
        const timespec step{0, 50 * 1000 * 1000};
        for (;;)
        {
            int signal = sigtimedwait(&stop, nullptr, &step);
            if (signal == SIGINT || signal == SIGTERM) break;
            MyHttpServer::State now = server->GetState();
            if (now != shown) show();
            shown = now;
        }
    }
    StopFileSharingServer();
    return serving ? 0 : 1;
}
