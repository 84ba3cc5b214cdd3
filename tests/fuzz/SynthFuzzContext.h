#pragma once
// The contexts the synth document harnesses load into, made once per program, with the sound decoder the
// synth documents use for their members.
#include "base/KxContext.h"
#include "sound/VosContext.h"
#include "synth/engine/VosDecodeSound.h"

inline KxContext* SynthFuzzContext()
{
    static KxContext* context = [] {
        VosSetSoundDecoder(VosDecodeSoundMapStream);
        auto* c = new KxContext("Gemvane", false);
        auto* sound = new VosContext();
        sound->Init(c);
        return c;
    }();
    return context;
}
