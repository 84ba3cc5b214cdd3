// The voice-network panel's "<fxms" reader: voice-network texts come from
// synth documents and the clipboard. Any text must read or be refused whole
// without undefined behaviour; counts stay within 0..kVosSylbrinMaxLineVoices,
// a refused text changes nothing, and the writer's text reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sound_dialogs/base/VosSoundDialogLimits.h"
#include "sound_dialogs/effects/VosSylbrinPanelTexts.h"
#include "synth/VosSynthSetUp.h"

namespace
{
bool g_panelVoicesSetUp = [] {
    VosSynthSetUp();
    return true;
}();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t voices[kVosPanelLineCount];
    std::string texts[kVosPanelLineCount];
    for (int32_t i = 0; i < kVosPanelLineCount; ++i) voices[i] = -7;
    const int32_t result =
        VosReadVoiceNetworksText(text.data(), static_cast<int32_t>(text.size()), nullptr, voices, texts);
    if (result != 0)
    {
        if (result != kVosPanelTextMalformed) std::abort();
        for (int32_t i = 0; i < kVosPanelLineCount; ++i)
            if (voices[i] != -7 || !texts[i].empty()) std::abort();
        return 0;
    }
    for (int32_t i = 0; i < kVosPanelLineCount; ++i)
        if (voices[i] < 0 || voices[i] > kVosSylbrinMaxLineVoices)
            std::abort();
    const std::string written = VosWriteVoiceNetworksText(voices, texts);
    int32_t againVoices[kVosPanelLineCount];
    std::string againTexts[kVosPanelLineCount];
    if (VosReadVoiceNetworksText(written.data(), static_cast<int32_t>(written.size()), nullptr, againVoices,
                                 againTexts) != 0)
        std::abort();
    if (VosWriteVoiceNetworksText(againVoices, againTexts) != written) std::abort();
    return 0;
}
