#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "base/KxBase.h"
#include "base/KxFile.h"
#include "base/KxMemoryBuffer.h"
#include "base/KxString.h"

class KxContext;
class KxStream;
class KxZipFile_Private;

// One entry of an archive's central directory.
class KxZipItem
{
public:
    KxZipItem(const char* storedName, int32_t size, const int32_t date[6]);
    virtual ~KxZipItem() = default;

    // The name exactly as the archive stores it.
    const KxString& GetStoredName() const { return m_storedName; }
    // The stored name without one leading separator and with "/" separators;
    // lookups compare it without regard to case.
    const KxString& GetMatchingName() const { return m_matchingName; }
    int32_t GetSize() const { return m_size; }
    // year, month (0-11), day, hour, minute, second, reserved 0.
    const int32_t* GetDate() const { return m_date; }

private:
    friend class KxZipFile;
    KxString m_storedName;
    KxString m_matchingName;
    int32_t m_size;
    int32_t m_date[7];
    uint64_t m_directoryOffset = 0;  // where the reader finds this very entry again
    uint64_t m_index = 0;
    uint64_t m_compressedSize = 0;
    int32_t m_method = 0;
};

// ZIP archive reader over a stream, a disk file or a private copy of bytes.
// Damaged archives fail to open or give null entries; nothing reads past the data.
// One reader holds one current position: two threads must not read it at once.
class KxZipFile : public KxBase
{
public:
    explicit KxZipFile(KxContext* context = nullptr);
    ~KxZipFile() override;

    // Builds a reader over the caller's stream (which must outlive it); null on failure.
    static KxZipFile* Create(KxContext* context, KxStream* stream);

    using KxBase::Init;
    // Opens over a stream the caller keeps. False when it is not a readable archive.
    virtual bool OpenOnStream(KxStream* stream);
    // Opens a disk archive, holding no file handle between operations.
    virtual bool OpenFile(const KxFile& path);
    // Opens over a private copy of the bytes.
    virtual bool OpenMemory(const void* bytes, int32_t size);

    // The uncompressed bytes of the first entry whose name matches (case ignored),
    // NUL-terminated, from KxMalloc (free with KxFree), and the size; null when the
    // entry is absent, damaged, larger than 256 MiB or fails its CRC check.
    unsigned char* ReadEntry(const KxFile& name, int32_t* size);
    unsigned char* ReadItem(const KxZipItem& item, int32_t* size);
    // The same bytes handed to `piece` in order, a bounded piece at a time, so a reader
    // that has seen enough stops the inflating (its `piece` returns false). True when
    // every byte was handed on and the CRC check passed; false when damaged or stopped.
    bool ReadItemInPieces(const KxZipItem& item, const std::function<bool(const unsigned char*, int32_t)>& piece);

    // The entries in central-directory order.
    int32_t GetItemCount() const { return static_cast<int32_t>(m_items.size()); }
    const KxZipItem* GetItem(int32_t index) const;
    const KxFile& GetPath() const { return m_path; }

private:
    bool ReadDirectory();
    void CloseLowImpactFile();

    KxFile m_path;
    std::vector<KxZipItem*> m_items;
    KxContext* m_context;
    KxZipFile_Private* m_private = nullptr;
    KxStream* m_source = nullptr;
    int32_t m_entryCount = 0;
    uint64_t m_archiveSize = 0;
    KxMemoryBufferBase<unsigned char> m_copy;
    KxStream* m_memoryStream = nullptr;
};

// Writes a complete ZIP archive (one deflated entry per name and content, in
// order) into a seekable, overwritable stream such as KxStream_ReadWrite_Memory.
// Names must be safe relative names (KxIsSafeRelativeName). The label is only
// handed to the ZIP library. True when every step succeeded.
bool KxZipWriteArchive(KxStream* destination, const char* label, int32_t count, const char* const* names,
                       const KxMemoryBufferBase<unsigned char>* const* contents);
