// Texts the mixer reads from outside between runs and from other code: the
// state text of the autosave file, the mix reference header with its
// attributes, and a content metadata file ("brevlin_meta").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "mixer/app/BrevlinSavedState.h"
#include "mixer/app/KxTempo.h"
#include "tests/fuzz/MixFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 17))
        return 0;
    MixFuzzWorld& fuzz = MixFuzzWorld::Get();
    if (!fuzz.ready)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const int32_t length = static_cast<int32_t>(size);

    // The state text: what is read back must be written back the same.
    std::string value;
    if (BrevlinFindStateAttribute(text, length, "bvpath", 254, value))
    {
        KxString again;
        BrevlinAppendStateAttribute(again, "bvpath", value.c_str());
        std::string back;
        if (value.find('\0') == std::string::npos &&
            (!BrevlinFindStateAttribute(again.GetText(), again.GetLength(), "bvpath", 254 * 6, back) || back != value))
            std::abort();
    }
    fuzz.app->RestoreState(text, length);

    // The mix reference header and its attributes.
    BrevlinIsMixReferenceHeader(text, length);
    std::string name;
    if (BrevlinFindReferenceAttribute(text, length, "filename", 254, value) &&
        BrevlinFileNameComponent(value.c_str(), name) &&
        (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == ".."))
        std::abort();
    BrevlinFindReferenceAttribute(text, length, "pak", 254, value);

    // A metadata file: the tempo it gives is one a mix can play.
    static const std::string meta = fuzz.world->Doc("quenvar/media/fuzz/x_brevlin.xml");
    static bool folder = std::system(("mkdir -p '" + fuzz.world->Doc("quenvar/media/fuzz") + "'").c_str()) == 0;
    (void)folder;
    std::ofstream(meta, std::ios::binary | std::ios::trunc).write(text, static_cast<std::streamsize>(size));
    KxTempo tempo;
    KxString root, scale;
    fuzz.app->ReadMetaFile(&tempo, "quenvar/media/fuzz/x_brevlin.xml", &root, &scale);
    if (tempo.GetBpm() < 0 || tempo.GetBpm() > 999 || tempo.GetBeatsPerBar() < 1 || tempo.GetBeatUnit() < 1)
        std::abort();
    return 0;
}
