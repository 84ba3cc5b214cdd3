#pragma once
#include <cstdint>

#include "base/KxBase.h"
#include "base/KxBaseLimits.h"
#include "base/KxString.h"
#include "platform/KxPlatformFiles.h"

class KxContext;
class KxStream;

// A path bound to the context that resolves it. The same text may name a file
// on disk or an entry of a mounted archive (the virtual file system decides).
// "/" is the native separator; "\" is accepted on input. Relative names resolve
// against the user's documents folder in the file system, and against the
// process's folder in the plain disk queries and file streams.
// A plain value: one thread at a time, no lock.
class KxFile : public KxBase
{
public:
    KxFile(KxContext* context, const char* path);
    KxFile(KxContext* context, const KxString& path);
    explicit KxFile(KxContext* context = nullptr);
    KxFile(KxContext* context, const KxFile& other);
    KxFile(const KxFile& other);
    KxFile& operator=(const KxFile& other);

    using KxBase::Init;
    // Sets the path (unless it is this file's own path) and marks the object initialised.
    virtual bool Init(const KxString& path);

    KxContext* GetContext() const { return m_context; }
    const KxString& GetPath() const { return m_path; }
    const char* GetText() const { return m_path.GetText(); }
    void SetPath(const char* text) { m_path.Assign(text ? text : ""); }

    // Path text operations.
    void AppendComponent(const char* component);  // nothing for an empty component
    void AppendPath(const char* component);       // "a" + "" gives "a/"
    void AppendSeparator();
    void DropTrailingSeparator();
    // Takes text (or the path), drops one leading separator, turns "\" into "/".
    void Normalise(const char* text = nullptr);
    void ToNativeSeparators();
    bool IsAbsolute() const;
    bool IsEmpty() const { return m_path.IsEmpty(); }
    bool SamePath(const KxFile& other) const;  // ASCII case ignored

    // Derived references.
    KxString GetFileName() const;
    KxFile GetParent() const;
    void SplitExtension(KxString& name, KxString& extension) const;
    KxString MakeRelativeToDocuments(KxContext* context) const;
    static KxFile InDocuments(KxContext* context, const char* name, bool keepAbsolute);

    // Disk queries on the path in native separators; archives are not consulted.
    bool Exists() const;
    bool IsFolder() const;
    int32_t GetKind() const;  // 0 missing, 0x4000 folder, 1 anything else
    int32_t CreateFolder() const;  // 0 on success or when it exists
    bool Delete() const;

    // An absolute path ("/" first) opens from disk; anything else goes through
    // the context's file system (documents folder, then archives). Null on failure.
    KxStream* OpenForReading() const;
    // Write-only disk stream written safely (see KxStream_WriteOnly_File: the
    // file replaces the target when the stream is released), optionally
    // creating the parent folders. Null on failure.
    static KxStream* OpenForWriting(const KxFile& path, bool createFolders);
    // Copies this file to destination (its folders must exist) through a
    // temporary file renamed over it. False when the source does not open,
    // the destination is not a regular file, or any read or write fails
    // (the destination then stays as it was).
    bool CopyTo(const KxFile& destination) const;

private:
    KxContext* m_context;
    KxString m_path;
};

// The path helpers shared by files, streams and the file system.
namespace KxPath
{
// Turns every "\" into "/" (the native separator).
void ToNativeSeparators(KxString& path);
}
void KxPathToForwardSlashes(KxString& path);
// "/" or "\" first, or a byte, ":" and a separator (a drive letter).
bool KxIsAbsolutePath(const char* path);
// Absolute names and names under the documents folder unchanged; otherwise the
// documents folder, "/" and the name, with the folder that will hold it created.
KxString KxMakeDocumentsPath(KxContext* context, const char* name);

// The disk status query on a path in native separators: 0 and the record, or -1.
int KxStat(const KxString& path, KxStatRecord* record);

// Reads a whole named file of at most maxBytes: from the stream when one is
// given (left open), else through the context's file system. The buffer is
// NUL-terminated, from KxMalloc (free with KxFree). Null for no context,
// nothing found or a larger file; the stream's result code when it is one;
// -998 as a pointer when memory ran out. Test the result with KxFailed
// before using it.
unsigned char* ReadFileToMemory(const char* name, int32_t* size, KxContext* context, KxStream* stream = nullptr,
                                int32_t maxBytes = kKxDefaultReadBytes);
