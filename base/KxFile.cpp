/*
 * Edits path text, answers disk queries, and opens, copies or loads files. The text operations
 * touch only the stored path, while the status queries work on a copy with its separators turned.
 * Reading through a path splits two ways: a leading slash goes straight to disk, anything else to
 * the context's file system. Copying and whole-file loading work on streams and release the ones
 * they open themselves.
 */
#include "base/KxFile.h"

#include <climits>
#include <cstring>
#include <new>

#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "base/KxStream.h"
#include "base/KxSystem.h"
#include "base/KxWriteStreamToFile.h"

namespace
{
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

int32_t LastSeparator(const KxString& s)
{
    // An empty string starts the loop at -1, so it falls straight through to the "none" answer.
    for (int32_t i = s.GetLength() - 1; i >= 0; --i)
        if (IsSeparator(s.GetText()[i])) return i;
    return -1;
}
} // namespace

// ---- path helpers ----

void KxPath::ToNativeSeparators(KxString& path)
{
    path.ReplaceChar('\\', '/');
}

void KxPathToForwardSlashes(KxString& path)
{
    path.ReplaceChar('\\', '/');
}

bool KxIsAbsolutePath(const char* path)
{
    if (!path || !path[0]) return false;
    if (IsSeparator(path[0])) return true;
    // The order of the tests keeps the reads inside the text: path[2] is looked at only once
    // path[1] is known to be a colon. "c:/x" passes, "c:x" and "c:" do not.
    return path[1] == ':' && IsSeparator(path[2]);
}

int KxStat(const KxString& path, KxStatRecord* record)
{
    KxString native(path);
    KxPath::ToNativeSeparators(native);
    // The plain text argument selects the other overload; passing the KxString would call this
    // function again.
    return KxStat(native.GetText(), record);
}

// ---- KxFile ----

KxFile::KxFile(KxContext* context, const char* path) : m_context(context), m_path(path ? path : "") {}
KxFile::KxFile(KxContext* context, const KxString& path) : m_context(context), m_path(path) {}
KxFile::KxFile(KxContext* context) : m_context(context) {}
KxFile::KxFile(KxContext* context, const KxFile& other) : m_context(context), m_path(other.m_path) {}
// The base starts fresh rather than being copied, so only the context and the path carry over.
KxFile::KxFile(const KxFile& other) : KxBase(), m_context(other.m_context), m_path(other.m_path) {}

KxFile& KxFile::operator=(const KxFile& other)
{
    if (this != &other)
    {
        m_context = other.m_context;
        m_path = other.m_path;
    }
    return *this;
}

bool KxFile::Init(const KxString& path)
{
    if (&path != &m_path) m_path = path;
    KxBase::Init();
    return true;
}

void KxFile::AppendComponent(const char* component)
{
    if (!component || !component[0]) return;
    // Only the component's first character decides: "a" with "b" or with "/b" gives "a/b" both
    // times.
    if (!IsSeparator(component[0])) m_path.Append("/");
    m_path.Append(component);
}

void KxFile::AppendPath(const char* component)
{
    if (!component) component = "";
    if (!IsSeparator(component[0])) m_path.Append("/");
    m_path.Append(component);
}

void KxFile::AppendSeparator()
{
    m_path.Append("/");
}

void KxFile::DropTrailingSeparator()
{
    int32_t n = m_path.GetLength();
    // One separator goes per call: "a//" becomes "a/".
    if (n > 0 && IsSeparator(m_path.GetText()[n - 1])) m_path = m_path.Substring(0, n - 1);
}

void KxFile::Normalise(const char* text)
{
    // Working on a copy leaves m_path untouched until the last step, so text may point into this
    // file's own path. "\a\b" ends as "a/b".
    KxString s(text ? text : m_path.GetText());
    if (IsSeparator(s.GetText()[0])) s = s.Substring(1, s.GetLength() - 1);
    s.ReplaceChar('\\', '/');
    m_path = s;
}

void KxFile::ToNativeSeparators()
{
    KxPath::ToNativeSeparators(m_path);
}

