#pragma once
#include <cstdint>

#include "base/KxFile.h"
#include "base/KxString.h"
#include "platform/KxClipboard.h"
#include "platform/KxFolderScan.h"
#include "platform/KxLaunch.h"
#include "platform/KxPlatform.h"

class KxContext;

// The operating-system services above the platform layer, in UTF-8 and
// KxFile terms. The clipboard, tick, process id, folder scans and KxShellOpen
// come from the platform headers included above. Message thread unless noted.

// Opens an http/https address or an existing local file or folder with the
// desktop's handler; anything else is refused. 0, or -1.
int KxOpenUrl(KxContext* context, const char* address);

// The URL launcher of the widgets: the two tool pages below are ignored,
// everything else goes to KxOpenUrl. The toolkit's LaunchUrl (widget, address)
// forwards here with the widget's context.
void KxLaunchUrlFor(KxContext* context, const char* address);
extern const char* const kKxIgnoredToolPages[2];

// A new message in the mail client (xdg-email) with the given parts and
// attachment files. False when refused, when an attachment is missing or
// when no mail launcher is installed.
bool KxSendEmail(const char* recipient, const char* subject, const char* body, const KxStringArray& attachments);

// Special folders; none is created. An empty path when the platform has none.
KxFile KxGetAppDataFolder(KxContext* context);
KxFile KxGetDocumentsFolder(KxContext* context);
KxString KxGetCommonAppDataFolder();

// Creates the folder and its missing parents: 0 on success or when the path
// exists (as a folder or a file), else the platform error code.
int KxCreateFolder(KxContext* context, const char* path);
// Removes an empty folder or deletes a file. 0 or -1.
int KxDeletePath(KxContext* context, const char* path);
// Renames or moves a file; an existing target is never replaced. 0 or -1.
int KxRenameFile(KxContext* context, const char* oldPath, const char* newPath);

// The user's two-letter catalogue language, kept in cache (at least 20 bytes)
// once found. The context owns the cache and answers KxGetLocaleLanguage
// (context) with this function over it.
const char* KxGetLocaleLanguageCached(char* cache);
// Defined with the context over its 20-byte language cache:
// return KxGetLocaleLanguageCached (the context's cache).
const char* KxGetLocaleLanguage(KxContext* context);
