/*
 * Normalises link and command-line text by plain string work, without touching the file system.
 * GemvaneResolveLink first brings the accepted spellings of a link to one form and then tests the
 * share prefixes, so text that matches neither comes back as a path. GemvaneAbsoluteArgument works
 * on a single argument and uses GemvaneMayOpenPath to leave switches alone.
 */
#include "editor/app/GemvaneLinks.h"

#include <cstring>

#include "composer/storedforms/GemvaneStoredForms.h"
#include "sound/modules/VosMomSniff.h"

namespace
{
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty()) return;
    std::string out;
    size_t at = 0;
    // The search resumes after the hit in the source text, so inserted text is never scanned again
    // and a replacement that contains its own pattern cannot loop.
    for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size())
        out.append(text, at, hit - at).append(to);
    out.append(text, at, std::string::npos);
    text.swap(out);
}

bool StartsWith(const std::string& text, const char* prefix, size_t length)
{
    return text.size() >= length && text.compare(0, length, prefix, length) == 0;
}
}  // namespace

GemvaneLinkTarget GemvaneResolveLink(const std::string& text)
{
    GemvaneLinkTarget target;
    std::string s = text;
    ReplaceAll(s, "\"", "");
    ReplaceAll(s, "sylbrin:///?", "sylbrin://?");
    ReplaceAll(s, "gemvane:///?", "gemvane://?");
    ReplaceAll(s, "sylbrin://?sbn3", kSylbrinShareTextPrefix);
    ReplaceAll(s, "gemvane://?gmv2", kGemvaneShareTextPrefix);
    target.isShareLink = StartsWith(s, kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength) ||
                         StartsWith(s, kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength);
    target.text.swap(s);
    return target;
}

bool GemvaneIsLinkText(const char* text)
{
    // Ten is the length of each scheme with its "://"; a shorter text differs at its NUL, so
    // nothing is read past its end.
    return text != nullptr &&
           (std::strncmp(text, kSylbrinLinkScheme, 10) == 0 || std::strncmp(text, kGemvaneLinkScheme, 10) == 0);
}

bool GemvaneMayOpenPath(const std::string& path)
{
    return !path.empty() && path[0] != '-';
}

std::string GemvaneAbsoluteArgument(const std::string& argument, const std::string& cwd)
{
    if (argument.empty() || argument[0] == '/' || !GemvaneMayOpenPath(argument) || cwd.empty() || cwd[0] != '/' ||
        argument.find("://") != std::string::npos || argument.find(":///") != std::string::npos)
        return argument;
    // Leading "./" pairs are dropped, but "../" stays: with cwd "/home/u", "././a" gives
    // "/home/u/a" and "../a" gives "/home/u/../a".
    std::string rel = argument;
    while (rel.rfind("./", 0) == 0) rel.erase(0, 2);
    std::string out = cwd;
    if (out.back() != '/') out += '/';
    return out + rel;
}
