/*
 * Binds a listening socket to a loopback port the kernel picks, then serves it from one background
 * thread until the object is destroyed. For each connection that thread reads the request head,
 * builds the reply from the current status and body, sends it and closes. The test's thread shares
 * the answer and the path list with it under one mutex, while the stop flag and the request count
 * are atomic.
 */
#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 for tests of web reads: every request
// gets the same answer (status and body), which the test may change between
// requests; it counts requests and keeps their paths. One connection at a time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer
{
public:
    LoopbackHttpServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // On failure no thread starts and the port stays 0.
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 8) != 0)
            return;
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        // The thread polls and accepts on the listener until it ends, so the socket is closed only
        // after the join.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listener >= 0) close(m_listener);
    }

    int Port() const { return m_port; }
    std::string Address(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    void Answer(int status, const std::string& body)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
        m_body = body;
    }
    int Requests() const { return m_requests.load(); }
    std::vector<std::string> Paths()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_paths;
    }

private:
    void Serve()
    {
        while (!m_stop)
        {
            pollfd p{m_listener, POLLIN, 0};
            // The 50 ms bound lets the loop see m_stop; a blocking accept with no client would
            // hold up the destructor's join.
            if (poll(&p, 1, 50) <= 0) continue;
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0) continue;
            std::string request;
            char buffer[1024];
            // The head may come in pieces, so reading goes on to the blank line. An early close or
            // 2 s of silence ends it too, and what came is still answered and counted.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384)
            {
                pollfd c{client, POLLIN, 0};
                if (poll(&c, 1, 2000) <= 0) break;
                const ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            std::string reply;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                const size_t start = request.find(' ');
                // "GET /a.txt HTTP/1.0" has spaces at 3 and 10, giving the 6 characters "/a.txt";
                // without two spaces an empty path is kept.
                const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
                m_paths.push_back(end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1));
                reply = "HTTP/1.0 " + std::to_string(m_status) + (m_status == 200 ? " OK" : " Not Found") +
                        "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(m_body.size()) +
                        "\r\nConnection: close\r\n\r\n" + m_body;
            }
            // Counted after the path is stored and before the reply goes out, so a client holding
            // its reply finds both.
            ++m_requests;
            size_t sent = 0;
            while (sent < reply.size() && !m_stop)
            {
                // MSG_NOSIGNAL turns a closed client into an error return instead of a SIGPIPE
                // that would end the test program.
                const ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;  // the client closed early (a capped reader)
                sent += static_cast<size_t>(n);
            }
            close(client);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    int m_status = 200;
    std::string m_body;
    std::vector<std::string> m_paths;
    std::thread m_thread;
};
