/*
 * Hands out a JUCE text editor as a raw pointer that the caller owns from creation until the
 * destroy call. The parent only displays it, since a JUCE component does not delete its children.
 */
#include "platform/KxNativeTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <string>

namespace
{
// The dialog decides when editing ends, not the focus.
class MyJuceTextEditor : public juce::TextEditor
{
public:
    void focusLost(FocusChangeType) override {}
};
} // namespace

juce::TextEditor* KxCreateNativeTextEditor(juce::Component* parent, const char* text, int width, int height)
{
    auto* editor = new MyJuceTextEditor();
    editor->setMultiLine(true, true);
    editor->setReturnKeyStartsNewLine(true);
    editor->setText(juce::String::fromUTF8(text ? text : ""), false);
    if (parent) parent->addAndMakeVisible(editor);
    // For 810 by 610 this gives position (32, 85) and size 745 by 475, the fractions being cut
    // off.
    editor->setBounds(static_cast<int>(static_cast<float>(width) * 0.04f),
                      static_cast<int>(static_cast<float>(height) * 0.14f),
                      static_cast<int>(static_cast<float>(width) * 0.92f),
                      static_cast<int>(static_cast<float>(height) * 0.78f));
    // JUCE can give the focus only to a component that is on screen.
    if (parent && parent->isShowing()) editor->grabKeyboardFocus();
    return editor;
}

void KxSetNativeEditorBounds(juce::TextEditor* editor, int x, int y, int width, int height)
{
    if (editor) editor->setBounds(x, y, width, height);
}

void KxDestroyNativeTextEditor(juce::Component* parent, juce::TextEditor* editor)
{
    if (!editor) return;
    if (parent) parent->removeChildComponent(editor);
    delete editor;
}

const char* KxNativeTextEditorText(juce::TextEditor* editor)
{
    // Kept per thread so the returned pointer stays valid after the return; a null editor gives an
    // empty string.
    thread_local std::string text;
    text = editor ? editor->getText().toStdString() : std::string();
    return text.c_str();
}
