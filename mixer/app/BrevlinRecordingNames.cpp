/*
 * Builds the relative paths that recordings are saved under, the metadata text that goes beside
 * them, and the messages for recordings that fail or are refused. A file name is assembled from
 * parts cleaned one by one, so a separator inside a part cannot add a folder level; the folder is
 * cleaned on its own and joined in front last. BrevlinSafeFolder rewrites what it is given,
 * whereas BrevlinIsPlainFolder only tests and changes nothing.
 */
#include "mixer/app/BrevlinRecordingNames.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <algorithm>

#include "base/KxUtf8.h"
#include "mixer/app/BrevlinLimits.h"

namespace
{
bool BrevlinNamesIsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

std::string BrevlinNamesEscape(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // As a numeric reference a line feed becomes "&#10;", which an XML reader hands back
            // unchanged; a raw one in an attribute value would be read as a space.
            if (BrevlinNamesIsControl(c))
                out += "&#" + std::to_string(c) + ";";
            else
                out += static_cast<char>(c);
        }
    }
    return out;
}
}  // namespace

std::string BrevlinSafeNamePart(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        // p[1] is at worst the terminator, so looking ahead stays inside the text. The pair
        // becomes a single "_": "a..b" gives "a_b" and "..." gives "_.".
        if (c == '.' && p[1] == '.')
        {
            out += '_';
            ++p;
        }
        else if (c == '/' || c == '\\' || BrevlinNamesIsControl(c))
            out += '_';
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string BrevlinMissingContentText(const std::vector<std::string>& paths, const char* advice)
{
    std::string names;
    const size_t named = std::min(paths.size(), static_cast<size_t>(kBrevlinMaxNamedMissingFiles));
    for (size_t i = 0; i < named; ++i)
    {
        const std::string& path = paths[i];
        std::string name = path.compare(0, 7, "http://") == 0 ? "a shared document" : BrevlinFileNameOf(path);
        // The limit counts characters, not bytes, so the cut does not split a multi-byte one.
        // Three characters are held back for the "...", which keeps the shortened name within the
        // limit.
        if (KxUtf8CharCount(name.c_str()) > kBrevlinMaxMissingFileNameChars)
            name = name.substr(0, static_cast<size_t>(KxUtf8ByteCount(name.c_str(),
                                                                        kBrevlinMaxMissingFileNameChars - 3))) + "...";
        for (char& c : name)
            if (BrevlinNamesIsControl(static_cast<unsigned char>(c))) c = '?';
        // The word "and" goes before the last path only if the limit let it be named: three named
        // paths read "a, b and c". With four paths and a limit of three they read "a, b, c", and
        // the line below adds " and 1 more".
        names += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + name;
    }
    if (paths.size() > named) names += " and " + std::to_string(paths.size() - named) + " more";
    return "Some content of this mix did not load: " + names + ". " + (advice ? advice : "");
}

std::string BrevlinSafeFolder(const char* folder)
{
    std::string in = folder ? folder : "";
    // Backslashes are turned first so that the steps below see one kind of separator:
    // "C:\Mixes\..\a" loses "C:", then the leading "/", and ends as "Mixes/_/a".
    for (char& c : in)
        if (c == '\\') c = '/';
        else if (BrevlinNamesIsControl(static_cast<unsigned char>(c))) c = '_';
    // Always under the documents folder: no root, no drive prefix.
    if (in.size() >= 2 && in[1] == ':') in.erase(0, 2);
    while (!in.empty() && in[0] == '/') in.erase(0, 1);
    std::string out;
    size_t at = 0;
    while (at <= in.size())
    {
        size_t end = in.find('/', at);
        if (end == std::string::npos) end = in.size();
        const std::string part = in.substr(at, end - at);
        out += part == ".." ? std::string("_") : part;
        if (end < in.size()) out += '/';
        at = end + 1;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool BrevlinIsPlainFolder(const char* folder)
{
    const std::string in = folder ? folder : "";
    if (in.empty()) return true;
    if (in.size() > static_cast<size_t>(kBrevlinMaxRecordingFolderBytes)) return false;
    int32_t depth = 0;
    size_t at = 0;
    // The "<=" gives the text after a final "/" its own turn, so "a/" is refused for its empty
    // last component just as "/a" is for its first.
    while (at <= in.size())
    {
        size_t end = in.find('/', at);
        if (end == std::string::npos) end = in.size();
        const std::string part = in.substr(at, end - at);
        if (part.empty() || part == "." || part == ".." || ++depth > kBrevlinMaxRecordingFolderDepth) return false;
        for (unsigned char c : part)
            if (c == '\\' || BrevlinNamesIsControl(c)) return false;
        at = end + 1;
    }
    return true;
}

std::string BrevlinFileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BrevlinFileFailedText(const char* verb, const std::string& path, int error)
{
    // For an error of 0 strerror would describe success, so EIO is used and the message still
    // names a failure.
    return "The file \"" + BrevlinFileNameOf(path) + "\" could not be " + (verb ? verb : "written") + ": " +
           std::strerror(error ? error : EIO) + ". Nothing of it was saved; earlier recordings are kept.";
}

std::string BrevlinJoinFolder(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

std::string BrevlinLowerExtension(const char* format)
{
    // The whole text is kept and lowered, with nothing cut at a dot: "WAV" gives "wav", and
    // "abc.WAV" gives "abc.wav".
    std::string out = BrevlinSafeNamePart(format);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string BrevlinCellRecordingName(const char* folder, const char* name, const char* mixName, int bars,
                                     const char* stamp, const char* extension)
{
    // Name "mic", mix "Song", 4 bars, stamp "0930" and extension "WAV" give "micSong_4b_0930.wav".
    // Nothing is put between name and mix, so a prefix must bring its own separator.
    const std::string file = BrevlinSafeNamePart(name) + BrevlinSafeNamePart(mixName) + "_" + std::to_string(bars) +
                             "b_" + BrevlinSafeNamePart(stamp) + "." + BrevlinLowerExtension(extension);
    return BrevlinJoinFolder(BrevlinSafeFolder(folder), file);
}

std::string BrevlinFreeRecordingName(const char* folder, const char* name, const char* stamp, const char* extension)
{
    const std::string file =
        BrevlinSafeNamePart(name) + BrevlinSafeNamePart(stamp) + "." + BrevlinLowerExtension(extension);
    return BrevlinJoinFolder(BrevlinSafeFolder(folder), file);
}

std::string BrevlinMixdownName(const char* folder, const char* name, const char* mixName, int bars, const char* stamp,
                               const char* extension)
{
    return BrevlinCellRecordingName(folder, name, mixName, bars, stamp, extension);
}

std::string BrevlinRecordingMetaPath(const std::string& recordingPath)
{
    const size_t slash = recordingPath.find_last_of('/');
    const size_t dot = recordingPath.find_last_of('.');
    // A dot before the last "/" belongs to a folder, not to an extension: "v1.2/take" has the
    // suffix appended, while "v1.2/take.wav" is cut at ".wav"; both give "v1.2/take_brevlin.xml".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return recordingPath + "_brevlin.xml";
    return recordingPath.substr(0, dot) + "_brevlin.xml";
}

std::string BrevlinRecordingMetaText(const std::string& path, int tempo, const char* root)
{
    std::string text = "<?xml version=\"1.0\"?>\n<brevlin_meta\n";
    text += "  path=\"" + BrevlinNamesEscape(path) + "\"\n";
    // A null root leaves out the tempo as well, so the tempo argument is then ignored.
    if (root)
    {
        text += "  tempo=\"" + std::to_string(tempo) + "\"\n";
        text += "  root=\"" + BrevlinNamesEscape(root) + "\"\n";
    }
    text += "> </brevlin_meta>\n";
    return text;
}
