// Effect sends of the synthesizer's lines: with articulation sends each
// note's region sets its line's reverb and chorus levels (a fixed part plus
// its share of controllers 91 and 93); without, the controllers alone.
// Levels of the built-in General MIDI bank's piano: reverb 7 % fixed, chorus
// none, each controller adding 20 % at full.
#include <gtest/gtest.h>

#include <vector>

#include "tests/synth/engine/SoftSynthFixture.h"

namespace {

struct SendCase
{
    const char* what;
    bool articulationSends;
    bool playNote;
    int32_t reverbController, chorusController;  // -1: left at its start value
    int32_t reverbLevel, chorusLevel;
};

TEST(SynthSends, EachNotesRegionSetsItsLinesSends)
{
    const SendCase cases[] = {
        {"controllers alone without the flag", false, true, -1, -1, 40, 0},
        {"controllers alone without the flag, both full", false, true, 127, 127, 127, 127},
        {"with the flag, before any note: the controllers", true, false, 90, 30, 90, 30},
        {"piano at the start values: 7 % plus 40/127 of 20 %", true, true, -1, -1, 17, 0},
        {"piano, controllers 0: the fixed part only", true, true, 0, 0, 9, 0},
        {"piano, controllers full", true, true, 127, 127, 34, 25},
    };
    for (const SendCase& c : cases)
    {
        SoftSynthWorld world;
        VosMomRSoftDls1* synth =
            world.MakeSynth(kHvEngineReverb | kHvEngineChorus | (c.articulationSends ? kHvEngineArticulationSends : 0));
        ASSERT_NE(synth, nullptr) << c.what;
        synth->Start();
        HvSynthInstrument* line = synth->GetEngine()->GetLine(0);
        line->HandleChannelMessage(0xC0, 0, 0);
        if (c.reverbController >= 0)
            line->HandleChannelMessage(0xB0, 91, c.reverbController);
        if (c.chorusController >= 0)
            line->HandleChannelMessage(0xB0, 93, c.chorusController);
        if (c.playNote)
            ASSERT_EQ(line->HandleChannelMessage(0x90, 60, 100), 1) << c.what;
        EXPECT_EQ(line->ReverbLevel(), c.reverbLevel) << c.what;
        EXPECT_EQ(line->ChorusLevel(), c.chorusLevel) << c.what;
        synth->Release();
    }
}

// A preset that asks for chorus is heard through the chorus bus although the
// file never sends controller 93 (it used to get none).
TEST(SynthSends, APresetsChorusReachesTheChorusBus)
{
    std::vector<int32_t> renders[2];
    for (int withSends = 0; withSends < 2; ++withSends)
    {
        SoftSynthWorld world;
        VosMomRSoftDls1* synth = world.MakeSynth(kHvEngineChorus | (withSends ? kHvEngineArticulationSends : 0));
        ASSERT_NE(synth, nullptr);
        synth->Start();
        HvSynthInstrument* line = synth->GetEngine()->GetLine(0);
        line->HandleChannelMessage(0xC0, 27, 0);  // clean electric guitar
        ASSERT_EQ(line->HandleChannelMessage(0x90, 60, 100), 1);
        EXPECT_EQ(line->GetChorusSend(), 0);
        EXPECT_EQ(line->ChorusLevel() > 0, withSends == 1);
        renders[withSends] = RenderBlocks(synth, 20);
        synth->Release();
    }
    ASSERT_EQ(renders[0].size(), renders[1].size());
    double difference = 0;
    for (size_t i = 0; i < renders[0].size(); ++i)
        difference = std::max(difference, std::fabs((renders[1][i] - static_cast<double>(renders[0][i])) / 16777216.0));
    EXPECT_GT(difference, 0.001 * Peak(renders[0])) << "the chorus bus added nothing";
}

}  // namespace
