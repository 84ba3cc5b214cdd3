#pragma once
#include <dlib/server.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sharing/SharePage.h"
#include "sharing/SharePeerSlots.h"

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

// One answer: status, headers and either a body (an index page shared by
// every connection sending it, or a short text) or a file to stream.
struct ShareAnswer
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const SharePageText> page;  // when set, the body
    std::string text;                         // otherwise the body
    ShareDownload download;                   // when open, the body
};

// The HTTP side of the file-sharing server, over dlib's threaded HTTP
// server: dlib accepts and runs each connection on a thread of its own;
// the request head is read by our own bounded reader (dlib's request and
// body readers are never run). Answers only local peers (others 403), only
// GET and HEAD, only a Host naming this machine, the index for folders, the
// shared kinds of file as downloads and 404 with an empty body for anything
// else.
class web_server : public dlib::server_http
{
public:
    explicit web_server(MyHttpServer* owner);
    // Waits until no connection thread is inside this object.
    ~web_server() override;

    // The answer's body for a request dlib's way (status and headers go
    // into outgoing); the connections use Respond.
    const std::string on_request(const dlib::incoming_things& incoming, dlib::outgoing_things& outgoing) override;

    // The answer to a GET of incoming.path from incoming.foreign_ip.
    void Respond(const dlib::incoming_things& incoming, ShareAnswer& answer);

    // Ends listening and every connection, and returns once no connection
    // thread is left inside this object. The thread that ran start() must
    // have returned from it (it holds the accepting loop).
    void CloseConnections();

    // The connections that hold a slot now: of ip, or of all peers (empty ip).
    int HeldConnections(const std::string& ip = std::string());

private:
    // Runs on the connection's thread instead of dlib's reader.
    void on_connect(dlib::connection& connection) override;
    // dlib's stream layer above: never reached, the override above takes
    // every connection first.
    void on_connect(std::istream&, std::ostream&, const std::string&, const std::string&, unsigned short,
                    unsigned short, dlib::uint64) override {}
    void Serve(dlib::connection& connection);
    // False when the peer gets no slot (answer 503); may cut the newest
    // connection of the busiest peer to make room. id: the slot's, for Leave.
    bool TakePeerSlot(const std::string& ip, int socket, uint64_t& id);
    void LeavePeerSlot(const std::string& ip, uint64_t id);

    MyHttpServer* m_owner;
    std::string m_machineName;  // this machine's host name, for the Host check
    std::mutex m_lock;          // guards the members below
    std::condition_variable m_idle;
    int m_inside = 0;               // connection threads inside on_connect
    SharePeerSlots m_slots;         // the connections each peer address holds
    uint64_t m_lastConnection = 0;  // the last connection's id
};
