/*
 * Makes the synthesizer's units available to the sound system. It enters pairs of class name and
 * Construct function in the unit factory, runs the set-up of the two document handlers, and then
 * hands the factory and the sound decoder over as functions. Registration comes first, so the
 * names are known by the time the sound system can ask for a unit.
 */
#include "synth/VosFxSetUp.h"

#include "sound/VosFxServices.h"
#include "sound/nodes/FxPGemvane.h"
#include "synth/adapt/VosFxPObserver.h"
#include "synth/documents/VosSynthDocument.h"
#include "synth/engine/VosDecodeSound.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/network/VosFxM.h"
#include "synth/network/VosFxMS.h"
#include "synth/tonegen/VosFxPTg.h"
#include "synth/tonegen/VosFxPTgDsynth.h"
#include "synth/tonegen/VosFxPTgOsc.h"
#include "synth/tonegen/VosFxPTgParticle.h"
#include "synth/units/VosFxPAmplifier.h"
#include "synth/units/VosFxPCEnvelope.h"
#include "synth/units/VosFxPCRandom.h"
#include "synth/units/VosFxPChorus.h"
#include "synth/units/VosFxPCompressor.h"
#include "synth/units/VosFxPDelay.h"
#include "synth/units/VosFxPDistortion.h"
#include "synth/units/VosFxPEqualiser.h"
#include "synth/units/VosFxPFastReverb.h"
#include "synth/units/VosFxPFilter.h"
#include "synth/units/VosFxPOverdrive.h"
#include "synth/units/VosFxPReverb.h"

// Each unit class adds one line here as it is built, for example
//     VosFxRegisterClass("reverb", VosFxPReverb::Construct);
// A class not listed answers -999 from the factory.
static void RegisterBuiltUnits()
{
    // The string is the key a unit is asked for by, so renaming it here cuts off whoever still
    // uses the old name. The compiler cannot notice a name paired with the wrong constructor.
    VosFxRegisterClass("amplifier", VosFxPAmplifier::Construct);
    // The prefix is part of the key: "amplifier" and "c/amplifier" are separate entries that make
    // different classes.
    VosFxRegisterClass("c/amplifier", VosFxPCAmplifier::Construct);
    VosFxRegisterClass("c/envelope", VosFxPCEnvelope::Construct);
    VosFxRegisterClass("c/random", VosFxPCRandom::Construct);
    VosFxRegisterClass("chorus", VosFxPChorus::Construct);
    VosFxRegisterClass("reverb", VosFxPReverb::Construct);
    VosFxRegisterClass("vos/fx/p/observer/class", VosFxPObserver::Construct);
    VosFxRegisterClass("tg/osc", VosFxPTgOsc::Construct);
    // VosFxPCLfo, like VosFxPCAmplifier, VosFxMJ and VosFxMJC, has no header of its own name
    // above; its declaration arrives through another include.
    VosFxRegisterClass("c/lfo", VosFxPCLfo::Construct);
    VosFxRegisterClass("tg/dsynth", VosFxPTgDsynth::Construct);
    VosFxRegisterClass("tg/particle", VosFxPTgParticle::Construct);
    VosFxRegisterClass("compressor", VosFxPCompressor::Construct);
    VosFxRegisterClass("delay", VosFxPDelay::Construct);
    VosFxRegisterClass("distortion", VosFxPDistortion::Construct);
    VosFxRegisterClass("equaliser", VosFxPEqualiser::Construct);
    VosFxRegisterClass("fastreverb", VosFxPFastReverb::Construct);
    VosFxRegisterClass("overdrive", VosFxPOverdrive::Construct);
    VosFxRegisterClass("tg", VosFxPTg::Construct);
    // These four names differ only in their middle parts, so check each against its class when
    // editing.
    VosFxRegisterClass("quenvar/sylbrin/m/class", VosFxM::Construct);
    VosFxRegisterClass("quenvar/sylbrin/m/j/class", VosFxMJ::Construct);
    VosFxRegisterClass("quenvar/sylbrin/m/j/c/class", VosFxMJC::Construct);
    VosFxRegisterClass("quenvar/sylbrin/m/s/class", VosFxMS::Construct);
    VosFxRegisterClass("filter", VosFxPFilter::Construct);
    VosFxRegisterClass("vos/fx/p/gemvane/class", FxPGemvane::Construct);
}

void VosFxSetUp()
{
    RegisterBuiltUnits();
    // The composer-document handler loads documents into the composer node.
    FxPGemvaneRegister();
    // The container handler reads synth files through the synth document model.
    VosSynthDocumentSetUp();
    // The factory is passed as a function, so units registered after this call can still be
    // reached through it.
    VosSetFxUnitFactory(VosFxCreateUnit);
    // Sound maps decode the read-only stream they are opened on.
    VosSetSoundDecoder(VosDecodeSoundMapStream);
}
