// Unit parameters come from network texts, synth documents and the clipboard:
// any parameter text, applied between blocks, must leave the amplifier,
// control and reverb/chorus units rendering inside their buffers, without
// undefined behaviour. Input: one byte choosing the unit and the format, then
// up to four parameter texts separated by '|', each followed by two blocks.
#include <cstdint>
#include <string>
#include <vector>

#include "synth/VosSynthSetUp.h"
#include "synth/fx/VosFxFactory.h"

namespace {

const char* const kUnits[] = {"amplifier", "c/amplifier", "c/envelope", "c/random", "reverb", "chorus"};

struct UnitParametersFormat
{
    int32_t rate, channels, frames;
};
const UnitParametersFormat kUnitParametersFormats[] = {{44100, 2, 441}, {48000, 1, 64}, {8000, 2, 7}, {22050, 1, 441}};

bool g_unitParametersSetUp = [] {
    VosSynthSetUp();
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    const char* classId = kUnits[(choice & 0x0F) % (sizeof kUnits / sizeof kUnits[0])];
    const UnitParametersFormat& f = kUnitParametersFormats[(choice >> 4) & 3];
    VosFxInitRecord record{};
    record.size = sizeof record;
    const intptr_t result = VosFxCreateUnit(classId, &record);
    if (VosFxIsError(result) || result == 0)
        return 0;
    VosFxP* unit = reinterpret_cast<VosFxP*>(result);
    const int32_t samples = f.frames * f.channels;
    const VosFxFormat format{sizeof(VosFxFormat), f.rate, f.channels, f.frames, samples, samples * 4};
    unit->SetFormat(&format);

    std::vector<int32_t> block(static_cast<size_t>(samples));
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    for (int text = 0; text < 4 && start <= input.size(); ++text)
    {
        size_t end = input.find('|', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string parameters = input.substr(start, end - start);
        unit->SetParametersText(parameters.c_str());
        if (choice & 0x40)
            unit->SetFormat(&format);  // a format change between texts
        for (int b = 0; b < 2; ++b)
        {
            for (int32_t i = 0; i < samples; ++i)
                block[static_cast<size_t>(i)] = (i & 1 ? 1 : -1) * (0x100000 << (text + b));
            unit->Process(block.data(), nullptr);
        }
        start = end + 1;
    }
    unit->Release();
    return 0;
}
