// Preloaded into a tool by the signal tests (LD_PRELOAD): the sync of the
// temporary file of the target named by GEMVANE_STALL_SYNC_OF (the moment
// before a safe write puts its file in place) waits, so the test finds the
// write in progress however fast the tool is, and signals it there. The wait
// ends when the file named by GEMVANE_STALL_RELEASE appears (a program that
// takes the signal as a request to quit finishes its write), else never.
// Every other sync goes to the C library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int IsTheTemporary(int fd)
{
    const char* target = getenv("GEMVANE_STALL_SYNC_OF");
    if (!target || !*target)
        return 0;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = '\0';
    const size_t length = strlen(target);
    return strncmp(path, target, length) == 0 && strncmp(path + length, ".saving-", 8) == 0;
}

static void Stall(void)
{
    const char* release = getenv("GEMVANE_STALL_RELEASE");
    const struct timespec step = {0, 10 * 1000 * 1000};
    while (!release || !*release || access(release, F_OK) != 0)
        nanosleep(&step, NULL);
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    if (IsTheTemporary(fd))
        Stall();
    return real(fd);
}

int fdatasync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    if (IsTheTemporary(fd))
        Stall();
    return real(fd);
}
