#pragma once
#include <cstdint>

class Codecs;

// Content by file name: the class of a content file (what it plays), the
// display name and the short name of a cell's content, and the file-type
// tests behind them. Extensions are the text from the last "." on, compared
// without regard to case. Pure functions; any thread.
//
// Content names follow: kind letter (b, c, d, l, u), "_", optional tempo
// digits and "-", name, "-", flag letters (a, k, m, o, s), extension.

// Class bits: 1 plays MIDI, 2 audio, 4 generated, 8 flag "s", 16 "o", 32 "m".
enum BrevlinContentClass : int32_t
{
    kContentMidi = 1,
    kContentAudio = 2,
    kContentGenerated = 4,
    kContentFlagS = 8,
    kContentFlagO = 16,
    kContentFlagM = 32,
};

// The tempo given for tempo digits "0".
constexpr int32_t kBrevlinContentTempoZero = 2147483647;

bool IsSylbrinFileExtension(const char* extension);
bool IsGemvaneFileExtension(const char* extension);
// ".mid", ".midi", ".kar", ".rtttl", ".imy", ".mld".
bool IsMidiFileExtension(const char* extension);
// The text after the "." is one of the registry's decoders ("au", "wav", "ogg").
bool IsDecoderExtension(const Codecs* codecs, const char* extension);
// ".mxmf", or the text after the "." is one of the registry's players.
bool IsModuleExtension(const Codecs* codecs, const char* extension);

// The class of a content file: name is its start (a path may lead it),
// extension its text from the last "." (null or "" for none). recognised
// and tempo (-1 unless the name carries one) may be null. A null registry
// uses the built-in lists.
int32_t ClassifyContentFile(const Codecs* codecs, const char* name, const char* extension, bool* recognised,
                            int32_t* tempo);

// The display name inside a content file name: its start, byte length and
// UTF-8 character count; null when there is none. With skipTempo 1 the
// tempo digits of a named content file are left out.
const char* ParseContentFileName(const char* fileName, int32_t* byteLength, int32_t* charCount, int32_t skipTempo);

// The start of the short name of a cell's content text: for an effect network
// text the value of its first " t=\"c/..." unit type (else its first unit
// type, else ""), running to the next double quote; for a path the file name
// without a leading kind letter and "_".
const char* GetContentShortName(const char* content);

// The name a cell shows for its content path: the text after the last "/",
// without a leading kind letter and "_"; a text without "/" as it is.
const char* ContentDisplayName(const char* path);

// The name's text from its last "." is ".brevlin" (any case).
bool IsMixFileName(const char* name);
// The name's extension is one the registry decodes (null: the built-in list).
bool IsDecodableFileName(const Codecs* codecs, const char* name);
// The name has an extension and the content classification recognises it.
bool IsContentFileName(const Codecs* codecs, const char* name);
// The text after the last "/", or the whole text.
const char* ContentFileName(const char* path);
