/* Test discovery libraries that record their calls. Built three ways:
   RECORDING_ACCEPT answers the report true, RECORDING_REFUSE false, and
   RECORDING_MISSING lacks kxlibbonjour_GetServerIpAddress. */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "sharing/KxBonjourApi.h"

#define KX_EXPORT __attribute__((visibility("default")))

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static char g_log[4096];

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

KX_EXPORT void recording_bonjour_reset(void)
{
    pthread_mutex_lock(&g_lock);
    g_log[0] = 0;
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
#ifdef RECORDING_REFUSE
    return false;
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
