// The host-driven device: carry-over of engine blocks across host blocks of
// any length, with and without rate conversion, in both directions.
#include "plugin/KxDeviceAudio_Juce_Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "base/KxContext.h"

namespace kx_device_audio_juce_plugin_test
{

namespace {

// Output client writing a ramp over its blocks: left = frame number, right = -frame number.
struct RampClient
{
    // Runs on across blocks and is never reset, so the host stream can be compared with one
    // unbroken count.
    int64_t nextFrame = 0;
    int renders = 0;
    // Zero means the ramp is used, so a constant stream of zeros cannot be asked for this way.
    int32_t constant = 0;  // when set, every sample takes this value
    int32_t scale = 1;     // ramp step per frame (large enough for the converter's 8.24 interpolation)
    // One entry for each Opened call, so an empty list proves that the device never opened its
    // output client.
    std::vector<KxDeviceAudioFormat> formats;

    static int32_t Opened(void* self, const KxDeviceAudioFormat* format)
    {
        static_cast<RampClient*>(self)->formats.push_back(*format);
        return 0;
    }
    static int32_t Render(void* self, int32_t* block, KxDeviceAudioStatus*)
    {
        auto* c = static_cast<RampClient*>(self);
        ++c->renders;
        // The block length is the device's own constant rather than the reported format, so
        // rendering does not depend on Opened having run.
        for (int f = 0; f < KxDeviceAudio_Juce_Plugin::kFramesPerBlock; ++f, ++c->nextFrame)
        {
            // The product is formed in 64 bits and then narrowed. With a scale of 4096 and about
            // 6000 frames it stays near 25 million, well inside 32 bits.
            block[f * 2] = c->constant ? c->constant : static_cast<int32_t>(c->nextFrame * c->scale);
            block[f * 2 + 1] = c->constant ? c->constant : -static_cast<int32_t>(c->nextFrame * c->scale);
        }
        return 0;
    }
};

// Input client keeping every captured block.
struct CaptureClient
{
    std::vector<std::vector<int32_t>> blocks;
    std::vector<KxDeviceAudioFormat> formats;
    // Stays null unless a test wants to know which client was opened first. The list belongs to
    // that test.
    std::vector<const char*>* order = nullptr;

    static int32_t Opened(void* self, const KxDeviceAudioFormat* format)
    {
        auto* c = static_cast<CaptureClient*>(self);
        c->formats.push_back(*format);
        if (c->order)
            c->order->push_back("input");
        return 0;
    }
    static int32_t Capture(void* self, int32_t* block, KxDeviceAudioStatus*, int32_t)
    {
        // The samples are copied out of the device's block into a new vector, so later blocks
        // cannot change what was kept.
        static_cast<CaptureClient*>(self)->blocks.emplace_back(block, block + KxDeviceAudio_Juce_Plugin::kSamplesPerBlock);
        return 0;
    }
};

// A host buffer of `channels` channels and `frames` frames.
struct HostBlock
{
    // The pointers below refer to these vectors, so the data must not be resized once the
    // constructor has run.
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
    HostBlock(int channels, int frames) : data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames), 0.0f))
    {
        for (auto& d : data)
            pointers.push_back(d.data());
    }
};

// Device at an engine rate of 44100 with both clients attached but still closed, so each test
// decides when to set the host rate and when to open. The context is declared first because the
// device is created with its address and must not outlive it.
struct DeviceFixture
{
    KxContext context{"Gemvane", false};
    std::unique_ptr<KxDeviceAudio_Juce_Plugin> device{KxDeviceAudio_Juce_Plugin::Create(&context, 44100)};
    RampClient ramp;
    CaptureClient capture;

    DeviceFixture()
    {
        // Both clients are attached before any test can call Open, so that they receive the format
        // when it is reported.
        device->SetOutputCallbacks(&ramp, &RampClient::Opened, &RampClient::Render);
        device->SetInputCallbacks(&capture, &CaptureClient::Opened, &CaptureClient::Capture);
    }

