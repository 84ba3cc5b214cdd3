#pragma once
#include <string>

#include "sharing/MyHttpServer.h"

// Helpers of the sharing tests: a shared tree made at test time, curl on
// the loopback port and plain socket probes.

// The port this test process's servers listen on: free when first asked
// (never a fixed one, which anything else may hold).
int SharePort();

// A fresh temporary folder (removed by RemoveTree).
std::string MakeTempFolder();
void RemoveTree(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// The answer of curl --path-as-is on http://127.0.0.1:<port><target>.
struct CurlAnswer
{
    int status = 0;        // 0 when curl could not connect
    std::string headers;   // raw header block
    std::string body;
};
CurlAnswer Curl(const std::string& target, int port = SharePort());
// The value of a header in a raw header block (name without case), or "".
std::string HeaderValue(const std::string& headers, const std::string& name);

// True when a TCP connection to 127.0.0.1:port is accepted.
bool PortOpen(int port = SharePort());

// A TCP connection to 127.0.0.1:port from a chosen loopback source address
// ("127.0.0.2"; empty: the system's choice); -1 when refused. rcvbuf > 0
// shrinks the receive buffer (a peer that reads slowly).
int ConnectFrom(const std::string& sourceIp, int port = SharePort(), int rcvbuf = 0);

// Sends request on s and gives everything received until the server closes
// (at most maxBytes), waiting at most timeoutMs for each piece.
std::string Exchange(int s, const std::string& request, int timeoutMs = 10000, size_t maxBytes = 1 << 20);

// The process's resident memory and its peak so far, in KB.
long ResidentKb();
long PeakResidentKb();

// The status line of an answer, and its head and body apart.
struct RawAnswer
{
    std::string statusLine;
    std::string head;  // up to its last line break
    std::string body;
};
RawAnswer Split(const std::string& answer);

// Waits, bounded, until the current server has reported and listened or
// given up; its state then (Stopped without a server).
MyHttpServer::State SettledShareState();
