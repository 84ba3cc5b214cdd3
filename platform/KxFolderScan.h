#pragma once
#include <cstdint>

// Disk folder listing: files first, then folders, each group in case-insensitive
// name order. "." and ".." are always listed as folders (the disk's own "." and
// ".." stay in the listing as well, so callers skip them by name).

struct KxFolderEntry
{
    KxFolderEntry* next;
    char name[260];    // NUL-terminated; longer names are skipped
    uint8_t isFolder;  // 1 for a folder
    int32_t size;      // a file's bytes (capped at INT32_MAX); 0 for a folder or when unknown
};

struct KxFolderListing
{
    char path[260];
    char pattern[260];
    KxFolderEntry* head;
    KxFolderEntry* cursor;
};

// Lists the folder; null when it cannot be listed (missing, too long a path, no memory).
// Allocates: not for the audio thread.
KxFolderListing* KxScanFolder(const char* folderPath);

// The next entry, or null at the end.
KxFolderEntry* KxScanFolderNext(KxFolderListing* listing);

// Frees the listing (null allowed); 0.
int KxScanFolderClose(KxFolderListing* listing);
