/*
 * Runs the sound system's set-up before the unit, soft synthesizer and tracker set-ups that extend
 * it.
 */
#include "synth/VosSynthSetUp.h"

#include "sound/VosSoundSetUp.h"
#include "synth/VosFxSetUp.h"
#include "synth/engine/VosMomRSoftDls1.h"
#include "synth/tracker/VosMomMidifileMetaMod.h"

void VosSynthSetUp()
{
    VosSoundSetUp();
    VosFxSetUp();
    VosSoftSynthSetUp();
    VosTrackerSetUp();
}
