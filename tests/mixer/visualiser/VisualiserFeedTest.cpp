// The engine's render hands every played block to the running visualiser and
// copies it into the mix copy buffer; an offline render hands nothing over and
// the mix's stop lets the buffer go.
#include <gtest/gtest.h>

#include "mixer/visualiser/KxVisualiserKinds.h"
#include "tests/mixer/engine/EngineTestSupport.h"

namespace visualiser_feed_test
{
namespace
{
class CountingVisualiser : public KxVisualiser_Black
{
public:
    using KxVisualiser_Black::KxVisualiser_Black;
    int32_t OnAudioBlock(const int32_t*, void*) override
    {
        ++blocks;
        return 0;
    }
    int32_t blocks = 0;
};

class VisualiserFeed : public engine_test::Engine
{
};

TEST_F(VisualiserFeed, TheRenderHandsEachPlayedBlockToTheRunningVisualiser)
{
    using namespace engine_test;
    auto sample = DcSample(kBar, 3000);
    PutSample(0, 0, *sample);
    Start();
    auto* vis = new CountingVisualiser(app.get(), nullptr);
    BrevlinMixerState& s = State();
    s.visualiser = vis;
    s.visualiserRunning = true;
    Render(1);
    EXPECT_EQ(0, vis->blocks) << "offline render: no hand-over";
    EXPECT_EQ(nullptr, s.mixCopy);
    s.offlineRender = false;
    Render(2);
    EXPECT_EQ(2, vis->blocks);
    ASSERT_NE(nullptr, s.mixCopy);
    ASSERT_EQ(kFrames * 2, s.mixCopySamples);
    // The copy is the block as played (no fade on a later block).
    for (int32_t i = 0; i < kFrames * 2; ++i)
        ASSERT_EQ(out[out.size() - size_t(kFrames) * 2 + size_t(i)], s.mixCopy[i]) << i;
    EXPECT_EQ(Fixed(3000), s.mixCopy[100]);
    app->StopVisualiser();  // releases the visualiser: the render must not reach it
    EXPECT_EQ(nullptr, s.visualiser);
    Render(1);
    s.offlineRender = true;
    EXPECT_EQ(0, Command(BrevlinSvr::kStop));
    EXPECT_EQ(nullptr, s.mixCopy) << "the stop lets the copy buffer go";
    EXPECT_EQ(0, s.mixCopySamples);
}
}  // namespace
}  // namespace visualiser_feed_test
