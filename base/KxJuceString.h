#pragma once
#include "base/KxString.h"

namespace juce
{
class String;
}

// Conversions at the JUCE boundary; both sides hold UTF-8 text here.
KxString KxFromJuceString(const juce::String& text);
juce::String KxToJuceString(const KxString& text);
