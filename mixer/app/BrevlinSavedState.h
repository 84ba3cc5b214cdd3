#pragma once
// The two small texts the mixer reads from outside: the state text of the
// autosave file ("<bvstate mode=... bvpath=\"...\" bvpak=\"...\"> </bvstate>")
// and the header of a mix reference ("<?xml version=\"1.0\"?>\n<Brevlin>"
// with the attributes filename and pak). Both may be planted or damaged:
// every reader here is bounded by its length and a value limit. Any thread
// (no state).
#include <cstdint>
#include <string>

class KxString;

// The autosave file in the roaming application-data folder.
constexpr const char* kBrevlinAutosaveName = "brevlin_autosave.xml";

// Appends one space, name, "=\"", the value with "&", "<", ">" and "\""
// escaped, and "\"".
void BrevlinAppendStateAttribute(KxString& out, const char* name, const char* value);
// The value of the last ` name="` in the first length bytes, up to the next
// "\"", with the escapes of the writer undone. False when missing,
// unterminated, holding a control byte, or longer than maxBytes.
bool BrevlinFindStateAttribute(const char* text, int32_t length, const char* name, int32_t maxBytes,
                               std::string& value);
// True when the first 31 bytes are the mix reference header, case ignored.
bool BrevlinIsMixReferenceHeader(const char* text, int32_t length);
// The value of the first ` name="` up to the next "\"" (no escapes), at
// most maxBytes. False when missing, unterminated or too long.
bool BrevlinFindReferenceAttribute(const char* text, int32_t length, const char* name, int32_t maxBytes,
                                   std::string& value);
// The text after its last "/" or "\"; false (out untouched) when that is
// not a plain file name (empty, ".", "..", a control byte or ":").
bool BrevlinFileNameComponent(const char* text, std::string& out);
