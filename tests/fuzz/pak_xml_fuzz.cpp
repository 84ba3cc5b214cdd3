// "pak.xml" arrives with content paks from anywhere: read its attributes
// with and without a catalogue; every text stays within its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/StringResource.h"
#include "mixer/content/BrevlinPak.h"

// Reads the bytes twice, first with no catalogue and then with one, so both ways of looking up a
// text are run on the same input. The size limit of 64 KiB also keeps the later cast to int32_t
// exact.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (64u << 10))
        return 0;
    // Built on the first input that gets this far, then kept for the life of the process, so later
    // inputs pay no set-up cost.
    static StringResource* catalogue = []
    {
        const std::string text = "CATALOG_START \"en\"\nCATALOG_STRING 1, \"RarAre7\"\nCATALOG_STRING 5, \"Major\"\n"
                                 "CATALOG_STRING 6, \"http://brevlin.org/x\"\nCATALOG_END \"Unknown\"\n";
        auto* c = new StringResource();
        c->LoadText(text.data(), static_cast<int64_t>(text.size()), false, "en");
        return c;
    }();
    const char* text = reinterpret_cast<const char*>(data);
    const int32_t length = static_cast<int32_t>(size);
    for (const StringResource* c : {static_cast<const StringResource*>(nullptr), static_cast<const StringResource*>(catalogue)})
    {
        // A new pak for each pass, so nothing read in the first can satisfy or upset the checks of
        // the second.
        std::unique_ptr<BrevlinPak> pak = BrevlinNewPak("KX_RarAre7");
        BrevlinReadPakText(text, length, c, *pak);
        KxString messages;
        BrevlinPakMessagesPath(text, length, messages);
        // The messages path may be one character longer than the pak's own long texts, 255 against
        // 254.
        if (pak->displayName.GetLength() > 254 || pak->scale.GetLength() > 254 ||
            pak->displayScale.GetLength() > 254 || pak->infoLink.GetLength() > 254 || messages.GetLength() > 255 ||
            pak->root.GetLength() > 2 || pak->tempo.GetBpm() < 1 || pak->tempo.GetBeatsPerBar() < 1 ||
            pak->tempo.GetBeatUnit() < 1)
            std::abort();
    }
    return 0;
}
