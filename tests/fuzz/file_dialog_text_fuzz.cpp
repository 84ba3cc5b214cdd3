// The file dialog's type filter and its going-up rule run on typed types and
// folder texts and on names read from disk: any bytes must be answered
// without reading outside them, and going up never lengthens a folder by
// more than the one '/' it may append.
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/dialogs/KxDialog_FileDialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string types = input.substr(0, cut);
    const std::string name = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    const bool passes = KxDialog_FileDialog::TypeMatches(types.c_str(), name.c_str());
    // A name without '.' and types without '.' always pass.
    if (!passes && std::string(name.c_str()).find('.') == std::string::npos) __builtin_trap();
    if (!passes && std::string(types.c_str()).find('.') == std::string::npos) __builtin_trap();

    std::string folder = input;
    for (int step = 0; step < 64; ++step)
    {
        std::string parent;
        if (!KxDialog_FileDialog::ParentFolder(folder, parent)) break;
        if (parent.size() > folder.size() + 1) __builtin_trap();
        if (parent == folder) break;
        folder = parent;
    }
    return 0;
}
