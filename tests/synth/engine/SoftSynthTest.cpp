/*
 * Plays one key on a started synthesizer, releases it half a second later, and checks that the
 * opening blocks are audible and the end nearly silent.
 */
#include <gtest/gtest.h>

#include "tests/synth/engine/SoftSynthFixture.h"

namespace {

TEST(SoftSynth, PianoNoteSoundsAndStops)
{
    SoftSynthWorld world;
    VosMomRSoftDls1* synth = world.MakeSynth(0);
    ASSERT_NE(synth, nullptr);
    synth->Start();
    synth->SendMessage(0x7F3C90, 0);
    synth->SendMessage(0x003C80, 500);
    std::vector<int32_t> out = RenderBlocks(synth, 80);
    EXPECT_GT(Peak(out, 0, 2048 * 10), 0.01);
    EXPECT_LT(Peak(out, out.size() - 2048, out.size()), 0.0005);
    synth->Release();
}

}  // namespace
