// The composer node under threads: a render plays it (paced or free-running)
// and asks after each block whether the piece ended, as its stream does, while
// a transport thread starts, stops, sets the format, loads and starts, loads
// as the mixer's cells do and switches paks (tempo and root), and an editing
// thread edits values of every kind; with a small document and one of 200 KB. A node that says it plays
// never reads as ended, sounds within blocks of each call, and the newest set
// of a value is the one read and played.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/KxContext.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/Gemvane_File.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomTypes.h"
#include "sound/nodes/FxPGemvane.h"
#include "tests/common/ComposerThreadsDocuments.h"

namespace fx_p_gemvane_threads_test
{
namespace {

using composer_threads::kSlowdown;

// Values of every kind the editor sets: a text, a rule weight, an envelope point.
struct EditTargets
{
    Gemvane_File_ParameterInstance* text = nullptr;
    Gemvane_File_ParameterInstance* weights = nullptr;
    Gemvane_File_ParameterInstance* envelope = nullptr;
};

EditTargets FindTargets(Gemvane_File* doc)
{
    EditTargets t;
    Gemvane_File_ObjectInstance* voice = doc->GetObjectOfType(kZnObjectVoice)->GetInstance(1);
    t.text = voice->GetParameterInstanceByName("Pitch");
    TKxElementListIterator<Gemvane_File_Object> objects(doc->GetObjects());
    while (Gemvane_File_Object* object = objects.Next())
    {
        TKxElementListIterator<Gemvane_File_ObjectInstance> instances(object->GetInstances());
        while (Gemvane_File_ObjectInstance* instance = instances.Next())
        {
            TKxElementListIterator<Gemvane_File_Parameter> parameters(instance->GetParameters());
            while (Gemvane_File_Parameter* parameter = parameters.Next())
            {
                Gemvane_File_ParameterInstance* value = parameter->GetFirstValue();
                if (!value)
                    continue;
                if (!t.weights && value->GetElementCount() > 0)
                    t.weights = value;
                if (!t.envelope && value->GetEnvelope())
                    t.envelope = value;
            }
        }
    }
    return t;
}

class ComposerNodeThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sound.Init(&app));
        node = composer_threads::NewComposerNode(&app, &sound);
        ASSERT_NE(nullptr, node);
    }
    void TearDown() override
    {
        if (!node)
            return;
        node->SetParameter(FxPGemvane::kParamStop, 0);
        node->Release();
    }
    bool Load(const std::string& text) { return node->LoadDocument(text.data(), static_cast<int32_t>(text.size())); }
    static VosFxFormat Format(int32_t frames)
    {
        return {static_cast<int32_t>(sizeof(VosFxFormat)), 44100, 2, frames, frames * 2, frames * 8};
    }

    KxContext app{"Gemvane", false};
    VosContext sound;
    FxPGemvane* node = nullptr;
};

// The render: blocks of the node, each followed by the stream's question.
class Render
{
public:
    Render(FxPGemvane* node, int32_t frames, bool paced) : m_node(node), m_paced(paced), m_block(frames * 2)
    {
        m_info.size = sizeof m_info;
        m_thread = std::thread([this, frames] { Run(frames); });
    }
    ~Render()
    {
        m_stop = true;
        m_thread.join();
    }
    // Blocks rendered so far.
    long Blocks() const { return m_blocks.load(); }
    // Waits until `count` more blocks have begun and ended (bounded).
    bool WaitBlocks(long count) const
    {
        const long until = m_blocks.load() + count + 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_blocks.load() < until)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    // Blocks where the node said it played and the stream read it as ended.
    long SilencedReads() const { return m_silenced.load(); }
    // Runs `task` on the render's thread between two blocks and waits for it.
    void OnRender(std::function<void()> task)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_task = std::move(task);
        m_done.wait(lock, [this] { return !m_task; });
    }

private:
    void Run(int32_t frames)
    {
        const auto period = std::chrono::microseconds(1000000LL * frames / 44100);
        auto next = std::chrono::steady_clock::now();
        while (!m_stop)
        {
            m_node->Process(m_block.data(), &m_info);
            // The stream's question after each block.
            if (m_node->GetInfo(FxPGemvane::kInfoEnded) == 1 && m_node->IsPlaying() == 1)
                ++m_silenced;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_task)
                {
                    m_task();
                    m_task = nullptr;
                    m_done.notify_all();
                }
            }
            ++m_blocks;
            if (m_paced)
            {
                next += period;
                std::this_thread::sleep_until(next);
            }
            else
            {
                std::this_thread::yield();
            }
        }
    }

    FxPGemvane* m_node;
    bool m_paced;
    std::vector<int32_t> m_block;
    VosFxBlockInfo m_info{};
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_blocks{0};
    std::atomic<long> m_silenced{0};
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::function<void()> m_task;
    std::thread m_thread;
};

}  // namespace

