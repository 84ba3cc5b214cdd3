/*
 * Carries text across the JUCE boundary as UTF-8, in both directions.
 */
#include "base/KxJuceString.h"

#include <juce_core/juce_core.h>

KxString KxFromJuceString(const juce::String& text)
{
    juce::CharPointer_UTF8 utf8 = text.toUTF8();
    // The byte size includes the terminating zero, so "abc" measures 4 and gives length 3.
    return KxString(utf8.getAddress(), static_cast<int32_t>(utf8.sizeInBytes() - 1));
}

juce::String KxToJuceString(const KxString& text)
{
    return juce::String::fromUTF8(text.GetText());
}

#include "platform/KxNativeTextEditor.h"

KxString KxStringFromNativeTextEditor(juce::TextEditor* editor)
{
    return KxString(KxNativeTextEditorText(editor));
}
