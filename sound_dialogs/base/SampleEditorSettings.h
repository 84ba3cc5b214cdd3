#pragma once
// SampleEditorSettings: the settings block the editor adapters and the
// mixer's synth cells hand the sound-design panels as their `model`. Its
// opener zeroes it, sets `size` and fills what the panel reads; panels pass
// it on unchanged to the sub-panels they open. Plain data.
#include <cstdint>

class VosContext;

struct SampleEditorSettings
{
    int32_t size = sizeof(SampleEditorSettings);
    // The host's sound-system context.
    VosContext* soundContext = nullptr;
    // The folder tried when a sample or DLS file cannot be reloaded from its
    // own path; null or empty for none.
    const char* dataFolder = nullptr;
};
