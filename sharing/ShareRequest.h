#pragma once
#include <string>
#include <utility>
#include <vector>

// The file-sharing server's reading of a request head: its own bounded
// parser (the server takes no uploads and reads no body) and the checks a
// request passes before it is answered. Pure functions; any thread.

// One request head as read from a peer.
struct ShareRequest
{
    std::string method;   // as sent ("GET", "HEAD", ...)
    std::string target;   // the request target, undecoded
    int minorVersion = 0; // HTTP/1.<minorVersion>
    // Header lines in order: names lower-cased, values without the
    // surrounding spaces and tabs.
    std::vector<std::pair<std::string, std::string>> headers;
};

// The end of the head in bytes (just past the blank line), or 0 while the
// blank line has not come. Lines may end in CRLF or in a bare LF. The search
// starts at from (bytes before it were searched already, less two).
size_t ShareHeadEnd(const std::string& bytes, size_t from = 0);

// Parses a complete head (up to its blank line). 0 on success; otherwise the
// status to answer: 400 for a malformed line, 505 for a version other than
// HTTP/1.0 or HTTP/1.1.
int ShareParseHead(const std::string& head, ShareRequest& request);

// True for a Host a browser on the local network sends when it reaches this
// machine itself: an IP literal (IPv6 in brackets), "localhost", the
// machine's name or a ".local" name, each with an optional port. A name a
// web page could have pointed here (DNS rebinding) is refused.
bool ShareIsAcceptedHost(const std::string& host, const std::string& machineName);

// What a parsed request is answered before any content is looked at: 0 when
// it may be served; 413 when it announces a body (the server takes none),
// 400 for a Transfer-Encoding, a malformed or repeated Content-Length or
// Host, or HTTP/1.1 without Host; 421 for a Host other than this machine;
// 405 for a method other than GET and HEAD.
int ShareCheckRequest(const ShareRequest& request, const std::string& machineName);

// The fixed reason text of a status the server sends ("Not Found").
const char* ShareStatusText(int status);
