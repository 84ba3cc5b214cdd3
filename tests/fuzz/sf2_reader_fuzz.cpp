// Reads arbitrary bytes as a SoundFont with the General MIDI bank
// converter's reader: damaged input gives an error, never a read past it.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sf2_to_dls/Sf2Reader.cpp"  // the converter is a program, not a library

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    sf2::File file;
    std::string error;
    if (!sf2::Read(bytes.data(), bytes.size(), &file, &error))
        return 0;
    // Every zone names a sample that exists.
    for (const sf2::Preset& p : file.presets)
        for (const sf2::Zone& z : p.zones)
            if (z.sample < 0 || static_cast<size_t>(z.sample) >= file.samples.size())
                __builtin_trap();
    return 0;
}
