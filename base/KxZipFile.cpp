/*
 * Reads and writes ZIP archives through minizip, whose file callbacks are redirected to a KxStream
 * or to a disk file that is reopened on demand. The ways to open an archive all end in
 * ReadDirectory, which makes a KxZipItem of each usable entry and keeps its directory position.
 * ReadEntry finds an item by name, ReadItem collects it in memory, and ReadItemInPieces checks the
 * claimed sizes, jumps to the position and inflates. All reads move the same minizip handle, so
 * one must finish before the next begins on the same KxZipFile.
 */
#include "base/KxZipFile.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <new>
#include <string>

#include "base/KxMemory.h"
#include "base/KxSafePath.h"
#include "base/KxStream.h"
#include "platform/KxPlatformFiles.h"

namespace
{
// Deflate never expands data by more than about 1032 to 1; a larger claim is damage.
const uint64_t kMaxDeflateRatio = 1032;
// Largest entry read whole into memory; the biggest built-in content is a few MiB.
const uint64_t kMaxEntrySize = 256u << 20;

// ---- callbacks over a KxStream (the stream is the opaque value) ----

voidpf ZCALLBACK StreamOpen(voidpf opaque, const char*, int)
{
    // The stream arrives as the opaque value and becomes minizip's file handle; the file name is
    // ignored.
    return opaque;
}

uLong ZCALLBACK StreamRead(voidpf, voidpf stream, void* buf, uLong size)
{
    // KxStream counts in int32_t. minizip takes fewer bytes than it asked for as an error, so 0
    // reports both a refused size and a failed read.
    if (!stream || size > INT32_MAX) return 0;
    int32_t n = static_cast<KxStream*>(stream)->Read(buf, static_cast<int32_t>(size));
    return n < 0 ? 0 : static_cast<uLong>(n);
}

uLong ZCALLBACK StreamWrite(voidpf, voidpf stream, const void* buf, uLong size)
{
    if (!stream || size > INT32_MAX) return 0;
    int32_t n = static_cast<KxStream*>(stream)->Write(buf, static_cast<int32_t>(size));
    return n < 0 ? 0 : static_cast<uLong>(n);
}

long ZCALLBACK StreamTell(voidpf, voidpf stream)
{
    return stream ? static_cast<KxStream*>(stream)->Tell() : -1;
}

long ZCALLBACK StreamSeek(voidpf, voidpf stream, uLong offset, int origin)
{
    if (!stream || offset > INT32_MAX || origin < 0 || origin > 2) return -1;
    // The ZIP library seeks from the end only with offset 0, where both end conventions agree.
    if (origin == 2 && offset != 0) return -1;
    return static_cast<KxStream*>(stream)->Seek(static_cast<int32_t>(offset), origin);
}

int ZCALLBACK StreamClose(voidpf, voidpf)
{
    // The stream is not minizip's to close: it belongs to the caller or is released through
    // m_memoryStream.
    return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf)
{
    return 0;
}

void FillStreamFunctions(zlib_filefunc_def& f, KxStream* stream)
{
    f.zopen_file = StreamOpen;
    f.zread_file = StreamRead;
    f.zwrite_file = StreamWrite;
    f.ztell_file = StreamTell;
    f.zseek_file = StreamSeek;
    f.zclose_file = StreamClose;
    f.zerror_file = StreamError;
    f.opaque = stream;
}
} // namespace

// A disk archive that holds no file handle between operations: the file is
// opened again at the remembered position when the ZIP library next reads.
class LowImpactStream
{
public:
    // Opens the file once as a test and closes it again, so IsOpenable can answer before minizip
    // is given the object.
    explicit LowImpactStream(const char* path) : m_path(path)
    {
        // A pipe or device named like an archive must not hang a mount.
        FILE* f = KxOpenRegularFile(path, nullptr);
        m_openable = f != nullptr;
        if (f) std::fclose(f);
    }
    virtual ~LowImpactStream() { Close(); }

