// Network texts and voice-network set texts come from synth documents, MIDI
// file markers and the clipboard: any text must read or be refused without
// undefined behaviour, a network that reads must render, take notes and
// edits, and what its writer prints must read back to the same text.
// Input: one byte choosing set or network and the format, then the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/KxString.h"
#include "synth/VosSynthSetUp.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/network/VosFxM.h"
#include "synth/network/VosFxMS.h"

namespace {

struct NetworkTextFormat
{
    int32_t rate, channels, frames;
};
// Low rates keep small the lines that delays and reverbs size for their
// longest span, so hundreds of units stay quick to set up.
const NetworkTextFormat kNetworkTextFormats[] = {{1000, 2, 7}, {2000, 1, 20}, {1000, 2, 32}, {1000, 1, 1}};

bool g_networkTextSetUp = [] {
    VosSynthSetUp();
    return true;
}();

VosFxP* Make(const char* classId, const std::string& text)
{
    VosFxInitRecord record{};
    record.size = sizeof record;
    record.unitText = text.data();
    record.unitTextLength = static_cast<int32_t>(text.size());
    const intptr_t result = VosFxCreateUnit(classId, &record);
    return VosFxIsError(result) || result == 0 ? nullptr : reinterpret_cast<VosFxP*>(result);
}

void Play(VosFxP* unit, const NetworkTextFormat& f)
{
    const int32_t samples = f.frames * f.channels;
    const VosFxFormat format{sizeof(VosFxFormat), f.rate, f.channels, f.frames, samples, samples * 4};
    unit->SetFormat(&format);
    std::vector<int32_t> block(static_cast<size_t>(samples));
    VOS_FXSYNTH_NOTEINFO note;
    for (int b = 0; b < 6; ++b)
    {
        note.key = 36 + 7 * b;
        note.velocity = 100;
        if (b == 0 || b == 2 || b == 3)
            unit->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
        if (b == 4)
            unit->SetParameter(kVosFxParamNoteOff, reinterpret_cast<intptr_t>(&note));
        for (int32_t i = 0; i < samples; ++i)
            block[static_cast<size_t>(i)] = (i & 1 ? 1 : -1) * (0x100000 << b);
        unit->Process(block.data(), nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    const NetworkTextFormat& f = kNetworkTextFormats[(choice >> 1) & 3];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    if (choice & 1)
    {
        VosFxP* set = Make("quenvar/sylbrin/m/s/class", text);
        if (!set)
            return 0;
        Play(set, f);
        VOS_FXSYNTH_NOTEINFO note;
        set->SetParameter(kVosFxParamReleaseAll, reinterpret_cast<intptr_t>(&note));
        set->SetParameter(kVosFxParamResetAll, reinterpret_cast<intptr_t>(&note));
        set->Release();
        return 0;
    }

    VosFxP* unit = Make("quenvar/sylbrin/m/class", text);
    if (!unit)
        return 0;
    VosFxM* network = static_cast<VosFxM*>(unit);
    Play(network, f);
    // Edits of every record and a first connection, in range or not.
    const int32_t records = network->GetRecordCount();
    for (int32_t r = -1; r <= records; ++r)
    {
        VosFxMInputGainEdit gain{sizeof gain, 0, 0, 0, 0x800000, r};
        network->SetParameter(kVosFxParamInputGain, reinterpret_cast<intptr_t>(&gain));
        VosFxMControlScaleEdit scale{sizeof scale, 0, 0, 0, 1025, 0x800000, r};
        network->SetParameter(kVosFxParamControlScale, reinterpret_cast<intptr_t>(&scale));
        network->SetUnitParametersText(r, "1024=1;");
    }
    Play(network, f);

    // The writer's form reads back to itself.
    KxString written;
    network->WriteText(&written);
    VosFxP* again = Make("quenvar/sylbrin/m/class", written.GetText());
    if (!again)
        std::abort();
    KxString rewritten;
    static_cast<VosFxM*>(again)->WriteText(&rewritten);
    if (!written.Equals(rewritten))
        std::abort();
    again->Release();
    network->Release();
    return 0;
}
