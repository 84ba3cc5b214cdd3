// The copy of a stream into a sample buffer that the audio converter uses. It is one
// of the toolkit's services (declared in base/KxToolkitServices.h) but needs nothing of
// the toolkit, only the sound context, so it is defined here where the converter can
// link it.
#include <climits>
#include <cstring>

#include "base/KxStream.h"
#include "base/KxToolkitServices.h"
#include "sound/VosContext.h"

int32_t VosStreamToSampleBuffer(VosContext* context, KxStream* stream, int32_t* byteCount, VosSampleBuffer* buffer)
{
    const int32_t n = stream != nullptr ? stream->Tell() : 0;
    if (byteCount != nullptr)
        *byteCount = n;
    if (buffer == nullptr)
        return n;
    *buffer = VosSampleBuffer{nullptr, 0};
    // The block holds n bytes and spare room; a size past 32 bits gets no block.
    if (n <= 0 || context == nullptr || n > INT32_MAX - 9)
        return n;
    context->AllocRawBuffer(n + 9, buffer);
    if (buffer->data == nullptr)
        return n;
    auto* bytes = static_cast<unsigned char*>(buffer->data);
    int32_t done = 0;
    if (stream->Seek(0, 0) == 0)
        while (done < n)
        {
            const int32_t got = stream->Read(bytes + done, n - done);
            if (got <= 0)
                break;
            done += got;
        }
    // What a short stream could not give stays cleared rather than left as it was.
    std::memset(bytes + done, 0, static_cast<size_t>(n + 9 - done));
    return n;
}