    bool IsOpenable() const { return m_openable; }
    bool EnsureOpen()
    {
        if (m_file) return true;
        m_file = KxOpenRegularFile(m_path.c_str(), nullptr);
        if (!m_file) return false;
        // A new FILE starts at 0, so the remembered position is restored. After reading 100 bytes
        // from the start and a Close, the next Read reopens the file and goes on at 100.
        if (std::fseek(m_file, m_position, SEEK_SET) != 0)
        {
            Close();
            return false;
        }
        return true;
    }
    long Seek(long offset, int whence)
    {
        // Going back to the start needs no open file: the position is just set to 0 and the next
        // Read opens there.
        if (whence == SEEK_SET && offset == 0)
        {
            Close();
            m_position = 0;
            return 0;
        }
        if (!EnsureOpen() || std::fseek(m_file, offset, whence) != 0) return -1;
        // Recorded after each move, because Tell must still answer, and EnsureOpen resume, once
        // the file is closed.
        m_position = std::ftell(m_file);
        return 0;
    }
    long Read(void* buf, size_t n)
    {
        if (!EnsureOpen()) return -1;
        long got = static_cast<long>(std::fread(buf, 1, n, m_file));
        m_position = std::ftell(m_file);
        return got;
    }
    long Tell() const { return m_file ? std::ftell(m_file) : m_position; }
    int Error() const { return m_file ? std::ferror(m_file) : 0; }
    void Close()
    {
        if (m_file) std::fclose(m_file);
        m_file = nullptr;
    }

private:
    std::string m_path;
    FILE* m_file = nullptr;
    long m_position = 0;
    bool m_openable = false;
};

namespace
{
voidpf ZCALLBACK LowOpen(voidpf, const char* filename, int mode)
{
    // Disk archives are read-only here, so a mode that creates or writes is refused.
    if ((mode & ZLIB_FILEFUNC_MODE_CREATE) || (mode & ZLIB_FILEFUNC_MODE_WRITE)) return nullptr;
    // The name is really the LowImpactStream address that OpenFile passed to unzOpen2; a true path
    // must not reach this callback.
    auto* s = reinterpret_cast<LowImpactStream*>(const_cast<char*>(filename));
    return s && s->EnsureOpen() ? s : nullptr;
}

uLong ZCALLBACK LowRead(voidpf, voidpf stream, void* buf, uLong size)
{
    if (!stream) return 0;
    long n = static_cast<LowImpactStream*>(stream)->Read(buf, size);
    return n < 0 ? 0 : static_cast<uLong>(n);
}

uLong ZCALLBACK LowWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

long ZCALLBACK LowTell(voidpf, voidpf stream)
{
    return stream ? static_cast<LowImpactStream*>(stream)->Tell() : -1;
}

long ZCALLBACK LowSeek(voidpf, voidpf stream, uLong offset, int origin)
{
    if (!stream || offset > LONG_MAX) return -1;
    // minizip's origins 0, 1 and 2 mean start, current and end; the table turns them into the C
    // library's constants.
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return static_cast<LowImpactStream*>(stream)->Seek(static_cast<long>(offset), kWhence[origin]);
}

int ZCALLBACK LowClose(voidpf, voidpf stream)
{
    if (!stream) return -1;
    static_cast<LowImpactStream*>(stream)->Close();  // the reader owns the object itself
    return 0;
}

int ZCALLBACK LowError(voidpf, voidpf stream)
{
    return stream ? static_cast<LowImpactStream*>(stream)->Error() : -1;
}
} // namespace

// The minizip side of one archive. It owns the handle and, for a disk archive, the
// LowImpactStream; with a KxStream behind it lowImpact stays null.
class KxZipFile_Private
{
public:
    virtual ~KxZipFile_Private()
    {
        // unzClose calls LowClose on lowImpact, so the handle has to go while that object still
        // exists.
        if (handle) unzClose(handle);
        delete lowImpact;
    }
    zlib_filefunc_def functions{};
    unzFile handle = nullptr;
    LowImpactStream* lowImpact = nullptr;
};

// ---- KxZipItem ----

KxZipItem::KxZipItem(const char* storedName, int32_t size, const int32_t date[6])
    : m_storedName(storedName), m_size(size)
{
    // The stored name keeps the archive's spelling, and the matching name loses one leading
    // separator: "\fonts\a.ttf" is matched as "fonts/a.ttf".
    KxString matching(storedName);
    if (storedName[0] == '/' || storedName[0] == '\\') matching = matching.Substring(1, matching.GetLength() - 1);
    // Archives made on other systems may separate with "\"; lookups always use "/".
    matching.ReplaceChar('\\', '/');
    m_matchingName = matching;
    for (int i = 0; i < 6; ++i) m_date[i] = date[i];
    m_date[6] = 0;
}

