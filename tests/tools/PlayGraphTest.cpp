// A document through the whole sound graph as the play tool drives it: the
// output server's mix pulls the generic stream client, whose MIDI stream runs
// the player, the soft synthesizer with reverb and chorus and the composer
// node. Once the first blocks are done nothing on that path allocates; the
// event nodes all go back to the shared node pool when the document closes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxNodePool.h"
#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"
#include "composer/document/Gemvane_File.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "sound/VosContext.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomServer.h"
#include "sound/output/AomSession.h"
#include "sound/output/DsfxDevice.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"
#include "synth/VosSynthSetUp.h"
#include "synth/engine/HvSynthEngine.h"

#include "tests/common/AllocationCounter.h"
#include "tests/common/DocumentPlayGraph.h"

namespace {

// Composers seed themselves from addresses: count seeds instead, so every run composes the same notes.
uint32_t g_seeds = 0;
uint32_t CountedSeed(const void*)
{
    return 2654435761u * ++g_seeds;
}

// The test mixes blocks by hand: no deadline, so the overload guard's clock stands still.
uint32_t StillClock()
{
    return 0;
}

const char* const kDocuments[] = {"ambient", "fixedpattern", "follows", "repeatbar", "rhythmic"};

// One example document of the built-in archives, seeded so every run composes the same notes.
class DocumentGraph : public DocumentPlayGraph
{
public:
    explicit DocumentGraph(const std::string& name)
    {
        g_seeds = 0;
        ZnEngineRandom().SetSeed(7);
        ZnValueChoiceSeed(7);
        const std::string path = "quenvar/brevlin/paks/KX_Gemvane_Seed/" + name + ".gemvane";
        Open(path.c_str(), nullptr, 0);
    }
};

double Rms(const std::vector<int32_t>& block)
{
    double sum = 0;
    for (int32_t s : block)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(block.size())) / 16777216.0;
}

TEST(PlayGraph, EveryExampleDocumentOpensAsOneMidiStreamAndSounds)
{
    for (const char* name : kDocuments)
    {
        SCOPED_TRACE(name);
        DocumentGraph graph(name);
        ASSERT_NE(nullptr, graph.client);
        EXPECT_STREQ(".gemvane", graph.client->GetStream()->GetFileExtension());
        ASSERT_NE(nullptr, graph.client->GetComposerNode());
        EXPECT_STREQ("FxPGemvane", graph.client->GetComposerNode()->GetName());
        double loudest = 0;
        int32_t keysHeard = 0;  // block ends at which the stream's map held a sounding key
        const ListeningMap& map = graph.client->GetStream()->GetMidiNode()->GetListeningMap();
        for (int b = 0; b < 431; ++b)  // 10 s
        {
            graph.Mix();
            loudest = std::max(loudest, Rms(graph.block));
            bool any = false;
            for (int c = 0; c < 16 && !any; ++c)
                for (int k = 0; k < 128 && !any; ++k)
                    any = map.notes[c][k] != 0;
            keysHeard += any ? 1 : 0;
        }
        EXPECT_GT(loudest, 0.005);
        EXPECT_GT(keysHeard, 0) << "the stream's map never saw a note the composer sent";
        EXPECT_EQ(3, graph.client->GetState());
    }
}

TEST(PlayGraph, NothingAllocatesAfterTheFirstBlocksAndNoEventNodeIsKept)
{
    const int64_t nodesBefore = KxNodePoolBlocksInUse();
    for (const char* name : kDocuments)
    {
        SCOPED_TRACE(name);
        {
            DocumentGraph graph(name);
            ASSERT_NE(nullptr, graph.client);
            graph.Mix();
            const int64_t capacity = KxNodePoolBytesHeld();
#if GEMVANE_COUNT_ALLOCATIONS
            g_allocations = 0;
            t_counting = true;
#endif
            for (int b = 0; b < 2000; ++b)  // 46 s
                graph.Mix();
#if GEMVANE_COUNT_ALLOCATIONS
            t_counting = false;
            EXPECT_EQ(0, g_allocations.load());
#endif
            EXPECT_EQ(capacity, KxNodePoolBytesHeld()) << "the node pool grew while playing";
            graph.client->Stop();
        }
        EXPECT_EQ(nodesBefore, KxNodePoolBlocksInUse()) << "events, notes or list nodes left behind";
    }
}

