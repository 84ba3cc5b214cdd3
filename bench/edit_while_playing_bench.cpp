// Edits while a document plays. The README's example document (its first
// voice made a Fixed Pattern voice, so an edited pattern is taken up at the
// next bar) plays through the engine into a device of 48 kHz and 512-frame
// blocks whose render is called here, paced by the clock as an audio thread
// is (a block every 10.67 ms), while another thread edits it through the
// document's undoable setter:
//   none               no edits (the control)
//   long pattern 0.5/s a 40,000-note pattern (200 KB) every 2 s
//   long pattern 10/s  the same ten times a second
//   small 1000/s       small values (numbers, an envelope, rule weights, the
//                      roots) a thousand times a second
//   small tight loop   the same as fast as the editing thread can
// and, in cases of their own (RenderWhileScriptOrPaste), edits made as the
// editor's own paths make them:
//   script set         a window script sets a 40,000-note pattern every 2 s
//                      (its set takes no undo step)
//   paste              the editor pastes a voice holding one every 2 s (each
//                      paste a new voice, while the document's bound allows)
// and documents loaded and started as the player, the plug-in and the mixer do
// it, four times a second with a 200 KB document (the example with a
// 40,000-note pattern):
//   start beside       a second document playing beside it is loaded anew,
//                      given its format and started
//   state and start    the playing document itself is replaced, started and
//                      given its format again (which builds a playing node anew)
//   cell load          the mixer's cell load of a document into the second node
//   player beside      the editor's way: a player opened on the document and
//                      played from its start, the one before stopped and released
// each edit a fifth of a block later in the block than the one before, so that
// edits longer than half a block cannot all fall between two blocks' starts.
// Each case runs twice: the render on a real-time thread, as the device's when
// the system allows it, and at normal priority, as without that privilege (then
// a thread holding the lock is not lifted to the render's priority). Each prints
// the longest wait of a block on the sound lock (the render takes it at its
// start), how many waited over 1 ms and how many of those only because the
// system gave the render's processor away meanwhile (a loaded machine: the
// render neither slept nor spun in the lock), the longest wait but those (on a
// thread holding the lock), the longest block and how many
// blocks took longer than their period; with the edits none should wait over
// 1 ms, and none should be over its period unless the control run has such a
// block too.
//
// Also the cost of one edit of a long pattern on a playing document (6,000
// and 40,000 notes) against parsing its text alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxString.h"
#include "base/KxUndoManager.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/patterns/NPattern.h"
#include "platform/KxThreadPriority.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/KxAudioDeviceSetUp.h"
#include "sound/KxDeviceAudio.h"
#include "sound/VosContext.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound/streams/VosAppLibGenericstream.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"
#include "synth/VosSynthSetUp.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kRate = 48000;
constexpr int32_t kFrames = 512;
constexpr double kPeriodMs = kFrames * 1000.0 / kRate;

const std::string kExample = std::string(GEMVANE_BENCH_SOURCE_DIR) +
                             "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane";

double SecondsPerCase()
{
    const char* text = std::getenv("GEMVANE_BENCH_EDIT_SECONDS");
    const double seconds = text ? std::atof(text) : 10.0;
    return seconds > 0 ? seconds : 10.0;
}

// A pattern of `notes` notes in one group, 5 bytes a note; `variant` changes
// its last pitch, so that two variants are two different values.
std::string LongPattern(int notes, int variant)
{
    std::string text = "<100 B";
    text.reserve(static_cast<size_t>(notes) * 5 + 16);
    for (int i = 0; i < notes; ++i)
        text += i + 1 < notes ? (i % 2 ? " 60 3" : " 60 1") : (variant ? " 60 5" : " 60 2");
    text += ">";
    return text;
}

// A device whose blocks are rendered by the caller.
class PacedDevice : public KxDeviceAudio
{
public:
    bool StartOutput() override
    {
        if (m_started++ == 0 && m_outputOpened)
        {
            KxDeviceAudioFormat format{24, kRate, 2, kFrames, kFrames * 2, kFrames * 2 * 4};
            m_outputOpened(m_outputContext, &format);
        }
        return true;
    }
    void StopOutput() override
    {
        if (m_started > 0)
            --m_started;
    }
    bool StartInput() override { return false; }
    void StopInput() override {}
    int32_t GetOutputRate() const override { return kRate; }
    int32_t GetOutputChannels() const override { return 2; }
    bool HasInput() const override { return false; }