    // Plays `total` host frames in host blocks of `size` and answers the left and right host streams.
    std::pair<std::vector<float>, std::vector<float>> Play(int total, int size)
    {
        std::vector<float> left, right;
        for (int done = 0; done < total; done += size)
        {
            // The last block is shortened to fit: 5000 frames in blocks of 1500 become 1500, 1500,
            // 1500 and 500.
            const int n = std::min(size, total - done);
            HostBlock host(2, n);
            // The two last arguments are the input and output channel counts. With 0 inputs the
            // buffers carry output only and nothing reaches the capture client.
            device->Render(host.pointers.data(), 2, n, 0, 2);
            left.insert(left.end(), host.data[0].begin(), host.data[0].end());
            right.insert(right.end(), host.data[1].begin(), host.data[1].end());
        }
        return {left, right};
    }
};

}  // namespace

TEST(KxDeviceAudioJucePlugin, CreatedClosedWithoutConvertersAtItsRate)
{
    KxContext context("Gemvane", false);
    std::unique_ptr<KxDeviceAudio_Juce_Plugin> device(KxDeviceAudio_Juce_Plugin::Create(&context, 48000));
    ASSERT_TRUE(device);
    // Creation alone opens nothing, and until a host rate is set the device assumes no conversion,
    // whatever its engine rate.
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(device->HasOutputConverter());
    EXPECT_FALSE(device->HasInputConverter());
    EXPECT_EQ(device->GetOutputRate(), 48000);
    EXPECT_EQ(device->GetOutputChannels(), 2);
    EXPECT_TRUE(device->HasInput());
}

TEST(KxDeviceAudioJucePlugin, StartsAndStopsOnlyCount)
{
    DeviceFixture f;
    EXPECT_TRUE(f.device->StartOutput());
    EXPECT_TRUE(f.device->StartInput());
    // Output and input starts share a single count, so one of each gives 2 and it takes both stops
    // to return to 0.
    EXPECT_EQ(f.device->GetStartCount(), 2);
    // Unlike the device over JUCE's device manager, starting does not open this one. That is left
    // to an explicit Open.
    EXPECT_FALSE(f.device->IsOpen());
    f.device->StopOutput();
    f.device->StopInput();
    EXPECT_EQ(f.device->GetStartCount(), 0);
    EXPECT_TRUE(f.ramp.formats.empty());
}

TEST(KxDeviceAudioJucePlugin, OpenReportsTheBlockFormatToInputThenOutputAndSilencesTheMidiQueue)
{
    DeviceFixture f;
    // The queue is switched on and its time moved to 500 so that the resets checked at the end are
    // real changes and not the initial state.
    f.context.EnableMidiQueue(true);
    f.context.AdvanceMidiTime(500);
    std::vector<const char*> order;
    f.capture.order = &order;
    // The output client notes its turn through the same list.
    struct OrderedRamp
    {
        std::vector<const char*>* order;
        static int32_t Opened(void* self, const KxDeviceAudioFormat*)
        {
            static_cast<OrderedRamp*>(self)->order->push_back("output");
            return 0;
        }
    } orderedRamp{&order};
    // Replaces the fixture's output client, so that both clients write into the same list and
    // their order can be compared.
    f.device->SetOutputCallbacks(&orderedRamp, &OrderedRamp::Opened, &RampClient::Render);
    f.device->Open();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_STREQ(order[0], "input");
    EXPECT_STREQ(order[1], "output");
    ASSERT_EQ(f.capture.formats.size(), 1u);
    const KxDeviceAudioFormat& format = f.capture.formats[0];
    // The six values checked here take four bytes each, which makes 24.
    EXPECT_EQ(format.size, 24);
    EXPECT_EQ(format.sampleRate, 44100);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.framesPerBlock, 1024);
    // 1024 frames of 2 channels are 2048 samples, and at four bytes a sample 8192 bytes.
    EXPECT_EQ(format.samplesPerBlock, 2048);
    EXPECT_EQ(format.bytesPerBlock, 8192);
    EXPECT_FALSE(f.context.IsMidiQueueEnabled());
    EXPECT_EQ(f.context.GetMidiTime(), 0);
    EXPECT_EQ(f.context.GetPreviousMidiTime(), 0);
}

// Host block lengths at the engine's rate: renders after the first and the second call, and the frames of
// the current engine block still unused after each.
struct CarryCase
{
    int hostFrames;
    int rendersAfterFirst;
    int leftAfterFirst;
    int rendersAfterSecond;
    int leftAfterSecond;
};

class KxDeviceAudioJucePluginCarry : public ::testing::TestWithParam<CarryCase>
{
};

