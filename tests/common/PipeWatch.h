#pragma once
// Named pipes as hostile files, watched while a step runs: a step that opens
// one for reading without a writer waits for ever; the watch sees such a
// reader (a thread of this process held in a pipe's open, as the kernel
// names it; a step that opens one without waiting, to see what it is, is no
// such reader), counts it and lets it go with an empty read, so a faulty step
// fails its test instead of hanging it. The step's time and the growth of the
// process's peak memory are measured too.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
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

    // The hostile files a user or a share can put where a whole file is read.
    enum class Hostile
    {
        kPipe,     // a named pipe with no writer
        kDevZero,  // a link to /dev/zero (endless bytes)
        kSparse,   // a 2 GB file that holds no blocks
    };
    static const char* Name(Hostile kind)
    {
        return kind == Hostile::kPipe ? "a pipe" : kind == Hostile::kDevZero ? "a link to /dev/zero" : "a 2 GB file";
    }
    // Makes one at path (its folder must exist); false when it cannot.
    static bool Make(Hostile kind, const std::string& path)
    {
        if (kind == Hostile::kPipe) return Make(path);
        if (kind == Hostile::kDevZero) return symlink("/dev/zero", path.c_str()) == 0;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool ok = ftruncate(fd, (int64_t(2) << 30) - 2) == 0;
        close(fd);
        return ok;
    }
    static constexpr Hostile kAllHostile[] = {Hostile::kPipe, Hostile::kDevZero, Hostile::kSparse};

    // The wall time of step: an ordinary run that a hostile one is held to
    // (a sanitizer build or a busy machine slows both alike).
    static double Seconds(const std::function<void()>& step)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Runs step on this thread while another watches the pipes.
    static Result Run(const std::vector<std::string>& pipes, const std::function<void()>& step)
    {
        Result result;
        std::atomic<bool> done{false};
        std::atomic<int> waitedOn{0};
        std::thread watch([&] {
            while (!done.load())
            {
                // A step may open a pipe without waiting (to see what it is):
                // only a thread held in a pipe's open counts, and is let go.
                const Waiting waiting = pipes.empty() ? Waiting::kNone : ThreadWaitingOnAPipe();
                if (waiting != Waiting::kNone)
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
    enum class Waiting
    {
        kNone,     // no thread of this process waits in a pipe's open
        kYes,      // one does
        kUnknown,  // the kernel does not say where threads wait: any reader counts
    };
    // Where the kernel says thread `tid` of this process sleeps ("0" while it runs).
    static std::string WhereSleeps(const std::string& tid)
    {
        const std::string path = "/proc/self/task/" + tid + "/wchan";
        char where[64] = {};
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return "";
        const ssize_t n = read(fd, where, sizeof where - 1);
        close(fd);
        return n > 0 ? std::string(where, static_cast<size_t>(n)) : "";
    }
    // Whether the kernel names a pipe's open as where a reader sleeps: tried
    // once on a pipe of its own (a kernel may hide where threads sleep).
    static bool KernelNamesPipeWaits()
    {
        static const bool names = [] {
            char folder[] = "/tmp/pipewatch.XXXXXX";
            if (!mkdtemp(folder)) return false;
            const std::string pipe = std::string(folder) + "/probe";
            bool seen = false;
            if (Make(pipe))
            {
                std::atomic<long> tid{0};
                std::thread reader([&] {
                    tid = static_cast<long>(gettid());
                    const int fd = open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
                    if (fd >= 0) close(fd);
                });
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!seen && std::chrono::steady_clock::now() < until)
                {
                    seen = tid != 0 && WhereSleeps(std::to_string(tid.load())) == "wait_for_partner";
                    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                // Let the reader go (its open may not have begun yet: until it has).
                for (;;)
                {
                    const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                    {
                        close(fd);
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                reader.join();
                unlink(pipe.c_str());
            }
            rmdir(folder);
            return seen;
        }();
        return names;
    }
    static Waiting ThreadWaitingOnAPipe()
    {
        if (!KernelNamesPipeWaits()) return Waiting::kUnknown;
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks) return Waiting::kUnknown;
        Waiting answer = Waiting::kNone;
        while (dirent* task = readdir(tasks))
        {
            if (task->d_name[0] == '.') continue;
            if (WhereSleeps(task->d_name) == "wait_for_partner")
            {
                answer = Waiting::kYes;
                break;
            }
        }
        closedir(tasks);
        return answer;
    }
    static long PeakKb()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }
};
