#pragma once
#include <cstdint>

#include "base/KxBase.h"
#include "base/KxMemoryBuffer.h"

class KxFile;
class KxSafeFile;

// One operation set for every byte that is read or written in bulk: memory
// blocks, growable memory and disk files. A stream is reference-counted
// (KxBase) and belongs to one thread at a time; it takes no lock.
// Positions and sizes are signed 32-bit: a stream holds at most 2^31 - 1 bytes.
// The status word is -1 after construction, 0 after a successful operation,
// -1 after a failed one.
class KxStream : public KxBase
{
public:
    // Bytes read (0 at the end), or -1.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Bytes written, or -1.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // Current position; -1 when a file stream has no open file.
    virtual int32_t Tell() = 0;
    // whence 0 from the start, 1 from the current position, 2 from the end
    // (memory streams count the offset back from the end). 0, or -1.
    virtual int32_t Seek(int32_t offset, int32_t whence) = 0;
    virtual int32_t GetStatus() = 0;
    // Size in bytes; the position is left where it was.
    virtual int32_t GetSize();
    virtual bool IsValid() { return true; }
    virtual int32_t Flush() { return 0; }
    // Writes the text without its NUL; the result of Write.
    virtual int32_t WriteString(const char* text);
    // Writes the low byte; the result of Write.
    virtual int32_t WriteChar(int value);
    // printf-style with a growing buffer; bytes written (no NUL), -1 when memory runs out.
    virtual int32_t Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Whether the stream owns a memory block that it can hand over.
    virtual bool OwnsData() { return false; }
    // The owned block (the caller frees it with KxFree) and its size; null otherwise.
    virtual unsigned char* DetachBuffer(int32_t* size)
    {
        (void)size;
        return nullptr;
    }

    // The whole contents as a new NUL-terminated array (free with delete[]), the
    // position restored; null with *size 0 when the stream is empty or unreadable.
    unsigned char* ReadAll(int32_t* size);
    // ReadAll into a buffer that adopts the array; an empty read leaves an owned
    // one-byte array of size 0. Returns the size.
    int32_t ReadAllInto(KxMemoryBufferBase<unsigned char>& buffer);
    // Copies source to destination in 1024-byte steps; the sum of the writes' results.
    static int32_t CopyFrom(KxStream* destination, KxStream* source);
};

// Base of the read-only streams: writing answers -1.
class KxStream_ReadOnly : public KxStream
{
public:
    int32_t Write(const void* buffer, int32_t count) override;
};

// Base of the write-only streams: reading answers -1.
class KxStream_WriteOnly : public KxStream
{
public:
    int32_t Read(void* buffer, int32_t count) override;
};

// Read-only stream over a memory block, owned (freed with KxFree) or not.
class KxStream_ReadOnly_MemoryBlock : public KxStream_ReadOnly
{
public:
    ~KxStream_ReadOnly_MemoryBlock() override;
    bool Init() override { return false; }  // made only through Open
    bool Open(const void* data, int32_t size, bool owns);

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Tell() override { return m_position; }
    int32_t Seek(int32_t offset, int32_t whence) override;
    int32_t GetStatus() override { return m_status; }
    bool OwnsData() override { return m_owns; }
    unsigned char* DetachBuffer(int32_t* size) override;

private:
    bool m_owns = false;
    unsigned char* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_position = 0;
    int32_t m_status = -1;
};

// Growable read-write memory stream in 1024-byte chunks. Growing never moves
// written bytes; only the chunk table grows. Writing after a seek overwrites.
class KxStream_ReadWrite_Memory : public KxStream_WriteOnly
{
public:
    enum { CHUNK_SIZE = 1024 };

