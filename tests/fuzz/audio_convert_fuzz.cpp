// The audio converter over any bytes: whatever reader the content picks, the
// pump into the raw and WAV writers must end without harm.
#include <cstddef>
#include <cstdint>

#include "base/KxStream.h"
#include "sound/convert/VosConvertAudio.h"

namespace {

size_t Discard(const void*, size_t size, size_t count, void*)
{
    return size * count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        KxStream* source = KxCreateMemoryBlockStream(data, static_cast<int32_t>(size));
        if (!source)
            return 0;
        VosEncodeConfig config{};
        config.size = sizeof config;
        config.formatName = pass == 0 ? "raw" : "wav";
        config.output = {pass == 0 ? 32 : 16, pass == 0 ? 0 : 22050, 2, 0};
        VosConvertRequest request;
        request.source = source;
        request.writerConfig = &config;
        request.channelLimit = 1;
        if (pass == 0)
        {
            // The raw writer hands its output to the callback; the stream stays empty.
            KxStream* out = KxCreateMemoryStream(0);
            config.writeCallback = &Discard;
            VosConvertAudio(&request, out);
            out->Release();
        }
        else if (KxStream* out = VosConvertAudioToStream(&request))
        {
            out->Release();
        }
        source->Release();
    }
    return 0;
}
