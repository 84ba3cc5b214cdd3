// Reads arbitrary bytes as the update check's version file and checks that an
// offered version is made of the numbers read only (digits, dots, minus signs).
#include "editor/GemvaneVersion.h"
#include "editor/app/GemvaneUpdateCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string offered = GemvaneNewerVersion(text, kGemvaneVersionText);
    for (char c : offered)
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-')
            std::abort();
    return 0;
}
