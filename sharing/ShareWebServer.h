#pragma once
#include <dlib/server.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class MyHttpServer;

// A file a request is answered with: streamed from the descriptor in fixed
// chunks after the headers, never read whole. Closes what it holds.
struct ShareDownload
{
    int fd = -1;
    uint64_t size = 0;
    ShareDownload() = default;
    ShareDownload(const ShareDownload&) = delete;
    ShareDownload& operator=(const ShareDownload&) = delete;
    ~ShareDownload();
    void Reset();
};

// The HTTP side of the file-sharing server, over dlib's threaded HTTP
// server: each connection runs on a thread of dlib's. Answers only local
// peers (others 403), the index for folders, the shared kinds of file as
// downloads and 404 with an empty body for anything else.
class web_server : public dlib::server_http
{
public:
    explicit web_server(MyHttpServer* owner);

    // The answer's body; status and headers go into outgoing. A file is not
    // read here: its answer is headers only (Respond gives the stream).
    const std::string on_request(const dlib::incoming_things& incoming, dlib::outgoing_things& outgoing) override;

    // The answer, with download set when a file is to follow the headers.
    std::string Respond(const dlib::incoming_things& incoming, dlib::outgoing_things& outgoing,
                        ShareDownload& download);

    // Shuts the connections whose request is not complete by its deadline
    // (the server thread calls it every few milliseconds).
    void ShutSilentConnections();

private:
    void on_connect(std::istream& in, std::ostream& out, const std::string& foreign_ip, const std::string& local_ip,
                    unsigned short foreign_port, unsigned short local_port, dlib::uint64 connection_id) override;

    MyHttpServer* m_owner;
    std::mutex m_pendingLock;  // guards m_pending
    // Connections still reading their request, with their deadlines.
    std::map<dlib::uint64, std::chrono::steady_clock::time_point> m_pending;
};