    KxStream_ReadWrite_Memory();
    ~KxStream_ReadWrite_Memory() override;
    bool Init() override { return false; }  // made only through Open
    // limit 0 means unlimited.
    bool Open(int32_t sizeLimit);

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Tell() override { return m_position; }
    int32_t Seek(int32_t offset, int32_t whence) override;
    int32_t GetStatus() override { return m_status; }
    int32_t GetSize() override { return m_size; }
    // The whole contents as a new NUL-terminated block from KxMalloc (free with
    // KxFree); the position is left at the end.
    char* CopyContents(int32_t* size);
    int32_t GetChunkCount() const { return m_chunkCount; }

private:
    struct Chunk
    {
        unsigned char bytes[CHUNK_SIZE];
    };
    void Copy(void* out, const void* in, int32_t count, bool toChunks);

    Chunk** m_chunks = nullptr;
    int32_t m_capacity = 0;  // table entries allocated (grows geometrically)
    int32_t m_chunkCount = 0;
    int32_t m_status = -1;
    int32_t m_position = 0;
    int32_t m_size = 0;
    int32_t m_limit = 0;
};

// Disk file read with the buffered file functions ("rb"). A name that misses
// on disk falls back to a case-insensitive match.
class KxStream_ReadOnly_File : public KxStream_ReadOnly
{
public:
    ~KxStream_ReadOnly_File() override;
    bool Init() override { return false; }  // made only through Open
    // False when the path is longer than 259 bytes or the file does not open;
    // only a regular file opens (a pipe or a device is refused without waiting).
    bool Open(const KxFile& path);

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Tell() override;
    int32_t Seek(int32_t offset, int32_t whence) override;
    int32_t GetStatus() override { return m_status; }

private:
    void* m_file = nullptr;  // FILE*
    char m_path[260] = {};
    int32_t m_status = -1;
};

// Disk file written safely (KxSafeFile): the bytes go to a temporary file
// beside the target, which replaces the target when the stream is released
// after writes that all succeeded; after a failed write, or a process killed
// meanwhile, the target stays as it was. A target that exists and is not a
// regular file (a link, a folder) does not open.
class KxStream_WriteOnly_File : public KxStream_WriteOnly
{
public:
    ~KxStream_WriteOnly_File() override;
    bool Init() override { return false; }  // made only through Open
    // With createFolders, the parent folder and its missing parents are made first.
    bool Open(const KxFile& path, bool createFolders);

    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Tell() override;
    int32_t Seek(int32_t offset, int32_t whence) override;
    int32_t GetStatus() override { return m_status; }
    int32_t Flush() override;
    // Puts the file in place now: 0, or -1 when any write failed or the file
    // could not be put in place (the target then stays as it was).
    int32_t Commit();
    // Before the commit: never replace a file at the target (it may have
    // appeared meanwhile); a numbered name is used instead (KxSafeFile).
    void SetKeepExisting(bool keep);
    // Drops what was written; the target stays as it was.
    void Abandon();
    // The path the file went to (after the commit) or will go to.
    const char* GetPlacedPath() const { return m_path; }
    // A write failed (the file will not be put in place; later writes do
    // nothing); the error number of that first failure (0 when unknown).
    bool HasWriteFailed() const { return m_writeFailed; }
    int GetWriteError() const { return m_writeError; }

private:
    KxSafeFile* m_file = nullptr;
    char m_path[260] = {};
    int32_t m_status = -1;
    bool m_writeFailed = false;
    int m_writeError = 0;
};

// Creation functions: the stream, which the caller releases, or null.
KxStream* KxCreateMemoryBlockStream(const void* data, int32_t size);  // not owned; must outlive the stream
KxStream_ReadWrite_Memory* KxCreateMemoryStream(int32_t limit);      // 0 = unlimited
KxStream* KxCreateFileReadStream(const KxFile& path);
KxStream* KxCreateFileWriteStream(const KxFile& path);

// Forwarders used by the codecs (the count comes before the buffer).
KxStream* KxStreamPutChar(KxStream* stream, int byte);
int32_t KxStreamRead(KxStream* stream, int32_t count, void* buffer);
int32_t KxStreamSeek(KxStream* stream, int32_t offset, int32_t whence);
int32_t KxStreamTell(KxStream* stream);
