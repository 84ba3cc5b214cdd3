/*
 * Turns document bytes into something playable in one of two ways, both at 44100 Hz stereo.
 * VosMomOpenMidiStream opens a node straight on the caller's bytes. VosLoadGemvaneDocument first
 * converts a composer text to a synth container in memory, then opens that container, or bytes
 * that were not composer text, through a memory stream as an output client. The document, streams
 * and buffer it makes on the way are temporary, and only the client is handed to the caller.
 */
#include "sound/streams/VosGemvaneDocumentPlayer.h"

#include <new>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxString.h"
#include "composer/document/Gemvane_File.h"
#include "sound/VosContext.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound/streams/VosAppLibMidistream.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kChannels = 2;
constexpr int32_t kFrames = 1024;

VosMomConfig ConfigFor(VosContext* context)
{
    VosMomConfig config{};
    config.size = sizeof config;
    config.context = context;
    config.format.size = sizeof config.format;
    config.format.sampleRate = kRate;
    config.format.channels = kChannels;
    config.format.bitsPerSample = 0;  // 16
    return config;
}

}  // namespace

VosAppLibMidistream* VosMomOpenMidiStream(VosContext* owner, const uint8_t* data, int32_t size, VosFxFormat* format)
{
    // One block is 1024 frames, so 1024 x 2 = 2048 samples and, at 4 bytes a sample, 8192 bytes.
    const VosFxFormat block{static_cast<int32_t>(sizeof(VosFxFormat)), kRate, kChannels, kFrames,
                            kFrames * kChannels, kFrames * kChannels * 4};
    // Filled in before the input is checked, so the caller has the block format even when the
    // result is null.
    if (format)
        *format = block;
    if (!data || size <= 0)
        return nullptr;
    VosMomConfig config = ConfigFor(owner);
    const VosMidistreamOptions options{8, 0};
    const VosFxInitRecord init{static_cast<int32_t>(sizeof(VosFxInitRecord)), nullptr, 0, 0, owner, {}};
    const VosMomMidifileFlags flags{static_cast<int32_t>(sizeof(VosMomMidifileFlags)), 0, 0, 0, owner};
    return VosAppLibMidistream::CreateAndOpen(&options, &init, &block, data, size, &config, &flags);
}

VosAppLibGenericStreamAom* VosLoadGemvaneDocument(VosContext* context, const uint8_t* data, int32_t size)
{
    if (!context || !data || size <= 0)
        return nullptr;
    KxStream_ReadWrite_Memory* wrapped = nullptr;
    unsigned char* wrappedBytes = nullptr;
    // Bytes that are not composer text skip this branch and reach the stream below unchanged.
    if (IsGemvaneText(data, size, nullptr))
    {
        // The stored forms are read with a NUL after the bytes.
        std::vector<char> text;
        try
        {
            text.assign(data, data + size);
            text.push_back(0);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        // The length passed leaves out the added NUL: for 10 bytes, text holds 11 and size stays
        // 10.
        auto* document = new (std::nothrow) Gemvane_File(context->GetAppContext(), text.data(), size);
        if (!document)
            return nullptr;
        if (document->GetLoadResult() != 0)
        {
            delete document;
            return nullptr;
        }
        wrapped = KxCreateMemoryStream(0);
        KxString error;
        const bool made = wrapped && VosMomVrdWrapDocument(context->GetAppContext(), wrapped, document, &error);
        // Wrapping is over, whether it worked or not, so one delete here serves both outcomes.
        delete document;
        if (!made)
        {
            if (wrapped)
                wrapped->Release();
            return nullptr;
        }
        int32_t length = 0;
        // CopyContents returns a separate block, which outlives the stream released next and is
        // freed with KxFree at the end.
        wrappedBytes = reinterpret_cast<unsigned char*>(wrapped->CopyContents(&length));
        wrapped->Release();
        if (!wrappedBytes || length <= 0)
        {
            KxFree(wrappedBytes);
            return nullptr;
        }
        data = wrappedBytes;
        size = length;
    }
    KxStream* stream = KxCreateMemoryBlockStream(data, size);
    VosAppLibGenericStreamAom* client = nullptr;
    if (stream)
    {
        const VosMomConfig config = ConfigFor(context);
        // The MIDI route copies the bytes at open, so the stream and the
        // wrapped bytes can go once the client is made.
        client = VosAppLibGenericStreamAom::CreateAndOpen(context, "dummy.gemvane", &config, stream, nullptr, 0);
        if (client && client->GetStream()->GetAudioNode())
        {
            // An audio file is no document (and its node would keep reading the stream).
            client->Release();
            client = nullptr;
        }
        stream->Release();
    }
    KxFree(wrappedBytes);
    return client;
}
