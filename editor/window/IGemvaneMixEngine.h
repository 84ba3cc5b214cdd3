#pragma once
// The mixer engine the editor makes to export a document as a mix. The mixer
// lies above the editor: it registers a factory at start-up; without one the
// mix exports report their failure. Message thread.
#include <memory>

#include "base/KxString.h"

class VosContext;

class IGemvaneMixEngine
{
public:
    virtual ~IGemvaneMixEngine() = default;
    // Builds a one-cell mix named `name` holding the document of `shareText`
    // (a composer or synth share text) and writes the mix's share text into
    // `mixText`. False when the text is refused or the cell cannot be made.
    virtual bool ExportShareTextAsMix(const char* name, const char* shareText, KxString& mixText) = 0;
};

// A new engine initialised on the sound-system context, or null when it does not start.
using GemvaneMixEngineFactory = std::unique_ptr<IGemvaneMixEngine> (*)(VosContext* sound);
void SetGemvaneMixEngineFactory(GemvaneMixEngineFactory factory);
// Null without a registered factory or when the engine does not start.
std::unique_ptr<IGemvaneMixEngine> CreateGemvaneMixEngine(VosContext* sound);