bool KxFile::IsAbsolute() const
{
    return KxIsAbsolutePath(m_path.GetText());
}

bool KxFile::SamePath(const KxFile& other) const
{
    return KxStrICmp(m_path.GetText(), other.m_path.GetText()) == 0;
}

KxString KxFile::GetFileName() const
{
    KxString p(m_path);
    KxPath::ToNativeSeparators(p);
    int32_t i = LastSeparator(p);
    // A path ending in a separator has an empty file name; one without separators is its own file
    // name.
    return i < 0 ? p : p.Substring(i + 1, p.GetLength() - i - 1);
}

KxFile KxFile::GetParent() const
{
    KxString p(m_path);
    KxPath::ToNativeSeparators(p);
    int32_t i = LastSeparator(p);
    return KxFile(m_context, i < 0 ? KxString() : p.Substring(0, i));
}

void KxFile::SplitExtension(KxString& name, KxString& extension) const
{
    KxString file = GetFileName();
    // Searching the file name rather than the path keeps dots in folder names out: "a.b/c" has no
    // extension. The last dot counts, so "x.tar.gz" splits into "x.tar" and "gz".
    const char* dot = file.FindLastChar('.');
    if (!dot)
    {
        name = file;
        extension.Clear();
        return;
    }
    // The offset is taken from a pointer into file, so file must not change between the search and
    // this line.
    int32_t at = static_cast<int32_t>(dot - file.GetText());
    name = file.Substring(0, at);
    extension = file.Substring(at + 1, file.GetLength() - at - 1);
}

KxString KxFile::MakeRelativeToDocuments(KxContext* context) const
{
    KxString path(m_path);
    KxPathToForwardSlashes(path);
    KxString docs(KxGetDocumentsFolder(context).GetPath());
    KxPathToForwardSlashes(docs);
    // With "/docs" n is 5, and "/docs/a/b" (9 characters) gives Substring(6, 3), which is "a/b".
    // The documents folder itself is not longer than n and comes back whole.
    int32_t n = docs.GetLength();
    // Only a path inside the folder: "/docs2/a" is not inside "/docs".
    if (path.GetLength() > n && KxStrNCmp(path.GetText(), docs.GetText(), n) == 0 && path.GetText()[n] == '/')
        return path.Substring(n + 1, path.GetLength() - n - 1);
    return path;
}

KxFile KxFile::InDocuments(KxContext* context, const char* name, bool keepAbsolute)
{
    if (!name) name = "";
    // Without keepAbsolute even "/a" is placed under the documents folder.
    if (keepAbsolute && KxIsAbsolutePath(name)) return KxFile(context, name);
    KxFile f = KxGetDocumentsFolder(context);
    f.AppendComponent(name);
    f.ToNativeSeparators();
    return f;
}

KxString KxMakeDocumentsPath(KxContext* context, const char* name)
{
    if (!name) name = "";
    if (KxIsAbsolutePath(name)) return KxString(name);
    KxString docs(KxGetDocumentsFolder(context).GetPath());
    // An empty folder path would count as the start of every name, hence the length test first.
    if (docs.GetLength() > 0 && KxStrNCmp(name, docs.GetText(), docs.GetLength()) == 0) return KxString(name);
    KxString joined(docs);
    joined.Append("/");
    joined.Append(IsSeparator(name[0]) ? name + 1 : name);
    const char* slash = joined.FindLastChar('/');
    if (slash)
    {
        // The part after the last slash is the file's own name and must not become a folder:
        // "/docs/a/b.x" creates "/docs/a".
        KxString folder = joined.Substring(0, static_cast<int32_t>(slash - joined.GetText()));
        KxCreateFolder(context, folder.GetText());
    }
    KxPath::ToNativeSeparators(joined);
    return joined;
}

bool KxFile::Exists() const
{
    KxStatRecord r;
    return KxStat(m_path, &r) == 0;
}

bool KxFile::IsFolder() const
{
    KxStatRecord r;
    return KxStat(m_path, &r) == 0 && (r.mode & KX_STAT_FOLDER) != 0;
}

