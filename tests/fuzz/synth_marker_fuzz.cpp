// Marker texts, effects texts and voice-network set texts from hostile files:
// the input is split at 0x01 bytes into pieces; a piece's first byte says how
// it reaches the engine ('E' effects text, 'V' voice-network text, 'P' a unit
// parameter text of a line network, anything else a marker event played
// through the module's queue). Notes play between pieces, so whatever was
// built is rendered. Every piece is an exact-size copy: reads past it are caught.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/VosMomRSoftDls1.h"
#include "tests/fuzz/SynthFuzzWorld.h"

namespace {

void PlayNotes(VosMomRSoftDls1* synth, std::vector<int32_t>* block)
{
    const int32_t now = synth->GetTime();
    for (uint32_t line = 0; line < 4; ++line)
    {
        synth->SendMessage(0x603C90u | line, now);
        synth->SendMessage(0x003C80u | line, now + 30);
    }
    for (int i = 0; i < 2; ++i)
        synth->Render(block->data(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A low rate keeps delay lines small, so many networks stay quick.
    static SynthFuzzWorld world(2000, false);
    if (!world.synth || size > 65536)
        return 0;
    VosMomRSoftDls1* synth = world.synth;
    HvSynthEngine* engine = synth->GetEngine();
    synth->Stop();
    synth->Start();
    // A fresh engine state: no networks, sets or drum lines from the last input.
    static const char kClear[] = "<effects a=\"1\"></effects>";
    engine->ReadEffectsText(kClear, static_cast<int32_t>(sizeof kClear - 1));
    for (int32_t line = 0; line < engine->GetLineCount(); ++line)
        engine->SetLineVoiceNetwork(line, nullptr);
    engine->SetChannelCount(16);

    std::vector<int32_t> block(512);
    size_t at = 0;
    while (at < size)
    {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, 0x01, size - at));
        const size_t stop = end ? static_cast<size_t>(end - data) : size;
        if (stop > at)
        {
            const uint8_t route = data[at];
            std::vector<char> text(data + at + 1, data + stop);  // exact size
            const int32_t n = static_cast<int32_t>(text.size());
            if (route == 'E')
                engine->ReadEffectsText(text.data(), n);
            else if (route == 'V')
                engine->ReadVoiceNetworkText(text.data(), n);
            else if (route == 'P' && n >= 2)
            {
                const std::string parameters(text.begin() + 2, text.end());
                engine->SetNetworkParameterText(static_cast<int8_t>(text[0]) % 20, text[1] % 8, parameters.c_str(),
                                                1);
            }
            else
            {
                std::vector<uint8_t> marker = {0xFF, 0x06};
                marker.insert(marker.end(), data + at + 1, data + stop);
                synth->SendData(reinterpret_cast<intptr_t>(marker.data()), static_cast<int32_t>(marker.size()),
                                synth->GetTime());
                synth->Render(block.data(), nullptr);
            }
            PlayNotes(synth, &block);
        }
        at = stop + 1;
    }
    return 0;
}
