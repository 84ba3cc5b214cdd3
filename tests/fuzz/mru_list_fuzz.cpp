// Feeds arbitrary bytes to the recent-files reader as the text of mru.xml,
// then writes the list back and reads that again: the round trip must give
// the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/MruList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MruList list(nullptr, "quenvar/sylbrin/mru.xml");
    list.ReadText(reinterpret_cast<const char*>(data), size);
    const std::string written = list.WriteText();
    MruList again(nullptr, "quenvar/sylbrin/mru.xml");
    again.ReadText(written.data(), written.size());
    if (again.GetEntries() != list.GetEntries()) std::abort();
    return 0;
}
