#include "synth/fx/VosFxSetUp.h"

#include "sound/VosFxServices.h"
#include "synth/adapt/VosFxPObserver.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/units/VosFxPAmplifier.h"
#include "synth/units/VosFxPCEnvelope.h"
#include "synth/units/VosFxPCRandom.h"
#include "synth/units/VosFxPChorus.h"
#include "synth/units/VosFxPReverb.h"

// Each unit class adds one line here as it is built, for example
//     VosFxRegisterClass("reverb", VosFxPReverb::Construct);
    VosFxRegisterClass("vos/fx/p/observer/class", VosFxPObserver::Construct);
// A class not listed answers -999 from the factory.
static void RegisterBuiltUnits()
{
    VosFxRegisterClass("amplifier", VosFxPAmplifier::Construct);
    VosFxRegisterClass("c/amplifier", VosFxPCAmplifier::Construct);
    VosFxRegisterClass("c/envelope", VosFxPCEnvelope::Construct);
    VosFxRegisterClass("c/random", VosFxPCRandom::Construct);
    VosFxRegisterClass("chorus", VosFxPChorus::Construct);
    VosFxRegisterClass("reverb", VosFxPReverb::Construct);
}

void VosFxSetUp()
{
    RegisterBuiltUnits();
    VosSetFxUnitFactory(VosFxCreateUnit);
}
