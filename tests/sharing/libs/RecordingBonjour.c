/* Test discovery libraries that record their calls. Built four ways:
   RECORDING_ACCEPT answers the report true, RECORDING_REFUSE false,
   RECORDING_MISSING lacks kxlibbonjour_GetServerIpAddress, and
   RECORDING_GATED holds the report (its server stays starting) until
   recording_bonjour_open gives the answer, at most two minutes. */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "sharing/KxBonjourApi.h"

#define KX_EXPORT __attribute__((visibility("default")))

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static char g_log[4096];
static pthread_cond_t g_opened = PTHREAD_COND_INITIALIZER;
static int g_answer = -1; /* the gate's answer; -1 while it is shut */

static void Record(const char* text)
{
    pthread_mutex_lock(&g_lock);
    size_t used = strlen(g_log);
    snprintf(g_log + used, sizeof(g_log) - used, "%s;", text);
    pthread_mutex_unlock(&g_lock);
}

/* The calls so far, each followed by ";". */
KX_EXPORT const char* recording_bonjour_log(void)
{
    return g_log;
}

/* Empties the log and shuts the gate. */
KX_EXPORT void recording_bonjour_reset(void)
{
    pthread_mutex_lock(&g_lock);
    g_log[0] = 0;
    g_answer = -1;
    pthread_mutex_unlock(&g_lock);
}

/* Opens the gate: a held report, and every later one, answers accept. */
KX_EXPORT void recording_bonjour_open(int accept)
{
    pthread_mutex_lock(&g_lock);
    g_answer = accept ? 1 : 0;
    pthread_cond_broadcast(&g_opened);
    pthread_mutex_unlock(&g_lock);
}

KX_EXPORT void kxlibbonjour_init(void)
{
    Record("init");
}

KX_EXPORT void kxlibbonjour_deinit(void)
{
    Record("deinit");
}

KX_EXPORT bool kxlibbonjour_ReportWebserver(const char* serviceName, const char* domain, int port, const char* path)
{
    char thread[32] = "";
    char line[512];
    pthread_getname_np(pthread_self(), thread, sizeof(thread));
    snprintf(line, sizeof(line), "report %s|%s|%d|%s@%s", serviceName ? serviceName : "(null)",
             domain ? domain : "(null)", port, path ? path : "(null)", thread);
    Record(line);
#if defined(RECORDING_REFUSE)
    return false;
#elif defined(RECORDING_GATED)
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 120;
    pthread_mutex_lock(&g_lock);
    while (g_answer < 0 && pthread_cond_timedwait(&g_opened, &g_lock, &until) == 0)
    {
    }
    bool accepted = g_answer == 1;
    pthread_mutex_unlock(&g_lock);
    return accepted;
#else
    return true;
#endif
}

#ifndef RECORDING_MISSING
KX_EXPORT const char* kxlibbonjour_GetServerIpAddress(void)
{
    Record("address");
    return "http://192.168.55.66:8080/";
}
#endif
