/*
 * Finds a name on disk first and then in the mounted zip archives, and answers with whole-file
 * bytes, a stream, a status record or a merged folder listing. ReadFile and Stat walk the same
 * layers in the same order, and OpenStream and Exists are built on them. The mount list is guarded
 * by the recursive lock of its file system, while a separate global lock guards the table that
 * ties contexts to file systems. A listing is filled completely when it is opened, so reading its
 * entries later touches neither disk nor archives.
 */
#include "base/KxFileSystem.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxSystem.h"

namespace
{
std::mutex g_bindingLock;
// Plain pointers, not owned. SetContext removes older pairs of the same context or file system
// before it adds one, so a context has at most one entry.
std::vector<std::pair<const KxContext*, KxFileSystem*>> g_bindings;

bool StartsWithHttp(const char* name)
{
    return std::strncmp(name, "http://", 7) == 0;  // case counts
}

unsigned char* CopyOfName(const char* name, int32_t* size)
{
    size_t n = std::strlen(name);
    // The length has to fit the int32 size that goes back to the caller.
    if (n >= INT32_MAX) return nullptr;
    auto* out = static_cast<unsigned char*>(KxCalloc(n + 1, 1));
    // The byte after the name is not written here, so the terminator relies on the block coming
    // zeroed.
    std::memcpy(out, name, n);
    if (size) *size = static_cast<int32_t>(n);
    return out;
}

// A ".." component would take a relative name out of the documents folder.
bool HasParentComponent(const char* name)
{
    const char* start = name;
    for (const char* p = name;; ++p)
    {
        // The closing NUL ends a component as well, so "a/.." is caught on the last pass. "a..b"
        // and "..." pass because their components are not exactly two characters long.
        if (*p == 0 || *p == '/' || *p == '\\')
        {
            if (p - start == 2 && start[0] == '.' && start[1] == '.') return true;
            if (*p == 0) return false;
            start = p + 1;
        }
    }
}

// Brings a caller's name to the form the archive entries' matching names are compared in. Dropping
// the trailing separator lets "fx/" and "fx" name the same folder.
KxString Normalised(const char* name, bool dropTrailing)
{
    KxFile f(nullptr, name);
    if (dropTrailing) f.DropTrailingSeparator();
    f.Normalise();
    return f.GetPath();
}

bool PrefixNoCase(const KxString& text, const KxString& prefix)
{
    // A text as long as the prefix passes too, so a caller that wants something after the prefix
    // must test for that itself, as Fill does.
    return text.GetLength() >= prefix.GetLength()
           && KxStrNICmp(text.GetText(), prefix.GetText(), prefix.GetLength()) == 0;
}
} // namespace

// ---- mounts ----

KxZipFileMount::KxZipFileMount(KxContext* context)
    : m_context(context), m_mountPoint(context), m_reader(new KxZipFile(context))
{
}

KxZipFileMount::~KxZipFileMount()
{
    delete m_reader;  // before the stream it reads
    // Set by MountMemoryZip alone. A mount of a disk archive leaves it null because the reader
    // opens the file itself.
    if (m_source) m_source->Release();
}

// ---- file system ----

KxFileSystem::KxFileSystem() = default;

