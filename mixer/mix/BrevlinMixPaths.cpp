/*
 * Decides which names from a mix may be opened, kept or shown, and takes pak names out of paths.
 * The checks work on the text of a name: its components, prefix, length and control bytes.
 * BrevlinReadFxmFile is the one function here that reads a file, and it applies the name check
 * itself first. A true result does not mean that the file exists.
 */
#include "mixer/mix/BrevlinMixPaths.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "base/KxSafePath.h"
#include "base/KxString.h"
#include "base/KxSystem.h"
#include "base/KxUtf8.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "mixer/app/BrevlinLimits.h"
#include "sound/modules/VosMomSniff.h"

namespace
{
const char kFxFolder[] = "quenvar/brevlin/fx/";

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// A relative content name: components that are not "..", no control byte. A
// ":" is an ordinary character of a Linux file name ("Take 1: intro.wav"):
// the name stays inside its folder by its components, not by its characters.
bool IsContentRelativeName(const char* name)
{
    if (!name || name[0] == '/' || name[0] == '\\')
        return false;
    // Set by a component that is neither empty nor ".". So "a//b" and "./a" pass, while "." and
    // "./" name nothing and fail.
    bool anyComponent = false;
    const char* start = name;
    // The loop has no end test because the NUL is handled like a separator: the last component is
    // checked before the return.
    for (const char* p = name;; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0 || c == '/' || c == '\\')
        {
            const size_t length = static_cast<size_t>(p - start);
            if (length == 2 && start[0] == '.' && start[1] == '.')
                return false;
            anyComponent |= length > 0 && !(length == 1 && start[0] == '.');
            if (c == 0)
                return anyComponent;
            start = p + 1;
        }
        else if (c < 0x20 || c == 0x7F)
        {
            return false;
        }
    }
}
}  // namespace

bool BrevlinIsAllowedContentPath(KxContext* context, const char* path)
{
    // An empty path stands for a cell without content.
    if (!path || !*path)
        return true;
    // Share texts are accepted by their prefix before the length test, so they may be longer than
    // a path.
    if (std::strncmp(path, kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength) == 0 ||
        std::strncmp(path, kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength) == 0)
        return true;
    if (std::strlen(path) > static_cast<size_t>(kBrevlinMaxContentPathBytes))
        return false;
    if (path[0] == '/')
    {
        // Recordings and downloaded documents live in the documents folder.
        if (!context)
            return false;
        const KxString documents = KxGetDocumentsFolder(context).GetPath();
        const int32_t n = documents.GetLength();
        // The test of path[n] stops a sibling folder from matching: with "/docs" as the folder,
        // "/docs2/x" has "2" there. An empty folder name would match every absolute path, hence n
        // > 0. The rest is checked as a relative name, so ".." cannot lead back out.
        return n > 0 && std::strncmp(path, documents.GetText(), static_cast<size_t>(n)) == 0 && path[n] == '/' &&
               IsContentRelativeName(path + n + 1);
    }
    return IsContentRelativeName(path) && StartsWithNoCase(path, "quenvar/");
}

bool BrevlinKeepsContentPath(KxContext* context, const char* path)
{
    // A path that may not be opened is still kept if it is short enough. Null counts as allowed,
    // so strlen is not reached with it.
    return BrevlinIsAllowedContentPath(context, path) ||
           std::strlen(path) <= static_cast<size_t>(kBrevlinMaxKeptContentBytes);
}

std::string BrevlinRefusedContentLine(const char* path)
{
    constexpr int32_t kShownChars = 80;
    std::string line = "Not opened (name not allowed): ";
    const char* text = path ? path : "";
    // The limit counts characters, not bytes, so the shortened name does not end inside a UTF-8
    // sequence.
    if (KxUtf8CharCount(text) > kShownChars)
        line.append(text, static_cast<size_t>(KxUtf8ByteCount(text, kShownChars))).append("...");
    else
        line += text;
    return line;
}

bool BrevlinIsAllowedFxmName(const char* name)
{
    if (!name || !KxIsSafeRelativeName(name) || !StartsWithNoCase(name, kFxFolder))
        return false;
    const size_t n = std::strlen(name);
    // The name needs at least one character before ".fxm": "quenvar/brevlin/fx/.fxm" has exactly
    // 19 + 4 bytes and is refused.
    return n > std::strlen(kFxFolder) + 4 && strcasecmp(name + n - 4, ".fxm") == 0;
}

bool BrevlinReadFxmFile(KxContext* context, const char* name, KxString& text)
{
    if (!context || !BrevlinIsAllowedFxmName(name))
        return false;
    int32_t size = 0;
    unsigned char* bytes = ReadFileToMemory(name, &size, context, nullptr, kBrevlinMaxFxTextBytes);
    // A failure can come back as a code inside the pointer, so a null test alone is not enough,
    // and such a value must not reach KxFree.
    if (!bytes || KxFailed(reinterpret_cast<intptr_t>(bytes)))
        return false;
    // The text is replaced only when the size is in range; the buffer is freed either way.
    const bool ok = size >= 0 && size <= kBrevlinMaxFxTextBytes;
    if (ok)
        text.Assign(reinterpret_cast<const char*>(bytes), size);
    KxFree(bytes);
    return ok;
}

bool BrevlinPakOfContentPath(const char* path, KxString& pak, KxString& folder)
{
    const char* paks = path ? std::strstr(path, "/paks/") : nullptr;
    if (!paks)
        return false;
    // Skips the six bytes of "/paks/". "quenvar/brevlin/paks/abc/x.mid" gives the pak "abc" and
    // the folder "quenvar/brevlin/paks/abc".
    const char* name = paks + 6;
    const char* end = std::strchr(name, '/');
    // A path that stops at the pak name, or has an empty one, is no match, and the outputs stay
    // unchanged.
    if (!end || end == name)
        return false;
    pak.Assign(name, static_cast<int32_t>(end - name));
    folder.Assign(path, static_cast<int32_t>(end - path));
    return true;
}

bool BrevlinIsPlainName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    size_t n = 0;
    // Stricter than a content name: ":" and both slashes are refused. The cast matters where char
    // is signed, as UTF-8 bytes would otherwise be negative and count as control bytes.
    for (const char* p = name; *p; ++p, ++n)
        if (*p == '/' || *p == '\\' || *p == ':' || static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f)
            return false;
    return n <= static_cast<size_t>(kBrevlinMaxMixPathBytes);
}

bool BrevlinIsStoredMixPath(const char* path)
{
    static const char kPaks[] = "quenvar/brevlin/paks/";
    // This prefix is compared with case, unlike the "quenvar/" of content paths.
    if (!path || std::strncmp(path, kPaks, sizeof kPaks - 1) != 0 ||
        std::strlen(path) > static_cast<size_t>(kBrevlinMaxMixPathBytes))
        return false;
    const char* pak = path + sizeof kPaks - 1;
    const char* slash = std::strchr(pak, '/');
    if (!slash)
        return false;
    const std::string folder(pak, static_cast<size_t>(slash - pak));
    // A plain name holds no slash, so exactly one folder and one file may follow the prefix:
    // "abc/song" passes, "abc/d/song" does not.
    return BrevlinIsPlainName(folder.c_str()) && BrevlinIsPlainName(slash + 1);
}
