// Hostile audio files played through the audio stream node: whatever a reader
// accepts must convert into whole blocks without writing past them, through
// the end, a seek past the end and a second pass.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/KxStream.h"
#include "sound/streams/VosAppLibAudiostream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    KxStream* stream = KxCreateMemoryBlockStream(data, static_cast<int32_t>(size));
    if (!stream)
        return 0;
    // The first byte picks the output: mono or stereo, and a block size.
    const int32_t channels = size > 0 && (data[0] & 1) ? 1 : 2;
    const int32_t frames = size > 0 && (data[0] & 2) ? 256 : 1024;
    const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), 44100, channels, frames, frames * channels,
                             frames * channels * 4};
    VosAudiostreamOpen record{};
    record.size = sizeof record;
    record.outputBitsHint = 16;
    record.outputRate = 44100;
    record.outputChannels = channels;
    record.format = &format;
    record.stream = stream;
    VosAppLibAudiostream* node = VosAppLibAudiostream::CreateAndOpen(&record);
    if (node)
    {
        // A guard word after the block shows a write past it.
        std::vector<int32_t> block(static_cast<size_t>(format.samplesPerBlock) + 1, 0);
        const int32_t guard = 0x5EED5EED;
        for (int pass = 0; pass < 2; ++pass)
        {
            node->Seek(pass ? node->GetLength() + 1000 : 0);
            node->Play(0);
            for (int b = 0; b < 64 && node->GetState() == VosAppLibAudiostream::kPlaying; ++b)
            {
                block.back() = guard;
                node->Process(block.data(), nullptr);
                if (block.back() != guard)
                    __builtin_trap();
            }
            node->Stop();
        }
        node->GetPosition();
        node->GetFileExtension();
        node->Release();
    }
    stream->Release();
    return 0;
}
