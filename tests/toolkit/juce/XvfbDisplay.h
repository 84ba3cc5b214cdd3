#pragma once
// GUI tests bring their own display: when DISPLAY is unset, a private Xvfb
// is started for this process (it picks a free display number) and stopped
// at exit.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

inline bool EnsureTestDisplay()
{
    static const bool ready = [] {
        const char* display = std::getenv("DISPLAY");
        if (display && *display) return true;
        int fds[2];
        if (pipe(fds) != 0) return false;
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0)
        {
            close(fds[0]);
            // The server must not hold the test's output open after it ends.
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
            {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        static pid_t server = pid;
        std::atexit([] {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        });
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }();
    return ready;
}
