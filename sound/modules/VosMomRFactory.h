#pragma once
// The module factory: builds a software synthesizer module for a config and
// loads the General MIDI bank once per sound-system context (image and shared
// bank module stay in the VosContext until it is deleted). The synthesizer and
// the bank module live in the synthesizer subsystem, which registers them here
// with VosMomRegisterSynth in each program's set-up (and in the test mains);
// until then the factory answers -996. Controlling thread; allocates and reads
// files: not for the audio thread.
#include <cstdint>

#include "base/KxBase.h"
#include "sound/modules/VosMomTypes.h"

class VosMomR;

struct VosMomSynthHooks
{
    // The General MIDI bank image (KxMalloc) with its description's "r" and
    // "g" (0 when absent); null when the bank cannot be read.
    unsigned char* (*readBank)(VosContext* context, int32_t* length, int32_t* reducedBank, int32_t* gainDb);
    // The shared bank module over the image (which outlives it), with the gain
    // offset; null when the image is no bank. Also answers the same object as
    // the VosMomDls the synthesizer plays from.
    KxBase* (*createBankModule)(const unsigned char* image, int32_t length, int32_t gainDb, VosMomDls** bank);
    // A new, unopened synthesizer module; null when memory runs out.
    VosMomR* (*createSynth)();
};

// Installs the synthesizer's hooks (copied); null removes them.
void VosMomRegisterSynth(const VosMomSynthHooks* hooks);
bool VosMomSynthRegistered();

class VosMomRFactory : public KxBase
{
public:
    // An opened factory; null when memory runs out.
    static VosMomRFactory* CreateAndOpen(VosMomConfig* config);

    using KxBase::Init;
    virtual bool Open() { return KxBase::Init(); }
    virtual bool Unused() { return false; }
    // The new synthesizer module opened on the config, or null.
    virtual VosMom* CreateModule(VosMomConfig* config);
    // The same, or the reason: -999 without a context or when the bank or the
    // synthesizer fails, -996 when no synthesizer is registered.
    intptr_t CreateModuleResult(VosMomConfig* config);

    const char* GetName() const override { return "VosMomRFactory"; }
};
