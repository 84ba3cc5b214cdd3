#pragma once
#include "base/KxString.h"

namespace juce
{
class String;
}

// Conversions at the JUCE boundary; both sides hold UTF-8 text here.
KxString KxFromJuceString(const juce::String& text);
juce::String KxToJuceString(const KxString& text);

namespace juce
{
class TextEditor;
}
// The native text editor's whole text (platform/KxNativeTextEditor.h).
KxString KxStringFromNativeTextEditor(juce::TextEditor* editor);
