// Counts the composer node's faults under threads, built against one build's
// libraries (tools/node_faults/run.sh builds it against two and prints both):
//   format      a 200 KB document given its format 40 times while playing: runs of 6 silenced
//   load        a document loaded into the playing node and started: the first of 24 tries silenced
//   player      a player started while another thread sets its node's format: of 34, never sounding
//   last set    a set in the render after an older one handed over: of 200, the older read after
// "Silenced": the stream's question after a block read the piece ended while
// the node said it played (the stream then never renders it again).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/KxContext.h"
#include "composer/document/Gemvane_File.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/VosContext.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound/streams/VosAppLibGenericstream.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"
#include "synth/VosSynthSetUp.h"
#include "tests/common/ComposerThreadsDocuments.h"

namespace {

const VosFxFormat kFormat{static_cast<int32_t>(sizeof(VosFxFormat)), 44100, 2, 128, 256, 1024};

// A node playing a document, rendered block after block on its own thread
// (paced at the block's length) with the stream's question after each.
struct PlayingNode
{
    KxContext* app;
    VosContext sound;
    FxPGemvane* node = nullptr;
    std::thread render;
    std::atomic<bool> stop{false};
    std::atomic<bool> silenced{false};
    std::atomic<long> blocks{0};

    PlayingNode(KxContext* context, const std::string& text) : app(context)
    {
        sound.Init(app);
        node = composer_threads::NewComposerNode(app, &sound);
        node->LoadDocument(text.data(), static_cast<int32_t>(text.size()));
        node->SetFormat(&kFormat);
        node->SetParameter(FxPGemvane::kParamStart, 0);
        render = std::thread([this] {
            std::vector<int32_t> block(256);
            VosFxBlockInfo info{};
            info.size = sizeof info;
            auto next = std::chrono::steady_clock::now();
            while (!stop && !silenced)
            {
                node->Process(block.data(), &info);
                if (node->GetInfo(FxPGemvane::kInfoEnded) == 1 && node->IsPlaying() == 1)
                    silenced = true;
                ++blocks;
                next += std::chrono::microseconds(2902);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~PlayingNode()
    {
        stop = true;
        render.join();
        node->SetParameter(FxPGemvane::kParamStop, 0);
        node->Release();
    }
    void WaitBlocks(long count)
    {
        const long until = blocks + count;
        while (blocks < until && !silenced)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

int FormatRuns(KxContext* app, const std::string& large)
{
    int silencedRuns = 0;
    for (int run = 0; run < 6; ++run)
    {
        PlayingNode playing(app, large);
        playing.WaitBlocks(4);
        for (int change = 0; change < 40 && !playing.silenced; ++change)
        {
            playing.node->SetFormat(&kFormat);
            playing.WaitBlocks(3);
        }
        silencedRuns += playing.silenced;
    }
    return silencedRuns;
}

int LoadFirstSilenced(KxContext* app, const std::string& small)
{
    PlayingNode playing(app, small);
    playing.WaitBlocks(4);
    for (int attempt = 1; attempt <= 24; ++attempt)
    {
        // The plug-in's order for a state: the document, the start, the format.
        playing.node->LoadDocument(small.data(), static_cast<int32_t>(small.size()));
        playing.node->SetParameter(FxPGemvane::kParamStart, 0);
        playing.node->SetFormat(&kFormat);
        playing.WaitBlocks(4);
        if (playing.silenced)
            return attempt;
    }
    return 0;
}

int PlayersNeverSounding(KxContext* app, const std::string& small)
{
    VosContext sound;
    sound.Init(app);
    int never = 0;
    for (int attempt = 0; attempt < 34; ++attempt)
    {
        VosAppLibGenericStreamAom* player =
            VosLoadGemvaneDocument(&sound, reinterpret_cast<const uint8_t*>(small.data()), static_cast<int32_t>(small.size()));
        auto* node = player ? static_cast<FxPGemvane*>(player->GetComposerNode()) : nullptr;
        if (!node)
            return -1;
        std::atomic<bool> go{false};
        std::thread formats([&] {
            while (!go)
                std::this_thread::yield();
            VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), 44100, 2, 1024, 2048, 8192};
            node->SetFormat(&format);
        });
        go = true;
        player->PlayFromStart(0);
        formats.join();
        const int64_t until = player->GetFilledBlocks() + 8;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (player->GetFilledBlocks() < until && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        VosAppLibMidistream* stream = player->GetStream() ? player->GetStream()->GetMidiNode() : nullptr;
        const bool sounds = node->IsPlaying() == 1 && node->GetInfo(FxPGemvane::kInfoPosition) > 0 && stream &&
                            stream->IsEnded() == 0;
        never += !sounds;
        player->Stop();
        player->Release();
    }
    return never;
}

int OlderSetsRead(KxContext* app, const std::string& small)
{
    PlayingNode playing(app, small);
    playing.WaitBlocks(4);
    Gemvane_File_ParameterInstance* pitch =
        playing.node->GetDocument()->GetObjectOfType(kZnObjectVoice)->GetInstance(1)->GetParameterInstanceByName("Pitch");
    // The render's set: made on its thread, between two blocks.
    std::atomic<int> renderSet{0};
    playing.stop = true;
    playing.render.join();
    playing.stop = false;
    playing.render = std::thread([&] {
        std::vector<int32_t> block(256);
        VosFxBlockInfo info{};
        info.size = sizeof info;
        while (!playing.stop)
        {
            playing.node->Process(block.data(), &info);
            if (renderSet.load() != 0)
            {
                // An older set handed over after this block took the edits,
                // then the render's own.
                std::thread([&] { pitch->SetValue("50"); }).join();
                pitch->SetValue(std::to_string(renderSet.load()).c_str());
                renderSet = 0;
            }
            ++playing.blocks;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    int older = 0;
    for (int i = 0; i < 200; ++i)
    {
        renderSet = 75;
        while (renderSet.load() != 0)
            std::this_thread::yield();
        playing.WaitBlocks(3);
        older += std::strcmp(pitch->GetAppliedText(), "75") != 0;
    }
    return older;
}

}  // namespace

int main()
{
    VosSynthSetUp();
    setenv("GEMVANE_AUDIO", "offline", 1);
    KxContext app("Gemvane", false);
    mountBuiltInArchives(&app);
    const std::string small = composer_threads::LongExample(&app);
    const std::string large = composer_threads::LongExample(&app, composer_threads::kLargeNotes);
    std::printf("format (200 KB, 40 changes): silenced in %d of 6 runs\n", FormatRuns(&app, large));
    const int first = LoadFirstSilenced(&app, small);
    std::printf("load and start: silenced from try %d of 24 (0: never)\n", first);
    std::printf("player started while its format is set: never sounds in %d of 34\n", PlayersNeverSounding(&app, small));
    std::printf("last set: the older read in %d of 200\n", OlderSetsRead(&app, small));
    return 0;
}
