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
// Whether data can be a mix of the older XML form: text as XML has it (no NUL
// but a final one, no control character but tab and line breaks, UTF-8
// outside quoted values) holding that form's root element "<Brevlin" or a
// "<global" or "<track" span. Other texts and bytes are no mix, where the
// marker reader would take them as an empty one (VosAppBrevlin_XmlMix.cpp).
bool BrevlinIsXmlMixText(const char* data, int32_t length);