// ---- KxZipFile ----

KxZipFile::KxZipFile(KxContext* context) : m_path(context), m_context(context) {}

KxZipFile::~KxZipFile()
{
    delete m_private;  // closes the ZIP handle before the streams it reads
    for (KxZipItem* item : m_items) delete item;
    // m_copy is a member and is destroyed after this body, so the bytes outlast the stream made on
    // them.
    if (m_memoryStream) m_memoryStream->Release();
}

KxZipFile* KxZipFile::Create(KxContext* context, KxStream* stream)
{
    auto* z = new (std::nothrow) KxZipFile(context);
    if (!z) return nullptr;
    if (!z->OpenOnStream(stream))
    {
        z->Release();
        return nullptr;
    }
    return z;
}

bool KxZipFile::OpenOnStream(KxStream* stream)
{
    KxBase::Init();
    // m_private stays set even when a later step fails, so an object that got that far refuses
    // another open; a retry needs a new KxZipFile.
    if (m_private || !stream) return false;
    m_private = new (std::nothrow) KxZipFile_Private();
    if (!m_private) return false;
    // Borrowed: the destructor does not release it, so the caller must keep the stream alive as
    // long as entries are read.
    m_source = stream;
    int32_t size = stream->GetSize();
    // An unknown size counts as 0, and ReadItemInPieces then refuses every entry that claims
    // compressed bytes.
    m_archiveSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    FillStreamFunctions(m_private->functions, stream);
    m_private->handle = unzOpen2(reinterpret_cast<const char*>(stream), &m_private->functions);
    if (!m_private->handle) return false;
    return ReadDirectory();
}

bool KxZipFile::OpenFile(const KxFile& path)
{
    KxBase::Init();
    if (m_private) return false;
    m_path = KxFile(m_context, path);
    KxString native(path.GetPath());
    KxPath::ToNativeSeparators(native);
    if (native.GetLength() == 0 || native.GetLength() > KX_MAX_PATH) return false;
    KxStatRecord st;
    if (KxStat(native.GetText(), &st) != 0 || (st.mode & KX_STAT_FOLDER)) return false;
    m_archiveSize = static_cast<uint64_t>(st.size);

    m_private = new (std::nothrow) KxZipFile_Private();
    if (!m_private) return false;
    auto* low = new (std::nothrow) LowImpactStream(native.GetText());
    if (!low) return false;
    if (!low->IsOpenable())
    {
        delete low;
        return false;
    }
    // From here the private object owns low, so the failures below only close the file and leave
    // the deletion to its destructor.
    m_private->lowImpact = low;
    zlib_filefunc_def& f = m_private->functions;
    f.zopen_file = LowOpen;
    f.zread_file = LowRead;
    f.zwrite_file = LowWrite;
    f.ztell_file = LowTell;
    f.zseek_file = LowSeek;
    f.zclose_file = LowClose;
    f.zerror_file = LowError;
    f.opaque = nullptr;
    m_private->handle = unzOpen2(reinterpret_cast<const char*>(low), &f);
    if (!m_private->handle)
    {
        low->Close();
        return false;
    }
    return ReadDirectory();
}

bool KxZipFile::OpenMemory(const void* bytes, int32_t size)
{
    KxBase::Init();
    // A second call must not refill m_copy while a stream still stands on its bytes, hence the
    // test of m_memoryStream.
    if (m_private || m_memoryStream || !bytes || size <= 0) return false;
    if (!m_copy.Assign(static_cast<const unsigned char*>(bytes), size)) return false;
    m_memoryStream = KxCreateMemoryBlockStream(m_copy.GetData(), size);
    if (!m_memoryStream) return false;
    return OpenOnStream(m_memoryStream);
}

void KxZipFile::CloseLowImpactFile()
{
    if (m_private && m_private->lowImpact) m_private->lowImpact->Close();
}

