/*
 * Streams over files on disk, one that reads through C stdio and one that writes through a
 * KxSafeFile. Both keep the native path in m_path and share the transfer, tell and seek helpers,
 * which treat a null file as closed. A writer is opened once, written, then ended by Commit or
 * Abandon; its destructor commits if neither was called. One failed write makes a later Commit
 * abandon the file.
 */
#include "base/KxStream.h"

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/KxFile.h"
#include "base/KxSystem.h"
#include "platform/KxPlatformFiles.h"
#include "platform/KxSafeFile.h"

namespace
{
// Copies the path in native separators into the 260-byte field; false when it does not fit.
bool CopyPath(const KxFile& path, char (&field)[260])
{
    KxString native(path.GetPath());
    KxPath::ToNativeSeparators(native);
    // The copy below takes length + 1 bytes, so KX_MAX_PATH must not exceed 259 for the 260-byte
    // field.
    if (native.GetLength() > KX_MAX_PATH || native.GetLength() == 0) return false;
    std::memcpy(field, native.GetText(), static_cast<size_t>(native.GetLength()) + 1);
    return true;
}

FILE* F(void* f)
{
    return static_cast<FILE*>(f);
}

// Reading and writing fail alike without a file; `move` does the transfer.
template <typename Move>
int32_t FileTransfer(void* f, const void* buffer, int32_t count, int32_t& status, Move move)
{
    if (!f)
    {
        status = -1;
        return -1;
    }
    status = 0;
    // Checked before the cast to size_t, which would turn a negative count into a huge one. An
    // empty request is not an error: status stays 0.
    if (count <= 0 || !buffer) return 0;
    return static_cast<int32_t>(move(static_cast<size_t>(count)));
}

int32_t FileTell(void* f)
{
    if (!f) return -1;
    long t = std::ftell(F(f));
    // ftell's own -1 passes through. A position past 2147483647 does not fit the return type and
    // also gives -1.
    return t > INT32_MAX ? -1 : static_cast<int32_t>(t);
}

int32_t FileSeek(void* f, int32_t offset, int32_t whence, int32_t& status)
{
    if (!f || whence < 0 || whence > 2)
    {
        status = -1;
        return -1;
    }
    status = 0;
    // whence is the index into this table, so the range check above must come first.
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return std::fseek(F(f), offset, kWhence[whence]) == 0 ? 0 : -1;
}
} // namespace

// ---- read-only file ----

KxStream_ReadOnly_File::~KxStream_ReadOnly_File()
{
    if (m_file) std::fclose(F(m_file));
}

bool KxStream_ReadOnly_File::Open(const KxFile& path)
{
    KxBase::Init();
    // An open stream refuses a second Open and keeps its current file and path.
    if (m_file) return false;
    if (!CopyPath(path, m_path)) return false;
    // Only a regular file, opened without waiting: a pipe or a device never holds the caller.
    m_file = KxOpenRegularFile(m_path, nullptr);
    return m_file != nullptr;
}

int32_t KxStream_ReadOnly_File::Read(void* buffer, int32_t count)
{
    // fread may return fewer bytes than asked, at end of file or on an error; m_status stays 0 in
    // both cases.
    return FileTransfer(m_file, buffer, count, m_status,
                        [&](size_t n) { return std::fread(buffer, 1, n, F(m_file)); });
}

int32_t KxStream_ReadOnly_File::Tell()
{
    return FileTell(m_file);
}

int32_t KxStream_ReadOnly_File::Seek(int32_t offset, int32_t whence)
{
    return FileSeek(m_file, offset, whence, m_status);
}

KxStream* KxCreateFileReadStream(const KxFile& path)
{
    auto* s = new (std::nothrow) KxStream_ReadOnly_File();
    if (!s) return nullptr;
    if (!s->Open(path))
    {
        s->Release();
        return nullptr;
    }
    return s;
}

// ---- write-only file ----

KxStream_WriteOnly_File::~KxStream_WriteOnly_File()
{
    // After Commit or Abandon m_file is null and this does nothing. To discard the output, call
    // Abandon before the stream is released.
    Commit();
}

bool KxStream_WriteOnly_File::Open(const KxFile& path, bool createFolders)
{
    KxBase::Init();
    if (m_file) return false;
    if (!CopyPath(path, m_path)) return false;
    if (createFolders)
    {
        KxFile parent = KxFile(path.GetContext(), m_path).GetParent();
        // A path that is its own parent has no folder to create. The result of the creation is not
        // looked at; the open below decides.
        if (!parent.IsEmpty() && KxStrICmp(parent.GetText(), m_path) != 0)
            KxCreateFolder(path.GetContext(), parent.GetText());
    }
    auto* file = new (std::nothrow) KxSafeFile();
    if (!file) return false;
    if (file->Open(m_path) != KxSafeFile::kOk)
    {
        delete file;
        return false;
    }
    // Set only once the file is open, so a failed Open leaves the stream closed.
    m_file = file;
    return true;
}

int32_t KxStream_WriteOnly_File::Write(const void* buffer, int32_t count)
{
    // The file is lost at the first failure: no point in filling the disk further.
    if (m_writeFailed) return 0;
    void* f = m_file ? m_file->GetFile() : nullptr;
    // Cleared so that m_writeError cannot pick up a stale value from an earlier call.
    errno = 0;
    const int32_t n = FileTransfer(f, buffer, count, m_status, [&](size_t k) { return std::fwrite(buffer, 1, k, F(f)); });
    // A short write counts as a failure: if 60 of 100 bytes go out, this call returns 60, later
    // calls return 0 and Commit abandons the file.
    if (f && count > 0 && buffer && n != count)
    {
        m_writeError = errno;
        m_writeFailed = true;
    }
    return n;
}

int32_t KxStream_WriteOnly_File::Tell()
{
    return FileTell(m_file ? m_file->GetFile() : nullptr);
}

int32_t KxStream_WriteOnly_File::Seek(int32_t offset, int32_t whence)
{
    return FileSeek(m_file ? m_file->GetFile() : nullptr, offset, whence, m_status);
}

int32_t KxStream_WriteOnly_File::Flush()
{
    if (!m_file)
    {
        m_status = -1;
        return -1;
    }
    return std::fflush(m_file->GetFile());
}

int32_t KxStream_WriteOnly_File::Commit()
{
    if (!m_file) return -1;
    KxSafeFile* file = m_file;
    // Detached first, so a second Commit returns -1 and the destructor has nothing left to end.
    m_file = nullptr;
    int32_t result = -1;
    if (m_writeFailed)
        file->Abandon();
    else
        result = file->Commit() == KxSafeFile::kOk ? 0 : -1;
    // GetTarget must be read before the delete below. The size test leaves room for the NUL: 259
    // bytes fit, 260 do not and m_path stays as it was.
    if (result == 0 && file->GetTarget().size() < sizeof m_path)
        std::memcpy(m_path, file->GetTarget().c_str(), file->GetTarget().size() + 1);
    delete file;
    return result;
}

void KxStream_WriteOnly_File::Abandon()
{
    if (!m_file) return;
    m_file->Abandon();
    delete m_file;
    m_file = nullptr;
}

void KxStream_WriteOnly_File::SetKeepExisting(bool keep)
{
    if (m_file) m_file->SetKeepExisting(keep);
}

KxStream* KxCreateFileWriteStream(const KxFile& path)
{
    return KxFile::OpenForWriting(path, false);
}