TEST_P(KxDeviceAudioJucePluginCarry, RendersEngineBlocksOnDemandAndCarriesTheRestOver)
{
    const CarryCase c = GetParam();
    DeviceFixture f;
    f.device->Open();
    HostBlock host(2, c.hostFrames);
    // The device renders a block when the host needs frames and none are left, never ahead of
    // need. What the host does not take waits for the next call.
    f.device->Render(host.pointers.data(), 2, c.hostFrames, 0, 2);
    EXPECT_EQ(f.ramp.renders, c.rendersAfterFirst);
    EXPECT_EQ(f.device->GetOutputFramesLeft(), c.leftAfterFirst);
    f.device->Render(host.pointers.data(), 2, c.hostFrames, 0, 2);
    EXPECT_EQ(f.ramp.renders, c.rendersAfterSecond);
    EXPECT_EQ(f.device->GetOutputFramesLeft(), c.leftAfterSecond);
}

// Traced for 1500: the first call renders two blocks, 2048 frames, and leaves 548. The second uses
// those and 952 of a third block, leaving 72. For 1024 nothing is left over, and the next block is
// not rendered until the next call.
INSTANTIATE_TEST_SUITE_P(HostBlocks, KxDeviceAudioJucePluginCarry,
                         ::testing::Values(CarryCase{512, 1, 512, 1, 0},     // half, then the other half
                                           CarryCase{1500, 2, 548, 3, 72},  // one whole block and part of another
                                           CarryCase{441, 1, 583, 1, 142},
                                           CarryCase{1, 1, 1023, 1, 1022},
                                           CarryCase{1024, 1, 0, 2, 0}));

class KxDeviceAudioJucePluginStream : public ::testing::TestWithParam<int>
{
};

TEST_P(KxDeviceAudioJucePluginStream, HostStreamIsTheClientStreamWithoutGapOrRepeat)
{
    DeviceFixture f;
    f.device->Open();
    const int total = 5000;
    auto [left, right] = f.Play(total, GetParam());
    ASSERT_EQ(left.size(), static_cast<size_t>(total));
    // Values below 16777216 are exact in a float, so strict equality holds. A gap would make the
    // stream jump ahead of i and a repeat would make it fall behind.
    for (int i = 0; i < total; ++i)
    {
        ASSERT_EQ(left[static_cast<size_t>(i)] * 16777216.0f, static_cast<float>(i)) << "frame " << i;
        ASSERT_EQ(right[static_cast<size_t>(i)] * 16777216.0f, -static_cast<float>(i)) << "frame " << i;
    }
    // Blocks are counted rounded up: 5000 frames need 5, since 4 blocks give 4096. The host block
    // length must not change that.
    EXPECT_EQ(f.ramp.renders, (total + 1023) / 1024);
}

TEST_P(KxDeviceAudioJucePluginStream, ConvertedHostStreamDoesNotDependOnTheHostBlockLength)
{
    // Reference: one engine block per host block, each converted block taken whole.
    constexpr int32_t kScale = 4096;
    // Both devices are set up alike and differ only in the host block length passed to Play, so
    // any difference between the streams comes from the carry-over.
    DeviceFixture reference;
    reference.ramp.scale = kScale;
    reference.device->SetHostRate(48000);
    reference.device->Open();
    const int total = 6000;
    auto [refLeft, refRight] = reference.Play(total, 1114);

    DeviceFixture f;
    f.ramp.scale = kScale;
    f.device->SetHostRate(48000);
    f.device->Open();
    auto [left, right] = f.Play(total, GetParam());
    // Compared without tolerance: cutting the same converted stream at other places must not alter
    // a single sample.
    ASSERT_EQ(left, refLeft);
    ASSERT_EQ(right, refRight);
    // The converted ramp climbs by 44100/48000 of a frame per host frame, across
    // engine blocks too: nothing repeated or skipped (the first frame is the
    // converter's carry).
    for (int i = 2; i < total; ++i)
    {
        // Dividing by the scale turns the difference back into engine frames, about 0.91875 for
        // each host frame. With a scale of 1 the fixed-point samples could differ only by whole
        // steps, far outside the tolerance of 0.01.
        const double step =
            (static_cast<double>(left[static_cast<size_t>(i)]) - left[static_cast<size_t>(i - 1)]) * 16777216.0 / kScale;
        ASSERT_NEAR(step, 44100.0 / 48000.0, 0.01) << "frame " << i;
    }
}

