// Players of a composer document under threads, as the editor and the mixer
// open them beside one already playing: the transport opens a player, starts
// it while another thread sets its node's format, stops the one before and
// releases it; the offline device renders all the while. With the small
// example and the 200 KB document.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "resources/GemvaneMountArchives.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound/streams/VosAppLibGenericstream.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"
#include "tests/common/ComposerThreadsDocuments.h"
#include "tests/mixer/MixerTestSupport.h"

namespace player_threads_test
{
namespace {

FxPGemvane* NodeOf(VosAppLibGenericStreamAom* player)
{
    return player ? static_cast<FxPGemvane*>(player->GetComposerNode()) : nullptr;
}

// Says it plays, has not ended, its stream has not marked itself ended, and it has played on.
bool Sounds(VosAppLibGenericStreamAom* player)
{
    FxPGemvane* node = NodeOf(player);
    VosAppLibMidistream* stream = player->GetStream() ? player->GetStream()->GetMidiNode() : nullptr;
    return node && stream && node->IsPlaying() == 1 && node->GetInfo(FxPGemvane::kInfoEnded) == 0 &&
           stream->IsEnded() == 0 && node->GetInfo(FxPGemvane::kInfoPosition) > 0;
}

std::string State(VosAppLibGenericStreamAom* player)
{
    FxPGemvane* node = NodeOf(player);
    VosAppLibMidistream* stream = player->GetStream() ? player->GetStream()->GetMidiNode() : nullptr;
    if (!node || !stream)
        return "no node or stream";
    return "playing " + std::to_string(node->IsPlaying()) + ", ended " +
           std::to_string(node->GetInfo(FxPGemvane::kInfoEnded)) + ", stream ended " +
           std::to_string(stream->IsEnded()) + ", position " + std::to_string(node->GetInfo(FxPGemvane::kInfoPosition));
}

// Waits until the device has filled `count` more blocks of the player (bounded).
bool WaitBlocks(VosAppLibGenericStreamAom* player, int64_t count)
{
    const int64_t until = player->GetFilledBlocks() + count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (player->GetFilledBlocks() < until)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace

TEST(PlayerThreads, OpenedAndStartedWhileItsFormatIsSetItSoundsAndTheOneStoppedBeforeItIsStopped)
{
    MixerWorld world;
    mountBuiltInArchives(world.context.get());
    const std::string texts[] = {composer_threads::LongExample(world.context.get()),
                                 composer_threads::LongExample(world.context.get(), composer_threads::kLargeNotes)};
    auto open = [&](const std::string& text) {
        return VosLoadGemvaneDocument(world.sound.get(), reinterpret_cast<const uint8_t*>(text.data()),
                                      static_cast<int32_t>(text.size()));
    };

    // The other thread: one format set on the node of each round's player, as it starts.
    std::atomic<FxPGemvane*> target{nullptr};
    std::atomic<int> asked{0}, done{0};
    std::atomic<bool> running{true};
    struct Joined
    {
        std::atomic<bool>& running;
        std::thread thread;
        ~Joined()
        {
            running = false;
            thread.join();
        }
    } formats{running, std::thread([&] {
        for (int seen = 0; running;)
        {
            if (asked.load() == seen)
            {
                std::this_thread::yield();
                continue;
            }
            seen = asked.load();
            FxPGemvane* node = target.load();
            VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), 44100, 2, 1024, 2048, 8192};
            node->SetFormat(&format);
            done = seen;
        }
    })};

    VosAppLibGenericStreamAom* playing = open(texts[0]);
    ASSERT_NE(nullptr, playing) << texts[0].size() << " bytes";
    playing->PlayFromStart(0);
    ASSERT_TRUE(WaitBlocks(playing, 2));
    const int rounds = 160 / composer_threads::kSlowdown;
    int faults = 0;
    for (int round = 1; round <= rounds && faults < 5; ++round)
    {
        const bool large = round % 8 == 0;
        VosAppLibGenericStreamAom* next = open(texts[large ? 1 : 0]);
        ASSERT_NE(nullptr, next) << "round " << round << ", " << texts[large ? 1 : 0].size() << " bytes";
        target = NodeOf(next);
        asked = round;
        next->PlayFromStart(0);
        while (done.load() != round)
            std::this_thread::yield();
        ASSERT_TRUE(WaitBlocks(next, 2));
        if (!Sounds(next) || !Sounds(playing))
        {
            ++faults;
            ADD_FAILURE() << "round " << round << (large ? " (200 KB)" : "") << ": started " << State(next)
                          << "; playing beside " << State(playing);
        }
        playing->Stop();
        FxPGemvane* stopped = NodeOf(playing);
        if (stopped->IsPlaying() != 0 || stopped->GetInfo(FxPGemvane::kInfoPosition) != 0)
        {
            ++faults;
            ADD_FAILURE() << "round " << round << ": stopped " << State(playing);
        }
        playing->Release();
        playing = next;
        ASSERT_TRUE(WaitBlocks(playing, 1));
    }
    playing->Stop();
    playing->Release();
}

}  // namespace player_threads_test
