#pragma once
// The text encodings of the mix forms: effect texts squeezed for the compact
// mix and restored by the mix version that wrote them, JSON escaping and XML
// entities in place, and a track volume from an older mix's linear gain.
// Any thread.
#include <cstdint>

class KxString;

// Double quotes become single quotes, line breaks go, then (one pass each)
// two spaces become one, "> <" becomes "><" and "' p='" becomes "'p='"; the
// result is JSON-escaped.
void SqueezeFxText(KxString& text);
void JsonEscapeInPlace(KxString& text);
// The inverse for readers: without the attribute switch a version of 3 or
// more turns single quotes into double quotes; else a version above 1 or the
// switch decodes XML entities; else (versions 0 and 1) single quotes become
// double quotes and "{" "}" become "<" ">".
void RestoreFxText(KxString& text, bool attribute, int32_t version);
void XmlDecodeInPlace(KxString& text);
// True for a composer document in its compact form (it begins "{"n":[").
bool BrevlinIsCompactDocument(const char* text);
// A cell's embedded composer document as the mix reader stores it: the
// compact form unchanged (entities in it are the document's own); another
// form with only "&amp;" decoded, the inverse of the writer's encoding.
void DecodeEmbeddedDocument(KxString& text);
// " & ' < > as entities (the options writer's attribute values).
void XmlEncodeForAttribute(const char* text, KxString& out);
// The MIDI volume whose gain table entry is the first at least that gain
// (8.24): 0 below the smallest step, 127 from 1.0 up.
int32_t MidiValueFromGain(int32_t gain);
// What the older XML form's reader takes from data, read as that reader
// always read it (up to its first zero byte): a mix when the text's first
// element (after a byte-order mark, white space, declarations and comments)
// is the root "<Brevlin" and the reader takes from the text a global setting
// or a track; whole, or partial when the text ends inside the root or inside
// a span or start tag the reader reads. Anything else is no mix.
// VosAppBrevlin_XmlMix.cpp.
enum class BrevlinXmlMixRead
{
    kNoMix,    // no mix: refused, whatever the reader would take from it
    kWhole,    // every span the reader reads is closed, and the root
    kPartial,  // a mix, cut short
};
BrevlinXmlMixRead BrevlinReadsAsXmlMix(const char* data, int32_t length);
