#pragma once
#include "base/KxString.h"
#include "sharing/MyHttpServer.h"

class KxContext;

// The process's one file-sharing server, as the share dialog drives it.
// Message thread.

// Status texts of the dialog's address line.
extern const char* const kShareStatusNoServer;   // "Discovery Service Not Yet Found"
extern const char* const kShareStatusNoLibrary;  // "Discovery Service Not Found"

// Starts a server on <documents>/quenvar/ for the context and makes it the
// current one; a running server is stopped and deleted first.
void StartFileSharingServer(KxContext* context);
// The options the start above uses (default: every address, 8080, the
// documents folder); tests and test tools choose a loopback address.
void SetFileSharingDefaults(const MyHttpServerOptions& options);
// The same with chosen options (the share tool, tests, benchmark).
void StartFileSharingServer(KxContext* context, const MyHttpServerOptions& options);
// False when no server runs; else stops and deletes it and answers true.
bool StopFileSharingServer();
// No server: kShareStatusNoServer; no library: kShareStatusNoLibrary; the
// report refused or the port not opened: ""; else the library's text.
KxString GetFileSharingStatusText();
// The status as the share dialog follows it: while the server starts
// nothing is known yet (the library's address would be only a hope); once
// known the text is GetFileSharingStatusText's, read while the state stood
// still; settled once the state no longer changes by itself (not starting,
// not between listens after its listener ended); portTaken once known that
// another program holds the port (RetryFileSharingPort tries it again).
struct FileSharingStatus
{
    bool known = true;
    bool settled = true;
    bool portTaken = false;
    KxString text;
};
FileSharingStatus GetFileSharingStatus();
// The current server, whose port was taken, tries it again (its report
// stands); false when there is none or it is not waiting for its port.
bool RetryFileSharingPort();
// The current server, or null (tests and the share tool).
MyHttpServer* GetFileSharingServer();
