#pragma once
// What a document's "Patterns" values will cost once it plays: the sub-patterns and
// nodes the Fixed Pattern parser (patterns/NPattern) makes of each text, counted
// without making them, so a load can refuse a document over kGemvaneMaxPatternElements
// before anything is built. Any thread; allocates nothing.
#include <cstdint>

class Gemvane_File;

// Sub-patterns plus nodes NPattern::Parse makes of the text (null counts as "").
int64_t GemvanePatternElementCount(const char* text);

// The counts of every value of every "Patterns" parameter of the document (each value
// counts its text when it is set): a walk of the document, not of the texts.
int64_t GemvaneDocumentPatternElements(Gemvane_File& document);
