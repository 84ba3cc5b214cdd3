#pragma once
// What the preferences dialog and the MIDI file cooker share: their painting,
// the style of their labels and of the read-only folder field, and the folder
// chooser of their Change buttons. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

class Gemvane_Window;

namespace GemvaneFolderDialogs
{
constexpr juce::uint32 kBackground = 0xff99ccff;
constexpr juce::uint32 kFolderFieldBackground = 0xffcbc9c9;
constexpr const char* kChooseFolderTitle = "Select the folder in which you want to save your Gemvane recordings...";

// Fills the dialog with its background colour.
void PaintBackground(juce::Graphics& g, juce::Component& dialog);
// Font height 15, plain, left and vertically centred, not editable.
void StyleLabel(juce::Label& label);
// Single line, Return adds no line, read-only, grey background.
void StyleFolderField(juce::TextEditor& field);
// Shows a folder path in a styled field: dark text on the grey, a font made
// smaller (down to kFolderFieldMinFont) until the path fits, and its start in
// view when it still does not.
void ShowFolderPath(juce::TextEditor& field, const juce::String& path);
constexpr float kFolderFieldMinFont = 10.0f;
// JUCE's own folder chooser (always-on-top suspended meanwhile); the chosen
// folder when it exists and is a folder, else an empty file.
juce::File ChooseFolder(Gemvane_Window* window, const juce::File& start);
// Opens the folder in the file manager when it is an existing folder; false otherwise.
bool ViewFolder(Gemvane_Window* window, const juce::String& path);
}  // namespace GemvaneFolderDialogs
