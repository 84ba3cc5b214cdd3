#pragma once
#include <string>

// The file-sharing server's handling of outside text: request paths, the
// links and labels of its index page and the peers it answers. Pure
// functions; any thread.

// The path part of a request target ("/a%20b/c.wav?x" gives "a b/c.wav"):
// the query cut off, percent-escapes decoded exactly once, components
// joined with "/" without leading, empty or "." components. False for a
// malformed escape, a NUL, a control byte that is not escaped, "\", a ".."
// component or a path longer than the limits allow. A ":" is an ordinary byte of a name
// ("12:30 take.wav"). An empty result names the shared root itself.
bool ShareDecodeRequestPath(const std::string& target, std::string& relative);

// A path relative to the shared root as an index link: space, "%", quote,
// "<", ">", "#", "?", "\", control bytes and every byte past ASCII
// percent-encoded, so the link names the exact bytes whatever they are.
std::string ShareEncodeLink(const std::string& relative);

// The same path as the index shows it: encoded as the link is, except that
// UTF-8 characters stay as they are and every byte that is not part of one
// shows as U+FFFD (a replacement character).
std::string ShareLinkText(const std::string& relative);

// Text safe inside an HTML attribute or element ("&", "<", ">", quotes).
std::string ShareHtmlEscape(const std::string& text);

// The label the index shows for a link's text (ShareLinkText): without a
// leading "/", then without a leading "quenvar/" and a leading "brevlin/"
// (case ignored).
std::string ShareLinkLabel(const std::string& link);

// The file list's two passes: the archives, then the other shared kinds.
enum class ShareListPass
{
    Archives,  // ".zip"
    Files      // mixes, synths, composer files, MIDI, modules and audio
};

// True when a file of this name is listed in this pass (extension from the
// last ".", case ignored; a name without "." never is).
bool ShareExtensionInPass(const std::string& name, ShareListPass pass);

// True when a path relative to the shared root may be listed and served:
// one of the listed extensions and no "/ui/" component (case ignored).
bool ShareIsServableName(const std::string& relative);

// True for the peers the server answers: loopback, 10/8, 172.16/12,
// 192.168/16, IPv4 and IPv6 link-local, IPv6 unique-local (fc00::/7) and
// IPv4-mapped forms of the IPv4 ranges.
bool ShareIsLocalPeer(const std::string& ip);
