/*
 * Reads a whole folder into separately allocated entries, sorts them and links them into the chain
 * that the listing owns. The entries sit in a vector until sorting is done, and only then are
 * their next pointers set. KxScanFolderNext walks the chain with the cursor kept in the listing,
 * and KxScanFolderClose frees the chain and the listing together.
 */
#include "platform/KxFolderScan.h"

#include "platform/KxPlatformFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Folds ASCII letters only; other bytes compare by unsigned value. "B" against "a" becomes 98 - 97
// = 1, so "a" sorts first.
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb || ca == 0) return ca - cb;
    }
}

KxFolderEntry* NewEntry(const char* name, bool folder)
{
    size_t n = std::strlen(name);
    if (n > KX_MAX_PATH) return nullptr;
    // calloc supplies the name's closing NUL, the null next pointer and the zero size that later
    // steps rely on.
    auto* e = static_cast<KxFolderEntry*>(std::calloc(1, sizeof(KxFolderEntry)));
    if (!e) return nullptr;
    std::memcpy(e->name, name, n);
    e->isFolder = folder ? 1 : 0;
    return e;
}

void FreeChain(KxFolderEntry* e)
{
    while (e)
    {
        KxFolderEntry* next = e->next;
        std::free(e);
        e = next;
    }
}
} // namespace

KxFolderListing* KxScanFolder(const char* folderPath)
{
    if (!folderPath) return nullptr;
    size_t n = std::strlen(folderPath);
    if (n + 4 > KX_MAX_PATH) return nullptr;  // the pattern field must hold path + "/*.*"

    // An empty path lists the current folder.
    DIR* dir = opendir(n ? folderPath : ".");
    if (!dir)
    {
        std::string resolved;
        // The second try looks the path up without regard to case; the listing still keeps the
        // path as the caller wrote it.
        if (KxResolvePathCase(folderPath, resolved)) dir = opendir(resolved.c_str());
        if (!dir) return nullptr;
    }

    auto* listing = static_cast<KxFolderListing*>(std::calloc(1, sizeof(KxFolderListing)));
    std::vector<KxFolderEntry*> entries;
    bool failed = listing == nullptr;
    if (!failed)
    {
        std::memcpy(listing->path, folderPath, n);
        std::memcpy(listing->pattern, folderPath, n);
        std::memcpy(listing->pattern + n, "/*.*", 4);
        for (const char* dot : {".", ".."})
        {
            KxFolderEntry* e = NewEntry(dot, true);
            if (!e) { failed = true; break; }
            entries.push_back(e);
        }
    }
    int fd = dirfd(dir);
    while (!failed)
    {
        dirent* d = readdir(dir);
        if (!d) break;
        // Long names are skipped here because a null from NewEntry below counts as a failure of
        // the whole scan.
        if (std::strlen(d->d_name) > KX_MAX_PATH) continue;
        struct stat st;
        // Follow links so a linked folder lists as a folder; a dangling link is a file.
        const bool found = fstatat(fd, d->d_name, &st, 0) == 0;
        const bool folder = found && S_ISDIR(st.st_mode);
        KxFolderEntry* e = NewEntry(d->d_name, folder);
        if (!e) { failed = true; break; }
        // A 3 GB file is listed with 2147483647 bytes; a dangling link keeps size 0.
        if (found && !folder) e->size = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
        entries.push_back(e);
    }
    closedir(dir);

    if (failed)
    {
        // The entries are not linked yet, so they are freed through the vector and not with
        // FreeChain.
        for (KxFolderEntry* e : entries) std::free(e);
        std::free(listing);
        return nullptr;
    }
    std::stable_sort(entries.begin(), entries.end(), [](const KxFolderEntry* a, const KxFolderEntry* b) {
        if (a->isFolder != b->isFolder) return a->isFolder < b->isFolder;
        int c = CompareNoCase(a->name, b->name);
        if (c != 0) return c < 0;
        return std::strcmp(a->name, b->name) < 0;  // names that differ only in case
    });
    for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i]->next = entries[i + 1];
    listing->head = entries.empty() ? nullptr : entries.front();
    listing->cursor = listing->head;
    return listing;
}

// The entry still belongs to the listing and must not be used after KxScanFolderClose.
KxFolderEntry* KxScanFolderNext(KxFolderListing* listing)
{
    if (!listing || !listing->cursor) return nullptr;
    KxFolderEntry* e = listing->cursor;
    listing->cursor = e->next;
    return e;
}

int KxScanFolderClose(KxFolderListing* listing)
{
    if (listing)
    {
        // Freeing starts at the head, so it does not matter how far the cursor has moved.
        FreeChain(listing->head);
        std::free(listing);
    }
    return 0;
}
