/*
 * Brings up a whole synth inside one constructor: the archives are mounted into the context's file
 * system first, then the synth is set up, the sound context is initialised on that context, and a
 * filled config goes to the factory. The outcome is left in synth, so a null there is the sign
 * that set-up did not succeed.
 */
#pragma once
// The soft-synth module the factory makes over the built-in General MIDI bank, with reverb and chorus, as the
// synth harnesses play into it: stereo, 256-frame blocks, 16 voices.
#include <cstdint>

#include "base/KxContext.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomRFactory.h"
#include "synth/VosSynthSetUp.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/VosMomRSoftDls1.h"

struct SynthFuzzWorld
{
    KxContext app{"Gemvane", false};
    VosContext* sound = nullptr;
    VosMomRSoftDls1* synth = nullptr;

    SynthFuzzWorld(int32_t sampleRate, bool spMidi)
    {
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            app.GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
        }
        VosSynthSetUp();
        sound = new VosContext();
        sound->Init(&app);
        VosMomConfig config{};
        config.size = sizeof config;
        config.mode = 1;
        config.context = sound;
        config.format.size = sizeof config.format;
        config.format.sampleRate = sampleRate;
        config.format.channels = 2;
        config.format.framesPerBlock = 256;
        config.polyphony = 16;
        VosMomConfigSetEngineFlags(&config, kHvEngineReverb | kHvEngineChorus);
        if (spMidi)
            VosMomConfigSetSpMidi(&config, 1);
        VosMomRFactory* factory = VosMomRFactory::CreateAndOpen(&config);
        if (factory)
        {
            // The cast yields null both when no module was made and when the module is of another
            // class. The factory is needed for this one call only.
            synth = dynamic_cast<VosMomRSoftDls1*>(factory->CreateModule(&config));
            factory->Release();
        }
    }
};
