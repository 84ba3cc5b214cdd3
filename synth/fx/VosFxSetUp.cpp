#include "synth/fx/VosFxSetUp.h"

#include "sound/VosFxServices.h"
#include "synth/fx/VosFxFactory.h"

// Each unit class adds one line here as it is built, for example
//     VosFxRegisterClass("reverb", VosFxPReverb::Construct);
// A class not listed answers -999 from the factory.
static void RegisterBuiltUnits()
{
}

void VosFxSetUp()
{
    RegisterBuiltUnits();
    VosSetFxUnitFactory(VosFxCreateUnit);
}
