// Device blocks shorter than the engine's 10 ms tick (256 frames at 44.1 kHz
// is a common low-latency setting) must give the same audio as long blocks.
#include "tests/synth/engine/SoftSynthFixture.h"

namespace
{
std::vector<int32_t> RenderNote(SoftSynthWorld& world, int32_t frames, int32_t flags, int32_t total)
{
    VosMomRSoftDls1* synth = world.MakeSynth(flags, 2, 64, frames);
    EXPECT_NE(synth, nullptr);
    if (!synth)
        return {};
    synth->SendMessage(0x643C90, 0);   // middle C on, channel 1
    synth->SendMessage(0x003C80, 125); // off between two ticks: tick times are whole ms
    std::vector<int32_t> out;
    std::vector<int32_t> block(static_cast<size_t>(frames) * 2);
    while (static_cast<int32_t>(out.size()) < total * 2)
    {
        synth->Render(block.data(), nullptr);
        out.insert(out.end(), block.begin(), block.end());
    }
    out.resize(static_cast<size_t>(total) * 2);
    synth->Release();
    return out;
}
}  // namespace

TEST(SynthSmallBlocks, BlocksShorterThanATickSoundLikeLongBlocks)
{
    SoftSynthWorld world;
    const int32_t total = 44100 / 2;
    const int32_t flagsRows[] = {0, 0x18};  // smoothing only; reverb and chorus buses
    for (int32_t flags : flagsRows)
    {
        const std::vector<int32_t> reference = RenderNote(world, 1024, flags, total);
        ASSERT_GT(Peak(reference), 0.01) << "the note must sound";
        for (int32_t frames : {441, 256, 100, 1})
        {
            const std::vector<int32_t> small = RenderNote(world, frames, flags, total);
            ASSERT_EQ(small.size(), reference.size());
            size_t firstDiff = 0;
            while (firstDiff < small.size() && small[firstDiff] == reference[firstDiff])
                ++firstDiff;
            EXPECT_EQ(firstDiff, small.size()) << "flags " << flags << ", " << frames << "-frame blocks differ from frame "
                                               << firstDiff / 2;
        }
    }
}
