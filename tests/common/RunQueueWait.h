#pragma once
// Milliseconds this process's threads have stood ready for a core so far (the
// kernel's run-queue delay; 0 where it does not tell): a loaded machine
// stretches a call by about what its threads waited meanwhile, so a test
// bounds the call's time plus that, and the time itself goes to a benchmark.
// Threads that have ended keep what they had waited when last read, so the
// figure never goes back (a stopped player's threads waited the most).
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

inline double RunQueueWaitMs()
{
    std::map<long, unsigned long long> alive;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
        {
            if (entry->d_name[0] == '.') continue;
            const std::string path = std::string("/proc/self/task/") + entry->d_name + "/schedstat";
            if (FILE* file = std::fopen(path.c_str(), "r"))
            {
                unsigned long long running = 0, waiting = 0;
                if (std::fscanf(file, "%llu %llu", &running, &waiting) == 2)
                    alive[std::strtol(entry->d_name, nullptr, 10)] = waiting;
                std::fclose(file);
            }
        }
        closedir(tasks);
    }
    static std::mutex lock;
    static std::map<long, unsigned long long> lastRead;
    static unsigned long long ended = 0;
    std::lock_guard<std::mutex> hold(lock);
    for (auto known = lastRead.begin(); known != lastRead.end();)
    {
        // Ended, or its id taken by a new thread that has waited less.
        const auto now = alive.find(known->first);
        if (now != alive.end() && now->second >= known->second) { ++known; continue; }
        ended += known->second;
        known = lastRead.erase(known);
    }
    unsigned long long ns = ended;
    for (const auto& [tid, waiting] : alive)
    {
        lastRead[tid] = waiting;
        ns += waiting;
    }
    return static_cast<double>(ns) / 1e6;
}
