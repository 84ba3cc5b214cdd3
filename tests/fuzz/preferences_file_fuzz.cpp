// Feeds arbitrary bytes to the editor's preferences reader as the text of
// gemvane.dat, over a full preference state, then writes the state back.
// The documents folder is a temporary one (the preference data makes its
// recordings folder there).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxContext.h"
#include "editor/prefs/GemvaneColumnWidths.h"
#include "editor/prefs/GemvanePreferenceData.h"
#include "editor/prefs/GemvanePreferencesFile.h"

namespace
{
struct PreferencesFileWorld
{
    PreferencesFileWorld()
    {
        char folder[] = "/tmp/gemvane_prefs_fuzz_XXXXXX";
        if (mkdtemp(folder) != nullptr) setenv("XDG_DOCUMENTS_DIR", folder, 1);
        data = std::make_unique<GemvanePreferenceData>();
        context.GetOutputDeviceNames().Append(KxString("Wave Out"));
        context.GetInputDeviceNames().Append(KxString("Wave In"));
    }
    std::unique_ptr<GemvanePreferenceData> data;
    GemvaneColumnWidths widths;
    juce::RecentlyOpenedFilesList recent;
    int layoutMode = 1;
    bool checkForUpdate = true;
    KxContext context{"Gemvane", false};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PreferencesFileWorld world;
    GemvanePreferenceState state;
    state.data = world.data.get();
    state.widths = &world.widths;
    state.recent = &world.recent;
    state.layoutMode = &world.layoutMode;
    state.checkForUpdate = &world.checkForUpdate;
    state.context = &world.context;
    state.hosted = size > 0 && (data[0] & 1) != 0;
    // The bytes as the program reads them from the file.
    GemvaneReadPreferencesBytes(std::string(reinterpret_cast<const char*>(data), size), state);
    const juce::String written = GemvaneWritePreferencesText(state);
    return written.isEmpty() ? 1 : 0;
}
