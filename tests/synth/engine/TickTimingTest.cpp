// Events stamped exactly on a tick's start sound in that tick, whatever the
// device's block size; one millisecond later waits for the next tick.
#include "tests/synth/engine/SoftSynthFixture.h"

namespace
{
// First frame of the left channel above silence.
int64_t Onset(const std::vector<int32_t>& out)
{
    for (size_t i = 0; i < out.size(); i += 2)
        if (out[i] != 0)
            return static_cast<int64_t>(i / 2);
    return -1;
}

std::vector<int32_t> RenderOneNote(SoftSynthWorld& world, int32_t rate, int32_t frames, int32_t atMs, int32_t total)
{
    // Without smoothing, so the first sounding frame is the note's own.
    VosMomRSoftDls1* synth = world.MakeSynth(kHvEngineNoSmoothing, 2, 64, frames, rate);
    EXPECT_NE(synth, nullptr);
    if (!synth)
        return {};
    synth->Start();
    synth->SendMessage(0x7F4590, atMs);  // an A above middle C at full velocity
    std::vector<int32_t> out;
    std::vector<int32_t> block(static_cast<size_t>(frames) * 2);
    while (static_cast<int32_t>(out.size()) < total * 2)
    {
        synth->Render(block.data(), nullptr);
        out.insert(out.end(), block.begin(), block.end());
    }
    synth->Release();
    return out;
}
}  // namespace

TEST(SynthTickTiming, AnEventOnATickSoundsInIt)
{
    SoftSynthWorld world;
    for (int32_t rate : {44100, 48000})
    {
        const int32_t tick = rate / 100;
        // Where in its tick the note's first sounding frame lies (the sample's
        // own lead-in), from a note at 0 ms in long blocks.
        const int64_t lead = Onset(RenderOneNote(world, rate, 1024, 0, 3 * tick));
        ASSERT_GE(lead, 0) << rate << " Hz: the note must sound";
        ASSERT_LT(lead, tick) << rate << " Hz";
        for (int32_t frames : {1, 256, 441, 1024})
        {
            // Ticks whose start falls at each place in a block.
            for (int32_t k : {0, 1, 3, 7, 10})
            {
                const int32_t total = (k + 3) * tick;
                EXPECT_EQ(Onset(RenderOneNote(world, rate, frames, 10 * k, total)), int64_t{k} * tick + lead)
                    << rate << " Hz, " << frames << "-frame blocks: an event at " << 10 * k
                    << " ms must sound in the tick starting then";
                EXPECT_EQ(Onset(RenderOneNote(world, rate, frames, 10 * k + 1, total)), int64_t{k + 1} * tick + lead)
                    << rate << " Hz, " << frames << "-frame blocks: an event at " << 10 * k + 1
                    << " ms waits for the next tick";
            }
        }
    }
}
