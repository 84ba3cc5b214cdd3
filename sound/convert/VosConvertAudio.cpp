/*
 * Transcodes a sound source by pulling blocks from a decoder and pushing them to an encoder. The
 * two sides may use different block lengths, so frames gather in an accumulation buffer and leave
 * in blocks of the encoder's size. VosConvertAudio does this work on a caller's stream; the other
 * two functions wrap it to deliver a memory stream or a sample buffer. Each failure path releases
 * whatever had been created up to that point.
 */
#include "sound/convert/VosConvertAudio.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxToolkitServices.h"
#include "sound/VosResult.h"
#include "sound/codecs/VosDecode.h"

namespace {

// The reader is asked for blocks of this many frames.
constexpr int32_t kReaderFrames = 1000;

}  // namespace

int32_t VosConvertAudio(VosConvertRequest* request, KxStream* output)
{
    if (!request || !request->source || !request->writerConfig)
        return -999;
    VosEncodeConfig* config = request->writerConfig;

    VosDecodeFormat format{};
    VosDecoderChoice choice{};
    VosChooseDecoderClass(&choice, request->source, kReaderFrames, &format, request->decoderInit);
    // The reader field carries either an object pointer or a failure code, so both cases are ruled
    // out before the cast.
    if (choice.reader == 0 || VosFailed(choice.reader))
        return -999;
    auto* reader = reinterpret_cast<VosDecode*>(choice.reader);

    // Bytes in one source frame. Zero, as for a depth below 8 bits, would break the division
    // below, and a block must hold at least one frame.
    const int32_t f = format.bitsPerSample / 8 * format.channels;
    if (f <= 0 || choice.bytesPerBlock < f)
    {
        reader->Release();
        return -999;
    }
    const int32_t readerBytes = choice.bytesPerBlock;
    const int32_t readerFrames = readerBytes / f;

    config->stream = output;
    // The writer's input format is set to what the reader delivers. This changes the caller's
    // config, including an output rate of 0, which takes the source rate.
    config->input.bitsPerSample = format.bitsPerSample;
    config->input.sampleRate = format.sampleRate;
    config->input.channels = format.channels;
    if (config->output.sampleRate == 0)
        config->output.sampleRate = format.sampleRate;
    // With a limit of 1 the output gets no more channels than the source: a mono source asked for
    // stereo stays mono.
    if (request->channelLimit == 1)
        config->output.channels = std::min(format.channels, config->output.channels);

    // Goes in as the reader's block length and comes back as the number of frames the writer wants
    // per call.
    int32_t blockFrames = readerFrames;
    const intptr_t made = CreateAudioEncoder(&blockFrames, config);
    if (made == 0 || VosFailed(made))
    {
        reader->Release();
        return -999;
    }
    auto* writer = reinterpret_cast<VosEncode*>(made);
    const int32_t B = blockFrames;
    if (B <= 0 || B > VOS_ENCODE_MAX_FRAMES)
    {
        writer->Release();
        reader->Release();
        return -999;
    }

    const int64_t blockBytes = static_cast<int64_t>(B) * f;
    // A read starts with fewer than B frames buffered and adds at most readerFrames, so twice the
    // larger block is enough. With B = 505 and 1000 reader frames, at most 1504 are held and there
    // is room for 2000.
    auto* accumulation = static_cast<uint8_t*>(KxMalloc(static_cast<uint64_t>(2 * std::max<int64_t>(blockBytes, readerBytes))));
    if (!accumulation)
    {
        reader->Release();
        writer->Release();
        return -998;
    }
    auto* block = static_cast<uint8_t*>(KxMalloc(static_cast<uint64_t>(blockBytes)));
    if (!block)
    {
        reader->Release();
        writer->Release();
        KxFree(accumulation);
        return -998;
    }

    int32_t buffered = 0;
    uint8_t* position = accumulation;
    bool end = false;
    while (!end)
    {
        if (buffered < B)
        {
            // The leftover frames move to the front to make room for the next read; the ranges can
            // overlap, hence memmove.
            std::memmove(accumulation, position, static_cast<size_t>(buffered) * static_cast<size_t>(f));
            position = accumulation;
            while (buffered < B)
            {
                const int32_t got = reader->Read(accumulation + static_cast<size_t>(buffered) * static_cast<size_t>(f));
                // End of data and a read error both stop the loop, and the frames already buffered
                // are still written.
                if (got < 1)
                {
                    end = true;
                    break;
                }
                // A reader never delivers more than one block; hold it to that.
                buffered += std::min(got, readerFrames);
            }
        }
        if (buffered == 0)
            break;
        // Only the last block can be shorter than B, because the buffer is refilled to at least B
        // until the reader ends.
        const int32_t k = std::min(buffered, B);
        std::memcpy(block, position, static_cast<size_t>(k) * static_cast<size_t>(f));
        VosEncodeWrite(writer, block, k * f);
        position += static_cast<size_t>(k) * static_cast<size_t>(f);
        buffered -= k;
    }

    // The position is taken before the writer is released, since finishing the file can move the
    // stream.
    const int32_t p = output ? output->Tell() : 0;
    request->framesConverted = 0;
    const int32_t q = config->output.channels * config->output.bitsPerSample / 8;
    if (p > 0 && q > 0)
        request->framesConverted = p / q;

    reader->Release();
    writer->Release();  // completes the file
    KxFree(accumulation);
    KxFree(block);
    return 0;
}

// On success the caller owns the stream and must release it; on failure it is released here and
// null is returned.
KxStream* VosConvertAudioToStream(VosConvertRequest* request)
{
    KxStream* stream = KxCreateMemoryStream(INT32_MAX);
    if (!stream || VosFailed(reinterpret_cast<intptr_t>(stream)))
        return nullptr;
    if (VosFailed(VosConvertAudio(request, stream)))
    {
        stream->Release();
        return nullptr;
    }
    return stream;
}

void VosConvertAudioToBuffer(VosConvertRequest* request, int32_t* byteCount, VosSampleBuffer* buffer)
{
    // Cleared first so that each early return leaves a count of 0.
    if (byteCount)
        *byteCount = 0;
    if (!buffer)
        return;
    KxStream* stream = VosConvertAudioToStream(request);
    if (!stream)
    {
        // Null data tells the caller that the conversion failed.
        buffer->data = nullptr;
        return;
    }
    // request and its writerConfig cannot be null here: VosConvertAudio rejects both, and then no
    // stream would have come back.
    auto* context = static_cast<VosContext*>(request->writerConfig->context);
    int32_t n = 0;
    VosStreamToSampleBuffer(context, stream, &n, buffer);
    if (byteCount)
        *byteCount = buffer->data ? n : 0;
    stream->Release();
}
