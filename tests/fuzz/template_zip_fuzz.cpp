// Feeds arbitrary bytes to the template selector's archive code as a user's
// ZIP file in the templates folder: the scan that lists its templates, then
// the choice of each listed template, from the file and from its bytes, with
// the chosen stream read as the window reads a template.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "editor/templates/GemvaneTemplateArchives.h"

namespace
{
// Reads at most this much of a chosen stream: enough to cross every buffer
// of the decoder without making each run slow.
constexpr int kTemplateZipFuzzReadBytes = 1 << 20;

juce::File TemplateZipFuzzFile()
{
    static const juce::File file = [] {
        char folder[] = "/tmp/gemvane_template_zip_fuzz_XXXXXX";
        const char* made = mkdtemp(folder);
        return juce::File(made ? juce::String(made) : juce::String("/tmp")).getChildFile("templates.zip");
    }();
    return file;
}

void ReadChosen(GemvaneOpenTemplate& open)
{
    if (juce::InputStream* stream = open.GetStream())
    {
        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock(bytes, kTemplateZipFuzzReadBytes);
    }
    open.Close();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const juce::File file = TemplateZipFuzzFile();
    if (!file.replaceWithData(data, size)) return 0;
    std::vector<GemvaneTemplateEntry> templates;
    int entries = 0;
    if (GemvaneScanTemplateZip(file, templates, entries) == GemvaneTemplateZipScan::kOk)
        for (const GemvaneTemplateEntry& entry : templates)
        {
            (void)GemvaneTemplateDisplayName(entry.entryName);
            GemvaneOpenTemplate fromFile;
            fromFile.OpenFromFile(file, entry.entryName);
            ReadChosen(fromFile);
            GemvaneOpenTemplate fromBytes;
            fromBytes.OpenFromBytes(data, size, entry.entryName);
            ReadChosen(fromBytes);
        }
    return 0;
}
