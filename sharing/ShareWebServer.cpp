/*
 * Serves the share over HTTP, one request per connection. on_connect counts the thread in and runs
 * Serve, which checks the address, takes a slot, reads and checks the head, has Respond fill a
 * ShareAnswer and sends it through a ShareSender. Respond chooses between an error, the cached
 * index and an open file. m_lock guards the slots and the count of running threads, and
 * CloseConnections waits for that count to reach 0.
 */
#include "sharing/ShareWebServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "base/KxMemory.h"
#include "sharing/MyHttpServer.h"
#include "sharing/SharePath.h"
#include "sharing/ShareRequest.h"
#include "sharing/ShareSender.h"
#include "sharing/SharingLimits.h"

ShareDownload::~ShareDownload()
{
    Reset();
}

void ShareDownload::Reset()
{
    // Setting fd to -1 makes a second Reset, such as the destructor's, do nothing; a repeated
    // close could hit a number already reused by another thread.
    if (fd >= 0) close(fd);
    fd = -1;
    size = 0;
}

namespace
{
using Clock = std::chrono::steady_clock;

// A decoded path may hold control bytes, such as a line feed from "%0A", and its last component
// goes into Content-Disposition. Bytes past ASCII pass, so UTF-8 names are kept.
bool HeaderSafe(const std::string& text)
{
    for (char c : text)
    {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

// The download's file name: the path's last component, or "unknown.file".
std::string AttachmentName(const std::string& relative)
{
    size_t slash = relative.rfind('/');
    std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return name.empty() ? std::string("unknown.file") : name;
}

// An answer with no content: the status's own fixed text as the body (404
// keeps an empty one), nothing of the request echoed.
void SetError(ShareAnswer& answer, int status)
{
    // Whatever was filled in before is dropped, including an open descriptor, so no header of a
    // half-made 200 goes out with the error.
    answer.status = status;
    answer.headers.clear();
    answer.page.reset();
    answer.download.Reset();
    answer.text = status == 404 || status == 403 ? std::string() : std::string(ShareStatusText(status)) + "\n";
    answer.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    if (status == 405) answer.headers.emplace_back("Allow", "GET, HEAD");
}

int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // 0 means the time is up, which includes a last fraction of a millisecond. The cap makes the
    // value fit the int that poll takes.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

}  // namespace

web_server::web_server(MyHttpServer* owner) : m_owner(owner)
{
    // The spare connections let a peer beyond the slots be accepted long enough to be told 503.
    set_max_connections(kShareMaxConnections + kShareSpareConnections);
    set_graceful_close_timeout(kShareGracefulCloseMs);
    char name[256] = {};
    // The last byte stays zero even if the name is cut short. If the call fails, no name is set
    // here, and ShareIsAcceptedHost skips the comparison for an empty one.
    if (gethostname(name, sizeof(name) - 1) == 0) m_machineName = name;
}

web_server::~web_server()
{
    // Connection threads use this object's members, so they have to be gone before those are
    // destroyed.
    CloseConnections();
}

void web_server::CloseConnections()
{
    // Once the accepting loop has ended, dlib's clear waits for every
    // connection thread that loop started.
    clear();
    std::unique_lock<std::mutex> lock(m_lock);
    m_idle.wait(lock, [this] { return m_inside == 0; });
}

const std::string web_server::on_request(const dlib::incoming_things& incoming, dlib::outgoing_things& outgoing)
{
    ShareAnswer answer;
    Respond(incoming, answer);
    outgoing.http_return = static_cast<unsigned short>(answer.status);
    outgoing.http_return_status = ShareStatusText(answer.status);
    for (const auto& header : answer.headers) outgoing.headers[header.first] = header.second;
    return answer.page ? std::string(answer.page->data(), answer.page->size()) : answer.text;
}

void web_server::Respond(const dlib::incoming_things& incoming, ShareAnswer& answer)
{
    answer.download.Reset();
    // Serve has asked this already, but on_request also comes here and has no such check of its
    // own.
    if (!ShareIsLocalPeer(incoming.foreign_ip)) return SetError(answer, 403);
    if (!m_owner || m_owner->IsStopping()) return SetError(answer, 404);
    std::string target = incoming.path.substr(0, incoming.path.find('?'));
    std::string relative;
    std::string real;
    bool isFolder = false;
    // A root form skips both decoding and ResolveRequest. Otherwise decoding runs first, so
    // ResolveRequest is given only a path that passed it.
    const bool root = MyHttpServer::IsRootForm(target.c_str());
    if (!root && (!ShareDecodeRequestPath(target, relative) || !m_owner->ResolveRequest(relative, real, isFolder)))
        return SetError(answer, 404);
    if (root || isFolder)
    {
        answer.status = 200;
        answer.page = m_owner->CachedIndex(!root);
        answer.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
        return;
    }
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps the open of a
    // FIFO from hanging until a writer comes. The type and size are then read from the descriptor,
    // so the file judged is the file sent.
    int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st{};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        if (fd >= 0) close(fd);
        return SetError(answer, 404);
    }
    answer.status = 200;
    answer.download.fd = fd;
    answer.download.size = static_cast<uint64_t>(st.st_size);
    char head[5] = {};
    // Only these exact five bytes at the very start count; "<HTML" or a leading space makes the
    // file an attachment.
    if (answer.download.size >= 5 && pread(fd, head, 5, 0) == 5 && std::string(head, 5) == "<html")
    {
        // A page among the files is shown, but kept from running scripts or
        // reaching the share's origin.
        answer.headers.emplace_back("Content-Type", "text/html");
        answer.headers.emplace_back("Content-Security-Policy", "sandbox");
        answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
        return;
    }
    size_t dot = relative.rfind('.');
    bool zip = dot != std::string::npos && relative.compare(dot, std::string::npos, ".zip") == 0;
    answer.headers.emplace_back("Content-Transfer-Encoding", "binary");
    answer.headers.emplace_back("Content-Type", zip ? "application/zip" : "application/octet-stream");
    answer.headers.emplace_back("Content-Disposition", "attachment; " + AttachmentName(relative));
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
}

bool web_server::TakePeerSlot(const std::string& ip, int socket, uint64_t& id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    id = ++m_lastConnection;
    // When Take names a connection to cut, it has already removed that slot. The shutdown ends
    // that connection's waits and transfers, and its thread's later LeavePeerSlot finds nothing to
    // remove.
    SharePeerSlots::Decision decision = m_slots.Take(ip, id, socket);
    // Its thread leaves the slots (under this lock) before its socket is
    // closed, so the socket is still that connection's.
    if (decision.cut) shutdown(decision.cutHandle, SHUT_RDWR);
    return decision.taken;
}

int web_server::HeldConnections(const std::string& ip)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return ip.empty() ? m_slots.Total() : m_slots.Held(ip);
}