TEST_P(KxDeviceAudioJucePluginStream, HostInputReachesTheInputClientInOrderInWholeBlocks)
{
    DeviceFixture f;
    f.device->Open();
    const int size = GetParam();
    // Four whole engine blocks and 17 frames more. The remainder must stay in the device, so
    // exactly four blocks are expected.
    const int total = 4 * 1024 + 17;
    int64_t frame = 0;
    for (int done = 0; done < total; done += size)
    {
        const int n = std::min(size, total - done);
        HostBlock host(2, n);
        for (int i = 0; i < n; ++i, ++frame)
        {
            host.data[0][static_cast<size_t>(i)] = static_cast<float>(frame) / 16777216.0f;
            host.data[1][static_cast<size_t>(i)] = -static_cast<float>(frame) / 16777216.0f;
        }
        // The host's buffers serve as input and output at once, so the device has to take the
        // input before it writes its output over it. Otherwise the client would receive the ramp's
        // samples.
        f.device->Render(host.pointers.data(), 2, n, 2, 2);
    }
    ASSERT_EQ(f.capture.blocks.size(), 4u);
    // Counts on across the blocks, so a frame lost or doubled at a block edge fails as well as one
    // inside a block.
    int32_t expected = 0;
    for (const auto& block : f.capture.blocks)
    {
        ASSERT_EQ(block.size(), 2048u);
        for (int i = 0; i < 1024; ++i, ++expected)
        {
            ASSERT_EQ(block[static_cast<size_t>(i * 2)], expected);
            ASSERT_EQ(block[static_cast<size_t>(i * 2 + 1)], -expected);
        }
    }
}

// 512 divides the engine block evenly, 441 and 1500 straddle its edges, and 1 stops at every
// possible position. 1115 is close to the length of a converted block at 48000, so its edges drift
// slowly against the host's.
INSTANTIATE_TEST_SUITE_P(HostBlocks, KxDeviceAudioJucePluginStream, ::testing::Values(512, 1500, 441, 1, 1115));

TEST(KxDeviceAudioJucePlugin, HostRateTurnsConversionOnAndTheEngineRateTurnsItOff)
{
    DeviceFixture f;
    f.device->SetHostRate(48000);
    EXPECT_TRUE(f.device->HasOutputConverter());
    EXPECT_TRUE(f.device->HasInputConverter());
    EXPECT_EQ(f.device->GetOutputConvFrames(), 1114);  // 48000/44100 x 1024 = 1114.56: the first block 1114
    EXPECT_EQ(f.device->GetInputConvFrames(), 1114);
    EXPECT_EQ(f.device->GetOutputRate(), 44100);       // the engine keeps its rate

    f.device->Open();
    // Blocks of 1114, 1115 and 1114 frames: 1114.56 on average, the fraction carried.
    auto stream = f.Play(3343, 1116);
    EXPECT_EQ(f.ramp.renders, 3);
    // One frame past the third block has to cause the fourth render.
    f.Play(1, 1);
    EXPECT_EQ(f.ramp.renders, 4);

    // The rate changes while the device is open, with most of the fourth converted block still
    // unplayed.
    f.device->SetHostRate(44100);
    EXPECT_FALSE(f.device->HasOutputConverter());
    EXPECT_FALSE(f.device->HasInputConverter());
    EXPECT_EQ(f.device->GetOutputConvFrames(), 1024);
    f.ramp.renders = 0;
    // Two renders for 2048 frames show that the old remainder was dropped. Had its 1113 frames
    // been played first, one new block would have been enough.
    f.Play(1024 * 2, 1024);
    EXPECT_EQ(f.ramp.renders, 2);
}

