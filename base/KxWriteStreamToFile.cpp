/*
 * Copies a stream from its start into a KxSafeFile, one block at a time, and lets Commit put the
 * result in place once the stream has ended.
 */
#include "base/KxWriteStreamToFile.h"

#include "base/KxFile.h"
#include "base/KxStream.h"
#include "base/KxString.h"
#include "platform/KxSafeFile.h"

#include <memory>
#include <new>
#include <string>

int32_t KxWriteStreamToFile(KxContext* context, KxStream* source, const char* path, int32_t blockSize)
{
    if (!source || !path || !*path)
        return -999;
    if (blockSize <= 0)
        blockSize = 1024;
    KxFile target(context, path);
    target.ToNativeSeparators();
    KxSafeFile file;
    const int32_t opened = file.Open(target.GetText());
    if (opened != KxSafeFile::kOk)
        return opened;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[static_cast<size_t>(blockSize)]);
    if (!block)
        return -998;
    if (source->Seek(0, 0) != 0)
        return -999;
    for (;;) {
        const int32_t n = source->Read(block.get(), blockSize);
        if (n < 0)
            return -999;
        // Zero is the end of the stream and the only way to Commit. A short read is no end: just
        // its n bytes are written.
        if (n == 0)
            break;
        if (!file.Write(block.get(), static_cast<size_t>(n)))
            return -999;
    }
    return file.Commit();
}
