// Hostile synth files through the model the container handler uses: loaded,
// their own bytes read as voice-network text, saved with their composer
// member and the saved file loaded again.
#include <cstdint>
#include <string>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/modules/VosMomR.h"
#include "synth/documents/VosSynthDocument.h"
#include "tests/fuzz/SynthFuzzContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KxContext* context = SynthFuzzContext();
    // One output for every run: the model sends it line messages only.
    static VosMomR* output = VosMomR::CreateAndOpen(nullptr, nullptr);
    if (size > 4 << 20)
        return 0;
    {
        VosSynthDocument document(context);
        document.SetOutput(output);
        VosMomSynthDocumentMusic music;
        KxString error;
        if (document.Load(data, static_cast<int32_t>(size), &music, &error) == 0)
        {
            const std::string text(reinterpret_cast<const char*>(data), size);
            document.ReadVoiceNetworks(text.c_str());
            document.ReadEffects(text.c_str());
            KxString networks;
            document.GetVoiceNetworksText(&networks);
            const uint8_t* composer = music.composerData ? music.composerData : data;
            const int32_t composerSize = music.composerData ? music.composerSize : static_cast<int32_t>(size);
            KxStream_ReadWrite_Memory* saved = KxCreateMemoryStream(0);
            if (saved && document.Save(composer, composerSize, saved, &error))
            {
                int32_t n = 0;
                char* bytes = saved->CopyContents(&n);
                VosSynthDocument again(context);
                again.Load(reinterpret_cast<const uint8_t*>(bytes), n, &music, &error);
                KxFree(bytes);
            }
            if (saved)
                saved->Release();
        }
    }
    return 0;
}