TEST(KxDeviceAudioJucePlugin, ConvertedHostInputMakesOneEngineBlockPer1114HostFrames)
{
    DeviceFixture f;
    f.device->SetHostRate(48000);
    f.device->Open();
    HostBlock host(2, 1116);
    for (int i = 0; i < 1116; ++i)
        host.data[0][static_cast<size_t>(i)] = 0.25f;
    // One frame short of the 1114 that the first engine block needs, so nothing may be delivered
    // yet.
    f.device->Render(host.pointers.data(), 2, 1113, 2, 2);
    EXPECT_EQ(f.capture.blocks.size(), 0u);
    // This frame completes the block. It is read from the start of the buffer, where the first
    // call has already written output, so the check below looks at the middle of the block and not
    // at its end.
    f.device->Render(host.pointers.data(), 2, 1, 2, 2);
    ASSERT_EQ(f.capture.blocks.size(), 1u);
    // Index 2 * 512 is the left sample of frame 512, and 0.25 x 16777216 = 4194304.
    EXPECT_EQ(f.capture.blocks[0][2 * 512], 4194304);  // 0.25 in 8.24, mid-block
}

// Engine and host rates: after a long render, the engine time the host
// heard (blocks rendered and captured) is the host's time within one block,
// in both directions.
struct RatePair
{
    int32_t engine;
    int32_t host;
};

class KxDeviceAudioJucePluginRates : public ::testing::TestWithParam<RatePair>
{
};

TEST_P(KxDeviceAudioJucePluginRates, EngineTimeFollowsHostTimeWithoutDrift)
{
    const RatePair r = GetParam();
    KxContext context("Gemvane", false);
    std::unique_ptr<KxDeviceAudio_Juce_Plugin> device(KxDeviceAudio_Juce_Plugin::Create(&context, r.engine));
    RampClient ramp;
    // Counts blocks without keeping them, because two minutes of audio would pile up thousands of
    // blocks.
    struct CountingCapture
    {
        int64_t blocks = 0;
        static int32_t Capture(void* self, int32_t*, KxDeviceAudioStatus*, int32_t)
        {
            ++static_cast<CountingCapture*>(self)->blocks;
            return 0;
        }
    } capture;
    device->SetOutputCallbacks(&ramp, &RampClient::Opened, &RampClient::Render);
    // The input client may come without an Opened callback. The block size is fixed, so this one
    // has no use for the format.
    device->SetInputCallbacks(&capture, nullptr, &CountingCapture::Capture);
    device->SetHostRate(r.host);
    device->Open();
    // The old block arithmetic (1116 host frames for 1024 at 44.1 -> 48 kHz) was 155 ms late by then.
    const int64_t seconds = 120;
    const int block = 512;
    HostBlock host(2, block);
    // The last call is a full block even if fewer frames remain, so the host may play slightly
    // more than 120 seconds.
    for (int64_t done = 0; done < seconds * r.host; done += block)
        device->Render(host.pointers.data(), 2, block, 2, 2);
    // The same rounding up as in the loop. At 44100 the 5292000 frames become 10336 blocks of 512,
    // or 5292032 frames.
    const double hostSeconds = static_cast<double>((seconds * r.host + block - 1) / block * block) / r.host;
    const double rendered = static_cast<double>(ramp.renders) * 1024 / r.engine;
    const double captured = static_cast<double>(capture.blocks) * 1024 / r.engine;
    // Rendering may be ahead of the host by part of a block and capture may lag by as much. The
    // allowance does not grow with time, about 23 ms at 44100, so an error that adds up with each
    // block goes beyond it.
    const double oneBlock = 1024.0 / r.engine;
    EXPECT_NEAR(rendered, hostSeconds, oneBlock) << r.engine << " -> " << r.host;
    EXPECT_NEAR(captured, hostSeconds, oneBlock) << r.engine << " -> " << r.host;
}

// The pairs convert up and down. 44100 to 88200 gives exactly 2048 host frames for each engine
// block, while 48000 to 44100 gives 940.8, so there a fraction has to be carried.
INSTANTIATE_TEST_SUITE_P(Rates, KxDeviceAudioJucePluginRates,
                         ::testing::Values(RatePair{44100, 48000}, RatePair{44100, 96000}, RatePair{48000, 44100},
                                           RatePair{44100, 88200}, RatePair{22050, 48000}));

