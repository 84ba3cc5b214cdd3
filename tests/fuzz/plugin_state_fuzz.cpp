// Feeds arbitrary bytes to the plug-in's state reader, as a host hands back a
// chunk from a project file, and restores what it reads into a document list
// without an engine (paths are looked at, nothing plays). What the program
// guarantees: a block it takes never crashes the restore, and the state the
// list then saves (ours, whatever root was read) comes back from the writer
// and the reader with the same entries. Another program's root is read as
// it is and restores nothing, so it is not written back.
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
    if (!state->hasTagName(kGemvanePluginStateRoot) && documents.GetCount() != 0)
        std::abort();
    std::unique_ptr<juce::XmlElement> saved = documents.SavePluginState();
    juce::MemoryBlock block;
    GemvaneWritePluginState(*saved, block);
    std::unique_ptr<juce::XmlElement> again = GemvaneReadPluginState(block.getData(), block.getSize());
    if (!again || !again->isEquivalentTo(saved.get(), false))
        std::abort();
    return 0;
}
