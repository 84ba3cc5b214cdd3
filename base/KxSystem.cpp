/*
 * Hands each service to the platform layer and adapts its arguments on the way. Paths to create,
 * delete, rename or attach go through one separator conversion first, while addresses are passed
 * on as given. The context matters only to the KxFile results; the calls that act on paths ignore
 * it.
 */
#include "base/KxSystem.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/KxLocale.h"
#include "platform/KxPlatformFiles.h"
#include "platform/KxUserFolders.h"

const char* const kKxIgnoredToolPages[2] = {
    "http://gemvane.org/tools/lyrics.html",
    "http://gemvane.org/tools/composer.html",
};

namespace
{
// Turns a\b into a/b and null into an empty path. Replacing byte by byte suits UTF-8, where no
// multi-byte character contains a backslash byte.
std::string Native(const char* path)
{
    std::string p(path ? path : "");
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}
} // namespace

int KxOpenUrl(KxContext*, const char* address)
{
    if (!address) return -1;
    return KxPlatformOpen(address);
}

void KxLaunchUrlFor(KxContext* context, const char* address)
{
    if (!address) return;
    // An exact comparison: the same page in other letter case goes through to KxOpenUrl.
    for (const char* ignored : kKxIgnoredToolPages)
        if (std::strcmp(address, ignored) == 0) return;
    KxOpenUrl(context, address);
}

bool KxSendEmail(const char* recipient, const char* subject, const char* body, const KxStringArray& attachments)
{
    std::vector<std::string> files;
    auto& list = const_cast<KxStringArray&>(attachments);  // Get is non-const; reading only
    for (int32_t i = 0; i < list.GetCount(); ++i) files.push_back(Native(list.Get(i).GetText()));
    return KxPlatformSendEmail(recipient, subject, body, files);
}

KxFile KxGetAppDataFolder(KxContext* context)
{
    return KxFile(context, KxPlatformAppDataFolder().c_str());
}

KxFile KxGetDocumentsFolder(KxContext* context)
{
    return KxFile(context, KxPlatformDocumentsFolder().c_str());
}

KxString KxGetCommonAppDataFolder()
{
    return KxString(KxPlatformCommonAppDataFolder().c_str());
}

int KxCreateFolder(KxContext*, const char* path)
{
    return KxPlatformCreateFolder(Native(path).c_str());
}

int KxDeletePath(KxContext*, const char* path)
{
    return KxPlatformDeletePath(Native(path).c_str());
}

int KxRenameFile(KxContext*, const char* oldPath, const char* newPath)
{
    return KxPlatformRename(Native(oldPath).c_str(), Native(newPath).c_str());
}

const char* KxGetLocaleLanguageCached(char* cache)
{
    // A zero first byte means not looked up yet, so the cache must start zeroed. Two letters and
    // their NUL make the three bytes copied.
    if (cache[0] == 0)
    {
        char code[3];
        KxPlatformLocaleLanguage(code);
        std::memcpy(cache, code, 3);
    }
    return cache;
}