TEST(KxDeviceAudioJucePlugin, HostSamplesBecome824AndEngineSamplesBecomeFloats)
{
    struct Case
    {
        float host;
        int32_t fixed;
    };
    // Converting a float outside the integer's range is undefined in C++, so the limits, infinity
    // and NaN need handling before the cast. 127.5 x 16777216 = 2139095040 still fits, whereas 128
    // would not.
    const Case cases[] = {
        {0.5f, 8388608},
        {-1.0f, -16777216},
        {1.0f / 33554432.0f, 0},   // below one step: truncated toward zero
        {-1.0f / 33554432.0f, 0},
        {127.5f, 2139095040},
        {200.0f, std::numeric_limits<int32_t>::max()},  // beyond 8.24: held at the limit
        {-200.0f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KxDeviceAudio_Juce_Plugin::HostToFixed(c.host), c.fixed) << c.host;

    DeviceFixture f;
    // Minus one in 8.24. The same value on both channels must come out as exactly -1.0 at the
    // first and the last frame.
    f.ramp.constant = -16777216;
    f.device->Open();
    auto [left, right] = f.Play(64, 64);
    EXPECT_EQ(left[0], -1.0f);
    EXPECT_EQ(right[63], -1.0f);
}

TEST(KxDeviceAudioJucePlugin, MonoHostGetsTheLeftChannel)
{
    DeviceFixture f;
    f.device->Open();
    HostBlock host(1, 100);
    // The host offers a single channel pointer although the engine block stays stereo. The ramp
    // shows that left is taken alone: a mix of n and -n would be 0.
    f.device->Render(host.pointers.data(), 1, 100, 0, 1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(host.data[0][static_cast<size_t>(i)] * 16777216.0f, static_cast<float>(i));
}

TEST(KxDeviceAudioJucePlugin, WithoutInputChannelsNothingIsCaptured)
{
    DeviceFixture f;
    f.device->Open();
    f.Play(5000, 1000);  // no input channels
    EXPECT_TRUE(f.capture.blocks.empty());
    // Output goes on as usual without input: 5000 frames take 5 blocks.
    EXPECT_EQ(f.ramp.renders, 5);
}

TEST(KxDeviceAudioJucePlugin, ClosedDeviceRendersNothingAndCallsNoClient)
{
    DeviceFixture f;
    for (int round = 0; round < 2; ++round)  // never opened, then opened and closed
    {
        HostBlock host(3, 256);
        // A value that is neither silence nor ramp, so kept, cleared and rendered samples can be
        // told apart.
        for (auto& channel : host.data)
            std::fill(channel.begin(), channel.end(), 0.75f);
        // One input and three outputs: channel 0 holds the host's input, and channels 1 and 2 are
        // output alone.
        f.device->Render(host.pointers.data(), 3, 256, 1, 3);
        EXPECT_EQ(host.data[0][10], 0.75f);  // the host's input stays
        EXPECT_EQ(host.data[1][10], 0.0f);   // channels above the input are cleared
        EXPECT_EQ(host.data[2][10], 0.0f);
        // In the second round this also shows that opening and closing render nothing by
        // themselves.
        EXPECT_EQ(f.ramp.renders, 0);
        EXPECT_TRUE(f.capture.blocks.empty());
        // Opening and closing at the end of the round prepares the second pass, which then meets a
        // device that has been open before.
        f.device->Open();
        f.device->Close();
    }
}

TEST(KxDeviceAudioJucePlugin, ReopenStartsFromAFreshBlock)
{
    DeviceFixture f;
    f.device->Open();
    f.Play(100, 100);
    f.device->Close();
    f.device->Open();
    // Had the leftover frames survived the close, these 100 would have come from them and the
    // count would have stayed at 1.
    f.Play(100, 100);
    EXPECT_EQ(f.ramp.renders, 2);  // the 924 frames left over were not played after the reopen
}

TEST(KxDeviceAudioJucePlugin, WithoutAnOutputClientTheHostHearsSilence)
{
    // Built without the fixture, so that neither an output nor an input client is attached.
    KxContext context("Gemvane", false);
    std::unique_ptr<KxDeviceAudio_Juce_Plugin> device(KxDeviceAudio_Juce_Plugin::Create(&context, 44100));
    device->Open();
    HostBlock host(2, 300);
    // The input signal lies in the same buffer as the output. It must be replaced by silence, or
    // the host would hear its own input.
    std::fill(host.data[0].begin(), host.data[0].end(), 0.5f);
    device->Render(host.pointers.data(), 2, 300, 2, 2);
    EXPECT_EQ(host.data[0][0], 0.0f);
    EXPECT_EQ(host.data[1][299], 0.0f);
}

}  // namespace kx_device_audio_juce_plugin_test
