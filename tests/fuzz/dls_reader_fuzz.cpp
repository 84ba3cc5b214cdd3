// Reads arbitrary bytes as a DLS bank and plays every instrument's lookups
// over them: whatever loads must resolve notes inside its own sample data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/KxMemory.h"
#include "synth/dls/RiffDlsReader.h"
#include "synth/dls/VosMomDls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    // An exact-size copy, so any read past the end reaches the sanitizers.
    std::vector<uint8_t> bytes(data, data + size);
    VosMomDls* module = VosMomDls::CreateAndOpen(bytes.data(), static_cast<int32_t>(size), nullptr);
    if (!module)
        return 0;
    const DlsCollection* c = module->GetCollection();
    for (uint32_t i = 0; i < c->instrumentCount && i < 256; ++i) {
        const DlsInstrument* ins = c->instruments[i];
        for (int key : {0, 36, 60, 127})
            for (int velocity : {1, 127}) {
                DlsNoteData note;
                DlsNoteArticulationInfo a;
                if (module->GetNoteData(ins, key, velocity, &note, 63, &a) != 0 || !note.waveFormat ||
                    !note.sampleData || note.lengthFrames <= 0)
                    continue;
                const uint32_t width = note.waveFormat->bitsPerSample == 16 ? 2 : 1;
                volatile uint8_t last =
                    static_cast<const uint8_t*>(note.sampleData)[static_cast<size_t>(note.lengthFrames) * width - 1];
                (void)last;
                const DlsWaveSample* w = note.waveSample;
                if (w && w->loopCount &&
                    static_cast<uint64_t>(w->loopStart) + w->loopLength > static_cast<uint64_t>(note.lengthFrames))
                    std::abort();
            }
    }
    const intptr_t info = module->GetDescription(0);
    if (info > 0)
        KxFree(reinterpret_cast<void*>(info));
    module->Release();
    return 0;
}
