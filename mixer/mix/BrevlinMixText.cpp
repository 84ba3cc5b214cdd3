/*
 * Converts the texts of a mix between their stored and plain forms, and a linear gain into a MIDI
 * volume. Most functions here rewrite the caller's KxString in place, and none keeps state between
 * calls. SqueezeFxText packs an effect text, and RestoreFxText picks the unpacking by version.
 */
#include "mixer/mix/BrevlinMixText.h"

#include <cstring>
#include <string>

#include "base/KxJsonEscape.h"
#include "base/KxString.h"
#include "base/KxXml.h"
#include "sound/dsp/VosDspTables.h"

namespace
{
// Every occurrence of from, left to right in one pass, becomes to.
std::string ReplaceAll(const std::string& text, const char* from, const char* to)
{
    const std::string f(from);
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    // The search resumes behind each match, so a replacement is not scanned again: four spaces
    // squeezed once become two. An empty from would match without advancing and never end.
    for (size_t next; (next = text.find(f, at)) != std::string::npos; at = next + f.size())
    {
        out.append(text, at, next - at);
        out.append(to);
    }
    out.append(text, at, std::string::npos);
    return out;
}

void MapChars(KxString& text, char a, char b)
{
    std::string s = text.GetText();
    for (char& c : s)
        if (c == a) c = b;
    text.Assign(s.c_str());
}
}  // namespace

void SqueezeFxText(KxString& text)
{
    std::string s;
    for (const char* p = text.GetText(); *p; ++p)
    {
        if (*p == '\r' || *p == '\n') continue;
        s.push_back(*p == '"' ? '\'' : *p);
    }
    // The order matters: quotes are already single for the last pattern, and ">  <" must become ">
    // <" before it can become "><".
    s = ReplaceAll(s, "  ", " ");
    s = ReplaceAll(s, "> <", "><");
    s = ReplaceAll(s, "' p='", "'p='");
    text.Assign(KxJsonEscapeStd(s.c_str()).c_str());
}

void JsonEscapeInPlace(KxString& text) { text = KxJsonEscape(text.GetText()); }

void RestoreFxText(KxString& text, bool attribute, int32_t version)
{
    if (!attribute && version >= 3)
    {
        MapChars(text, '\'', '"');
    }
    else if (version > 1 || attribute)
    {
        XmlDecodeInPlace(text);
    }
    else
    {
        MapChars(text, '\'', '"');
        MapChars(text, '{', '<');
        MapChars(text, '}', '>');
    }
}

void XmlDecodeInPlace(KxString& text) { text = KxXmlDecodeEntities(text.GetText(), text.GetLength()); }

bool BrevlinIsCompactDocument(const char* text)
{
    return text && std::strncmp(text, "{\"n\":[", 6) == 0;
}

void DecodeEmbeddedDocument(KxString& text)
{
    if (BrevlinIsCompactDocument(text.GetText()))
        return;
    text.Replace("&amp;", "&");
}

void XmlEncodeForAttribute(const char* text, KxString& out) { out = KxXmlEncodeEntities(text ? text : ""); }

int32_t MidiValueFromGain(int32_t gain)
{
    const int32_t* gains = GetMidiGainTable();
    if (!gains || gain < 1) return 0;
    // Entry 127 is not compared, since a gain above entries 0 to 126 gives 127 anyway.
    for (int32_t v = 0; v < 127; ++v)
        if (gains[v] >= gain) return v;
    return 127;
}
