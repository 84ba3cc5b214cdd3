/*
 * Converts and judges text that comes from peers or goes into the index page; nothing is kept
 * between calls. ShareDecodeRequestPath turns a request target into a path relative to the shared
 * root, and ShareEncodeLink writes such a path back as a link that decodes to the same bytes.
 * ShareLinkText makes the readable form that ShareLinkLabel shortens, and ShareHtmlEscape fits
 * text into HTML. The remaining functions decide which names may be served and which addresses
 * count as local.
 */
#include "sharing/SharePath.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

#include "base/KxUtf8.h"
#include "sharing/SharingLimits.h"

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix)
{
    size_t n = std::strlen(prefix);
    if (text.size() < at + n) return false;
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(text[at + i]) != LowerAscii(prefix[i])) return false;
    return true;
}

// Appends one decoded component; false when it must be refused.
bool AppendComponent(const std::string& component, std::string& out)
{
    // Empty and "." components vanish, so "//a/./b" becomes "a/b". ".." is refused instead of
    // resolved, and since components arrive decoded, "%2e%2e" is refused as well.
    if (component.empty() || component == ".") return true;
    if (component == "..") return false;
    if (!out.empty()) out += '/';
    out += component;
    return true;
}
}  // namespace

bool ShareDecodeRequestPath(const std::string& target, std::string& relative)
{
    if (target.size() > kShareMaxRequestPath) return false;
    size_t end = target.find('?');
    if (end == std::string::npos) end = target.size();
    // Built aside and copied out at the end, so a refused target leaves relative as the caller had
    // it.
    std::string result;
    std::string component;
    for (size_t i = 0; i < end; ++i)
    {
        char c = target[i];
        const bool escaped = c == '%';
        if (escaped)
        {
            // Both digits must lie before end, so an escape cannot reach into the query: in
            // "a%2?x" i is 1 and end is 3, so 1 + 2 >= 3 and the path is refused.
            if (i + 2 >= end) return false;
            int hi = HexValue(target[i + 1]);
            int lo = HexValue(target[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // "%2F" gives 2 * 16 + 15 = 47, which is "/". "%252F" gives "%" and then the plain
            // bytes "2F", so it ends as the text "%2F" and not as a separator.
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
            // A decoded "/" separates components like a literal one; the
            // decoded bytes are never decoded again.
        }
        // An escape names any byte a Linux name may hold (every control
        // byte but NUL: the index writes a tab as "%09"); a request line
        // itself holds none.
        unsigned char u = static_cast<unsigned char>(c);
        if (u == 0 || c == '\\') return false;
        if (!escaped && (u < 0x20 || u == 0x7F)) return false;
        if (c == '/')
        {
            if (!AppendComponent(component, result)) return false;
            component.clear();
            continue;
        }
        component += c;
        if (component.size() > kShareMaxRelativePath) return false;
    }
    if (!AppendComponent(component, result)) return false;
    if (result.size() > kShareMaxRelativePath) return false;
    relative = result;
    return true;
}

namespace
{
// True for a byte the link writes as "%XX" whatever the name's encoding.
bool EscapedInLink(unsigned char u)
{
    // "/" is not in the set, so a path keeps its separators in the link. "&" and "'" are not
    // either, so a link placed in a page still needs ShareHtmlEscape.
    return u < 0x20 || u == 0x7F || u == ' ' || u == '%' || u == '"' || u == '<' || u == '>' || u == '#' || u == '?'
           || u == '\\';
}

void AppendEscape(std::string& out, unsigned char u)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[u >> 4];
    out += kHex[u & 15];
}

}  // namespace

std::string ShareEncodeLink(const std::string& relative)
{
    std::string out;
    out.reserve(relative.size());
    for (char c : relative)
    {
        unsigned char u = static_cast<unsigned char>(c);
        // Bytes past ASCII too: the page's charset then cannot change the
        // bytes a browser asks for (a raw Latin-1 byte is read as U+FFFD).
        if (u >= 0x80 || EscapedInLink(u))
            AppendEscape(out, u);
        else
            out += c;
    }
    return out;
}

std::string ShareLinkText(const std::string& relative)
{
    std::string out;
    out.reserve(relative.size());
    for (size_t i = 0; i < relative.size();)
    {
        unsigned char u = static_cast<unsigned char>(relative[i]);
        if (u < 0x80)
        {
            if (EscapedInLink(u))
                AppendEscape(out, u);
            else
                out += relative[i];
            ++i;
            continue;
        }
        // A path holds no NUL, so the decoder sees the whole rest of it.
        uint32_t codePoint = 0;
        // The decoder must report a length above 0 to be believed; otherwise i would stand still
        // and the loop would not end.
        int length = 0;
        if (KxUtf8DecodeChar(relative.c_str() + i, false, &codePoint, &length) == KX_UTF8_OK && length > 0)
        {
            out.append(relative, i, static_cast<size_t>(length));
            i += static_cast<size_t>(length);
            continue;
        }
        out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is no character
        // Only one byte is skipped, so decoding resumes at the next one and a stray byte does not
        // swallow the character after it.
        ++i;
    }
    return out;
}

std::string ShareHtmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string ShareLinkLabel(const std::string& link)
{
    size_t at = 0;
    if (at < link.size() && link[at] == '/') ++at;
    // Both prefixes are 8 bytes long, and the order matters: "/quenvar/brevlin/a.mid" becomes
    // "a.mid", while "brevlin/quenvar/a.mid" loses only its first part.
    if (StartsWithNoCase(link, at, "quenvar/")) at += 8;
    if (StartsWithNoCase(link, at, "brevlin/")) at += 8;
    return link.substr(at);
}

bool ShareExtensionInPass(const std::string& name, ShareListPass pass)
{
    static const char* const kArchives[] = {".zip"};
    static const char* const kFiles[] = {".brevlin", ".sylbrin", ".gemvane", ".mid", ".mod",
                                         ".kar", ".midi", ".wav", ".au"};
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    size_t slash = name.rfind('/');
    // A dot in a folder name is no extension: in "v1.2/readme" the last dot is at 2 and the slash
    // at 4.
    if (slash != std::string::npos && slash > dot) return false;
    std::string ext = name.substr(dot);
    for (char& c : ext) c = LowerAscii(c);
    if (pass == ShareListPass::Archives)
    {
        for (const char* e : kArchives)
            if (ext == e) return true;
        return false;
    }
    for (const char* e : kFiles)
        if (ext == e) return true;
    return false;
}

bool ShareIsServableName(const std::string& relative)
{
    if (!ShareExtensionInPass(relative, ShareListPass::Archives)
        && !ShareExtensionInPass(relative, ShareListPass::Files))
        return false;
    for (size_t i = 0; i + 4 <= relative.size(); ++i)
        if (StartsWithNoCase(relative, i, "/ui/")) return false;
    return true;
}

namespace
{
bool IsLocalV4(const uint8_t* a)
{
    // The bytes are in network order. For 172.16/12 the mask keeps the top four bits of the second
    // number: 31 & 0xF0 is 16 and matches, 32 & 0xF0 is 32 and does not.
    return a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168)
           || (a[0] == 169 && a[1] == 254);
}
}  // namespace

bool ShareIsLocalPeer(const std::string& ip)
{
    uint8_t v4[4];
    if (inet_pton(AF_INET, ip.c_str(), v4) == 1) return IsLocalV4(v4);
    // A zone ("fe80::1%eth0") does not change the address's kind.
    std::string bare = ip.substr(0, ip.find('%'));
    uint8_t v6[16];
    if (inet_pton(AF_INET6, bare.c_str(), v6) != 1) return false;
    static const uint8_t kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::memcmp(v6, kLoopback, 16) == 0) return true;
    if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80) return true;  // fe80::/10
    if ((v6[0] & 0xFE) == 0xFC) return true;                   // fc00::/7
    static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(v6, kMapped, 12) == 0) return IsLocalV4(v6 + 12);
    return false;
}
