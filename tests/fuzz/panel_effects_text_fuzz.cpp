// The effects panel's "<effects" reader: effects texts come from synth
// documents and the clipboard. Any text must read or be refused whole
// without undefined behaviour; a refused text leaves the slots as they were,
// and what the writer prints from a read text reads back to the same slots.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sound_dialogs/effects/VosSylbrinPanelTexts.h"
#include "synth/VosSynthSetUp.h"

namespace
{
bool g_panelEffectsSetUp = [] {
    VosSynthSetUp();
    return true;
}();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string slots[kVosEffectsSlotCount];
    for (int32_t i = 0; i < kVosEffectsSlotCount; ++i) slots[i] = "before" + std::to_string(i);
    const int32_t result = VosReadEffectsText(text.data(), static_cast<int32_t>(text.size()), nullptr, slots);
    if (result != 0)
    {
        if (result != kVosPanelTextMalformed) std::abort();
        for (int32_t i = 0; i < kVosEffectsSlotCount; ++i)
            if (slots[i] != "before" + std::to_string(i)) std::abort();
        return 0;
    }
    if (slots[0].rfind("before", 0) == 0) return 0;  // no "<effects": nothing read
    const std::string written = VosWriteEffectsText(slots);
    std::string again[kVosEffectsSlotCount];
    if (VosReadEffectsText(written.data(), static_cast<int32_t>(written.size()), nullptr, again) != 0) std::abort();
    for (int32_t i = 0; i < kVosEffectsSlotCount; ++i)
        if (again[i] != slots[i]) std::abort();
    return 0;
}
