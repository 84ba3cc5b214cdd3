#pragma once
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/KxBase.h"
#include "base/KxBaseLimits.h"
#include "base/KxFile.h"
#include "base/KxMemoryBuffer.h"
#include "base/KxZipFile.h"
#include "platform/KxFolderScan.h"
#include "platform/KxPlatformFiles.h"

class KxContext;
class KxStream;

// The most any whole-file read takes, whatever bound its caller names (the
// buffer's size and its NUL must fit an int32). A caller naming none gets
// kKxDefaultReadBytes (base/KxBaseLimits.h).
constexpr int32_t kKxMaxWholeFileBytes = INT32_MAX - 1;

class KX_DIR;

// One mounted archive: from memory (bytes not copied, must outlive the mount)
// or from a disk file.
class KxZipFileMount
{
public:
    explicit KxZipFileMount(KxContext* context);
    virtual ~KxZipFileMount();

    KxZipFile& GetReader() { return *m_reader; }
    const KxFile& GetMountPoint() const { return m_mountPoint; }

private:
    friend class KxFileSystem;
    KxContext* m_context;
    KxStream* m_source = nullptr;  // memory mounts only
    KxFile m_mountPoint;
    KxZipFile* m_reader;
};

// The virtual file system of one context: names resolve first on disk (an
// absolute path, then the name under the documents folder), then in the
// mounted archives in mount order (the first mounted wins), case ignored.
// Mounting, unmounting and lookups take the mount lock, so they may come from
// different threads; a lookup reads one archive at a time.
class KxFileSystem
{
public:
    KxFileSystem();
    virtual ~KxFileSystem();

    KxFileSystem(const KxFileSystem&) = delete;
    KxFileSystem& operator=(const KxFileSystem&) = delete;

    // Binds the file system to its context (the context calls this once it is
    // built); KxFile and ReadFileToMemory then find it with ForContext.
    void SetContext(KxContext* context);
    KxContext* GetContext() const { return m_context; }
    // The file system bound to context, or null.
    static KxFileSystem* ForContext(const KxContext* context);

    // The whole file, NUL-terminated, from KxMalloc (free with KxFree), and its
    // size; null when no layer holds it or the first archive entry found is damaged.
    // A name beginning "http://" comes back as its own bytes for later stages.
    // A file or entry over maxBytes is refused unread, as is a disk name that
    // is not a regular file (a pipe or a device never blocks the read).
    unsigned char* ReadFile(const char* name, int32_t* size, bool tryDisk = true,
                            int32_t maxBytes = kKxDefaultReadBytes);
    // An owning memory-block stream over ReadFile's bytes (the same bound);
    // null when not found or larger.
    KxStream* OpenStream(const char* name, int32_t maxBytes = kKxDefaultReadBytes);
    // 0 with the record filled (archive files: mode 0; folders: 0x4000), or -1.
    int Stat(const char* name, KxStatRecord* record);
    // kind 1 a file, 2 a folder, anything else either.
    bool Exists(const char* name, int kind);
    // Whether a mounted archive has the entry (the disk is not consulted).
    bool HasArchiveEntry(const char* name);
    // Merged listing of the disk folder and the archive folders of that name; null when empty.
    KX_DIR* OpenDir(const char* folder);

    // Mounts an archive held in memory at the end of the list; null on failure
    // (nothing mounted). The label is not used.
    KxZipFileMount* MountMemoryZip(const char* label, const void* bytes, int32_t size);
    // Mounts a disk archive at the end of the list, first removing an earlier
    // mount of the same path. The mount point must be empty or absolute; reserved is 0.
    KxZipFileMount* MountZipFile(const KxFile& archive, const KxFile& mountPoint, int reserved = 0);
    // Removes (and deletes) the first mount of that archive path, case ignored.
    bool UnmountPath(const KxFile& archive);
    int32_t GetMountCount();

private:
    friend class KX_DIR;
    KxContext* m_context = nullptr;
    std::recursive_mutex m_lock;
    std::vector<std::unique_ptr<KxZipFileMount>> m_mounts;
};

// Reads a named disk file whole (NUL-terminated, KxMalloc) with its size; a
// name beginning "http://" gives a copy of itself. Only a regular file is
// read, opened without waiting (a pipe or a device is refused at once), and
// only when its size is at most maxBytes. Null on any failure.
unsigned char* KxReadDiskFile(KxContext* context, const char* name, int32_t* size,
                              int32_t maxBytes = kKxDefaultReadBytes);

// One entry of a merged listing.
struct KxDirEntry
{
    KxDirEntry* next;
    char name[260];
    uint8_t isFolder;
    int32_t size;
};

// A merged folder listing, owned and released by its caller.
class KX_DIR : public KxBase
{
public:
    ~KX_DIR() override;
    // The entry at the cursor, advancing it; null at the end.
    KxDirEntry* NextEntry();

private:
    friend class KxFileSystem;
    bool Fill(KxFileSystem* fs, const char* folder);
    bool Append(const char* name, size_t length, bool folder, int32_t size);
    KxDirEntry* m_head = nullptr;
    KxDirEntry* m_tail = nullptr;
    KxDirEntry* m_cursor = nullptr;
};

// Disk folder reader over KxScanFolder.
class KxOpenDir
{
public:
    struct Entry
    {
        char name[260];
        uint8_t isFolder;
        int32_t size;  // a file's bytes as listed; 0 for a folder or when unknown
    };

    KxOpenDir() = default;
    virtual ~KxOpenDir() { Close(); }
    // Lists the folder (freeing any earlier listing); false when it cannot be listed.
    bool Open(const char* path);
    // The next entry, valid until the next call on this reader; null at the end.
    const Entry* Next();
    void Close();

private:
    KxFolderListing* m_listing = nullptr;
    Entry m_entry{};
};
