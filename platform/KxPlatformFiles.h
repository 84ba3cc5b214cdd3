#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Raw disk services: status, folder creation, deletion, rename and opening.
// Paths are native ("/" separated, UTF-8). A lookup that misses falls back to
// a case-insensitive match of each component, so names written on systems
// that ignore case still resolve. None of these keeps state; any thread.

// The fields of the status query that the system uses.
struct KxStatRecord
{
    uint16_t mode = 0;  // 0x4000 folder, 0x8000 regular file, plus permission bits (0x80 writable)
    int32_t size = 0;   // bytes, capped at INT32_MAX
    int64_t modified = 0;  // last modification, seconds since 1970; 0 when unknown (archive entries)
};

enum : uint16_t
{
    KX_STAT_FOLDER = 0x4000,
    KX_STAT_REGULAR = 0x8000
};

// Longest path the fixed 260-byte fields hold (plus the NUL).
enum : int { KX_MAX_PATH = 259 };

// 0 and the record filled when the path exists (after the case fallback); -1 otherwise.
int KxStat(const char* path, KxStatRecord* record);
// True when the path itself is a symbolic link (not followed).
bool KxIsSymbolicLink(const char* path);

// The existing path the name resolves to: itself when it exists, else the first
// case-insensitive match of every component. False when nothing matches.
bool KxResolvePathCase(const char* path, std::string& resolved);

// fopen that applies the case fallback to read modes. Null when it does not open.
FILE* KxOpenFile(const char* path, const char* mode);

// Opens a regular file for reading ("rb") without waiting on the open: a pipe,
// a device, a socket or a folder is refused at once (errno EINVAL for those).
// The case fallback applies as in KxOpenFile; size gets the file's size at the
// open. Null when it does not open.
FILE* KxOpenRegularFile(const char* path, int64_t* size);

// Creates the folder and its missing parents. 0 on success, or when the path
// already exists as a folder or a file; otherwise the errno value.
int KxPlatformCreateFolder(const char* path);

// Removes an empty folder or deletes a file (a symbolic link itself, never its target). 0 or -1.
int KxPlatformDeletePath(const char* path);

// Renames or moves; never replaces an existing target. 0 or -1.
int KxPlatformRename(const char* oldPath, const char* newPath);
