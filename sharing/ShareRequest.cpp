/*
 * Reads a request head and decides whether it may be answered. ShareHeadEnd finds where the head
 * stops while bytes still arrive, ShareParseHead splits it into a ShareRequest, and
 * ShareCheckRequest applies the rules that need the headers, asking ShareIsAcceptedHost about the
 * Host. The checks compare against the lower-cased names the parser stores, so parsing has to come
 * first. Both steps return 0 to go on or an HTTP status, for which ShareStatusText has the words.
 */
#include "sharing/ShareRequest.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cstring>

namespace
{
bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating NUL, so a NUL byte would pass as a token character without
    // the last test.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

char HeaderLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string TrimSpaces(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

bool DigitsOnly(const std::string& text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsZero(const std::string& digits)
{
    // The caller has passed the text through DigitsOnly. Judging it as text means a length of many
    // digits cannot overflow a number.
    return digits.find_first_not_of('0') == std::string::npos;
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first, because strncasecmp over a.size() bytes alone would accept a
    // longer b that starts with a.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}
}  // namespace

size_t ShareHeadEnd(const std::string& bytes, size_t from)
{
    size_t at = from;
    while ((at = bytes.find('\n', at)) != std::string::npos)
    {
        // Two line ends in a row mark the blank line: "\n\n" or "\n\r\n". If the bytes stop inside
        // such a pair neither test holds, and the caller searches again from two bytes back once
        // more have arrived.
        ++at;
        if (at < bytes.size() && bytes[at] == '\n') return at + 1;
        if (at + 1 < bytes.size() && bytes[at] == '\r' && bytes[at + 1] == '\n') return at + 2;
    }
    return 0;
}

int ShareParseHead(const std::string& head, ShareRequest& request)
{
    request = ShareRequest();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < head.size())
    {
        size_t end = head.find('\n', start);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (line.empty())
        {
            if (lines.empty()) continue;  // blank lines before the request line are allowed
            break;
        }
        // Only non-empty lines are kept, so line[0] can be read further down without a size test.
        lines.push_back(line);
    }
    if (lines.empty()) return 400;

    // Request line: method SP target SP HTTP/1.x, nothing else.
    const std::string& first = lines[0];
    // Exactly two spaces are accepted: "GET /a b HTTP/1.1" has a third and gets 400, as does "GET
    // /a" with only one.
    size_t sp1 = first.find(' ');
    size_t sp2 = sp1 == std::string::npos ? std::string::npos : first.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos || first.find(' ', sp2 + 1) != std::string::npos)
        return 400;
    request.method = first.substr(0, sp1);
    request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string version = first.substr(sp2 + 1);
    if (request.method.empty() || request.target.empty()) return 400;
    for (char c : request.method)
        if (!IsTokenChar(c)) return 400;
    for (char c : request.target)
    {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return 400;
    }
    // The shape is tested before the number: "HTTP/x.1" is malformed and gets 400, while
    // "HTTP/2.0" and "HTTP/1.2" are well formed and get 505.
    if (version.size() != 8 || version.compare(0, 5, "HTTP/") != 0 || version[6] != '.' || version[5] < '0'
        || version[5] > '9' || version[7] < '0' || version[7] > '9')
        return 400;
    if (version[5] != '1' || (version[7] != '0' && version[7] != '1')) return 505;
    request.minorVersion = version[7] - '0';

    for (size_t i = 1; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        // A folded line or a space before the colon could be read two ways.
        if (line[0] == ' ' || line[0] == '\t') return 400;
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) return 400;
        std::string name = line.substr(0, colon);
        for (char& c : name)
        {
            if (!IsTokenChar(c)) return 400;
            c = HeaderLower(c);
        }
        std::string value = TrimSpaces(line.substr(colon + 1));
        for (char c : value)
        {
            unsigned char u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\t') || u == 0x7F) return 400;
        }
        request.headers.emplace_back(name, value);
    }
    return 0;
}

bool ShareIsAcceptedHost(const std::string& hostField, const std::string& machineName)
{
    std::string host = hostField;
    if (host.empty()) return false;
    if (host[0] == '[')
    {
        size_t close = host.find(']');
        if (close == std::string::npos) return false;
        std::string rest = host.substr(close + 1);
        // After "]" comes nothing or a port: "[::1]" and "[::1]:80" pass this test, "[::1]:" and
        // "[::1]x" do not.
        if (!rest.empty() && (rest[0] != ':' || !DigitsOnly(rest.substr(1)))) return false;
        std::string literal = host.substr(1, close - 1);
        literal = literal.substr(0, literal.find('%'));
        unsigned char v6[16];
        return inet_pton(AF_INET6, literal.c_str(), v6) == 1;
    }
    size_t colon = host.rfind(':');
    if (colon != std::string::npos)
    {
        // An IPv6 literal without brackets does not get through: "::1" splits into host ":" and
        // port "1", and ":" then fails the character test.
        if (!DigitsOnly(host.substr(colon + 1))) return false;
        host.resize(colon);
    }
    if (host.empty()) return false;
    unsigned char v4[4];
    if (inet_pton(AF_INET, host.c_str(), v4) == 1) return true;
    if (host.back() == '.') host.pop_back();  // a fully qualified form
    if (host.empty()) return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    if (SameNoCase(host, "localhost")) return true;
    if (!machineName.empty() && SameNoCase(host, machineName)) return true;
    const std::string local = ".local";
    // The name must be longer than the suffix, so ".local" alone is refused; "a.local.example" is
    // refused because only the end counts.
    return host.size() > local.size() && SameNoCase(host.substr(host.size() - local.size()), local);
}

int ShareCheckRequest(const ShareRequest& request, const std::string& machineName)
{
    const std::string* host = nullptr;
    const std::string* length = nullptr;
    for (const auto& header : request.headers)
    {
        if (header.first == "transfer-encoding") return 400;
        if (header.first == "content-length")
        {
            // A repeated header is refused even when both values agree, so no choice between them
            // is needed.
            if (length) return 400;
            length = &header.second;
        }
        if (header.first == "host")
        {
            if (host) return 400;
            host = &header.second;
        }
    }
    if (length)
    {
        // "0" and "000" pass as no body, "5" gets 413, and "-1" or an empty value gets 400.
        if (!DigitsOnly(*length)) return 400;
        if (!IsZero(*length)) return 413;
    }
    if (request.minorVersion >= 1 && !host) return 400;
    if (host && host->empty()) return 400;
    if (host && !ShareIsAcceptedHost(*host, machineName)) return 421;
    // The method is judged last, so with an accepted Host a POST with "Content-Length: 5" gets 413
    // and one without a body gets 405.
    if (request.method != "GET" && request.method != "HEAD") return 405;
    return 0;
}

const char* ShareStatusText(int status)
{
    switch (status)
    {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}
