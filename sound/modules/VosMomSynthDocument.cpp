/*
 * Holds one atomic creator pointer; creating loads it once, so a concurrent removal cannot null it
 * between test and call.
 */
#include "sound/modules/VosMomSynthDocument.h"

#include <atomic>

namespace {
std::atomic<VosMomSynthDocumentCreator> g_creator{nullptr};
}

void VosMomRegisterSynthDocument(VosMomSynthDocumentCreator creator)
{
    g_creator.store(creator);
}

VosMomSynthDocument* VosMomCreateSynthDocument(KxContext* context)
{
    const VosMomSynthDocumentCreator creator = g_creator.load();
    return creator ? creator(context) : nullptr;
}
