#include "sharing/ShareWebServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "base/KxMemory.h"
#include "sharing/MyHttpServer.h"
#include "sharing/SharePath.h"
#include "sharing/SharingLimits.h"

ShareDownload::~ShareDownload()
{
    Reset();
}

void ShareDownload::Reset()
{
    if (fd >= 0) close(fd);
    fd = -1;
    size = 0;
}

namespace
{
void SetStatus(dlib::outgoing_things& outgoing, unsigned short code, const char* text)
{
    outgoing.http_return = code;
    outgoing.http_return_status = text;
}

bool HeaderSafe(const std::string& text)
{
    for (char c : text)
    {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

// The status line and headers of an answer of length bytes. A header with a
// control byte is left out rather than split the answer.
void WriteHead(std::ostream& out, const dlib::outgoing_things& outgoing, uint64_t length)
{
    out << "HTTP/1.0 " << outgoing.http_return << " "
        << (HeaderSafe(outgoing.http_return_status) ? outgoing.http_return_status : std::string("Error")) << "\r\n";
    out << "Content-Length: " << length << "\r\n";
    if (outgoing.headers.find("Content-Type") == outgoing.headers.end()) out << "Content-Type: text/html\r\n";
    for (const auto& header : outgoing.headers)
    {
        if (header.first == "Content-Length") continue;
        if (!HeaderSafe(header.first) || !HeaderSafe(header.second)) continue;
        out << header.first << ": " << header.second << "\r\n";
    }
    out << "Connection: close\r\n\r\n";
}

// The download's file name: the path's last component, or "unknown.file".
std::string AttachmentName(const std::string& relative)
{
    size_t slash = relative.rfind('/');
    std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    return name.empty() ? std::string("unknown.file") : name;
}
}  // namespace

web_server::web_server(MyHttpServer* owner) : m_owner(owner)
{
    set_max_connections(kShareMaxConnections);
    set_max_content_length(kShareMaxRequestBody);
    set_graceful_close_timeout(kShareGracefulCloseMs);
}

const std::string web_server::on_request(const dlib::incoming_things& incoming, dlib::outgoing_things& outgoing)
{
    ShareDownload download;
    return Respond(incoming, outgoing, download);
}

std::string web_server::Respond(const dlib::incoming_things& incoming, dlib::outgoing_things& outgoing,
                                ShareDownload& download)
{
    download.Reset();
    if (!ShareIsLocalPeer(incoming.foreign_ip))
    {
        SetStatus(outgoing, 403, "Forbidden");
        return {};
    }
    if (!m_owner || m_owner->IsStopping())
    {
        SetStatus(outgoing, 404, "Not Found");
        return {};
    }
    std::string target = incoming.path.substr(0, incoming.path.find('?'));
    int32_t length = 0;
    if (unsigned char* page = m_owner->GetContent(target.c_str(), false, &length))
    {
        std::string body(reinterpret_cast<const char*>(page), static_cast<size_t>(length));
        KxFree(page);
        return body;
    }
    std::string relative;
    std::string real;
    bool isFolder = false;
    if (!ShareDecodeRequestPath(target, relative) || !m_owner->ResolveRequest(relative, real, isFolder) || isFolder)
    {
        SetStatus(outgoing, 404, "Not Found");
        return {};
    }
    int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st{};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        if (fd >= 0) close(fd);
        SetStatus(outgoing, 404, "Not Found");
        return {};
    }
    download.fd = fd;
    download.size = static_cast<uint64_t>(st.st_size);
    char head[5] = {};
    if (download.size >= 5 && pread(fd, head, 5, 0) == 5 && std::string(head, 5) == "<html")
    {
        // A page among the files is shown, but kept from running scripts or
        // reaching the share's origin.
        outgoing.headers["Content-Type"] = "text/html";
        outgoing.headers["Content-Security-Policy"] = "sandbox";
        outgoing.headers["X-Content-Type-Options"] = "nosniff";
        return {};
    }
    size_t dot = relative.rfind('.');
    bool zip = dot != std::string::npos && relative.compare(dot, std::string::npos, ".zip") == 0;
    outgoing.headers["Content-Transfer-Encoding"] = "binary";
    outgoing.headers["Content-Type"] = zip ? "application/zip" : "application/octet-stream";
    outgoing.headers["Content-Disposition"] = "attachment; " + AttachmentName(relative);
    outgoing.headers["X-Content-Type-Options"] = "nosniff";
    return {};
}

void web_server::ShutSilentConnections()
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_pendingLock);
    for (auto it = m_pending.begin(); it != m_pending.end();)
    {
        if (it->second > now)
        {
            ++it;
            continue;
        }
        shutdown_connection(it->first);
        it = m_pending.erase(it);
    }
}

void web_server::on_connect(std::istream& in, std::ostream& out, const std::string& foreign_ip,
                            const std::string& local_ip, unsigned short foreign_port, unsigned short local_port,
                            dlib::uint64 connection_id)
{
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        const int deadline = m_owner ? m_owner->GetOptions().requestDeadlineMs : kShareRequestDeadlineMs;
        m_pending[connection_id] = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline);
    }
    auto received = [this, connection_id] {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pending.erase(connection_id);
    };
    try
    {
        dlib::incoming_things incoming(foreign_ip, local_ip, foreign_port, local_port);
        dlib::outgoing_things outgoing;
        try
        {
            dlib::parse_http_request(in, incoming, get_max_content_length());
            dlib::read_body(in, incoming);
        }
        catch (...)
        {
            received();
            throw;
        }
        received();
        ShareDownload download;
        std::string body;
        try
        {
            body = Respond(incoming, outgoing, download);
        }
        catch (const std::exception& e)
        {
            download.Reset();
            outgoing.headers.clear();
            SetStatus(outgoing, 500, "Internal Server Error");
            body = e.what();
        }
        if (download.fd < 0)
        {
            WriteHead(out, outgoing, body.size());
            out.write(body.data(), static_cast<std::streamsize>(body.size()));
            out.flush();
            return;
        }
        WriteHead(out, outgoing, download.size);
        std::vector<char> chunk(kShareChunkBytes);
        uint64_t sent = 0;
        while (sent < download.size && out.good() && !m_owner->IsStopping())
        {
            ssize_t n = pread(download.fd, chunk.data(), chunk.size(), static_cast<off_t>(sent));
            if (n <= 0) break;  // the file shrank: the client sees a short answer
            out.write(chunk.data(), n);
            sent += static_cast<uint64_t>(n);
        }
        out.flush();
    }
    catch (const dlib::http_parse_error& e)
    {
        dlib::write_http_response(out, e);
    }
    catch (const std::exception& e)
    {
        dlib::write_http_response(out, e);
    }
    catch (...)
    {
        // Nothing may leave a connection's thread; the connection just ends.
    }
}
