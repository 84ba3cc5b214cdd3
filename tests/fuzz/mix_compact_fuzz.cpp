// Compact mix texts are shared content (files, archives, links): read one
// into a cleared mix, then write the mix and read that back, which must be
// valid whatever the input held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "mixer/mix/Brevlin_JsonParser.h"
#include "tests/fuzz/MixFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MixFuzzWorld& w = MixFuzzWorld::Get();
    if (!w.ready || size > (1u << 20))
        return 0;
    std::set<std::string> missing;
    w.app->ClearMix();
    {
        Brevlin_JsonParser parser(&w.app->GetMixerState(), "quenvar/x.brevlin", reinterpret_cast<const char*>(data),
                                  static_cast<int32_t>(size), &missing, size % 2 == 0, size % 3 == 0);
    }
    KxString written;
    w.app->BuildCompactMix("quenvar/brevlin/paks/User_Content/x.brevlin", written);
    w.app->ClearMix();
    Brevlin_JsonParser again(&w.app->GetMixerState(), "x", written.GetText(), written.GetLength(), &missing, true,
                             false);
    if (!again.Succeeded())
        std::abort();  // the writer made a text its own reader refuses
    return 0;
}
