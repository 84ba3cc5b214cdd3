#pragma once
#include <cstdint>

class KxString;

// Namespace-like holder of the XML helpers; never instantiated.
class KxXml
{
public:
    virtual ~KxXml();
};

// Same as KxTextFindQuotedValue (the entry point the layout reader uses).
const char* KxXmlFindQuotedValue(const char* buffer, int32_t length, const char* marker, int32_t markerLength,
                                 int32_t* outLength);
// Same as KxTextFindSpan.
const char* KxXmlFindSpan(const char* buffer, int32_t length, const char* startText, const char* endText,
                          int32_t* outLength);

// Finds "<tag", then "</tag>" after the opening text (ASCII case ignored).
// out receives the whole element, from its "<" to the closing ">". Returns the
// element's byte offset, or -1 with out emptied.
int32_t KxXmlFindElementText(const char* buffer, int32_t length, const char* tag, KxString* out);

// Looks only inside the first tag of the buffer (up to the first ">" after the
// first byte) for pattern (normally name=" ); returns the value start just
// after it and, in outLength, the bytes up to the next double quote (an empty
// value is allowed). Null when not found.
const char* KxXmlFindTagAttribute(const char* buffer, int32_t length, const char* pattern, int32_t patternLength,
                                  int32_t* outLength);

// " & ' < > become &quot; &amp; &apos; &lt; &gt;; everything else is copied.
KxString KxXmlEncodeEntities(const char* text);

// Replaces &amp; &lt; &gt; &quot; &apos; (ASCII case ignored) in one pass;
// any other "&" is copied unchanged. Empty for a length of 0 or less.
KxString KxXmlDecodeEntities(const char* buffer, int32_t length);
