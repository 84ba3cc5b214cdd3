#pragma once
// Named pipes as hostile files, watched while a step runs: a step that opens
// one for reading without a writer waits for ever; the watch sees such a
// reader (a writer's non-blocking open succeeds only while a reader is
// there), counts it and lets it go with an empty read, so a faulty step fails
// its test instead of hanging it. The step's time and the growth of the
// process's peak memory are measured too.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class PipeWatch
{
public:
    struct Result
    {
        int waitedOn = 0;       // times a reader was found waiting on a pipe
        double seconds = 0;     // the step's wall time
        long peakGrowthMb = 0;  // growth of the process's peak resident memory
    };

    // Makes a named pipe at path (its folder must exist); false when it cannot.
    static bool Make(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

    // Runs step on this thread while another watches the pipes.
    static Result Run(const std::vector<std::string>& pipes, const std::function<void()>& step)
    {
        Result result;
        std::atomic<bool> done{false};
        std::atomic<int> waitedOn{0};
        std::thread watch([&] {
            while (!done.load())
            {
                for (const std::string& pipe : pipes)
                {
                    const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                    {
                        ++waitedOn;
                        close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const long before = PeakKb();
        const auto start = std::chrono::steady_clock::now();
        step();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.peakGrowthMb = (PeakKb() - before) / 1024;
        done = true;
        watch.join();
        result.waitedOn = waitedOn.load();
        return result;
    }

private:
    static long PeakKb()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }
};
