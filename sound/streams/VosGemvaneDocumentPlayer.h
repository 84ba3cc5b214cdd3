#pragma once
// Opening a document for playing, the two ways the editor does it: a MIDI
// stream node for the offline MIDI renderer, and an output client (the
// document's player) for the internal sound system. Controlling thread;
// both allocate.
#include <cstdint>

#include "sound/graph/VosFxP.h"

class VosAppLibGenericStreamAom;
class VosAppLibMidistream;
class VosContext;

// A MIDI stream node over the bytes (kept alive by the caller) in the sound
// context `owner`, or null. The block is always 44100 Hz stereo, 1024 frames;
// `format` receives it.
VosAppLibMidistream* VosMomOpenMidiStream(VosContext* owner, const uint8_t* data, int32_t size, VosFxFormat* format);

// The player of a composer document in any stored form (wrapped into a synth
// container first) or of a synth container: an output client opened as
// "dummy.gemvane", which the caller releases; null when the bytes do not load.
VosAppLibGenericStreamAom* VosLoadGemvaneDocument(VosContext* context, const uint8_t* data, int32_t size);
