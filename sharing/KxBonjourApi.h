#ifndef KX_BONJOUR_API_H
#define KX_BONJOUR_API_H
/* The four entry points of the service-discovery library (C linkage, UTF-8
   texts). The stand-in library and the test libraries define them; the
   server binds all four or none. */
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called once after the library is bound; its result is not used. */
typedef void (*KxBonjourInitFn)(void);
/* Called once when the server lets the library go. */
typedef void (*KxBonjourDeinitFn)(void);
/* Registers the web server for discovery; the server listens only on true. */
typedef bool (*KxBonjourReportFn)(const char* serviceName, const char* domain, int port, const char* path);
/* A status or address text, kept by the library until the next call. */
typedef const char* (*KxBonjourAddressFn)(void);

#ifdef __cplusplus
}
#endif

#endif
