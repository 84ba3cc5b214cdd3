// Tracker modules: the parser, the whole song's sequencing and the custom
// bank build must refuse or play any bytes without harm.
#include <cstddef>
#include <cstdint>

#include "synth/tracker/ModModule.h"
#include "synth/tracker/VosMomMidifileMetaMod.h"

namespace {

int32_t Count(void* context, uint32_t, int32_t time)
{
    auto* last = static_cast<int64_t*>(context);
    *last += time;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    ModModule module;
    if (module.Parse(data, static_cast<int32_t>(size)) == 0)
    {
        int64_t sum = 0;
        module.Sequence(&Count, &sum);
    }
    auto* handler = new VosMomMidifileMetaMod();
    handler->Open(data, static_cast<int32_t>(size), nullptr, nullptr);
    handler->Release();
    return 0;
}
