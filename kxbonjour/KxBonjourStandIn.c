/* Our stand-in for the service-discovery library: announces the share as an
   "_http._tcp" service through the system's mDNS daemon when one answers
   (Avahi client), and tells the share's address. Called from the server's
   threads one at a time (report on the "HTTPServer" thread, the address from
   the dialog); the lock covers the rare overlap. */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/thread-watch.h>

#include "sharing/KxBonjourApi.h"

#define KX_EXPORT __attribute__((visibility("default")))

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static AvahiThreadedPoll* g_poll;
static AvahiClient* g_client;
static AvahiEntryGroup* g_group;
static int g_port = 8080;
static char g_address[64];

static void Unpublish(void)
{
    if (g_poll) avahi_threaded_poll_stop(g_poll);
    if (g_group) avahi_entry_group_free(g_group);
    if (g_client) avahi_client_free(g_client);
    if (g_poll) avahi_threaded_poll_free(g_poll);
    g_group = NULL;
    g_client = NULL;
    g_poll = NULL;
}

/* Publishes nothing when no daemon answers; the share still works by address. */
static void Publish(const char* name, int port, const char* path)
{
    int error = 0;
    char txt[300];
    Unpublish();
    g_poll = avahi_threaded_poll_new();
    if (!g_poll) return;
    g_client = avahi_client_new(avahi_threaded_poll_get(g_poll), 0, NULL, NULL, &error);
    if (!g_client || avahi_client_get_state(g_client) != AVAHI_CLIENT_S_RUNNING)
    {
        Unpublish();
        return;
    }
    g_group = avahi_entry_group_new(g_client, NULL, NULL);
    snprintf(txt, sizeof(txt), "path=%s", path);
    if (!g_group
        || avahi_entry_group_add_service(g_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, 0, name, "_http._tcp", NULL,
                                         NULL, (uint16_t)port, txt, NULL) < 0
        || avahi_entry_group_commit(g_group) < 0 || avahi_threaded_poll_start(g_poll) < 0)
        Unpublish();
}

KX_EXPORT void kxlibbonjour_init(void) {}

KX_EXPORT void kxlibbonjour_deinit(void)
{
    pthread_mutex_lock(&g_lock);
    Unpublish();
    pthread_mutex_unlock(&g_lock);
}

KX_EXPORT bool kxlibbonjour_ReportWebserver(const char* serviceName, const char* domain, int port, const char* path)
{
    if (!serviceName || !serviceName[0] || strlen(serviceName) > 63 || !domain || !path || strlen(path) > 255
        || port <= 0 || port > 65535)
        return false;
    pthread_mutex_lock(&g_lock);
    g_port = port;
    Publish(serviceName, port, path);
    pthread_mutex_unlock(&g_lock);
    return true;
}

/* The private ranges, then link-local: the addresses the share answers
   from and another computer of the local network can use. */
static int AddressRank(const unsigned char* a)
{
    if (a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168)) return 2;
    if (a[0] == 169 && a[1] == 254) return 1;
    return 0;
}

KX_EXPORT const char* kxlibbonjour_GetServerIpAddress(void)
{
    char host[INET_ADDRSTRLEN] = "";
    int best = 0;
    struct ifaddrs* list = NULL;
    pthread_mutex_lock(&g_lock);
    if (getifaddrs(&list) == 0)
    {
        for (struct ifaddrs* it = list; it; it = it->ifa_next)
        {
            if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
            if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
            const struct sockaddr_in* in = (const struct sockaddr_in*)it->ifa_addr;
            int rank = AddressRank((const unsigned char*)&in->sin_addr);
            if (rank <= best) continue;
            best = rank;
            inet_ntop(AF_INET, &in->sin_addr, host, sizeof(host));
        }
        freeifaddrs(list);
    }
    /* The loopback address would only name the other computer itself. */
    if (best == 0)
        snprintf(g_address, sizeof(g_address), "%s", "No local network address");
    else
        snprintf(g_address, sizeof(g_address), "http://%s:%d/", host, g_port);
    pthread_mutex_unlock(&g_lock);
    return g_address;
}
