// "options.xml" and the fixed options are outside text (the user's folder):
// run every reading pass over it, then write what was read and check that
// the written file reads back the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mixer/content/BrevlinOptions.h"
#include "mixer/content/BrevlinPak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // Exactly the input's bytes, no terminator to lean on.
    const char* text = reinterpret_cast<const char*>(data);
    const int32_t length = static_cast<int32_t>(size);
    BrevlinDeviceLimits device;
    device.rate = 48000;
    device.channels = 2;
    BrevlinOptions options;
    BrevlinReadFixedOptionsText(text, length, device, options);
    BrevlinReadOptionsFirstPass(text, length, options);
    BrevlinReadOptionsText(text, length, device, options);
    BrevlinPakList paks;
    for (const char* folder : {"KX_RarAre7", "User_Content", "KX_A_very_long_folder_name_beyond_fifty_seven_bytes_x"})
        paks.Append(BrevlinNewPak(folder));
    BrevlinReadKitFlagsText(text, length, paks);

    KxString written;
    BrevlinWriteOptionsText(options, paks, written);
    BrevlinOptions back;
    BrevlinPakList backPaks;
    for (int32_t i = 0; i < paks.Count(); ++i)
        backPaks.Append(BrevlinNewPak(paks.At(i)->folderName.GetText()));
    BrevlinReadOptionsFirstPass(written.GetText(), written.GetLength(), back);
    BrevlinReadOptionsText(written.GetText(), written.GetLength(), device, back);
    BrevlinReadKitFlagsText(written.GetText(), written.GetLength(), backPaks);
    const bool same = std::strcmp(options.dlsFile.GetText(), back.dlsFile.GetText()) == 0 &&
                      std::strcmp(options.forceSkin.GetText(), back.forceSkin.GetText()) == 0 &&
                      std::strcmp(options.mixdown.name, back.mixdown.name) == 0 &&
                      options.midiVolume == back.midiVolume && options.random.tracks == back.random.tracks;
    if (!same)
        std::abort();
    for (int32_t i = 0; i < paks.Count(); ++i)
        if (paks.At(i)->kitFlag != backPaks.At(i)->kitFlag)
            std::abort();
    return 0;
}
