#pragma once
// Whether a composer or synth share link taken in from outside (the import
// from the clipboard) reads as its document, before the mixer writes it and
// builds a mix around it. Message thread (it builds the document).
#include <cstdint>
#include <string>

class KxContext;

// True when text (length bytes, NUL after them) is a composer share link that
// loads as a composer document, or a synth share link that reads as a synth
// container. Otherwise false with why it does not, for the user, in cause.
bool BrevlinShareTextReads(KxContext* context, const char* text, int32_t length, std::string* cause);
