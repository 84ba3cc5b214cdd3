#pragma once
// Milliseconds this process's threads have stood ready for a core so far (the
// kernel's run-queue delay; 0 where it does not tell): a loaded machine
// stretches a call by about what its threads waited meanwhile, so a test
// bounds the call's time plus that, and the time itself goes to a benchmark.
#include <dirent.h>

#include <cstdio>
#include <string>

inline double RunQueueWaitMs()
{
    unsigned long long ns = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
        {
            if (entry->d_name[0] == '.') continue;
            const std::string path = std::string("/proc/self/task/") + entry->d_name + "/schedstat";
            if (FILE* file = std::fopen(path.c_str(), "r"))
            {
                unsigned long long running = 0, waiting = 0;
                if (std::fscanf(file, "%llu %llu", &running, &waiting) == 2) ns += waiting;
                std::fclose(file);
            }
        }
        closedir(tasks);
    }
    return static_cast<double>(ns) / 1e6;
}
