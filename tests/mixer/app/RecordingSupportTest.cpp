// The recorded-chunk queue and the microphone count-in of an initialised
// engine-only mixer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mixer/app/BrevlinRecording.h"
#include "sound/VosContext.h"
#include "tests/mixer/MixerTestSupport.h"

namespace
{
// Copies the bytes into a string, so later comparisons do not depend on how long the mixer keeps
// the chunk it passed in.
class Collect : public IBrevlinRecordingEncoder
{
public:
    void WriteChunk(const uint8_t* data, int32_t bytes) override
    {
        written.push_back(std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(bytes)));
    }
    std::vector<std::string> written;
};

class RecordingSupport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
    }
    // Builds and appends the chunk under the sound lock. The tests call WriteRecordedChunks
    // without taking that lock themselves.
    void Queue(const std::string& text)
    {
        VosSoundLockScoped lock(world.sound.get());
        app->AppendRecordedChunk(BrevlinNewRecordedChunk(text.data(), static_cast<int32_t>(text.size())));
    }

    // Declared before app, so it is destroyed after it: the app still has its surface and sound
    // while it shuts down.
    MixerWorld world;
    std::unique_ptr<KxAppBrevlin_Engine> app;
};

TEST_F(RecordingSupport, ChunksReachTheEncoderInQueueOrderOnce)
{
    Queue("one");
    Queue("two");
    app->WriteRecordedChunks();  // no encoder yet: they wait
    Collect encoder;
    app->SetRecordingEncoder(&encoder);
    Queue("three");
    app->WriteRecordedChunks();
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), encoder.written);
    app->WriteRecordedChunks();
    EXPECT_EQ(3u, encoder.written.size()) << "the queue was emptied";
    Queue("four");
    app->FreeRecordedChunks();
    app->WriteRecordedChunks();
    EXPECT_EQ(3u, encoder.written.size()) << "freed chunks are not written";
    Queue("left for shutdown");  // the sanitizer build finds a leak if shutdown drops it
    // The encoder is a local and dies before the fixture's app, so it is detached while the last
    // chunk is still queued.
    app->SetRecordingEncoder(nullptr);
    EXPECT_EQ(nullptr, BrevlinNewRecordedChunk(nullptr, -1));
}

TEST_F(RecordingSupport, ChunksQueuedWhileTheQueueIsWrittenAreKept)
{
    Collect encoder;
    app->SetRecordingEncoder(&encoder);
    std::thread render([&] {
        for (int i = 0; i < 2000; ++i) Queue(std::to_string(i));
    });
    size_t seen = 0;
    // Drains while the other thread appends. Only this thread touches the encoder's list, so
    // reading its size needs no lock.
    while (seen < 2000)
    {
        app->WriteRecordedChunks();
        seen = encoder.written.size();
    }
    render.join();
    // With the producer joined, one more write would push the count past 2000 if a chunk were
    // queued twice.
    app->WriteRecordedChunks();
    ASSERT_EQ(2000u, encoder.written.size());
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(std::to_string(i), encoder.written[static_cast<size_t>(i)]);
}

TEST_F(RecordingSupport, TheCountInReportsBarsTheEndAndTheLatencyWindow)
{
    BrevlinMixerState& s = app->GetMixerState();
    EXPECT_FALSE(app->CountInStep(100)) << "not counting in";
    app->StartCountIn(1000, 400, 50);  // 2.5 bars
    // The rows run on one count-in, so their order matters. A step reports when the number of
    // whole bars left drops: 850 is 2 bars and 750 is 1. Exactly 400 still counts as 1 bar, so
    // that row reports nothing. Reaching 50, the latency, reports again while the hold stays 1.
    // The last 100 takes 50 to 0, not below, and clears the hold.
    struct Step
    {
        int32_t elapsed;
        bool report;
        int32_t left;
        int32_t hold;
    } steps[] = {
        {50, false, 950, 1}, {100, false, 850, 1}, {100, true, 750, 1},  // 2 bars left -> 1
        {300, false, 450, 1}, {50, false, 400, 1}, {300, true, 100, 1},  // 1 -> 0
        {40, false, 60, 1},   {10, true, 50, 1},                           // within the latency
        {100, true, 0, 0},                                                  // over: recording
        {100, false, 0, 0},
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(step.report, app->CountInStep(step.elapsed)) << step.left;
        EXPECT_EQ(step.left, s.countInLeft.load());
        EXPECT_EQ(step.hold, s.captureHold.load());
    }
    app->StartCountIn(1, 0, -5);  // damaged values: a bar of 1 frame, no latency
    // A step far longer than the one frame left still ends the count-in with a single report.
    EXPECT_TRUE(app->CountInStep(INT32_MAX));
    EXPECT_EQ(0, s.captureHold.load());
}
}  // namespace
