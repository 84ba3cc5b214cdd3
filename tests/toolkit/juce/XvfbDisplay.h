#pragma once
// GUI tests bring their own display: when DISPLAY is unset, a private Xvfb
// is started for this process (it picks a free display number) and stopped
// when the process ends, however it ends: an exit, the _exit of a case past
// its time limit (tests/common/CaseTimeLimit.cpp), a crash or a kill. A small
// watcher process starts the server and holds one end of a pipe whose other
// end only this process holds: once that end closes, the watcher stops the
// server; the server goes too should the watcher itself be killed.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

inline bool EnsureTestDisplay()
{
    static const bool ready = [] {
        const char* display = std::getenv("DISPLAY");
        if (display && *display) return true;
        int fds[2];
        if (pipe(fds) != 0) return false;
        // This process's end is closed in every program it starts.
        int life[2];
        if (pipe2(life, O_CLOEXEC) != 0)
        {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        const pid_t watcher = fork();
        if (watcher < 0) return false;
        if (watcher == 0)
        {
            close(fds[0]);
            close(life[1]);
            // Neither the watcher nor the server holds the test's output open,
            // nor any other file of the test (a pipe it waits to see closed).
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
            {
                dup2(null, 1);
                dup2(null, 2);
            }
            const unsigned low = static_cast<unsigned>(fds[1] < life[0] ? fds[1] : life[0]);
            const unsigned high = static_cast<unsigned>(fds[1] < life[0] ? life[0] : fds[1]);
            close_range(3, low - 1, 0);
            close_range(low + 1, high - 1, 0);
            close_range(high + 1, ~0u, 0);
            // Ctrl+C or a hang-up meant for the test: the watcher stays to stop the server.
            signal(SIGINT, SIG_IGN);
            signal(SIGHUP, SIG_IGN);
            const pid_t server = fork();
            if (server == 0)
            {
                close(life[0]);
                signal(SIGINT, SIG_DFL);
                signal(SIGHUP, SIG_DFL);
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                const std::string fd = std::to_string(fds[1]);
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            close(fds[1]);
            // Nothing is ever written: the read ends when the test's end closes.
            for (char c; server > 0;)
            {
                const ssize_t n = read(life[0], &c, 1);
                if (n == 0 || (n < 0 && errno != EINTR)) break;
            }
            if (server > 0)
            {
                kill(server, SIGTERM);
                waitpid(server, nullptr, 0);
            }
            _exit(0);
        }
        close(fds[1]);
        close(life[0]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        static int lifeline = life[1];
        static pid_t watching = watcher;
        const auto stop = [] {
            close(lifeline);
            waitpid(watching, nullptr, 0);
        };
        if (number.empty())
        {
            stop();
            return false;
        }
        std::atexit(stop);
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }();
    return ready;
}
