#pragma once
// The soft-synth module over the built-in General MIDI bank, made through the
// sound module factory as a program does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "sound/VosContext.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMomRFactory.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/HvSynthInstrument.h"
#include "synth/engine/VosMomRSoftDls1.h"

struct SoftSynthWorld
{
    KxContext* app = nullptr;
    VosContext* sound = nullptr;

    SoftSynthWorld()
    {
        app = new KxContext("Gemvane", false);
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            app->GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
        }
        sound = new VosContext();
        sound->Init(app);
        VosSoftSynthSetUp();
    }
    ~SoftSynthWorld()
    {
        delete sound;
        delete app;
    }

    // A module opened at 44100 Hz (or rate), 1024-frame blocks, the given engine flags.
    VosMomRSoftDls1* MakeSynth(int32_t flags, int32_t channels = 2, int32_t polyphony = 64, int32_t frames = 1024,
                               int32_t rate = 44100)
    {
        VosMomConfig config{};
        config.size = sizeof config;
        config.mode = 1;  // queued: mode 0 is refused
        config.context = sound;
        config.format.size = sizeof config.format;
        config.format.sampleRate = rate;
        config.format.channels = channels;
        config.format.framesPerBlock = frames;
        config.polyphony = polyphony;
        VosMomConfigSetEngineFlags(&config, flags);
        VosMomRFactory* factory = VosMomRFactory::CreateAndOpen(&config);
        if (!factory)
            return nullptr;
        VosMom* made = factory->CreateModule(&config);
        factory->Release();
        return dynamic_cast<VosMomRSoftDls1*>(made);
    }

    // A MIDI file player over the factory's module, as the render tool opens one: 44100 Hz stereo in
    // 1024-frame blocks. `midi` must outlive the player; nullptr when it does not open.
    VosMomMidifilePlayer* OpenMidiPlayer(const std::string& midi, int32_t flags = 0, int32_t polyphony = 0)
    {
        VosMomConfig config{};
        config.size = sizeof config;
        config.mode = 1;
        config.context = sound;
        config.format.size = sizeof config.format;
        config.format.sampleRate = 44100;
        config.format.channels = 2;
        config.format.framesPerBlock = 1024;
        config.polyphony = polyphony;
        VosMomConfigSetEngineFlags(&config, flags);
        return VosMomMidifilePlayer::CreateAndOpen(&config, reinterpret_cast<const uint8_t*>(midi.data()),
                                                   static_cast<int32_t>(midi.size()), nullptr);
    }
};

// A started module without effects for each test, released after it.
class StartedSoftSynthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        synth = world.MakeSynth(0);
        ASSERT_NE(synth, nullptr);
        engine = synth->GetEngine();
        synth->Start();
    }
    void TearDown() override
    {
        if (synth)
            synth->Release();
    }

    SoftSynthWorld world;
    VosMomRSoftDls1* synth = nullptr;
    HvSynthEngine* engine = nullptr;
};

// Interleaved 8.24 blocks rendered one after the other.
inline std::vector<int32_t> RenderBlocks(VosMomRSoftDls1* synth, int32_t blocks)
{
    const int32_t n = synth->GetFramesPerBlock() * synth->GetChannelCount();
    std::vector<int32_t> out(static_cast<size_t>(n) * blocks);
    for (int32_t b = 0; b < blocks; ++b)
        synth->Render(out.data() + static_cast<size_t>(b) * n, nullptr);
    return out;
}

inline double Peak(const std::vector<int32_t>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    double p = 0;
    for (size_t i = from; i < v.size() && i < to; ++i)
        p = std::max(p, std::fabs(v[i] / 16777216.0));
    return p;
}
