// Feeds arbitrary text to the tab-text reader of composer documents.
#include "composer/document/Gemvane_File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    Gemvane_File doc(nullptr);
    int32_t result = doc.LoadTabText(text.c_str(), static_cast<int32_t>(text.size()));
    // 0 and -1 are the allowed results; any other value aborts the run.
    if (result != 0 && result != -1)
        std::abort();
    // Runs after -1 too, so the document must stay usable whatever the text held.
    doc.EnsureAllParameterValues();
    return 0;
}
