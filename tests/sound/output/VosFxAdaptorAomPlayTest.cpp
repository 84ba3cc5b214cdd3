// The output adaptor's set-up and play: a node rendered through the output
// server on the offline device into a WAV file, read back by sox.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/KxNodePool.h"
#include "platform/KxWave.h"
#include "sound/VosHeap.h"
#include "sound/modules/VosMomTypes.h"
#include "sound/output/VosFxAdaptorAom.h"
#include "tests/common/ExternalTool.h"
#include "tests/common/TempFolder.h"
#include "tests/sound/output/OutputTestSupport.h"

namespace vos_fx_adaptor_aom_play_test
{

using namespace output_test;

namespace {

// A sine of the node's format, counting its blocks.
class SineNode : public VosFxP
{
public:
    // Both channels carry the same value, and the phase lives in the node, so one block joins the
    // next without a jump. The format comes from the base class, which holds the adaptor's buffer
    // format by the time it renders.
    int32_t Process(int32_t* block, void*) override
    {
        for (int32_t f = 0; f < m_format.framesPerBlock; ++f)
        {
            // Half of 8.24 one, a peak of 0x800000. The play test relies on it when it expects an
            // RMS of 0.5 / sqrt(2), about 0.354.
            const int32_t v = static_cast<int32_t>(0.5 * kOne * std::sin(phase));
            // At 1000 Hz and 44100 Hz this is about 0.1425 radians a frame, or 44.1 frames a
            // period.
            phase += 2.0 * M_PI * hz / m_format.sampleRate;
            for (int32_t c = 0; c < m_format.channels; ++c)
                block[f * m_format.channels + c] = v;
        }
        ++blocks;
        return 0;
    }
    double hz = 1000.0;
    double phase = 0.0;
    // Atomic because the play test polls it while the output is rendering.
    std::atomic<int> blocks{0};
};

struct Contexts
{
    // Init runs once both members exist. The application context is declared first, so it is also
    // destroyed last and outlives the sound context that was given its address.
    Contexts() { sound.Init(&app); }
    KxContext app{"Gemvane", false};
    VosContext sound;
};

TEST(AdaptorSetUp, RefusesADescriptorWithoutANodeAndLeavesNothingOpen)
{
    Contexts c;
    AomBufferDesc buffer;
    buffer.sampleRate = 44100;
    buffer.channels = 2;
    VosFxAdaptorAomDesc d;
    d.buffer = &buffer;
    // The buffer is usable here but no node has been set. The calls below take away the whole
    // descriptor, then the buffer, then a channel count the server accepts.
    EXPECT_EQ(nullptr, VosFxAdaptorAomCreate(&c.sound, &d));
    EXPECT_EQ(nullptr, VosFxAdaptorAomCreate(&c.sound, nullptr));
    SineNode node;
    node.Init(nullptr);
    d.node = &node;
    d.buffer = nullptr;
    EXPECT_EQ(nullptr, VosFxAdaptorAomCreate(&c.sound, &d));
    buffer.channels = 5;  // the server refuses it
    d.buffer = &buffer;
    EXPECT_EQ(nullptr, VosFxAdaptorAomCreate(&c.sound, &d));
    // The last refusal comes from the server itself, so this also covers a creation that got past
    // the adaptor's own checks.
    EXPECT_EQ(0, c.sound.GetLiveBufferCount());
}

// A node that leaves a list of two pool events behind every block, as a
// composer node leaves the MIDI it sent.
class EventNode : public VosFxP
{
public:
    EventNode() : heap(VosHeap::Create(kVosHeapMaxNodeBytes, 64)) {}
    ~EventNode() override { heap->Release(); }
    int32_t Process(int32_t*, void* context) override
    {
        // The context of a render is the block info, and its outputEvents field is the way a node
        // hands a list out.
        auto* info = static_cast<VosFxBlockInfo*>(context);
        // The list runs first, second, null. The node keeps no pointer to it and frees nothing, so
        // each block's two events must be given back by the adaptor.
        auto* first = static_cast<VosMomEvent*>(heap->Alloc());
        auto* second = static_cast<VosMomEvent*>(heap->Alloc());
        *second = VosMomEvent{0, nullptr, 3, 0x403C90};
        *first = VosMomEvent{0, second, 3, 0x003C80};
        info->outputEvents = first;
        return 0;
    }
    VosHeap* heap;
};

TEST(AdaptorSetUp, EventListsANodeLeavesGoBackThroughTheOwnSoundModule)
{
    Contexts c;
    EventNode node;
    node.Init(nullptr);
    AomBufferDesc buffer;
    buffer.sampleRate = 44100;
    buffer.channels = 2;
    VosFxAdaptorAomDesc d;
    d.buffer = &buffer;
    d.node = &node;
    VosFxAdaptorAom* adaptor = VosFxAdaptorAomCreate(&c.sound, &d);
    ASSERT_NE(nullptr, adaptor);
    EXPECT_NE(nullptr, adaptor->GetOwnSoundModule());
    std::vector<int32_t> block(2048);
    adaptor->Fill(block.data());
    // Counted after one fill, so whatever the first block takes is part of the baseline. The next
    // 100 fills allocate 200 more events, and an equal count afterwards means they all came back.
    const int64_t inUse = KxNodePoolBlocksInUse();
    for (int i = 0; i < 100; ++i)
        adaptor->Fill(block.data());
    EXPECT_EQ(inUse, KxNodePoolBlocksInUse()) << "no pool node is lost";
    adaptor->Release();
}

TEST(AdaptorSetUp, TellsTheNodeTheBufferFormat)
{
    Contexts c;
    SineNode node;
    node.Init(nullptr);
    AomBufferDesc buffer;
    buffer.sampleRate = 44100;
    buffer.channels = 2;
    buffer.bitsPerSample = 16;  // the adaptor always asks for 8.24
    VosFxAdaptorAomDesc d;
    d.buffer = &buffer;
    d.node = &node;
    VosFxAdaptorAom* adaptor = VosFxAdaptorAomCreate(&c.sound, &d);
    ASSERT_NE(nullptr, adaptor);
    // Creation writes into the caller's descriptor: the 16 bits asked for become 32, and the
    // context becomes the adaptor, which the fill callback gets back from the request.
    EXPECT_EQ(32, buffer.bitsPerSample);
    EXPECT_EQ(adaptor, buffer.context);
    EXPECT_EQ(44100, node.GetFormat().sampleRate);
    EXPECT_EQ(2, node.GetFormat().channels);
    EXPECT_EQ(1024, node.GetFormat().framesPerBlock);
    // 1024 frames of 2 channels are 2048 samples of 4 bytes, 8192 in all.
    EXPECT_EQ(2048 * 4, node.GetFormat().bytesPerBlock);
    // 1024 frames at 44100 Hz last 23.2 ms, cut to whole milliseconds.
    EXPECT_EQ(23, adaptor->GetBlockMilliseconds());
    adaptor->Release();
}

// Milliseconds, moved on by SlowNode. SetClock takes a plain function, so the time has to live
// outside the test body.
uint32_t g_now = 0;
uint32_t FakeClock()
{
    return g_now;
}

class SlowNode : public VosFxP
{
public:
    // The block is left untouched, so any change in it comes from the adaptor.
    int32_t Process(int32_t*, void*) override
    {
        g_now += 1;
        ++renders;
        return 0;
    }
    int renders = 0;
};

// 32 frames at 44100 Hz last 0.73 ms: in whole milliseconds that is 0 and the
// guard would never act (or divide by it).
TEST(AdaptorSetUp, BlocksShorterThanAMillisecondKeepTheGuard)
{
    // The clock and the slow-render mark belong to the class, not to one adaptor. They are set
    // here and put back at the end, or they would carry over into later tests.
    VosFxAdaptorAom::SetClock(&FakeClock);
    VosFxAdaptorAom::ClearSlowRenderMark();
    SlowNode node;
    node.Init(nullptr);
    VosFxAdaptorAom adaptor;
    adaptor.SetNode(&node, VosFxFormat{sizeof(VosFxFormat), 44100, 2, 32, 64, 256});
    // 32 * 1000000 / 44100 is 725.6, cut to 725.
    EXPECT_EQ(725, adaptor.GetBlockMicroseconds());
    std::vector<int32_t> block(64, 3);
    adaptor.Fill(block.data());  // 1 ms: too long, arms the mark
    EXPECT_EQ(0, adaptor.GetSkipCount());
    adaptor.Fill(block.data());  // again: 1000 / 725 + 1 silent blocks
    EXPECT_EQ(2, adaptor.GetSkipCount());
    // The first of the two silent blocks. The node is not called, so its count stays at 2, and the
    // adaptor itself writes zeros over the 3s.
    adaptor.Fill(block.data());
    EXPECT_EQ(2, node.renders);
    EXPECT_EQ(std::vector<int32_t>(64, 0), block);
    VosFxAdaptorAom::SetClock(nullptr);
    VosFxAdaptorAom::ClearSlowRenderMark();
}

// Returns what the command prints, final newline included, or an empty string when it can't be
// started. Callers add 2>&1 because sox writes its statistics to the error stream.
std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

// Takes the number after the first colon that follows the key. A missing key gives -1, which lies
// outside the ranges the play test accepts.
double StatValue(const std::string& stat, const std::string& key)
{
    const size_t at = stat.find(key);
    if (at == std::string::npos)
        return -1.0;
    const size_t colon = stat.find(':', at);
    return std::strtod(stat.c_str() + colon + 1, nullptr);
}

TEST(AdaptorPlay, NodePlaysOnTheOutputServerIntoAWavFileSoxReads)
{
    GEMVANE_NEED_TOOL(external_tool::Have({"sox", "soxi"}), "sox");
    ScopedEnv env;
    env.Set("GEMVANE_AUDIO", "offline");
    TempFolder folder;
    const std::string wav = folder / "adaptor.wav";
    // Set before the output starts, so that the capture has its path from the first block on.
    kxwave::SetCapturePath(wav);
    {
        Contexts c;
        SineNode node;
        node.Init(nullptr);
        AomBufferDesc buffer;
        buffer.sampleRate = 44100;
        buffer.channels = 2;
        VosFxAdaptorAomDesc d;
        d.buffer = &buffer;
        d.node = &node;
        VosFxAdaptorAom* adaptor = VosFxAdaptorAomCreate(&c.sound, &d);
        ASSERT_NE(nullptr, adaptor);
        ASSERT_EQ(0, adaptor->Start());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // 100 blocks are 102400 frames, about 2.3 s, which covers the stretch from 0.1 s to 1.1 s
        // that sox measures. The deadline turns a stalled output into a failure instead of a hang.
        while (node.blocks.load() < 100 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(0, adaptor->Stop());
        const int rendered = node.blocks.load();
        EXPECT_GE(rendered, 100);
        // Time for a late render to show itself; the count read after Stop must still hold.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(rendered, node.blocks.load());  // nothing renders after Stop
        adaptor->Release();
    }
    // Cleared once the adaptor and the contexts are gone, and before sox opens the file.
    kxwave::SetCapturePath("");
    EXPECT_EQ("44100\n", RunCommand("soxi -r '" + wav + "' 2>&1"));
    EXPECT_EQ("2\n", RunCommand("soxi -c '" + wav + "' 2>&1"));
    // sox's rough frequency counts crossings of one channel.
    const std::string stat = RunCommand("sox '" + wav + "' -n trim 0.1 1 remix 1 stat 2>&1");
    // The keys repeat sox's column padding, spaces included, since StatValue looks for them
    // literally.
    const double seconds = StatValue(stat, "Length (seconds)");
    const double hz = StatValue(stat, "Rough   frequency");
    const double rms = StatValue(stat, "RMS     amplitude");
    std::printf("[ measured ] sox: %.3f s, rough frequency %.0f Hz, RMS %.4f\n", seconds, hz, rms);
    EXPECT_NEAR(1.0, seconds, 0.01) << stat;
    EXPECT_NEAR(1000.0, hz, 10.0) << stat;
    EXPECT_NEAR(0.5 / std::sqrt(2.0), rms, 0.01) << stat;
}

}  // namespace

}  // namespace vos_fx_adaptor_aom_play_test
