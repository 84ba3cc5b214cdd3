/*
 * RunTool spawns the program with its output and error joined in one pipe, then drains that pipe
 * until end of file or the time limit. After that it reaps the child with wait4, which yields the
 * exit status and the resource usage in one call, and fills in the ToolRun. If the pipe or the
 * spawn fails, the result goes back with its defaults.
 */
#pragma once
// Runs a built tool as a user would and reports how it went: exit code (128 +
// signal when killed), output and error together, wall time and peak memory.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ToolRun
{
    // Stays -1 when the pipe or the spawn failed; a tool killed at the time limit gives 128 + 9 =
    // 137.
    int exitCode = -1;
    std::string output;
    double seconds = 0;
    long peakKb = 0;
};

// The child is killed after `timeoutSeconds`, so a hostile input cannot hang the test.
inline ToolRun RunTool(const std::string& tool, const std::vector<std::string>& arguments, int timeoutSeconds = 120)
{
    ToolRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    // argv takes writable pointers into these copies, so they must stay alive and unchanged until
    // the spawn.
    std::vector<std::string> copies = arguments;
    std::string program = tool;
    std::vector<char*> argv = {&program[0]};
    for (std::string& a : copies)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end, read would not report end of file after the child
    // exits.
    close(pipeFds[1]);
    if (spawned != 0)
    {
        close(pipeFds[0]);
        return run;
    }
    char block[65536];
    for (;;)
    {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeoutSeconds)
        {
            kill(child, SIGKILL);
            break;
        }
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(pipeFds[0], &ready);
        // Waking at least once a second lets the time limit be noticed even when the tool prints
        // nothing.
        timeval wait{1, 0};
        const int n = select(pipeFds[0] + 1, &ready, nullptr, nullptr, &wait);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            continue;
        const ssize_t got = read(pipeFds[0], block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Past 4 MiB the output is dropped but still read, so the tool does not block on a full
        // pipe.
        if (run.output.size() < (4u << 20))
            run.output.append(block, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}