TEST_F(ComposerNodeThreads, CallsWhilePlayingKeepItSoundingOrStoppedAsAskedAndTheNewestSetWins)
{
    const std::string small = composer_threads::LongExample(&app);
    const std::string large = composer_threads::LongExample(&app, composer_threads::kLargeNotes);
    ASSERT_GE(large.size(), 200000u) << large.size();
    enum Call { kStart, kStop, kStopFreeLater, kFormat, kLoadAndStart, kCellLoad, kPakSwitch, kCalls };
    const char* const names[] = {"start",          "stop",      "stop freeing later", "format",
                                 "load and start", "cell load", "pak switch"};
    struct Case
    {
        const char* what;
        bool paced;
        int rounds;
    };
    for (const Case& c : {Case{"paced", true, 400 / kSlowdown}, Case{"free-running", false, 2500 / kSlowdown}})
    {
        SCOPED_TRACE(c.what);
        const VosFxFormat format = Format(128);
        ASSERT_TRUE(Load(small));
        node->SetFormat(&format);
        node->SetParameter(FxPGemvane::kParamStart, 0);
        Render render(node, 128, c.paced);
        ASSERT_TRUE(render.WaitBlocks(1));

        // The editing thread edits the loaded document; a load (the transport's)
        // waits for its edit, as both are the editor's message thread in the program.
        std::mutex documentMutex;
        std::atomic<bool> editing{true};
        std::atomic<long> misread{0};
        std::thread editor([&] {
            for (int i = 0; editing; ++i)
            {
                std::lock_guard<std::mutex> lock(documentMutex);
                const EditTargets t = FindTargets(node->GetDocument());
                const std::string text = std::to_string(40 + i % 80);
                switch (i % 3)
                {
                case 0:
                    t.text->SetValue(text.c_str());
                    misread += std::string(t.text->GetValueText()) != text;
                    break;
                case 1:
                    t.weights->SetRuleWeight(i % t.weights->GetElementCount(), (i % 64) / 64.0);
                    misread += t.weights->GetRuleElement(i % t.weights->GetElementCount()) != (i % 64) / 64.0;
                    break;
                default:
                    t.envelope->SetEnvelopePoint(i % 101, i % 100);
                    misread += t.envelope->GetEnvelopePoint(i % 101) != i % 100;
                    break;
                }
            }
        });

        int faults = 0;
        for (int round = 0; round < c.rounds && faults < 5; ++round)
        {
            const Call call = static_cast<Call>(round % kCalls);
            // Now and then the large document, whose state takes long to build.
            const bool useLarge = round % 50 == 49;
            switch (call)
            {
            case kStart:
                node->SetParameter(FxPGemvane::kParamStart, 0);
                break;
            case kStop:
                node->SetParameter(FxPGemvane::kParamStop, 0);
                break;
            case kStopFreeLater:
                // The player's stop: silent under the lock, freed by its second stop.
                sound.Lock();
                node->SetParameter(FxPGemvane::kParamStop, FxPGemvane::kStopFreeLater);
                sound.Unlock();
                node->SetParameter(FxPGemvane::kParamStop, 0);
                node->SetParameter(FxPGemvane::kParamStart, 0);
                break;
            case kFormat:
                node->SetFormat(&format);
                break;
            case kLoadAndStart:
            {
                std::lock_guard<std::mutex> lock(documentMutex);
                EXPECT_TRUE(Load(useLarge ? large : small));
                node->SetFormat(&format);
                node->SetParameter(FxPGemvane::kParamStart, 0);
                break;
            }
            case kCellLoad:
            {
                // The mixer's: loaded without the sound lock, the mix's tempo and
                // root set under the document's lock, then its track starts it.
                std::lock_guard<std::mutex> lock(documentMutex);
                EXPECT_TRUE(Load(useLarge ? large : small));
                Gemvane_File* document = node->GetDocument();
                document->Lock();
                GemvaneDocSetTwoParams(document, 100 + round % 40);
                GemvaneDocSetParamAll(document, round % 2 ? "D" : "C");
                document->Unlock();
                node->SetParameter(FxPGemvane::kParamStart, 0);
                break;
            }
            case kPakSwitch:
            {
                // The mixer's: the new pak's tempo and root set on every playing
                // cell's document under the sound lock.
                std::lock_guard<std::mutex> lock(documentMutex);
                sound.Lock();
                GemvaneDocSetTwoParams(node->GetDocument(), 100 + round % 40);
                GemvaneDocSetParamAll(node->GetDocument(), round % 2 ? "D" : "C");
                sound.Unlock();
                break;
            }
            default:
                break;
            }
            const bool stopped = call == kStop;
            ASSERT_TRUE(render.WaitBlocks(2));
            if (call == kCellLoad || call == kPakSwitch)
            {
                // The newest tempo and root are read and played.
                std::lock_guard<std::mutex> lock(documentMutex);
                Gemvane_File_ObjectInstance* piece = node->GetDocument()->GetObjectOfType(kZnObjectPiece)->GetInstance(1);
                const std::string tempo = std::to_string(100 + round % 40);
                const std::string root = round % 2 ? "D" : "C";
                Gemvane_File_ParameterInstance* tempoValue = piece->GetParameterInstanceById(10);
                Gemvane_File_ParameterInstance* rootValue = piece->GetParameterInstanceById(19);
                if (tempoValue->GetValueText() != tempo || rootValue->GetValueText() != root ||
                    std::string(tempoValue->GetAppliedText()) != tempo || std::string(rootValue->GetAppliedText()) != root)
                {
                    ++faults;
                    ADD_FAILURE() << "round " << round << " after " << names[call] << ": tempo "
                                  << tempoValue->GetValueText() << " played " << tempoValue->GetAppliedText()
                                  << ", root " << rootValue->GetValueText() << " played " << rootValue->GetAppliedText();
                }
            }
            const bool sounds = node->IsPlaying() == 1 && node->GetInfo(FxPGemvane::kInfoPosition) > 0 &&
                                node->GetInfo(FxPGemvane::kInfoEnded) == 0;
            const bool silent = node->IsPlaying() == 0 && node->GetInfo(FxPGemvane::kInfoPosition) == 0;
            if (stopped ? !silent : !sounds)
            {
                ++faults;
                ADD_FAILURE() << "round " << round << " after " << names[call] << ": playing " << node->IsPlaying()
                              << ", ended " << node->GetInfo(FxPGemvane::kInfoEnded) << ", position "
                              << node->GetInfo(FxPGemvane::kInfoPosition);
            }
        }
        editing = false;
        editor.join();
        EXPECT_EQ(0, render.SilencedReads());
        EXPECT_EQ(0, misread.load());
        node->SetParameter(FxPGemvane::kParamStop, 0);
    }
}

