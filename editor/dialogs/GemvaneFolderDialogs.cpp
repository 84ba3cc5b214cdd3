/*
 * Helpers style labels and a read-only path field, fit a path into that field, and let the user
 * choose or open a folder. They keep no state of their own. The two folder functions check their
 * conditions first and report refusal, cancelling or failure through an empty file or false.
 */
#include "editor/dialogs/GemvaneFolderDialogs.h"

#include "editor/window/Gemvane_Window.h"
#include "editor/window/IGemvaneLauncher.h"
#include "platform/KxUserFolders.h"

namespace GemvaneFolderDialogs
{
void PaintBackground(juce::Graphics& g, juce::Component&)
{
    g.fillAll(juce::Colour(kBackground));
}

void StyleLabel(juce::Label& label)
{
    label.setFont(juce::Font(15.0f, juce::Font::plain));
    label.setJustificationType(juce::Justification::centredLeft);
    label.setEditable(false, false, false);
    label.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
}

void StyleFolderField(juce::TextEditor& field)
{
    field.setMultiLine(false);
    field.setReturnKeyStartsNewLine(false);
    field.setReadOnly(true);
    field.setColour(juce::TextEditor::backgroundColourId, juce::Colour(kFolderFieldBackground));
    field.setColour(juce::TextEditor::textColourId, juce::Colours::black);
}

void ShowFolderPath(juce::TextEditor& field, const juce::String& path)
{
    // The room is the width less the indent, both borders and 4 spare pixels: a width of 300 with
    // indent 4 and border 1 leaves 290.
    const int room = field.getWidth() - field.getLeftIndent() - 2 * field.getBorder().getLeft() - 4;
    float size = 15.0f;
    while (size > kFolderFieldMinFont && juce::Font(size).getStringWidthFloat(path) > static_cast<float>(room))
        size -= 0.5f;
    field.setFont(juce::Font(size));
    field.setText(path, false);
    // JUCE's setText does nothing when the text is unchanged, so the new size has to be applied to
    // text already in the field.
    field.applyFontToAllText(juce::Font(size));
    field.moveCaretToTop(false);
}

juce::File ChooseFolder(Gemvane_Window* window, const juce::File& start)
{
    // With a window, the window decides whether a chooser may open; without one, the user folders
    // file must be readable.
    if (window != nullptr ? !window->MayShowFileChooser() : !KxJuceCanReadUserDirsFile()) return {};
    const bool wasOnTop = window != nullptr && window->SuspendAlwaysOnTop();
    // JUCE's own chooser: the desktop's would be another program reading our paths.
    juce::FileChooser chooser(kChooseFolderTitle, start, {}, false);
    const bool chosen = chooser.browseForDirectory();
    // Always-on-top is restored before the result is examined, so cancelling restores it too.
    if (window != nullptr) window->ResumeAlwaysOnTop(wasOnTop);
    if (!chosen || !chooser.getResult().isDirectory()) return {};
    return chooser.getResult();
}

// The path is tested for being absolute before a juce::File is made from it, as JUCE expects. Past
// these tests, the result is the launcher's own.
bool ViewFolder(Gemvane_Window* window, const juce::String& path)
{
    // Only an existing folder goes to the desktop: the field may hold anything a file held.
    if (window == nullptr || !juce::File::isAbsolutePath(path) || !juce::File(path).isDirectory()) return false;
    return window->GetLauncher().OpenFolder(path.toStdString());
}
}  // namespace GemvaneFolderDialogs
