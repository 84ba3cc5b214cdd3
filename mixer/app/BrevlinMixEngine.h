#pragma once
// The mixer as the composer editor's mix engine: an engine-only mixer on a
// hidden surface of its own that exports a document as a mix. The editor
// cannot link the mixer; BrevlinRegisterMixEngine hands it the factory.
// Programs that link the mixer call it once at start-up. Message thread.
#include <memory>

#include "editor/window/IGemvaneMixEngine.h"

class VosContext;

// A started engine on the sound-system context, or null when it does not start.
std::unique_ptr<IGemvaneMixEngine> BrevlinCreateMixEngine(VosContext* sound);
// The process's factory as the editor's (SetGemvaneMixEngineFactory).
void BrevlinRegisterMixEngine();
