// Plays arbitrary bytes as the synthesizer's event stream: channel messages
// to any line (line groups included) and long configuration messages (SP-MIDI
// MIP, General MIDI 2 reverb and chorus) of any length, rendering between
// them, through the module the factory makes over the built-in bank.
#include <cstdint>
#include <cstring>
#include <vector>

#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/VosMomRSoftDls1.h"
#include "tests/fuzz/SynthFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SynthFuzzWorld world(22050, true);
    if (!world.synth || size > 65536)
        return 0;
    VosMomRSoftDls1* synth = world.synth;
    HvSynthEngine* engine = synth->GetEngine();
    synth->Stop();
    engine->SetChannelCount(16 + (size > 0 ? data[0] % 3 : 0) * 8);
    std::vector<int32_t> block(512);
    int32_t messages = 0;
    size_t at = 1;
    while (at < size)
    {
        if (data[at] == 0xF0 && at + 1 < size)
        {
            // A long message: a length byte, then that many bytes (cut at the end).
            const size_t length = data[at + 1];
            const size_t start = at + 2;
            const size_t end = start + length < size ? start + length : size;
            std::vector<uint8_t> copy(data + start, data + end);  // exact size: reads past it are caught
            if (!copy.empty())
                engine->HandleConfigMessage(copy.data(), static_cast<int32_t>(copy.size()));
            at = end;
        }
        else
        {
            uint32_t packed = 0;
            for (size_t i = 0; i < 4 && at + i < size; ++i)
                packed |= uint32_t(data[at + i]) << (8 * i);
            engine->DispatchShort(packed);
            at += 4;
        }
        if (++messages % 8 == 0)
            synth->Render(block.data(), nullptr);
    }
    synth->Render(block.data(), nullptr);
    return 0;
}