// Unbinds first, so that ForContext stops handing out this object before its mounts go. The inner
// block ends the binding lock before the mount lock is taken, so the two are not held together.
KxFileSystem::~KxFileSystem()
{
    {
        std::lock_guard<std::mutex> lock(g_bindingLock);
        // The decrement makes the loop look at the same index again after an erase, since the next
        // pair has moved into it. At index 0 the unsigned value wraps round and the loop's
        // increment brings it back to 0.
        for (size_t i = 0; i < g_bindings.size(); ++i)
            if (g_bindings[i].second == this) g_bindings.erase(g_bindings.begin() + static_cast<long>(i--));
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_mounts.clear();
}

// The last caller wins: another file system bound to the same context loses its entry in the
// table. A null context only unbinds.
void KxFileSystem::SetContext(KxContext* context)
{
    std::lock_guard<std::mutex> lock(g_bindingLock);
    for (size_t i = 0; i < g_bindings.size(); ++i)
        if (g_bindings[i].second == this || g_bindings[i].first == context)
            g_bindings.erase(g_bindings.begin() + static_cast<long>(i--));
    m_context = context;
    if (context) g_bindings.emplace_back(context, this);
}

// The lock ends with the call and the pointer carries no ownership, so the caller must know that
// the file system outlives its use.
KxFileSystem* KxFileSystem::ForContext(const KxContext* context)
{
    std::lock_guard<std::mutex> lock(g_bindingLock);
    for (auto& b : g_bindings)
        if (b.first == context) return b.second;
    return nullptr;
}

unsigned char* KxReadDiskFile(KxContext*, const char* name, int32_t* size, int32_t maxBytes)
{
    // Cleared before any test, so each failure below leaves a size of 0.
    if (size) *size = 0;
    if (!name || !name[0]) return nullptr;
    if (StartsWithHttp(name)) return CopyOfName(name, size);
    KxString native(name);
    KxPath::ToNativeSeparators(native);
    // The size is checked on the open file: nothing is read from a file over the bound.
    int64_t length = 0;
    FILE* f = KxOpenRegularFile(native.GetText(), &length);
    if (!f) return nullptr;
    // A negative bound counts as 0, which lets just an empty file through. The upper cap leaves
    // room for the NUL: length + 1 is at most INT32_MAX.
    const int64_t bound = maxBytes < 0 ? 0 : std::min<int64_t>(maxBytes, kKxMaxWholeFileBytes);
    if (length > bound)
    {
        std::fclose(f);
        return nullptr;
    }
    unsigned char* out = nullptr;
    // A failed allocation is turned into null here so that the file below is still closed.
    try
    {
        out = static_cast<unsigned char*>(KxMalloc(static_cast<uint64_t>(length) + 1));
    }
    catch (const std::bad_alloc&)
    {
        out = nullptr;
    }
    // Exactly the size at the open: a file that shrank meanwhile is a failed read.
    bool ok = out && std::fread(out, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
    std::fclose(f);
    if (!ok)
    {
        KxFree(out);
        return nullptr;
    }
    // Fits because one byte more than the length was allocated. An empty file therefore gives a
    // non-null one-byte buffer with size 0.
    out[length] = 0;
    if (size) *size = static_cast<int32_t>(length);
    return out;
}

unsigned char* KxFileSystem::ReadFile(const char* name, int32_t* size, bool tryDisk, int32_t maxBytes)
{
    if (size) *size = 0;
    if (!name) return nullptr;
    if (StartsWithHttp(name)) return CopyOfName(name, size);
    if (tryDisk)
    {
        // A disk failure is not final. A file that is absent, unreadable or over the bound falls
        // through, and a later layer may still answer.
        if (KxIsAbsolutePath(name))
            if (unsigned char* bytes = KxReadDiskFile(m_context, name, size, maxBytes)) return bytes;
        // Guards the documents lookup alone: an absolute name holding ".." has already been tried
        // above, and the archives are searched either way.
        if (!HasParentComponent(name))
        {
            KxFile docs = KxFile::InDocuments(m_context, name, false);
            if (unsigned char* bytes = KxReadDiskFile(m_context, docs.GetText(), size, maxBytes)) return bytes;
        }
    }
    KxString wanted = Normalised(name, false);
    // Held over both the scan and the read, because the item belongs to a reader that an unmount
    // on another thread would delete.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (auto& mount : m_mounts)
    {
        KxZipFile& reader = mount->GetReader();
        for (int32_t i = 0; i < reader.GetItemCount(); ++i)
        {
            const KxZipItem* item = reader.GetItem(i);
            // Whole names are compared, so a folder that exists just as the front part of longer
            // names is not found here.
            if (KxStrICmp(item->GetMatchingName().GetText(), wanted.GetText()) == 0)
            {
                // A damaged or over-long first match is not looked for further.
                if (item->GetSize() < 0 || item->GetSize() > maxBytes) return nullptr;
                return reader.ReadItem(*item, size);
            }
        }
    }
    return nullptr;
}

KxStream* KxFileSystem::OpenStream(const char* name, int32_t maxBytes)
{
    int32_t size = 0;
    unsigned char* bytes = ReadFile(name, &size, true, maxBytes);
    if (!bytes) return nullptr;
    // Allocated without throwing, so that the bytes can be freed when there is no stream to take
    // them.
    auto* s = new (std::nothrow) KxStream_ReadOnly_MemoryBlock();
    if (!s)
    {
        KxFree(bytes);
        return nullptr;
    }
    // The last argument hands the buffer to the stream, so it must not be freed here afterwards.
    s->Open(bytes, size, true);
    return s;
}

// Looks through the layers in ReadFile's order, but also recognises a folder that an archive
// implies by the names of its files.
int KxFileSystem::Stat(const char* name, KxStatRecord* record)
{
    if (!name || !record) return -1;
    if (KxIsAbsolutePath(name))
    {
        KxString native(name);
        KxPath::ToNativeSeparators(native);
        if (KxStat(native.GetText(), record) == 0) return 0;
    }
    if (!HasParentComponent(name))
    {
        KxFile docs = KxFile::InDocuments(m_context, name, false);
        if (KxStat(docs.GetText(), record) == 0) return 0;
    }
    KxString wanted = Normalised(name, true);
    KxString prefix(wanted);
    // The slash keeps "fx" from matching an entry such as "fxs/a.wav".
    prefix.Append("/");
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (auto& mount : m_mounts)
    {
        KxZipFile& reader = mount->GetReader();
        for (int32_t i = 0; i < reader.GetItemCount(); ++i)
        {
            const KxZipItem* item = reader.GetItem(i);
            const KxString& m = item->GetMatchingName();
            if (KxStrICmp(m.GetText(), wanted.GetText()) == 0)
            {
                *record = KxStatRecord();
                record->size = item->GetSize();
                return 0;
            }
            // With "fx" wanted, the entry "fx/a.wav" is enough to prove the folder; the archive
            // needs no entry for the folder itself.
            if (PrefixNoCase(m, prefix))
            {
                *record = KxStatRecord();
                // This is the size of the entry that proved the folder, not a total for the
                // folder.
                record->size = item->GetSize();
                record->mode = KX_STAT_FOLDER;
                return 0;
            }
        }
    }
    return -1;
}

bool KxFileSystem::Exists(const char* name, int kind)
{
    KxStatRecord r;
    if (Stat(name, &r) != 0) return false;
    // Just the folder bit is tested, so whatever is not a folder counts as a file.
    bool folder = (r.mode & KX_STAT_FOLDER) != 0;
    if (kind == 1) return !folder;
    if (kind == 2) return folder;
    return true;
}

// Compares complete entry names, so unlike Stat it does not find a folder that is merely implied
// by the files in it.
bool KxFileSystem::HasArchiveEntry(const char* name)
{
    if (!name) return false;
    KxString wanted = Normalised(name, false);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (auto& mount : m_mounts)
    {
        KxZipFile& reader = mount->GetReader();
        for (int32_t i = 0; i < reader.GetItemCount(); ++i)
            if (KxStrICmp(reader.GetItem(i)->GetMatchingName().GetText(), wanted.GetText()) == 0) return true;
    }
    return false;
}

KX_DIR* KxFileSystem::OpenDir(const char* folder)
{
    auto* dir = new (std::nothrow) KX_DIR();
    if (!dir) return nullptr;
    // A null folder is listed as "". False means either that nothing was found or that an entry
    // could not be allocated, and the caller gets null for both.
    if (!dir->Fill(this, folder ? folder : ""))
    {
        dir->Release();
        return nullptr;
    }
    return dir;
}

KxZipFileMount* KxFileSystem::MountMemoryZip(const char*, const void* bytes, int32_t size)
{
    if (!bytes || size <= 0) return nullptr;
    // The mount is built outside the list and joins it once its archive is open, so on a failure
    // the smart pointer deletes it and the list is unchanged.
    std::unique_ptr<KxZipFileMount> mount(new (std::nothrow) KxZipFileMount(m_context));
    if (!mount) return nullptr;
    // Stored in the mount before the open, so that the mount's destructor releases the stream if
    // the open fails.
    mount->m_source = KxCreateMemoryBlockStream(bytes, size);
    if (!mount->m_source || !mount->m_reader->OpenOnStream(mount->m_source)) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_mounts.push_back(std::move(mount));
    // The list keeps ownership. The pointer survives growth of the vector, which moves the smart
    // pointers and not the mounts, and it ends with the unmount.
    return m_mounts.back().get();
}

KxZipFileMount* KxFileSystem::MountZipFile(const KxFile& archive, const KxFile& mountPoint, int)
{
    if (!mountPoint.IsEmpty() && !mountPoint.IsAbsolute()) return nullptr;
    // Done before the new archive is opened: if that open fails, the earlier mount is gone
    // already. A remount that succeeds goes to the end of the search order.
    UnmountPath(archive);
    std::unique_ptr<KxZipFileMount> mount(new (std::nothrow) KxZipFileMount(m_context));
    if (!mount) return nullptr;
    mount->m_mountPoint = KxFile(m_context, mountPoint);
    if (!mount->m_reader->OpenFile(archive)) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_mounts.push_back(std::move(mount));
    return m_mounts.back().get();
}

bool KxFileSystem::UnmountPath(const KxFile& archive)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (auto it = m_mounts.begin(); it != m_mounts.end(); ++it)
    {
        const KxFile& path = (*it)->GetReader().GetPath();
        // A mount whose reader has no path cannot be named here and is passed over.
        if (!path.IsEmpty() && path.SamePath(archive))
        {
            // Erasing deletes the mount and invalidates the iterator, hence the return at once.
            // Pointers that a mount call gave out for it are dead from here on.
            m_mounts.erase(it);
            return true;
        }
    }
    return false;
}

int32_t KxFileSystem::GetMountCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return static_cast<int32_t>(m_mounts.size());
}