// A set made in the render (a trigger script's) after an older one handed over
// in the same block: the newest is read on both threads and played, whatever
// the kind of value.
TEST_F(ComposerNodeThreads, ASetInTheRenderWinsOverAnOlderOneHandedOver)
{
    ASSERT_TRUE(Load(composer_threads::LongExample(&app)));
    const VosFxFormat format = Format(128);
    node->SetFormat(&format);
    node->SetParameter(FxPGemvane::kParamStart, 0);
    const EditTargets t = FindTargets(node->GetDocument());
    struct Case
    {
        const char* what;
        std::function<void(int)> set;
        std::function<bool(int)> reads;
    };
    const Case cases[] = {
        {"text", [&](int v) { t.text->SetValue(std::to_string(v).c_str()); },
         [&](int v) {
             return std::string(t.text->GetValueText()) == std::to_string(v) &&
                    std::string(t.text->GetAppliedText()) == std::to_string(v);
         }},
        {"rule weight", [&](int v) { t.weights->SetRuleWeight(1, v / 100.0); },
         [&](int v) { return t.weights->GetRuleElement(1) == v / 100.0 && t.weights->GetElements()[1] == v * (1 << 24) / 100; }},
        {"envelope point", [&](int v) { t.envelope->SetEnvelopePoint(3, v); },
         [&](int v) { return t.envelope->GetEnvelopePoint(3) == v && t.envelope->GetEnvelope()[3] == v * 65536; }},
    };
    Render render(node, 128, false);
    ASSERT_TRUE(render.WaitBlocks(1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int wins = 0;
        for (int i = 0; i < 20; ++i)
        {
            render.OnRender([&] {
                // Handed over after this block took the edits, then the render's own, newer.
                std::thread([&] { c.set(50); }).join();
                c.set(75);
            });
            ASSERT_TRUE(render.WaitBlocks(2));
            bool onRender = false;
            render.OnRender([&] { onRender = c.reads(75); });
            wins += onRender && c.reads(75);
        }
        EXPECT_EQ(20, wins);
    }
}

}  // namespace fx_p_gemvane_threads_test
