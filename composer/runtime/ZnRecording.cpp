/*
 * Creates, reads out and releases the recording stream; the bytes are copied, so the stream still
 * needs its own release.
 */
#include "composer/runtime/ZnRecording.h"

#include "base/KxMemory.h"
#include "base/KxStream.h"

KxStream* ZnCreateRecordingStream() { return KxCreateMemoryStream(0); }

void ZnTakeRecordingBytes(KxStream* stream, std::vector<uint8_t>& bytes)
{
    // Cleared first, so a stream of another kind leaves an empty vector.
    bytes.clear();
    auto* memory = dynamic_cast<KxStream_ReadWrite_Memory*>(stream);
    if (!memory)
        return;
    int32_t size = 0;
    char* copy = memory->CopyContents(&size);
    if (copy && size > 0)
        bytes.assign(reinterpret_cast<uint8_t*>(copy), reinterpret_cast<uint8_t*>(copy) + size);
    KxFree(copy);
}

void ZnDeleteRecordingStream(KxStream* stream)
{
    if (stream)
        stream->Release();
}