bool KxZipFile::ReadDirectory()
{
    unzFile h = m_private->handle;
    unz_global_info64 info;
    if (unzGoToFirstFile(h) != UNZ_OK || unzGetGlobalInfo64(h, &info) != UNZ_OK || info.number_entry > INT32_MAX)
    {
        CloseLowImpactFile();
        return false;
    }
    // The count the archive declares. m_items can be shorter, because entries with unusable names
    // are skipped.
    m_entryCount = static_cast<int32_t>(info.number_entry);
    bool ok = true;
    for (uint64_t index = 0;; ++index)
    {
        unz_file_info64 fi;
        char name[512];
        unz64_file_pos pos;
        if (unzGetCurrentFileInfo64(h, &fi, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK
            || unzGetFilePos64(h, &pos) != UNZ_OK)
        {
            ok = false;
            break;
        }
        // Names that do not fit the buffer (or hold a NUL) are skipped, never cut.
        if (fi.size_filename < sizeof(name) && std::strlen(name) == fi.size_filename && fi.size_filename > 0)
        {
            // tm_mon counts from 0, so January is stored as 0.
            const int32_t date[6] = {static_cast<int32_t>(fi.tmu_date.tm_year), static_cast<int32_t>(fi.tmu_date.tm_mon),
                                     static_cast<int32_t>(fi.tmu_date.tm_mday), static_cast<int32_t>(fi.tmu_date.tm_hour),
                                     static_cast<int32_t>(fi.tmu_date.tm_min), static_cast<int32_t>(fi.tmu_date.tm_sec)};
            // An entry of 3 GiB is listed with size 2147483647. That is above kMaxEntrySize, so it
            // can be seen but not read.
            int32_t size = fi.uncompressed_size >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(fi.uncompressed_size);
            auto* item = new (std::nothrow) KxZipItem(name, size, date);
            if (!item)
            {
                ok = false;
                break;
            }
            // The position lets ReadItemInPieces go straight to the entry instead of walking the
            // directory again.
            item->m_directoryOffset = pos.pos_in_zip_directory;
            item->m_index = pos.num_of_file;
            item->m_compressedSize = fi.compressed_size;
            item->m_method = static_cast<int32_t>(fi.compression_method);
            m_items.push_back(item);
        }
        int r = unzGoToNextFile(h);
        if (r == UNZ_END_OF_LIST_OF_FILE) break;
        if (r != UNZ_OK)
        {
            ok = false;
            break;
        }
    }
    // Failures in the loop come through here too, so the disk file is closed either way. Items
    // added before a failure stay in m_items.
    CloseLowImpactFile();
    return ok;
}

const KxZipItem* KxZipFile::GetItem(int32_t index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

unsigned char* KxZipFile::ReadEntry(const KxFile& name, int32_t* size)
{
    if (size) *size = 0;
    // A linear search in directory order: when stored names repeat, the first one wins.
    for (const KxZipItem* item : m_items)
        if (KxStrICmp(item->GetStoredName().GetText(), name.GetText()) == 0) return ReadItem(*item, size);
    return nullptr;
}

unsigned char* KxZipFile::ReadItem(const KxZipItem& item, int32_t* size)
{
    if (size) *size = 0;
    const uint64_t n = static_cast<uint64_t>(item.m_size);
    unsigned char* out = nullptr;
    uint64_t done = 0;
    // Memory is taken when the first inflated bytes arrive, so an entry refused by its sizes costs
    // no allocation. The pieces never add up to more than n, which keeps the copy inside the
    // block; the extra byte is for the NUL.
    const bool ok = ReadItemInPieces(item, [&](const unsigned char* bytes, int32_t length) {
        if (!out)
        {
            try
            {
                out = static_cast<unsigned char*>(KxMalloc(n + 1));
            }
            catch (const std::bad_alloc&)
            {
                out = nullptr;
            }
            if (!out) return false;
        }
        std::memcpy(out + done, bytes, static_cast<size_t>(length));
        done += static_cast<uint64_t>(length);
        return true;
    });
    // An empty entry delivers no piece. One byte is allocated so that the caller gets a non-null
    // result with size 0, distinct from a failure.
    if (ok && !out && n == 0) out = static_cast<unsigned char*>(KxMalloc(1));
    if (!ok || !out)
    {
        KxFree(out);
        return nullptr;
    }
    out[n] = 0;
    if (size) *size = static_cast<int32_t>(n);
    return out;
}

bool KxZipFile::ReadItemInPieces(const KxZipItem& item, const std::function<bool(const unsigned char*, int32_t)>& piece)
{
    if (!m_private || !m_private->handle) return false;
    // Sizes the data cannot back are refused before anything is inflated.
    const uint64_t n = static_cast<uint64_t>(item.m_size);
    // Compressed data cannot be larger than its archive, and a stored entry (method 0) has equal
    // sizes. With 100 compressed bytes a deflated entry may claim at most 100 * 1032 + 64 =
    // 103264.
    if (n > kMaxEntrySize || item.m_compressedSize > m_archiveSize) return false;
    if (item.m_method == 0 && item.m_compressedSize != n) return false;
    if (item.m_method == Z_DEFLATED && n > item.m_compressedSize * kMaxDeflateRatio + 64) return false;
    if (item.m_method != 0 && item.m_method != Z_DEFLATED) return false;

    unzFile h = m_private->handle;
    unz64_file_pos pos{item.m_directoryOffset, item.m_index};
    bool ok = unzGoToFilePos64(h, &pos) == UNZ_OK && unzOpenCurrentFile(h) == UNZ_OK;
    if (ok)
    {
        constexpr uint64_t kPiece = 64u << 10;
        std::vector<unsigned char> buffer(kPiece);
        uint64_t done = 0;
        while (done < n)
        {
            // Asking for no more than what is left bounds the output by the directory's size. An
            // entry of 150000 bytes is requested as 65536, 65536 and 18928 when each read is
            // filled.
            const uint64_t want = n - done > kPiece ? kPiece : n - done;
            const int got = unzReadCurrentFile(h, buffer.data(), static_cast<unsigned>(want));
            // No data before n is reached means a truncated entry; a false from piece stops the
            // read and also counts as failure. The buffer is reused, so piece must copy what it
            // keeps. It gets its bytes before the CRC is checked and must discard them when this
            // method returns false.
            if (got <= 0 || static_cast<uint64_t>(got) > want || !piece(buffer.data(), got))
            {
                ok = false;
                break;
            }
            done += static_cast<uint64_t>(got);
        }
        // Closing checks the CRC once everything was read; a mismatch is a failed read.
        if (unzCloseCurrentFile(h) != UNZ_OK) ok = false;
    }
    CloseLowImpactFile();
    return ok;
}

// ---- writer ----

bool KxZipWriteArchive(KxStream* destination, const char* label, int32_t count, const char* const* names,
                       const KxMemoryBufferBase<unsigned char>* const* contents)
{
    if (!destination || count < 0 || (count > 0 && (!names || !contents))) return false;
    // Names and contents are all checked before the first write, so one bad entry leaves the
    // destination untouched.
    for (int32_t i = 0; i < count; ++i)
        if (!KxIsSafeRelativeName(names[i]) || !contents[i] || contents[i]->GetSize() < 0) return false;

    // A stream that refuses writes fails here, before the ZIP library allocates entry state.
    if (destination->Write(nullptr, 0) < 0) return false;
    zlib_filefunc_def f{};
    FillStreamFunctions(f, destination);
    // The label serves only as minizip's file name, which StreamOpen ignores; the output goes to
    // the opaque destination.
    zipFile z = zipOpen2(label ? label : "", APPEND_STATUS_CREATE, nullptr, &f);
    if (!z) return false;
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i)
    {
        // Left zeroed, so no clock time gets into the archive.
        zip_fileinfo info{};
        // Negative window bits select raw deflate, since ZIP entries carry no zlib header.
        ok = zipOpenNewFileInZip3(z, names[i], &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0)
             == ZIP_OK;
        // An empty entry skips the write but is still opened and closed, so it appears in the
        // archive.
        if (ok && contents[i]->GetSize() > 0)
            ok = zipWriteInFileInZip(z, contents[i]->GetData(), static_cast<unsigned>(contents[i]->GetSize())) == ZIP_OK;
        if (ok) ok = zipCloseFileInZip(z) == ZIP_OK;
    }
    // Runs after a failed entry too, because it frees the writer as well as writing the central
    // directory. On false the destination may already hold part of an archive, which is for the
    // caller to discard.
    if (zipClose(z, nullptr) != ZIP_OK) ok = false;
    return ok;
}
