/*
 * Gives the sharing tests their scratch files, their HTTP clients and their probes of the server
 * and of this process. Curl runs the real curl program through a shell and gathers its answer from
 * files in a temporary folder. ConnectFrom, Exchange and Split make up the raw path instead: a
 * socket from a chosen source address, one request on it, then the received bytes cut into status
 * line, head and body. HeaderValue reads the head of either path. The client calls report failure
 * through their results, as 0, -1, false or empty text, so the tests must check those.
 */
#include "ShareTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sharing/FileSharing.h"
#include "tests/common/FreePort.h"

int SharePort()
{
    // Initialised once on the first call, so every default port argument in the process gives the
    // same number.
    static const int port = FreeLoopbackPort();
    return port;
}

std::string MakeTempFolder()
{
    char pattern[] = "/tmp/gemvane_share_XXXXXX";
    char* made = mkdtemp(pattern);
    // mkdtemp writes the final name into pattern itself. A failure gives an empty path, which
    // RemoveTree ignores.
    return made ? std::string(made) : std::string();
}

void RemoveTree(const std::string& path)
{
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

CurlAnswer Curl(const std::string& target, int port)
{
    std::string dir = MakeTempFolder();
    std::string body = dir + "/body";
    std::string head = dir + "/head";
    // The target goes in single quotes (each of its own closes, escapes and
    // reopens them); -g: brackets and braces are bytes of a name, not a glob.
    std::string quoted;
    // For example a'b becomes a'\''b, which the shell joins back into a'b.
    for (char c : target) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    // Body and headers go to files, so the pipe carries nothing but the status code.
    std::string command = "curl -s -g --path-as-is --max-time 60 -o '" + body + "' -D '" + head
                          + "' -w '%{http_code}' 'http://127.0.0.1:" + std::to_string(port) + quoted + "'";
    CurlAnswer answer;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        // One byte stays free for the terminator. Without a connection curl prints 000, which
        // becomes status 0.
        char code[16] = {};
        size_t n = fread(code, 1, sizeof(code) - 1, pipe);
        code[n] = 0;
        pclose(pipe);
        answer.status = std::atoi(code);
    }
    answer.headers = ReadFile(head);
    answer.body = ReadFile(body);
    RemoveTree(dir);
    return answer;
}

std::string HeaderValue(const std::string& headers, const std::string& name)
{
    std::istringstream in(headers);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t colon = line.find(':');
        // The colon must stand right after a name of this length, so the prefix comparison below
        // is a comparison of whole names. The status line has no match here either.
        if (colon == std::string::npos || colon != name.size()) continue;
        if (strncasecmp(line.c_str(), name.c_str(), name.size()) != 0) continue;
        size_t start = line.find_first_not_of(' ', colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

bool PortOpen(int port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool open = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(s);
    return open;
}

int ConnectFrom(const std::string& sourceIp, int port, int rcvbuf)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    // Set before connect, because the TCP window scale is agreed in the handshake.
    if (rcvbuf > 0) setsockopt(s, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
    if (!sourceIp.empty())
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // The local port stays 0, so the system picks a free one for this address.
        inet_pton(AF_INET, sourceIp.c_str(), &local.sin_addr);
        if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
        {
            close(s);
            return -1;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        close(s);
        return -1;
    }
    return s;
}

std::string Exchange(int s, const std::string& request, int timeoutMs, size_t maxBytes)
{
    if (!request.empty()) send(s, request.data(), request.size(), MSG_NOSIGNAL);
    // 1500 ms becomes 1 s and 500000 us. The limit holds for each recv, not for the whole
    // exchange.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    std::string answer;
    char buf[16384];
    ssize_t n;
    // A closed connection gives 0 and a timeout or error -1; both end the loop and keep what has
    // arrived.
    while (answer.size() < maxBytes && (n = recv(s, buf, sizeof(buf), 0)) > 0)
        answer.append(buf, static_cast<size_t>(n));
    return answer;
}

namespace
{
long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The key includes its colon; atol then skips the blanks before the number and stops at the
    // unit.
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}
}  // namespace

long ResidentKb()
{
    return StatusKb("VmRSS:");
}

long PeakResidentKb()
{
    return StatusKb("VmHWM:");
}

RawAnswer Split(const std::string& answer)
{
    RawAnswer out;
    size_t line = answer.find("\r\n");
    out.statusLine = answer.substr(0, line);
    size_t end = answer.find("\r\n\r\n");
    // Keeps the line break of the last header and drops the blank line. In "HTTP/1.1 200 OK\r\nA:
    // b\r\n\r\nhi" end is 21, so the head has 23 bytes and the body starts at 25. Without a blank
    // line everything is head.
    out.head = answer.substr(0, end == std::string::npos ? answer.size() : end + 2);
    if (end != std::string::npos) out.body = answer.substr(end + 4);
    return out;
}

MyHttpServer::State SettledShareState()
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until)
    {
        // Asked for anew in each round, so no pointer is kept across the sleep.
        MyHttpServer* server = GetFileSharingServer();
        if (!server) return MyHttpServer::State::Stopped;
        if (server->GetState() != MyHttpServer::State::Starting) return server->GetState();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return MyHttpServer::State::Starting;
}
