// Plays arbitrary bytes as a DLS bank through the engine's note preparation
// and the wavetable voice: whatever loads must sound inside its own sample
// data, at any key, bend and block, in bounded time. The first bytes choose
// the patch, keys and controls; the bank is an exact-size copy of the input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "synth/VosSynthSetUp.h"
#include "synth/dls/VosMomDls.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/fx/VosFxFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The replay program has no initialiser hook: set up once here.
    static const bool ready = (VosSynthSetUp(), true);
    (void)ready;
    if (size < 8 || size > (1u << 22))
        return 0;
    uint8_t choice[8];
    std::memcpy(choice, data, 8);
    std::vector<uint8_t> bytes(data + 8, data + size);
    VosMomDls* bank = VosMomDls::CreateAndOpen(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr);
    if (!bank)
        return 0;
    HvSynthEngine engine(nullptr);
    engine.SetDlsBank(bank);
    engine.SetSampleRate(choice[0] & 1 ? 22050 : 44100);
    engine.SetReducedBankMode(choice[0] >> 1 & 1);
    engine.SetBankMode(choice[0] >> 2 & 1 ? 8 : 0);
    engine.SetKeyOffset(static_cast<int8_t>(choice[7]));

    VosFxInitRecord record{};
    record.size = sizeof record;
    const intptr_t made = VosFxCreateUnit("tg", &record);
    if (made == 0 || VosFxIsError(made)) {
        bank->Release();
        return 0;
    }
    VosFxP* voice = reinterpret_cast<VosFxP*>(made);
    const int32_t frames = 64 + (choice[1] & 0x7F) * 8;
    const int32_t channels = choice[1] & 0x80 ? 2 : 1;
    const VosFxFormat format{sizeof(VosFxFormat), engine.GetSampleRate(), channels, frames, frames * channels,
                             frames * channels * 4};
    voice->SetFormat(&format);
    voice->SetParameter(1026, choice[6] & 0x7F);         // portamento
    voice->SetParameter(1282, (choice[6] & 0x80) << 17); // start offset
    std::vector<int32_t> block(static_cast<size_t>(frames * channels));
    VoiceBlockControls controls{};
    controls.expressionGain = 0x1000000;

    DlsPatchId patch{};
    patch.program = choice[2] & 0x7F;
    patch.bankLsb = choice[3] & 3;
    patch.drum = choice[2] >> 7;
    for (int n = 0; n < 3; ++n) {
        DlsSampleDataLookup lookup;
        DlsNoteData note;
        DlsNoteArticulationInfo articulation;
        VOS_FXSYNTH_NOTEINFO info;
        DlsSampleDataLookupControllers modulation;
        engine.ResolveProgram(patch, 0, &lookup);
        const int32_t key = (choice[4] + 37 * n) & 0x7F;
        engine.PrepareNote(&lookup, key, 1 + (choice[5] & 0x7F), n ? key - 5 : -1, &note, &articulation, &info,
                           &modulation);
        voice->SetParameter(512, reinterpret_cast<intptr_t>(&info));
        controls.bendOffset = static_cast<int8_t>(choice[3]) * n * (1 << 18);
        for (int b = 0; b < 12; ++b) {
            if (b == 8)
                voice->SetParameter(513, 0);
            voice->Process(block.data(), &controls);
        }
        // A bank going away leaves nothing of it to read.
        if (n == 1)
            voice->SetParameter(1060, reinterpret_cast<intptr_t>(bank));
    }
    voice->Release();
    bank->Release();
    return 0;
}