// ---- merged listing ----

KX_DIR::~KX_DIR()
{
    while (m_head)
    {
        // Read before the entry that holds it is freed.
        KxDirEntry* next = m_head->next;
        KxFree(m_head);
        m_head = next;
    }
}

// The entry stays owned by the listing and must not be used after the listing is released.
KxDirEntry* KX_DIR::NextEntry()
{
    KxDirEntry* e = m_cursor;
    if (e) m_cursor = e->next;
    return e;
}

bool KX_DIR::Append(const char* name, size_t length, bool folder, int32_t size)
{
    // Answers true so that one over-long name does not end the whole listing; false is kept for a
    // failed allocation.
    if (length > KX_MAX_PATH) return true;  // too long for the field: left out
    KxDirEntry* e;
    try
    {
        e = static_cast<KxDirEntry*>(KxCalloc(1, sizeof(KxDirEntry)));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // The name need not end at length: Fill passes "drums" as the first five bytes of
    // "drums/kick.wav". The terminator comes from the zeroed entry.
    std::memcpy(e->name, name, length);
    e->isFolder = folder ? 1 : 0;
    e->size = size;
    // Linking at the tail keeps the order in which Fill found the names.
    if (m_tail) m_tail->next = e;
    else m_head = e;
    m_tail = e;
    return true;
}

namespace
{
// The name with ASCII letters lowered: names in one listing are unique without regard to case.
std::string FoldedName(const char* name, size_t length)
{
    std::string folded(name, length);
    // Bytes outside A to Z keep their value, so two names that differ in the case of an accented
    // letter count as different.
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}
}  // namespace

// Lists the disk folder first, then adds archive names the disk did not give, and last the two dot
// entries if they are still needed. Answers false for an empty result as well as for a failed
// allocation.
bool KX_DIR::Fill(KxFileSystem* fs, const char* folder)
{
    KxBase::Init();
    bool sawDot = false, sawDotDot = false;
    // Every name listed so far, folded: an archive name the disk (or an
    // earlier archive) gave already is left out, in one look-up however big the folder.
    std::unordered_set<std::string> listed;

    // Disk part, in the platform listing's order.
    KxString diskFolder = KxIsAbsolutePath(folder) ? KxString(folder)
                                                   : KxFile::InDocuments(fs->m_context, folder, false).GetPath();
    KxPath::ToNativeSeparators(diskFolder);
    // A relative folder with a ".." component skips the disk, but the archives are still searched
    // for it.
    if (!HasParentComponent(folder) || KxIsAbsolutePath(folder))
    {
        KxOpenDir disk;
        if (disk.Open(diskFolder.GetText()))
        {
            while (const KxOpenDir::Entry* e = disk.Next())
            {
                bool dot = std::strcmp(e->name, ".") == 0, dotDot = std::strcmp(e->name, "..") == 0;
                sawDot |= dot;
                sawDotDot |= dotDot;
                // The listing's own status of each entry (links followed): no second look-up by path.
                const bool isFolder = dot || dotDot || e->isFolder;
                const int32_t size = isFolder ? 0 : e->size;
                const size_t length = std::strlen(e->name);
                // Disk entries are not checked for duplicates, so "A" and "a" from a
                // case-sensitive disk both appear. The set holds back archive names alone.
                if (!Append(e->name, length, isFolder, size)) return false;
                listed.insert(FoldedName(e->name, length));
            }
        }
    }

    // Archive part: one entry per name directly under the folder.
    KxString wanted = Normalised(folder, true);
    // For the root there is no prefix to strip, and each entry's whole name is looked at.
    bool root = wanted.IsEmpty();
    KxString prefix(wanted);
    prefix.Append("/");
    {
        std::lock_guard<std::recursive_mutex> lock(fs->m_lock);
        for (auto& mount : fs->m_mounts)
        {
            KxZipFile& reader = mount->GetReader();
            for (int32_t i = 0; i < reader.GetItemCount(); ++i)
            {
                const KxZipItem* item = reader.GetItem(i);
                const KxString& m = item->GetMatchingName();
                const char* rest;
                if (root)
                {
                    rest = m.GetText();
                }
                else
                {
                    // An entry exactly as long as the prefix is the folder itself and has no child
                    // name to list.
                    if (!PrefixNoCase(m, prefix) || m.GetLength() == prefix.GetLength()) continue;
                    rest = m.GetText() + prefix.GetLength();
                }
                // For folder "fx" the entry "fx/drums/kick.wav" leaves "drums/kick.wav"; the slash
                // at offset 5 gives the name "drums" and marks it as a folder.
                const char* slash = std::strchr(rest, '/');
                size_t length = slash ? static_cast<size_t>(slash - rest) : std::strlen(rest);
                // The insert tests and records in one step, so a hundred files under "drums" yield
                // one entry.
                if (length == 0 || !listed.insert(FoldedName(rest, length)).second) continue;
                // A folder gets the size of the first entry found under it.
                if (!Append(rest, length, slash != nullptr, item->GetSize())) return false;
            }
        }
    }

    if (m_head)
    {
        // Added just when something else was listed, so a folder found nowhere stays empty and
        // OpenDir can answer null.
        if (!sawDot && !Append(".", 1, true, 0)) return false;
        if (!sawDotDot && !Append("..", 2, true, 0)) return false;
    }
    m_cursor = m_head;
    return m_head != nullptr;
}

// ---- disk folder reader ----

bool KxOpenDir::Open(const char* path)
{
    Close();
    m_listing = KxScanFolder(path ? path : "");
    return m_listing != nullptr;
}

const KxOpenDir::Entry* KxOpenDir::Next()
{
    KxFolderEntry* e = KxScanFolderNext(m_listing);
    if (!e) return nullptr;
    // Copies the full field, so the platform entry's name must be at least as large as this one.
    std::memcpy(m_entry.name, e->name, sizeof(m_entry.name));
    m_entry.isFolder = e->isFolder;
    m_entry.size = e->size;
    // The same member is reused by each call, so a caller that keeps a name has to copy it.
    return &m_entry;
}

void KxOpenDir::Close()
{
    // Open and the destructor call this without a check, so the listing may be null here.
    KxScanFolderClose(m_listing);
    m_listing = nullptr;
}
