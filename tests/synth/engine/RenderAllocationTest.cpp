// Nothing on the render path allocates once the first block is done: every
// malloc, calloc and realloc of the rendering thread is counted while a busy
// 16-channel stream plays with reverb and chorus, notes stealing voices,
// program changes, controllers, bends and drums.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/synth/engine/SoftSynthFixture.h"

#include "tests/common/AllocationCounter.h"

namespace {

TEST(RenderAllocation, NoAllocationAfterTheFirstBlock)
{
#if !GEMVANE_COUNT_ALLOCATIONS
    GTEST_SKIP() << "a sanitizer owns malloc";
#else
    SoftSynthWorld world;
    VosMomRSoftDls1* synth = world.MakeSynth(kHvEngineReverb | kHvEngineChorus, 2, 32);
    ASSERT_NE(synth, nullptr);
    ASSERT_TRUE(synth->GetEngine()->IsReverbOn());
    ASSERT_TRUE(synth->GetEngine()->IsChorusOn());
    synth->Start();
    // Four seconds of dense traffic, queued before rendering (queuing allocates).
    for (int32_t t = 0; t < 4000; t += 25)
    {
        const int32_t ch = (t / 25) % 16;
        const int32_t key = 36 + (t / 25 * 7) % 60;
        synth->SendMessage(0x70u << 16 | uint32_t(key) << 8 | (0x90u | ch), t);
        synth->SendMessage(uint32_t(key) << 8 | (0x80u | ch), t + 300);
        if (t % 500 == 0)
        {
            synth->SendMessage(uint32_t((t / 500) * 9 % 128) << 8 | (0xC0u | ch), t);
            synth->SendMessage(0x40u << 16 | 93u << 8 | (0xB0u | ch), t);
            synth->SendMessage(0x7Fu << 16 | 64u << 8 | (0xB0u | ch), t);
            synth->SendMessage(0x50u << 16 | 0x30u << 8 | (0xE0u | ch), t + 10);
            synth->SendMessage(0x00u << 16 | 64u << 8 | (0xB0u | ch), t + 200);
        }
    }
    const int32_t n = synth->GetFramesPerBlock() * synth->GetChannelCount();
    std::vector<int32_t> block(static_cast<size_t>(n));
    synth->Render(block.data(), nullptr);
    g_allocations = 0;
    t_counting = true;
    int32_t maxVoices = 0;
    for (int32_t b = 0; b < 200; ++b)
    {
        synth->Render(block.data(), nullptr);
        maxVoices = std::max(maxVoices, static_cast<int32_t>(synth->GetInfo(22)));
    }
    t_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    // The counter itself sees an allocation of this thread.
    t_counting = true;
    void* probe = std::malloc(64);
    t_counting = false;
    std::free(probe);
    EXPECT_EQ(g_allocations.load(), 1);
    EXPECT_GE(maxVoices, 20) << "the stream should keep many voices busy";
    synth->Release();
#endif
}


// Line networks, a voice-network set and a global network play, and the
// markers that build networks are built by the block that meets them (at
// their tick); every other block, with parameter markers and drum-line
// assignments, allocates nothing.
TEST(RenderAllocation, OnlyTheBlockThatMeetsANetworkMarkerAllocates)
{
#if !GEMVANE_COUNT_ALLOCATIONS
    GTEST_SKIP() << "a sanitizer owns malloc";
#else
    SoftSynthWorld world;
    VosMomRSoftDls1* synth = world.MakeSynth(kHvEngineReverb | kHvEngineChorus, 2, 32);
    ASSERT_NE(synth, nullptr);
    HvSynthEngine* engine = synth->GetEngine();
    const std::string effects = "<effects><fxm><unit t=\"compressor\"/></fxm>"
                                "<fxline line=\"0\"><fxm><unit t=\"reverb\"/><unit t=\"filter\"/></fxm></fxline>"
                                "</effects>";
    ASSERT_EQ(0, engine->ReadEffectsText(effects.data(), int32_t(effects.size())));
    const std::string set = "<fxms l=\"2\" p=\"4\"><fxm><unit t=\"tg/dsynth\"/></fxm></fxms>";
    ASSERT_EQ(0, engine->ReadVoiceNetworkText(set.data(), int32_t(set.size())));
    synth->Start();
    // The network markers first, met by the uncounted first block.
    const std::vector<std::string> markers = {
        "<effects><fxline line=\"1\"><fxm><unit t=\"chorus\"/></fxm></fxline></effects>",
        "<fxms l=\"4\" p=\"2\"><fxm><unit t=\"tg/dsynth\"/></fxm></fxms>",
        "<fxmip v=\"0,2,1025,0.5\"/>",
        "QuenvarDrumLineAssign:3,1",
    };
    for (int32_t t = 0; t < 4000; t += 25)
    {
        const int32_t ch = (t / 25) % 6;
        const int32_t key = 36 + (t / 25 * 7) % 40;
        synth->SendMessage(0x70u << 16 | uint32_t(key) << 8 | (0x90u | ch), t);
        synth->SendMessage(uint32_t(key) << 8 | (0x80u | ch), t + 200);
        const size_t k = t < 50 ? size_t(t / 25) : 2 + size_t(t / 400) % 2;
        if (t < 50 || t % 400 == 0)
        {
            const std::string& m = markers[k];
            std::vector<uint8_t> bytes = {0xFF, 0x06};
            bytes.insert(bytes.end(), m.begin(), m.end());
            synth->SendData(reinterpret_cast<intptr_t>(bytes.data()), int32_t(bytes.size()), t < 50 ? 0 : t);
        }
    }
    const int32_t n = synth->GetFramesPerBlock() * synth->GetChannelCount();
    std::vector<int32_t> block(static_cast<size_t>(n));
    synth->Render(block.data(), nullptr);
    g_allocations = 0;
    double peak = 0;
    for (int32_t b = 0; b < 200; ++b)
    {
        t_counting = true;
        synth->Render(block.data(), nullptr);
        t_counting = false;
        for (int32_t v : block)
            peak = std::max(peak, std::fabs(v / 16777216.0));
    }
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_NE(nullptr, engine->GetLineUnit(1, kHvLineUnitInsert)) << "the marker's network was built";
    EXPECT_NE(nullptr, engine->GetLineVoiceNetwork(4));
    EXPECT_TRUE(engine->GetLine(3)->IsDrum());
    EXPECT_GT(peak, 0.01);
    synth->Release();
#endif
}

}  // namespace
