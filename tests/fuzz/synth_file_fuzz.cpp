// Damaged and hostile synth files in each form (share link, ZIP, container):
// truncated tables, huge member counts, members stored by name only,
// documents that name missing members; loaded, saved and reloaded.
#include <cstdint>

#include "base/KxContext.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "tests/fuzz/SynthFuzzContext.h"

namespace {

class SynthFileNullSink : public VosSoftSynthSink
{
public:
    int32_t SetValue(int32_t, const VosSoftSynthLineRecord*) override { return 0; }
    int32_t RegisterBank(const KxBankAssignment* a) override { return a->bank ? 0 : -1; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KxContext* context = SynthFuzzContext();
    if (size > 4 << 20)
        return 0;
    SynthFileNullSink sink;
    {
        KxSampleSynthModel model(context);
        model.SetModule(&sink);
        KxSynthLoadResult result;
        if (model.LoadContainer(data, static_cast<int32_t>(size), &result) == 0)
        {
            model.UpdateDocumentNode();
            model.ApplySampleText(model.GetSampleText().GetText());
        }
        model.GetSampleModel().UnloadAllBanks();
    }
    return 0;
}
