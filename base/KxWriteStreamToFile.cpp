#include "base/KxWriteStreamToFile.h"

#include "base/KxFile.h"
#include "base/KxStream.h"
#include "base/KxString.h"

#include <cstdio>
#include <memory>
#include <new>
#include <unistd.h>

namespace {

int32_t CopyInto(KxStream* destination, KxStream* source, int32_t blockSize)
{
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[static_cast<size_t>(blockSize)]);
    if (!block)
        return -998;
    if (source->Seek(0, 0) != 0)
        return -999;
    for (;;) {
        int32_t n = source->Read(block.get(), blockSize);
        if (n < 0)
            return -999;
        if (n == 0)
            break;
        if (destination->Write(block.get(), n) != n)
            return -999;
    }
    return destination->Flush() == 0 ? 0 : -999;
}

} // namespace

int32_t KxWriteStreamToFile(KxContext* context, KxStream* source, const char* path, int32_t blockSize)
{
    if (!source || !path || !*path)
        return -999;
    if (blockSize <= 0)
        blockSize = 1024;
    KxFile target(context, path);
    target.ToNativeSeparators();
    KxString temporary = target.GetPath();
    temporary.AppendFormat(".saving-%ld", static_cast<long>(getpid()));
    KxFile part(context, temporary);

    KxStream* file = KxFile::OpenForWriting(part, false);
    if (!file)
        return -999;
    int32_t result = CopyInto(file, source, blockSize);
    file->Release();
    if (result == 0 && std::rename(part.GetText(), target.GetText()) != 0)
        result = -999;
    if (result != 0)
        std::remove(part.GetText());
    return result;
}
