#pragma once
// The checks a path from a mix passes before the mixer opens anything by it.
// A mix is shared content: its content paths and effect file names are
// hostile until checked. Any thread (no state).
#include <cstdint>
#include <string>

class KxContext;
class KxString;

// A cell's content path from a mix: a relative "quenvar/..." path without
// "..", a path inside the documents folder, or a composer or synth share
// text; at most 255 bytes, no control byte (":" is allowed). The empty path
// (an empty cell) passes. The content chooser takes only what passes.
bool BrevlinIsAllowedContentPath(KxContext* context, const char* path);
// Whether a mix reader keeps a cell's content path: every allowed one, and
// any other within kBrevlinMaxKeptContentBytes (kept unplayed, so a save
// never loses it).
bool BrevlinKeepsContentPath(KxContext* context, const char* path);
// The line a mix's load alert gives a kept content path the mixer will not open.
std::string BrevlinRefusedContentLine(const char* path);
// An effect file named by a mix: a relative ".fxm" name inside
// "quenvar/brevlin/fx" (documents or archives), without "..".
bool BrevlinIsAllowedFxmName(const char* name);
// Reads an allowed ".fxm" file whole (at most the effect text limit) into
// text; false (text untouched) when refused or unreadable.
bool BrevlinReadFxmFile(KxContext* context, const char* name, KxString& text);
// The pak folder name of a content path ".../paks/<pak>/...", or false.
bool BrevlinPakOfContentPath(const char* path, KxString& pak, KxString& folder);
// A file or folder name that may stand in a path: not empty, no "/" or "\",
// not "." or "..", no control byte or ":", at most 254 bytes.
bool BrevlinIsPlainName(const char* name);
// The mix path a mix may name for itself (field 2):
// "quenvar/brevlin/paks/<pak folder>/<file name>", both plain names.
bool BrevlinIsStoredMixPath(const char* path);