    void Render(int32_t* block)
    {
        if (m_render && m_started > 0)
            m_render(m_outputContext, block, &m_outputStatus);
    }

private:
    int m_started = 0;
};

PacedDevice* g_device = nullptr;
KxDeviceAudio* MakePacedDevice(KxContext*, int32_t, int32_t, int32_t, int32_t)
{
    g_device = new PacedDevice();
    return g_device;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Edit
{
    Gemvane_File_ParameterInstance* value;
    std::string texts[2];
};

enum Case
{
    kNone,
    kLongEveryTwoSeconds,
    kLongTenASecond,
    kSmallThousandASecond,
    kSmallTightLoop,
};

const char* const kCaseNames[] = {"none", "long pattern 0.5/s", "long pattern 10/s", "small 1000/s",
                                  "small tight loop"};

struct Result
{
    std::vector<double> waitMs;
    std::vector<bool> blocked;   // the render slept in the lock
    std::vector<bool> preempted; // the system gave the render's processor away meanwhile
    std::vector<double> blockMs;
    long edits = 0;
    std::vector<double> editMs; // the first 100,000
    double editMsWorst = 0.0;
    bool realtime = false;
    // At the row's end the node still plays: a row over a silent node measures nothing.
    bool sounding = false;
};

// The node says it plays, has not ended and its stream has not marked itself ended.
bool StillSounds(FxPGemvane* node, VosAppLibGenericStreamAom* player)
{
    VosAppLibMidistream* stream = player && player->GetStream() ? player->GetStream()->GetMidiNode() : nullptr;
    return node && node->IsPlaying() == 1 && node->GetInfo(FxPGemvane::kInfoEnded) == 0 && stream &&
           stream->IsEnded() == 0;
}

// One edit of a case of its own: called on the editing thread with the
// playing document and the edit's number, `interval` seconds apart.
struct EditStep
{
    double interval = 0.0;
    std::function<void(Gemvane_File* document, size_t index)> edit;
    // Before the render starts, with the sound context and the playing node;
    // and after it ends.
    std::function<void(VosContext* sound, FxPGemvane* node)> open;
    std::function<void()> close;
    // Whether what the case plays beside the node still sounds at its end.
    std::function<bool()> besideSounds;
};

Result PlayWhileEditing(Case which, double seconds, bool realtime, const EditStep* step = nullptr)
{
    VosSynthSetUp();
    VosSetAudioDeviceFactory(&MakePacedDevice);
    KxContext app("Gemvane", false);
    mountBuiltInArchives(&app);
    auto* sound = new VosContext();
    sound->SetSampleRate(kRate);
    sound->SetBlockFrames(kFrames);
    sound->Init(&app);
    sound->GetAudioDevice();

    const std::string bytes = ReadText(kExample);
    VosAppLibGenericStreamAom* player =
        VosLoadGemvaneDocument(sound, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    Result result;
    auto* node = player ? static_cast<FxPGemvane*>(player->GetComposerNode()) : nullptr;
    Gemvane_File* document = node ? node->GetDocument() : nullptr;
    if (!document)
    {
        std::fprintf(stderr, "%s: does not load\n", kExample.c_str());
        std::exit(1);
    }
    Gemvane_File_ObjectInstance* voice = document->GetObjectOfType(kZnObjectVoice)->GetInstance(1);
    Gemvane_File_ObjectInstance* piece = document->GetObjectOfType(kZnObjectPiece)->GetInstance(1);
    Gemvane_File_ObjectInstance* harmony = document->GetObjectOfType(kZnObjectHarmonyRule)->GetInstance(1);
    voice->GetParameterInstanceByName("Voice Type")->SetValue("Fixed Pattern");
    voice->GetParameterInstanceByName("Patterns")->SetValue("<100 B 60 1 60 3 60 5 60 3>");

    std::vector<Edit> edits;
    if (step)
        edits.push_back({nullptr, {}});
    else if (which == kLongEveryTwoSeconds || which == kLongTenASecond)
        edits.push_back({voice->GetParameterInstanceByName("Patterns"), {LongPattern(40000, 0), LongPattern(40000, 1)}});
    else if (which != kNone)
    {
        char buffer[1024];
        Gemvane_File_ParameterInstance* rule = harmony->GetParameterInstanceById(5);
        const std::string weights = rule ? rule->GetValueText(buffer, sizeof buffer) : "";
        Gemvane_File_ParameterInstance* roots = piece->GetParameterInstanceByName("Piece Roots");
        const std::string rootText = roots ? roots->GetValueText() : "C";
        edits.push_back({voice->GetParameterInstanceByName("Pitch Range"), {"12", "14"}});
        edits.push_back({voice->GetParameterInstanceByName("Reverb (91)"), {"40", "41"}});
        edits.push_back({voice->GetParameterInstanceByName("Volume"), {"0-100%=100", "0-100%=96"}});
        if (rule)
            edits.push_back({rule, {weights, weights}});
        if (roots)
            edits.push_back({roots, {rootText, rootText}});
    }

    player->PlayFromStart(0);
    if (step && step->open)
        step->open(sound, node);
    std::vector<int32_t> block(kFrames * 2);
    // A second of playing before the edits start.
    const int lead = static_cast<int>(1.0 * kRate / kFrames);
    const int blocks = lead + static_cast<int>(seconds * kRate / kFrames);
    result.waitMs.reserve(static_cast<size_t>(blocks));
    result.blockMs.reserve(static_cast<size_t>(blocks));
    std::atomic<bool> editing{false}, done{false};

    std::thread editor([&] {
        while (!editing.load() && !done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double interval = step                             ? step->interval
                                : which == kLongEveryTwoSeconds ? 2.0
                                : which == kLongTenASecond    ? 0.1
                                : which == kSmallThousandASecond ? 0.001
                                                                 : 0.0;
        Clock::time_point next = Clock::now();
        size_t index = 0;
        while (!done.load() && !edits.empty())
        {
            if (interval > 0)
            {
                std::this_thread::sleep_until(next);
                next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
            }
            const Edit& e = edits[index % edits.size()];
            const Clock::time_point t0 = Clock::now();
            if (step)
                step->edit(document, index);
            else
                document->SetParameterValueWithUndo(e.value, e.texts[(index / edits.size()) % 2].c_str(), 0);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            result.editMsWorst = std::max(result.editMsWorst, ms);
            if (result.editMs.size() < 100000)
                result.editMs.push_back(ms);
            ++index;
            ++result.edits;
            // The history would hold every edit: a long session clears it now and then.
            if ((!step || !step->open) && (index % 4096 == 0 || (interval >= 0.1 && index % 16 == 0)))
                document->GetUndoManager().Clear();
        }
    });

    // The audio thread, real-time as the device's is when the system allows it.
    std::thread render([&] {
        result.realtime = realtime && KxRequestRealtimeForCurrentThread();
        const auto period = std::chrono::duration<double>(kFrames / static_cast<double>(kRate));
        const Clock::time_point start = Clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            if (b == lead)
                editing = true;
            const Clock::time_point due = start + std::chrono::duration_cast<Clock::duration>(period * b);
            std::this_thread::sleep_until(due);
            rusage before{}, after{};
            getrusage(RUSAGE_THREAD, &before);
            const Clock::time_point t0 = Clock::now();
            sound->Lock();  // the render's own lock, taken again inside (re-entrant)
            const Clock::time_point t1 = Clock::now();
            getrusage(RUSAGE_THREAD, &after);
            g_device->Render(block.data());
            sound->Unlock();
            const Clock::time_point t2 = Clock::now();
            if (b >= lead)
            {
                result.waitMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                result.blocked.push_back(after.ru_nvcsw > before.ru_nvcsw);
                result.preempted.push_back(after.ru_nivcsw > before.ru_nivcsw);
                result.blockMs.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
            }
        }
        done = true;
    });
    render.join();
    editor.join();
    result.sounding = StillSounds(node, player) && (!step || !step->besideSounds || step->besideSounds());
    if (step && step->close)
        step->close();
    player->Stop();
    player->Release();
    delete sound;
    VosSetAudioDeviceFactory(nullptr);
    g_device = nullptr;
    return result;
}

void Report(benchmark::State& state, const char* name, const Result& r)
{
    const double wait = r.waitMs.empty() ? 0.0 : *std::max_element(r.waitMs.begin(), r.waitMs.end());
    const double worst = r.blockMs.empty() ? 0.0 : *std::max_element(r.blockMs.begin(), r.blockMs.end());
    std::vector<double> sorted = r.blockMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    long waitsOver1 = 0, preemptedOver1 = 0;
    // A wait in which the render never slept but lost its processor is the system's,
    // not a lock holder's: left out of the longest wait on a holder.
    double heldWait = 0.0;
    for (size_t i = 0; i < r.waitMs.size(); ++i)
    {
        if (!(r.preempted[i] && !r.blocked[i]))
            heldWait = std::max(heldWait, r.waitMs[i]);
        if (r.waitMs[i] > 1.0)
        {
            ++waitsOver1;
            if (r.preempted[i] && !r.blocked[i])
                ++preemptedOver1;
        }
    }
    const long over = static_cast<long>(std::count_if(r.blockMs.begin(), r.blockMs.end(), [](double b) { return b > kPeriodMs; }));
    state.counters["longest_wait_ms"] = wait;
    state.counters["longest_wait_on_holder_ms"] = heldWait;
    state.counters["preempted_waits_over_1ms"] = static_cast<double>(preemptedOver1);
    state.counters["waits_over_1ms"] = static_cast<double>(waitsOver1);
    state.counters["blocks_over_period"] = static_cast<double>(over);
    state.counters["longest_block_ms"] = worst;
    state.counters["edits"] = static_cast<double>(r.edits);
    state.counters["sounding_at_end"] = r.sounding ? 1.0 : 0.0;
    std::vector<double> edits = r.editMs;
    std::sort(edits.begin(), edits.end());
    const double editMedian = edits.empty() ? 0.0 : edits[edits.size() / 2];
    std::printf("%-20s %zu blocks of %.2f ms: longest wait on the lock %.3f ms (%ld over 1 ms, %ld of them with "
                "the render preempted, not sleeping in the lock; longest but those %.3f ms); median block %.3f ms, "
                "longest %.3f ms, %ld over the period; %ld edits, median %.3f ms, the longest %.2f ms%s\n",
                name, r.blockMs.size(), kPeriodMs, wait, waitsOver1, preemptedOver1, heldWait, median, worst, over,
                r.edits, editMedian, r.editMsWorst,
                r.realtime ? " (render real-time)" : " (render at normal priority)");
    // A wait in which the render lost its processor to the system is not a holder's.
    if (!r.sounding)
        state.SkipWithError("the node is silent at the row's end");
    else if (heldWait > 1.0)
        state.SkipWithError("the render waited over 1 ms on a thread holding the lock");
}

void RenderWhileEditing(benchmark::State& state)
{
    const Case which = static_cast<Case>(state.range(0));
    const bool realtime = state.range(1) != 0;
    for (auto _ : state)
        Report(state, kCaseNames[which], PlayWhileEditing(which, SecondsPerCase(), realtime));
}

// ---- a window script's set and the editor's paste of a long pattern

enum EditorCase
{
    kScriptSet,
    kPaste,
};

const char* const kEditorCaseNames[] = {"script set", "paste"};

// The window script API's set of a value (no undo step).
void ScriptSetValue(Gemvane_File_ParameterInstance* value, const char* text)
{
#ifdef GEMVANE_BENCH_OUTER_LOCK
    // The build before: the script's set held the document lock around the setter.
    Gemvane_File* document = value->GetChangeListenerHolder();
    document->Lock();
    value->SetValue(text);
    document->Unlock();
#else
    value->SetValue(text);
#endif
}

// The editor's Paste of an instance.
Gemvane_File_ObjectInstance* EditorPaste(Gemvane_File* document, const char* text)
{
#ifdef GEMVANE_BENCH_OUTER_LOCK
    document->Lock();
    Gemvane_File_ObjectInstance* added = document->PasteObjectInstance(text, nullptr);
    document->Unlock();
    return added;
#else
    return document->PasteObjectInstance(text, nullptr);
#endif
}

// A voice holding a 40,000-note pattern, as the clipboard holds it after a copy.
std::string LongVoiceClipboardText()
{
    KxContext app("Gemvane", false);
    Gemvane_File scratch(&app);
    Gemvane_File_ObjectInstance* voice = scratch.GetObjectOfType(kZnObjectVoice)->GetInstance(1);
    voice->GetParameterInstanceByName("Voice Type")->SetValue("Fixed Pattern");
    voice->GetParameterInstanceByName("Patterns")->SetValue(LongPattern(40000, 0).c_str());
    KxString text;
    scratch.CopyObjectInstanceToClipboard(voice, &text);
    return text.GetText();
}

void RenderWhileScriptOrPaste(benchmark::State& state)
{
    const EditorCase which = static_cast<EditorCase>(state.range(0));
    const bool realtime = state.range(1) != 0;
    const std::string texts[2] = {LongPattern(40000, 0), LongPattern(40000, 1)};
    const std::string clipboard = which == kPaste ? LongVoiceClipboardText() : std::string();
    EditStep step;
    // Every 2 s and a fifth of a block: the edits meet every phase of the blocks.
    step.interval = 2.0 + kPeriodMs / 5000.0;
    if (which == kScriptSet)
        step.edit = [&texts](Gemvane_File* document, size_t index) {
            Gemvane_File_ObjectInstance* voice = document->GetObjectOfType(kZnObjectVoice)->GetInstance(1);
            ScriptSetValue(voice->GetParameterInstanceByName("Patterns"), texts[index % 2].c_str());
        };
    else
        step.edit = [&clipboard](Gemvane_File* document, size_t) { EditorPaste(document, clipboard.c_str()); };
    for (auto _ : state)
        Report(state, kEditorCaseNames[which], PlayWhileEditing(kNone, SecondsPerCase(), realtime, &step));
}

// ---- documents loaded and started beside the render and in its place

enum LoadCase
{
    kStartBeside,
    kStateAndStart,
    kCellLoad,
    kPlayerBeside,
};

const char* const kLoadCaseNames[] = {"start beside", "state and start", "cell load", "player beside"};

// The example with its first voice a 40,000-note pattern (about 200 KB stored);
// `variant` changes the pattern.
std::string LargeDocumentText(int variant)
{
    KxContext app("Gemvane", false);
    const std::string bytes = ReadText(kExample) + std::string(1, '\0');
    Gemvane_File document(&app, bytes.data(), static_cast<int32_t>(bytes.size() - 1));
    Gemvane_File_ObjectInstance* voice = document.GetObjectOfType(kZnObjectVoice)->GetInstance(1);
    voice->GetParameterInstanceByName("Voice Type")->SetValue("Fixed Pattern");
    voice->GetParameterInstanceByName("Patterns")->SetValue(LongPattern(40000, variant).c_str());
    int32_t size = 0;
    char* text = document.GetShareText(&size);
    std::string out(text ? text : "", text ? static_cast<size_t>(size) : 0);
    KxFree(text);
    return out;
}

// The mixer's load of a document into a cell's node.
bool CellLoad(VosContext* sound, FxPGemvane* node, const std::string& text)
{
#ifdef GEMVANE_BENCH_OUTER_LOCK
    // The build before: the mixer held the sound lock around the node's load.
    sound->Lock();
    const bool loaded = node->LoadDocument(text.data(), static_cast<int32_t>(text.size()));
    sound->Unlock();
    return loaded;
#else
    (void)sound;
    return node->LoadDocument(text.data(), static_cast<int32_t>(text.size()));
#endif
}

void RenderWhileLoading(benchmark::State& state)
{
    const LoadCase which = static_cast<LoadCase>(state.range(0));
    const bool realtime = state.range(1) != 0;
    const std::string texts[2] = {LargeDocumentText(0), LargeDocumentText(1)};
    const std::string example = ReadText(kExample);
    const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), kRate, 2, kFrames, kFrames * 2, kFrames * 8};
    VosContext* sound = nullptr;
    FxPGemvane* playing = nullptr;
    VosAppLibGenericStreamAom* beside = nullptr;
    FxPGemvane* besideNode = nullptr;
    EditStep step;
    // Four a second, each a fifth of a block later: the loads meet every phase of the blocks.
    step.interval = 0.25 + kPeriodMs / 5000.0;
    step.open = [&](VosContext* context, FxPGemvane* node) {
        sound = context;
        playing = node;
        if (which == kStateAndStart)
            return;
        // A second document playing beside the first (the mixer's other cell).
        beside = VosLoadGemvaneDocument(context, reinterpret_cast<const uint8_t*>(example.data()),
                                        static_cast<int32_t>(example.size()));
        besideNode = beside ? static_cast<FxPGemvane*>(beside->GetComposerNode()) : nullptr;
        if (!besideNode)
        {
            std::fprintf(stderr, "%s: does not load beside\n", kExample.c_str());
            std::exit(1);
        }
        beside->PlayFromStart(0);
    };
    // The cell load leaves its node loaded, not started: only the other cases' play.
    step.besideSounds = [&] { return which == kCellLoad || which == kStateAndStart || StillSounds(besideNode, beside); };
    step.close = [&] {
        if (beside)
        {
            beside->Stop();
            beside->Release();
        }
        beside = nullptr;
        besideNode = nullptr;
    };
    step.edit = [&](Gemvane_File*, size_t index) {
        const std::string& text = texts[index % 2];
        switch (which)
        {
        case kStartBeside:
            besideNode->LoadDocument(text.data(), static_cast<int32_t>(text.size()));
            besideNode->SetFormat(&format);
            besideNode->SetParameter(FxPGemvane::kParamStart, 0);
            break;
        case kStateAndStart:
            playing->LoadDocument(text.data(), static_cast<int32_t>(text.size()));
            playing->SetParameter(FxPGemvane::kParamStart, 0);
            playing->SetFormat(&format);
            break;
        case kCellLoad:
            CellLoad(sound, besideNode, text);
            break;
        case kPlayerBeside:
        {
            VosAppLibGenericStreamAom* next =
                VosLoadGemvaneDocument(sound, reinterpret_cast<const uint8_t*>(text.data()),
                                       static_cast<int32_t>(text.size()));
            if (next)
                next->PlayFromStart(0);
            beside->Stop();
            beside->Release();
            beside = next;
            besideNode = beside ? static_cast<FxPGemvane*>(beside->GetComposerNode()) : nullptr;
            break;
        }
        }
    };
    for (auto _ : state)
        Report(state, kLoadCaseNames[which], PlayWhileEditing(kNone, SecondsPerCase(), realtime, &step));
}