int32_t KxFile::GetKind() const
{
    KxStatRecord r;
    if (KxStat(m_path, &r) != 0) return 0;
    return (r.mode & KX_STAT_FOLDER) ? KX_STAT_FOLDER : 1;
}

int32_t KxFile::CreateFolder() const
{
    return KxCreateFolder(m_context, m_path.GetText());
}

bool KxFile::Delete() const
{
    return KxDeletePath(m_context, m_path.GetText()) == 0;
}

KxStream* KxFile::OpenForReading() const
{
    KxString p(m_path);
    KxPathToForwardSlashes(p);
    // Only a leading slash counts as absolute here, unlike in KxIsAbsolutePath: "c:/x" goes to the
    // file system.
    if (p.GetText()[0] == '/') return KxCreateFileReadStream(KxFile(m_context, p));
    KxFileSystem* fs = KxFileSystem::ForContext(m_context);
    return fs ? fs->OpenStream(p.GetText()) : nullptr;
}

KxStream* KxFile::OpenForWriting(const KxFile& path, bool createFolders)
{
    auto* s = new (std::nothrow) KxStream_WriteOnly_File();
    if (!s) return nullptr;
    if (!s->Open(path, createFolders))
    {
        // The failed stream has not been handed to anyone, so its reference is dropped here.
        s->Release();
        return nullptr;
    }
    return s;
}

bool KxFile::CopyTo(const KxFile& destination) const
{
    KxStream* in = OpenForReading();
    if (!in) return false;
    // The source comes from OpenForReading, so an archive entry can be copied out to disk as well.
    const int32_t result = KxWriteStreamToFile(m_context, in, destination.GetText(), 64 * 1024);
    in->Release();
    return result == 0;
}

unsigned char* ReadFileToMemory(const char* name, int32_t* size, KxContext* context, KxStream* stream,
                                int32_t maxBytes)
{
    // Cleared before the first return, so each failure leaves a size of 0.
    if (size) *size = 0;
    if (!context) return nullptr;
    KxStream* s = stream;
    if (!s)
    {
        KxFileSystem* fs = KxFileSystem::ForContext(context);
        s = fs ? fs->OpenStream(name, maxBytes) : nullptr;
    }
    // The pointer may carry a result code instead of an address, so this test must come before the
    // first call through it. The code is passed on unchanged.
    if (KxFailed(reinterpret_cast<intptr_t>(s))) return reinterpret_cast<unsigned char*>(s);
    if (!s) return nullptr;

    unsigned char* buffer = nullptr;
    int32_t n = 0;
    bool readFailed = false;
    // A stream that owns its data hands the buffer over without a copy. One above maxBytes also
    // fails the next condition, which wants a stream without its own data, and ends as a failed
    // read.
    if (s->OwnsData() && s->GetSize() <= maxBytes)
    {
        buffer = s->DetachBuffer(&n);
    }
    else if (!s->OwnsData() && s->Seek(0, 2) == 0 && (n = s->Tell()) >= 0 && n <= maxBytes && s->Seek(0, 0) == 0)
    {
        // The extra byte holds the terminator, so an empty file still asks for 1 byte. Widening
        // before the addition keeps the largest n from overflowing.
        buffer = static_cast<unsigned char*>(KxMalloc(static_cast<uint64_t>(n) + 1));
        int32_t got = s->Read(buffer, n);
        if (got != n)
        {
            // A stream that cannot give what it reported is a failed read, not short data.
            KxFree(buffer);
            buffer = nullptr;
            readFailed = true;
        }
        else
        {
            buffer[n] = 0;
        }
    }
    else
    {
        // Reached when the size is over the limit, or when seeking or telling fails.
        readFailed = true;
    }
    // A stream passed in stays the caller's; only one opened here is released.
    if (!stream) s->Release();
    // Tested before the buffer, because a failed read leaves that null too and would otherwise be
    // reported as lack of memory.
    if (readFailed) return nullptr;
    if (!buffer) return reinterpret_cast<unsigned char*>(static_cast<intptr_t>(KX_ERR_NO_MEMORY));
    if (size) *size = n;
    return buffer;
}
