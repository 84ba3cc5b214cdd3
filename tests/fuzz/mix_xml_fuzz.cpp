// Older XML mixes are shared content: tell what the reader takes from one,
// read it into a cleared mix, then write the mix in the compact form and
// read that back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "mixer/mix/BrevlinMixText.h"
#include "mixer/mix/Brevlin_JsonParser.h"
#include "tests/fuzz/MixFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MixFuzzWorld& w = MixFuzzWorld::Get();
    if (!w.ready || size > (1u << 20))
        return 0;
    std::set<std::string> missing;
    BrevlinReadsAsXmlMix(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    w.app->ClearMix();
    w.app->ReadXmlMix("quenvar/x.brevlin", reinterpret_cast<const char*>(data), static_cast<int32_t>(size), &missing);
    KxString written;
    w.app->BuildCompactMix("x.brevlin", written);
    w.app->ClearMix();
    Brevlin_JsonParser again(&w.app->GetMixerState(), "x", written.GetText(), written.GetLength(), &missing, true,
                             false);
    if (!again.Succeeded())
        std::abort();
    return 0;
}
