// Feeds arbitrary bytes to the plug-in's state reader, as a host hands back a
// chunk from a project file, and restores what it reads into a document list
// without an engine (paths are looked at, nothing plays). A block the reader
// takes must also come back out of the writer as a block it takes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "plugin/GemvanePluginDocuments.h"
#include "plugin/GemvanePluginState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<juce::XmlElement> state = GemvaneReadPluginState(data, size);
    if (!state)
        return 0;
    GemvanePluginDocuments documents(nullptr, nullptr);
    documents.RestorePluginState(*state);
    juce::MemoryBlock again;
    GemvaneWritePluginState(*state, again);
    if (!GemvaneReadPluginState(again.getData(), again.getSize()))
        std::abort();
    return 0;
}
