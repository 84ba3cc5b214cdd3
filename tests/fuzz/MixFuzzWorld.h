#pragma once
// One started engine-only mixer on the built-in skin for the mix reader
// harnesses, made at the first input and kept; its relocated home is
// removed at exit.
#include <cstdlib>
#include <string>

#include "mixer/app/KxAppBrevlin_Engine.h"
#include "tests/mixer/MixerTestSupport.h"

struct MixFuzzWorld
{
    MixFuzzWorld()
    {
        world = new MixerWorld();
        Home() = world->home.Path();
        std::atexit([] { std::system(("rm -rf '" + Home() + "'").c_str()); });
        app = new KxAppBrevlin_Engine(world->surface.get());
        ready = app->Init(world->sound.get());
    }
    static std::string& Home()
    {
        static std::string home;
        return home;
    }
    static MixFuzzWorld& Get()
    {
        static MixFuzzWorld* one = new MixFuzzWorld();
        return *one;
    }

    MixerWorld* world = nullptr;
    VosAppBrevlin* app = nullptr;
    bool ready = false;
};
