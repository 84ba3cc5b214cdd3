#pragma once
// The preferences file "gemvane.dat": the editor's settings, its recent files
// and the stored column widths in one XML document. Read once when the window
// is made, written once when it goes. Message thread.
#include <string>
#include <juce_core/juce_core.h>

class GemvaneColumnWidths;
class GemvanePreferenceData;
class KxContext;

namespace juce
{
class RecentlyOpenedFilesList;
}

// Everything the file carries, where it lives in the window.
struct GemvanePreferenceState
{
    GemvanePreferenceData* data = nullptr;
    GemvaneColumnWidths* widths = nullptr;
    juce::RecentlyOpenedFilesList* recent = nullptr;
    int* layoutMode = nullptr;       // 0 floating windows, 1 maximised with tabs
    bool* checkForUpdate = nullptr;
    KxContext* context = nullptr;    // current audio device names and their lists
    bool hosted = false;             // device names are taken without the lists
};

// <application data>/gemvane/gemvane.dat: always written here.
juce::File GemvanePreferencesFile();
// <application data>/data/gemvane.dat: read only, when the first is missing.
juce::File GemvaneOldPreferencesFile();

// Reads a document's text into the state; false (nothing changed) when it has
// no document element.
bool GemvaneReadPreferencesText(const juce::String& text, const GemvanePreferenceState& state);
// Reads the file's bytes into the state: bytes that are not UTF-8 are a
// damaged file and change nothing (false).
bool GemvaneReadPreferencesBytes(const std::string& bytes, const GemvanePreferenceState& state);
// The document's text, children in their fixed order.
juce::String GemvaneWritePreferencesText(const GemvanePreferenceState& state);

// Reads the preferences file, or the old one when the file is missing; a
// missing, oversized or unparsable file leaves every default.
void GemvaneReadPreferences(const juce::File& file, const juce::File& oldFile, const GemvanePreferenceState& state);
// Writes the file through a temporary file beside it renamed over it, so a
// failed write leaves the old file whole. False when nothing was written.
bool GemvaneWritePreferences(const juce::File& file, const GemvanePreferenceState& state);
