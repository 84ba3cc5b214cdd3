/*
 * Moves the data through one heap block, freed on every return, until a read returns 0.
 */
#include "sound/dsp/KxStreamCopy.h"

#include <memory>
#include <new>

#include "base/KxStream.h"

int32_t KxStreamCopy(KxStream* source, KxStream* destination, int32_t bufferSize)
{
    if (!source || !destination || bufferSize < 1)
        return -999;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[static_cast<size_t>(bufferSize)]);
    if (!block)
        return -998;
    if (source->Seek(0, 0) != 0)
        return -999;
    int32_t result = -999;
    for (;;) {
        const int32_t got = source->Read(block.get(), bufferSize);
        if (got == 0) {
            result = 0;
            break;
        }
        if (got < 0 || destination->Write(block.get(), got) != got)
            break;
    }
    // A failed read or short write also ends up here, so the blocks written before it are still
    // flushed.
    destination->Flush();
    return result;
}
