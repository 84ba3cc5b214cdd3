// Damaged and hostile synth documents: unclosed elements, huge counts and
// voice numbers, long names, articulation and loop values at the limits,
// read against a synth file holding one sample, then written back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "tests/fuzz/SynthFuzzContext.h"

namespace {

class SynthDocumentNullSink : public VosSoftSynthSink
{
public:
    int32_t SetValue(int32_t, const VosSoftSynthLineRecord*) override { return 0; }
    // Answers -1 to an assignment that carries no bank and 0 to the rest, keeping nothing.
    int32_t RegisterBank(const KxBankAssignment* a) override { return a->bank ? 0 : -1; }
};

std::vector<uint8_t> SmallWav()
{
    // A 44-byte header for mono 16-bit PCM at 22050 Hz (0x5622), 44100 bytes a second. The RIFF
    // size 36 + 64 leaves out the first 8 bytes, and 64 data bytes make 32 samples.
    std::vector<uint8_t> f = {'R', 'I', 'F', 'F', 36 + 64, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                              16, 0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
                              'd', 'a', 't', 'a', 64, 0, 0, 0};
    // The cast wraps past 255: i = 37 gives 259, stored as 3.
    for (int i = 0; i < 64; ++i)
        f.push_back(static_cast<uint8_t>(i * 7));
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KxContext* context = SynthFuzzContext();
    static const std::vector<uint8_t> wav = SmallWav();
    // At most 1 MiB, which also keeps the int32_t cast of size in range.
    if (size > 1 << 20)
        return 0;
    // Declared outside the model's block so that it outlives the model, which is given its
    // address.
    SynthDocumentNullSink sink;
    {
        KxSampleSynthModel model(context);
        model.SetModule(&sink);
        VosMomFileNode* sample = model.GetNodes().InsertAt(0);
        void* copy = KxMalloc(wav.size());
        std::memcpy(copy, wav.data(), wav.size());
        sample->SetData(copy, static_cast<int32_t>(wav.size()), true);
        sample->SetName("a.wav");
        VosMomFileNode* text = model.GetNodes().InsertAt(1);
        text->SetName("synth.xml");
        text->kind = VOS_FILENODE_TEXT;
        model.ReadDocument(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
        KxString out;
        model.WriteDocument(nullptr, &out);
        model.GetSampleModel().WriteSampleText(&out);
        // Runs whatever ReadDocument made of the input, while the sink still exists.
        model.GetSampleModel().UnloadAllBanks();
    }
    return 0;
}
