// Preloaded into a program (LD_PRELOAD) to measure how long its main thread
// (the editor's message thread) waits: in every mutex lock (the document and
// sound locks among them) and in every run of yields (a thread letting a
// waiting render go first). Each wait is timed (a thread taken off its core
// meanwhile counts too); every 200 ms the file named by GEMVANE_WAITS_OUT is
// rewritten with the counts and every wait of 100 us or more (or of
// GEMVANE_WAITS_FROM_US; the last 20,000), each with the return addresses of
// its callers (offsets into the program for addr2line):
//   waits N over_1ms N over_5ms N over_20ms N longest_us N
//   wait US mutex|yield OFFSET OFFSET ...
// Other threads go straight to the C library. For measurements only (edit
// keys at load, see tests/app/edit_keys_check.py); not linked into anything.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { kKept = 20000, kFrames = 24 };
// Waits kept with their callers from this long on (GEMVANE_WAITS_FROM_US, 100 by default).
static long g_keptFromUs = 100;

typedef struct
{
    long us;
    int yield;
    int frames;
    void* at[kFrames];
} Wait;

static pthread_mutex_t g_stats = PTHREAD_MUTEX_INITIALIZER;
static Wait g_kept[kKept];
static long g_waits, g_over1, g_over5, g_over20, g_longestUs, g_keptCount;
static uintptr_t g_base;
static int g_started;
// The current run of yields on the main thread.
static long g_yieldStart, g_yieldLast;
static Wait g_yieldRun;
static int g_inside;  // the main thread's own waits while one is being recorded

static long NowUs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000L + t.tv_nsec / 1000;
}

static int OnMainThread(void)
{
    return syscall(SYS_gettid) == getpid();
}

static int (*RealLock(void))(pthread_mutex_t*)
{
    static int (*real)(pthread_mutex_t*);
    if (!real) real = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_lock");
    return real;
}

static void Record(const Wait* w)
{
    RealLock()(&g_stats);
    ++g_waits;
    g_over1 += w->us > 1000;
    g_over5 += w->us > 5000;
    g_over20 += w->us > 20000;
    if (w->us > g_longestUs) g_longestUs = w->us;
    if (w->us >= g_keptFromUs) g_kept[g_keptCount++ % kKept] = *w;
    pthread_mutex_unlock(&g_stats);
}

static int BaseOf(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    (void)data;
    // The first object is the program itself.
    g_base = info->dlpi_addr;
    return 1;
}

static void* Reporter(void* arg)
{
    const char* path = (const char*)arg;
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.tmp", path);
    for (;;)
    {
        struct timespec step = {0, 200 * 1000 * 1000};
        nanosleep(&step, NULL);
        FILE* f = fopen(temporary, "w");
        if (!f) continue;
        RealLock()(&g_stats);
        fprintf(f, "waits %ld over_1ms %ld over_5ms %ld over_20ms %ld longest_us %ld\n", g_waits, g_over1, g_over5,
                g_over20, g_longestUs);
        const long kept = g_keptCount < kKept ? g_keptCount : kKept;
        for (long i = 0; i < kept; ++i)
        {
            const Wait* w = &g_kept[i];
            fprintf(f, "wait %ld %s", w->us, w->yield ? "yield" : "mutex");
            for (int k = 0; k < w->frames; ++k) fprintf(f, " 0x%lx", (unsigned long)((uintptr_t)w->at[k] - g_base));
            fprintf(f, "\n");
        }
        pthread_mutex_unlock(&g_stats);
        fclose(f);
        rename(temporary, path);
    }
    return NULL;
}

static void StartOnce(void)
{
    if (g_started) return;
    g_started = 1;
    dl_iterate_phdr(BaseOf, NULL);
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder now, not inside a measured wait
    const char* from = getenv("GEMVANE_WAITS_FROM_US");
    if (from && *from) g_keptFromUs = atol(from);
    const char* path = getenv("GEMVANE_WAITS_OUT");
    if (!path || !*path) return;
    pthread_t reporter;
    if (pthread_create(&reporter, NULL, Reporter, strdup(path)) == 0) pthread_detach(reporter);
}

// A run of yields ends when the main thread does anything else for 200 us.
static void EndYieldRun(long now)
{
    if (g_yieldStart == 0 || now - g_yieldLast < 200) return;
    g_yieldRun.us = g_yieldLast - g_yieldStart;
    g_yieldRun.yield = 1;
    if (g_yieldRun.us > 0) Record(&g_yieldRun);
    g_yieldStart = 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (mutex == &g_stats || g_inside || !OnMainThread()) return RealLock()(mutex);
    g_inside = 1;
    StartOnce();
    const long start = NowUs();
    EndYieldRun(start);
    const int result = RealLock()(mutex);
    Wait w;
    w.us = NowUs() - start;
    w.yield = 0;
    w.frames = 0;
    if (w.us >= g_keptFromUs) w.frames = backtrace(w.at, kFrames);
    Record(&w);
    g_inside = 0;
    return result;
}

int sched_yield(void)
{
    static int (*real)(void);
    if (!real) real = (int (*)(void))dlsym(RTLD_NEXT, "sched_yield");
    if (g_inside || !OnMainThread()) return real();
    const long now = NowUs();
    EndYieldRun(now);
    if (g_yieldStart == 0)
    {
        g_yieldStart = now;
        g_yieldRun.frames = backtrace(g_yieldRun.at, kFrames);
    }
    const int result = real();
    g_yieldLast = NowUs();
    return result;
}
