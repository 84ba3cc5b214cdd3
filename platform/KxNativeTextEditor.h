#pragma once

namespace juce
{
class Component;
class TextEditor;
}

// The native multi-line text editor that the text-entry dialog lays over its
// surface. Message thread.

// Creates the editor (multi-line, word wrap, Return starts a new line, focus
// loss ignored) with the UTF-8 text, adds it visibly to parent (when not null)
// at (width * 0.04, height * 0.14), sized width * 0.92 by height * 0.78
// (single-precision products, truncated), and gives it the keyboard focus.
juce::TextEditor* KxCreateNativeTextEditor(juce::Component* parent, const char* text, int width, int height);

// Moves and sizes the editor.
void KxSetNativeEditorBounds(juce::TextEditor* editor, int x, int y, int width, int height);

// Removes the editor from parent (when not null) and deletes it; nothing for null.
void KxDestroyNativeTextEditor(juce::Component* parent, juce::TextEditor* editor);

// The editor's whole text as UTF-8; the result lives until the next call on this thread.
const char* KxNativeTextEditorText(juce::TextEditor* editor);