// One edit of a long pattern on a playing document (no render running).
void EditCostPerValue(benchmark::State& state)
{
    const int notes = static_cast<int>(state.range(0));
    KxContext app("Gemvane", false);
    Gemvane_File document(&app);
    Gemvane_File_ObjectInstance* voice = document.GetObjectOfType(kZnObjectVoice)->GetInstance(1);
    voice->GetParameterInstanceByName("Voice Type")->SetValue("Fixed Pattern");
    Gemvane_File_ParameterInstance* patterns = voice->GetParameterInstanceByName("Patterns");
    document.StartPlaying(false);
    const std::string texts[2] = {LongPattern(notes, 0), LongPattern(notes, 1)};
    size_t index = 0;
    for (auto _ : state)
    {
        document.SetParameterValueWithUndo(patterns, texts[index++ % 2].c_str(), 0);
        if (index % 16 == 0)
        {
            state.PauseTiming();
            document.GetUndoManager().Clear();
            state.ResumeTiming();
        }
    }
    document.StopPlaying(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(texts[0].size()));
}

void PatternParseAlone(benchmark::State& state)
{
    const std::string text = LongPattern(static_cast<int>(state.range(0)), 0);
    for (auto _ : state)
    {
        NPattern pattern;
        benchmark::DoNotOptimize(pattern.Parse(text.c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(EditCostPerValue)->Arg(6000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(PatternParseAlone)->Arg(6000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderWhileEditing)
    ->ArgsProduct({{kNone, kLongEveryTwoSeconds, kLongTenASecond, kSmallThousandASecond, kSmallTightLoop}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RenderWhileScriptOrPaste)
    ->ArgsProduct({{kScriptSet, kPaste}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RenderWhileLoading)
    ->ArgsProduct({{kStartBeside, kStateAndStart, kCellLoad, kPlayerBeside}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
