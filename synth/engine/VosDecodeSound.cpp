/*
 * Decodes a whole encoded sound into one growing PCM block. Both outer entry points end in
 * VosDecodeSoundStream, one by wrapping memory in a stream and the other by taking its data
 * pointer as a stream already. That function picks a reader, pulls blocks through a scratch buffer
 * and appends them until the reader ends, fails or the size limit is reached. Success returns the
 * block's address and failure a small negative code in the same integer, so callers must test for
 * the codes first.
 */
#include "synth/engine/VosDecodeSound.h"

#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/codecs/VosDecode.h"
#include "sound/modules/VosMomLimits.h"

namespace {
constexpr int32_t kFramesPerRead = 1000;
constexpr int32_t kSpareBytes = 8;
}

intptr_t VosDecodeSoundStream(KxStream* stream, VosSoundFormat* format, int32_t* frames)
{
    if (!stream || !format || !frames)
        return -999;
    *format = VosSoundFormat{};
    *frames = 0;
    VosDecodeFormat decoded{};
    VosDecoderChoice choice{};
    const intptr_t chosen = VosChooseDecoderClass(&choice, stream, kFramesPerRead, &decoded, nullptr);
    // The chooser's answer is a reader's address or a code in -1024..-1, so the range is tested
    // before the cast.
    if (chosen == 0 || (chosen >= -1024 && chosen <= -1))
        return -998;
    VosDecode* reader = reinterpret_cast<VosDecode*>(chosen);
    const int32_t readSize = choice.bytesPerBlock;
    // 16-bit stereo gives 16 / 8 x 2 = 4. Sample sizes under 8 bits give 0 and are refused next,
    // which also protects the divisions by this value.
    const int32_t bytesPerFrame = decoded.bitsPerSample / 8 * decoded.channels;
    if (readSize < 1 || bytesPerFrame < 1) {
        reader->Release();
        return -998;
    }
    format->bitsPerSample = decoded.bitsPerSample;
    format->sampleRate = decoded.sampleRate;
    format->channels = decoded.channels;
    format->reserved = decoded.reserved;

    unsigned char* readBuffer = nullptr;
    unsigned char* result = nullptr;
    uint64_t capacity = static_cast<uint64_t>(readSize) + kSpareBytes;
    try {
        readBuffer = static_cast<unsigned char*>(KxMalloc(static_cast<uint64_t>(readSize)));
        result = static_cast<unsigned char*>(KxCalloc(capacity, 1));
    } catch (const std::bad_alloc&) {
        KxFree(readBuffer);
        reader->Release();
        return -998;
    }

    int64_t total = 0;  // frames
    for (;;) {
        const int32_t got = reader->Read(readBuffer);
        // Zero is the end and a negative count an error; both keep what has been decoded, and even
        // no frames at all yields a block to free.
        if (got <= 0)
            break;
        // A reader never delivers more than one read's worth.
        const int64_t n = got > readSize / bytesPerFrame ? readSize / bytesPerFrame : got;
        const int64_t used = total * bytesPerFrame;
        const int64_t needed = (total + n) * bytesPerFrame + kSpareBytes;
        if (needed > kVosMaxDecodedSoundBytes)
            break;
        // Doubling keeps the copies few. With reads of 4000 bytes the first fits the initial 4008;
        // the second needs 8008, so capacity becomes 8016.
        if (static_cast<uint64_t>(needed) > capacity) {
            uint64_t grown = capacity * 2;
            if (grown < static_cast<uint64_t>(needed))
                grown = static_cast<uint64_t>(needed);
            // The cap cannot fall below needed, which was checked against the same limit above.
            if (grown > static_cast<uint64_t>(kVosMaxDecodedSoundBytes))
                grown = static_cast<uint64_t>(kVosMaxDecodedSoundBytes);
            void* bigger = KxRealloc(result, static_cast<uint64_t>(used), grown);
            if (!bigger)
                break;
            result = static_cast<unsigned char*>(bigger);
            capacity = grown;
        }
        std::memcpy(result + used, readBuffer, static_cast<size_t>(n * bytesPerFrame));
        total += n;
    }
    // The spare bytes after the samples are zero whatever the growth left.
    std::memset(result + total * bytesPerFrame, 0, kSpareBytes);
    *frames = static_cast<int32_t>(total);
    reader->Release();
    KxFree(readBuffer);
    return reinterpret_cast<intptr_t>(result);
}

intptr_t DecodeSoundToMemory(const void* data, VosSoundFormat* format, int32_t* frames, int32_t length)
{
    if (!data || length < 1)
        return -999;
    KxStream* stream = nullptr;
    try {
        stream = KxCreateMemoryBlockStream(data, length);
    } catch (const std::bad_alloc&) {
        return -998;
    }
    if (!stream)
        return -998;
    const intptr_t result = VosDecodeSoundStream(stream, format, frames);
    // The decoder leaves the stream to its caller, so it is released here whatever the result.
    stream->Release();
    return result;
}

// The stream stays the caller's: it is neither released nor rewound here.
intptr_t VosDecodeSoundMapStream(const void* data, VosSoundFormat* format, int32_t* frames,
                                 const VosDecodeRequest*)
{
    if (!data)
        return -999;
    return VosDecodeSoundStream(static_cast<KxStream*>(const_cast<void*>(data)), format, frames);
}
