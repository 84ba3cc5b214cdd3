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