// The editor's two ways in: a player for a document in any stored form, and a
// bare MIDI stream node for its offline renderer.
TEST(PlayGraph, TheEditorsDocumentPlayerAndOfflineStream)
{
    DocumentGraph contexts("ambient");
    int32_t size = 0;
    unsigned char* bytes =
        contexts.app.GetFileSystem()->ReadFile("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane", &size, false);
    ASSERT_NE(nullptr, bytes);
    const std::vector<uint8_t> document(bytes, bytes + size);
    KxFree(bytes);

    VosAppLibGenericStreamAom* player = VosLoadGemvaneDocument(&contexts.sound, document.data(), size);
    ASSERT_NE(nullptr, player);
    EXPECT_STREQ(".sylbrin", player->GetStream()->GetFileExtension()) << "wrapped into a synth container";
    ASSERT_NE(nullptr, player->GetComposerNode());
    player->GetStream()->PlayFrom(0);
    std::vector<int32_t> block(2048);
    double loudest = 0;
    for (int b = 0; b < 300; ++b)
    {
        player->Fill(block.data());
        loudest = std::max(loudest, Rms(block));
    }
    EXPECT_GT(loudest, 0.005);
    player->Release();

    const std::string junk = "http://gemvane.org/?gmv2 %%% not a document";
    EXPECT_EQ(nullptr, VosLoadGemvaneDocument(&contexts.sound, reinterpret_cast<const uint8_t*>(junk.data()),
                                              static_cast<int32_t>(junk.size())));
    const uint8_t wav[] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                           0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    EXPECT_EQ(nullptr, VosLoadGemvaneDocument(&contexts.sound, wav, sizeof wav));

    VosFxFormat format{};
    VosAppLibMidistream* stream = VosMomOpenMidiStream(&contexts.sound, document.data(), size, &format);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(44100, format.sampleRate);
    EXPECT_EQ(1024, format.framesPerBlock);
    EXPECT_EQ(8192, format.bytesPerBlock);
    EXPECT_STREQ(".gemvane", stream->GetFileExtension());
    stream->Play(0, 0, 0);
    VosFxBlockInfo info{64, nullptr, nullptr, 0, nullptr, {}};
    loudest = 0;
    for (int b = 0; b < 300; ++b)
    {
        stream->Process(block.data(), &info);
        loudest = std::max(loudest, Rms(block));
    }
    EXPECT_GT(loudest, 0.005);
    stream->Release();
}

// The editor's stop of a document's player while the render plays it: the
// composer's playing state is freed by the stopping thread with the render
// going on beside it (not under the sound lock the render waits on), and
// every block after the stop is silent.
struct FreedWhileRendering
{
    std::atomic<int> calls{0};
    std::atomic<bool> renderWentOn{false};
    std::thread::id thread;
    const std::atomic<long>* rendered = nullptr;
};

void OnPlayingStateFreed(void* data, const uint8_t*, size_t)
{
    auto* freed = static_cast<FreedWhileRendering*>(data);
    freed->thread = std::this_thread::get_id();
    if (freed->rendered)
    {
        // Bounded: a render kept out by a lock held here never gets two blocks.
        const long at = freed->rendered->load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (freed->rendered->load() < at + 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        freed->renderWentOn = freed->rendered->load() >= at + 2;
    }
    ++freed->calls;
}

TEST(PlayGraph, APlayersStopFreesTheComposersStateWhileTheRenderGoesOn)
{
    DocumentGraph contexts("ambient");
    int32_t size = 0;
    unsigned char* bytes =
        contexts.app.GetFileSystem()->ReadFile("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane", &size, false);
    ASSERT_NE(nullptr, bytes);
    const std::vector<uint8_t> document(bytes, bytes + size);
    KxFree(bytes);
    VosAppLibGenericStreamAom* player = VosLoadGemvaneDocument(&contexts.sound, document.data(), size);
    ASSERT_NE(nullptr, player);
    auto* node = static_cast<FxPGemvane*>(player->GetComposerNode());
    ASSERT_NE(nullptr, node);
    FreedWhileRendering freed;
    // The start builds the state that records, so it calls back as it is freed.
    node->GetDocument()->SetMidiRecording(true, OnPlayingStateFreed, &freed);
    player->GetStream()->PlayFrom(0);

    std::atomic<long> rendered{0};
    std::atomic<bool> stopped{false};
    double loudestBefore = 0, loudestAfter = 0;
    std::thread render([&] {
        std::vector<int32_t> block(2048);
        for (int after = 0; after < 40;)
        {
            const bool wasStopped = stopped;
            contexts.sound.Lock();
            player->Fill(block.data());
            contexts.sound.Unlock();
            ++rendered;
            if (wasStopped)
            {
                loudestAfter = std::max(loudestAfter, Rms(block));
                ++after;
            }
            else
                loudestBefore = std::max(loudestBefore, Rms(block));
            std::this_thread::yield();
        }
    });
    while (rendered < 200)
        std::this_thread::yield();
    freed.rendered = &rendered;
    player->Stop();
    stopped = true;
    render.join();

    EXPECT_GT(loudestBefore, 0.005);
    EXPECT_EQ(0, loudestAfter);
    EXPECT_EQ(1, freed.calls.load());
    EXPECT_EQ(std::this_thread::get_id(), freed.thread);
    EXPECT_TRUE(freed.renderWentOn);
    // A start after the stop plays again (the stop left no build in the way).
    player->GetStream()->PlayFrom(0);
    std::vector<int32_t> block(2048);
    double loudestAgain = 0;
    for (int b = 0; b < 200; ++b)
    {
        player->Fill(block.data());
        loudestAgain = std::max(loudestAgain, Rms(block));
    }
    EXPECT_GT(loudestAgain, 0.005);
    freed.rendered = nullptr;
    player->Release();
}

}  // namespace

int main(int argc, char** argv)
{
    VosSynthSetUp();
    KxRandomSetSelfSeedHook(CountedSeed);
    VosAppLibGenericStreamAom::SetClock(&StillClock);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