void web_server::LeavePeerSlot(const std::string& ip, uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_slots.Leave(ip, id);
}

void web_server::on_connect(dlib::connection& connection)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_inside;
    }
    try
    {
        Serve(connection);
    }
    catch (...)
    {
        // Nothing may leave a connection's thread; the connection just ends.
    }
    // The count drops and the notice goes out under the lock, so CloseConnections cannot see 0 and
    // return while this thread still holds it.
    std::lock_guard<std::mutex> lock(m_lock);
    if (--m_inside == 0) m_idle.notify_all();
}

void web_server::Serve(dlib::connection& connection)
{
    const int fd = connection.get_socket_descriptor();
    const std::string ip = connection.get_foreign_ip();
    const int sendDeadline = m_owner ? m_owner->GetOptions().sendDeadlineMs : kShareSendDeadlineMs;
    auto answerWith = [&](const ShareAnswer& answer, bool headOnly) {
        // Created per answer, so the send deadline starts when answering starts and not when the
        // peer connected.
        ShareSender sender(fd, sendDeadline);
        // A HEAD answer carries this length too, though no content follows it.
        const uint64_t length = answer.download.fd >= 0 ? answer.download.size
                                : answer.page           ? answer.page->size()
                                                        : answer.text.size();
        std::string head = "HTTP/1.0 " + std::to_string(answer.status) + " " + ShareStatusText(answer.status) + "\r\n";
        head += "Content-Length: " + std::to_string(length) + "\r\n";
        for (const auto& header : answer.headers)
        {
            // A header with a control byte is left out rather than split the answer.
            if (!HeaderSafe(header.first) || !HeaderSafe(header.second)) continue;
            head += header.first + ": " + header.second + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        if (headOnly)
        {
            sender.Send(head.data(), head.size());
            return;
        }
        if (answer.page)
        {
            sender.Send(head.data(), head.size(), answer.page->data(), answer.page->size());
            return;
        }
        if (answer.download.fd < 0)
        {
            sender.Send(head.data(), head.size(), answer.text.data(), answer.text.size());
            return;
        }
        // The head leaves with the first chunk.
        std::vector<char> chunk(static_cast<size_t>(std::min<uint64_t>(answer.download.size, kShareChunkBytes)));
        uint64_t sent = 0;
        bool headSent = false;
        while (sent < answer.download.size && !(m_owner && m_owner->IsStopping()))
        {
            ssize_t n = pread(answer.download.fd, chunk.data(), chunk.size(), static_cast<off_t>(sent));
            if (n <= 0) break;  // the file shrank: the client sees a short answer
            if (!sender.Send(headSent ? nullptr : head.data(), headSent ? 0 : head.size(), chunk.data(),
                             static_cast<size_t>(n)))
                return;
            headSent = true;
            sent += static_cast<uint64_t>(n);
        }
        // An empty file does not enter the loop, so its head goes out here alone.
        if (!headSent) sender.Send(head.data(), head.size());
    };
    auto refuse = [&](int status) {
        ShareAnswer answer;
        SetError(answer, status);
        answerWith(answer, false);
    };

    if (!ShareIsLocalPeer(ip)) return refuse(403);
    uint64_t id = 0;
    if (!TakePeerSlot(ip, fd, id)) return refuse(503);
    // Gives the slot back on each way out of Serve, exceptions included. It refers to ip, which is
    // declared earlier and so outlives it.
    struct Slot
    {
        web_server* server;
        const std::string& ip;
        uint64_t id;
        ~Slot() { server->LeavePeerSlot(ip, id); }
    } slot{this, ip, id};

    // The head, read by hand: bounded in bytes and in time, never a body.
    const int requestDeadline = m_owner ? m_owner->GetOptions().requestDeadlineMs : kShareRequestDeadlineMs;
    // Fixed once for the whole head, so bytes that trickle in do not extend it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(requestDeadline);
    std::string bytes;
    size_t end = 0;
    char buffer[4096];
    while (true)
    {
        if (m_owner && m_owner->IsStopping()) return;
        // Asks for at most one byte over the limit, enough to tell that a head is too long. bytes
        // is within the limit here, so the size asked is at least 1 and a result of 0 means the
        // peer closed.
        ssize_t n = recv(fd, buffer, std::min(sizeof(buffer), kShareMaxHeadBytes + 1 - bytes.size()), MSG_DONTWAIT);
        if (n == 0) return;
        if (n < 0)
        {
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return;
            int left = MillisecondsLeft(deadline);
            if (left == 0) return;  // too slow: shut so it holds no slot
            pollfd p{fd, POLLIN, 0};
            // The wait is capped at 250 ms so that the loop soon looks at IsStopping again.
            if (poll(&p, 1, std::min(left, 250)) < 0 && errno != EINTR) return;
            continue;
        }
        // A blank line can only end in the new bytes or the two before them.
        const size_t from = bytes.size() >= 2 ? bytes.size() - 2 : 0;
        bytes.append(buffer, static_cast<size_t>(n));
        end = ShareHeadEnd(bytes, from);
        if (end) break;
        if (bytes.size() > kShareMaxHeadBytes) return refuse(431);
    }
    // The blank line may end on the one byte read beyond the limit.
    if (end > kShareMaxHeadBytes) return refuse(431);
    bytes.resize(end);

    ShareRequest request;
    int status = ShareParseHead(bytes, request);
    if (status == 0) status = ShareCheckRequest(request, m_machineName);
    if (status != 0) return refuse(status);

    dlib::incoming_things incoming(ip, connection.get_local_ip(), connection.get_foreign_port(),
                                   connection.get_local_port());
    // The target is passed on undecoded, because Respond decodes it and a second decoding would
    // change names that hold "%".
    incoming.path = request.target;
    incoming.request_type = request.method;
    ShareAnswer answer;
    // A std::exception becomes a 500, with SetError closing any file already opened. Anything else
    // thrown passes to on_connect, which ends the connection without an answer.
    try
    {
        Respond(incoming, answer);
    }
    catch (const std::exception& e)
    {
        SetError(answer, 500);
        answer.text = e.what();
    }
    answerWith(answer, request.method == "HEAD");
}
