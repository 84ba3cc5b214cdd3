#pragma once
#include <string>

// Helpers of the sharing tests: a shared tree made at test time, curl on
// the loopback port and plain socket probes.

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
CurlAnswer Curl(const std::string& target, int port = 8080);
// The value of a header in a raw header block (name without case), or "".
std::string HeaderValue(const std::string& headers, const std::string& name);

// True when a TCP connection to 127.0.0.1:port is accepted.
bool PortOpen(int port = 8080);

// A TCP connection to 127.0.0.1:port from a chosen loopback source address
// ("127.0.0.2"; empty: the system's choice); -1 when refused. rcvbuf > 0
// shrinks the receive buffer (a peer that reads slowly).
int ConnectFrom(const std::string& sourceIp, int port = 8080, int rcvbuf = 0);

// Sends request on s and gives everything received until the server closes
// (at most maxBytes), waiting at most timeoutMs for each piece.
std::string Exchange(int s, const std::string& request, int timeoutMs = 10000, size_t maxBytes = 1 << 20);

// The process's resident memory and its peak so far, in KB.
long ResidentKb();
long PeakResidentKb();
