// A state applied while the host's transport runs: the plug-in plays a seed
// document, rendered in 512-frame blocks at 48 kHz paced by the clock as a
// host's audio thread is, while another thread (the host's message thread)
// applies a state that names that document and 255 entries of a heavy one
// (a few kilobytes that cost megabytes once loaded). A control run renders
// the same without the state. Prints each run's block times (median, the
// largest, and how many took over half the 10.67 ms period or over the
// whole period) and how long the state took to apply. Beside the wall time
// each block's own time: the wall time less what the rendering thread stood
// ready for a core meanwhile (its run delay, from the kernel's scheduler
// statistics), so that a busy machine's preemptions are told from what the
// plug-in does or waits for.
//
// The second row applies four states one after another, each of 256 entries
// of a heavy document of its own that it ticks: every state restarts the
// playing document with another one while the transport runs. Its controls:
// the seed document played throughout, and the heavy document played from
// the start (what a block of it costs to render, restart or not).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "plugin/GemvanePluginDocuments.h"
#include "plugin/GemvanePluginState.h"
#include "plugin/Gemvane_JuceFilter.h"
#include "plugin/KxDeviceAudio_Juce.h"
#include "synth/VosSynthSetUp.h"
#include "tests/common/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kHostRate = 48000.0;
constexpr int kFrames = 512;
constexpr int kHeavyEntries = 255;
// Rendered before the state comes, and after it applied.
constexpr double kLeadSeconds = 1.0;
constexpr double kTailSeconds = 1.0;
// Between one state's application and the next's.
constexpr double kStateGapSeconds = 2.0;

const std::string kSeedDocument = std::string(GEMVANE_BENCH_SOURCE_DIR) +
                                  "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/rhythmic.gemvane";

struct Head : juce::AudioPlayHead
{
    juce::AudioPlayHead::PositionInfo info;
    juce::Optional<PositionInfo> getPosition() const override { return info; }
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The one-pitch fixture with 200 more (empty) voices.
std::string HeavyDocument()
{
    std::string text = ReadText(std::string(GEMVANE_BENCH_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json");
    const size_t voice = text.find("{\"vTone\":[");
    const size_t end = voice == std::string::npos ? voice : text.find("]}", voice);
    if (end == std::string::npos)
        return {};
    std::string more;
    for (int i = 0; i < 200; ++i)
        more += ",{\"v" + std::to_string(i) + "\":[]}";
    return text.insert(end + 2, more);
}

juce::MemoryBlock StateNaming(const std::vector<std::string>& paths)
{
    juce::XmlElement root(kGemvanePluginStateRoot);
    root.setAttribute("pluginVersion", 1);
    for (size_t i = 0; i < paths.size(); ++i)
    {
        juce::XmlElement* file = root.createNewChildElement("file");
        file->setAttribute("path", juce::String::fromUTF8(paths[i].c_str()));
        file->setAttribute("play", i == 0 ? 1 : 0);
    }
    juce::MemoryBlock block;
    GemvaneWritePluginState(root, block);
    return block;
}

struct Run
{
    std::vector<double> blockMs;
    std::vector<double> ownMs;  // less the time the thread stood ready for a core (when the kernel tells)
    double applyMs = 0.0;  // the longest application
};

// The calling thread's time spent ready for a core, in ms (negative when the kernel does not tell).
class RunDelay
{
public:
    RunDelay() : m_fd(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~RunDelay()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    RunDelay(const RunDelay&) = delete;
    RunDelay& operator=(const RunDelay&) = delete;
    double Ms() const
    {
        char text[128];
        const ssize_t got = m_fd >= 0 ? pread(m_fd, text, sizeof text - 1, 0) : -1;
        if (got <= 0)
            return -1.0;
        text[got] = 0;
        unsigned long long running = 0, waiting = 0;
        return std::sscanf(text, "%llu %llu", &running, &waiting) == 2 ? waiting / 1e6 : -1.0;
    }

private:
    int m_fd;
};

// Renders the playing document (`first`, by default the seed) paced by the
// clock; another thread applies the `states` one after another, `gap`
// seconds apart (the first after the lead), and the render goes on for the
// tail after the last applied; without states for `blocks` blocks.
Run PacedRender(const std::vector<const juce::MemoryBlock*>& states, size_t blocks = 0, double gap = 0.0,
                const juce::MemoryBlock* first = nullptr)
{
    GemvanePluginDocumentsFactory factory;
    GemvaneSetPluginEditorFactory(&factory);
    std::unique_ptr<Gemvane_JuceFilter> processor(Gemvane_JuceFilter::Create());
    processor->prepareToPlay(kHostRate, kFrames);
    Head head;
    processor->setPlayHead(&head);
    const juce::MemoryBlock seed = StateNaming({kSeedDocument});
    if (!first)
        first = &seed;
    processor->ApplyState(first->getData(), static_cast<int>(first->getSize()));
    GemvaneSetPluginEditorFactory(nullptr);

    Run run;
    std::atomic<bool> applied{states.empty()}, rendering{true};
    // The host's message thread: the states after the lead, the processor's timer work meanwhile.
    std::thread messages([&] {
        Clock::time_point next = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(kLeadSeconds));
        size_t pending = 0;
        while (rendering.load())
        {
            if (pending < states.size() && Clock::now() >= next)
            {
                const juce::MemoryBlock* state = states[pending];
                const Clock::time_point t0 = Clock::now();
                processor->ApplyState(state->getData(), static_cast<int>(state->getSize()));
                run.applyMs = std::max(run.applyMs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                next = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(gap));
                if (++pending == states.size())
                    applied = true;
            }
            processor->RunMessageThreadWork();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    juce::AudioBuffer<float> audio(2, kFrames);
    juce::MidiBuffer midi;
    midi.ensureSize(64 * 1024);
    const auto period = std::chrono::duration<double>(kFrames / kHostRate);
    const Clock::time_point start = Clock::now();
    Clock::time_point appliedAt{};
    double ppq = 0.0;
    const RunDelay delay;
    for (int b = 0;; ++b)
    {
        const Clock::time_point due = start + std::chrono::duration_cast<Clock::duration>(period * b);
        if (applied.load() && appliedAt == Clock::time_point{})
            appliedAt = due;
        if (states.empty() ? static_cast<size_t>(b) >= blocks
                             : appliedAt != Clock::time_point{} &&
                                   std::chrono::duration<double>(due - appliedAt).count() >= kTailSeconds)
            break;
        std::this_thread::sleep_until(due);
        head.info.setBpm(120.0);
        head.info.setPpqPosition(ppq);
        head.info.setIsPlaying(true);
        audio.clear();
        midi.clear();
        const double waited0 = delay.Ms();
        const Clock::time_point t0 = Clock::now();
        processor->processBlock(audio, midi);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const double waited1 = delay.Ms();
        run.blockMs.push_back(ms);
        if (waited0 >= 0.0 && waited1 >= waited0)
            run.ownMs.push_back(std::max(0.0, ms - (waited1 - waited0)));
        ppq += kFrames / kHostRate * 2.0;
    }
    rendering = false;
    messages.join();
    processor.reset();
    return run;
}

void Report(benchmark::State& state, const char* name, const Run& run)
{
    const double periodMs = kFrames / kHostRate * 1000.0;
    std::vector<double> sorted = run.blockMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0.0 : sorted.back();
    const auto over = [&](double ms) { return std::count_if(sorted.begin(), sorted.end(), [ms](double b) { return b > ms; }); };
    const long overHalf = static_cast<long>(over(periodMs / 2.0)), overPeriod = static_cast<long>(over(periodMs));
    state.counters[std::string(name) + "_over_half_period"] = static_cast<double>(overHalf);
    state.counters[std::string(name) + "_over_period"] = static_cast<double>(overPeriod);
    state.counters[std::string(name) + "_worst_ms"] = worst;
    std::printf("%s: %zu blocks of %.2f ms, median %.3f ms, largest %.3f ms, %ld over half the period, %ld over it",
                name, sorted.size(), periodMs, median, worst, overHalf, overPeriod);
    if (run.applyMs > 0.0)
        std::printf("; the longest state applied in %.0f ms", run.applyMs);
    if (!run.ownMs.empty() && run.ownMs.size() == run.blockMs.size())
    {
        // Its own time: what stood ready for a core left out.
        const long ownOver = static_cast<long>(
            std::count_if(run.ownMs.begin(), run.ownMs.end(), [periodMs](double b) { return b > periodMs; }));
        const double ownWorst = *std::max_element(run.ownMs.begin(), run.ownMs.end());
        state.counters[std::string(name) + "_own_over_period"] = static_cast<double>(ownOver);
        state.counters[std::string(name) + "_own_worst_ms"] = ownWorst;
        std::printf("; less the waits for a core: largest %.3f ms, %ld over the period", ownWorst, ownOver);
    }
    std::printf("\n");
}

void StateAppliedWhileTheTransportRuns(benchmark::State& state)
{
    VosSynthSetUp();
    KxPluginAudioSetUp();
    TempFolder scratch;
    const std::string heavy = scratch.Write("heavy.json", HeavyDocument());
    std::vector<std::string> paths{kSeedDocument};
    paths.insert(paths.end(), kHeavyEntries, heavy);
    const juce::MemoryBlock restore = StateNaming(paths);
    for (auto _ : state)
    {
        const Run applying = PacedRender({&restore});
        Report(state, "control", PacedRender({}, applying.blockMs.size()));
        Report(state, "with the state", applying);
    }
}

void FourStatesEachTickingAnotherWhileTheTransportRuns(benchmark::State& state)
{
    VosSynthSetUp();
    KxPluginAudioSetUp();
    TempFolder scratch;
    const std::string text = HeavyDocument();
    std::vector<juce::MemoryBlock> blocks;
    for (int s = 0; s < 4; ++s)
    {
        // A file of its own: no entry names a document the state before opened.
        const std::string heavy = scratch.Write("heavy" + std::to_string(s) + ".json", text);
        blocks.push_back(StateNaming(std::vector<std::string>(kHeavyEntries + 1, heavy)));
    }
    std::vector<const juce::MemoryBlock*> states;
    for (const juce::MemoryBlock& b : blocks)
        states.push_back(&b);
    for (auto _ : state)
    {
        const Run applying = PacedRender(states, 0, kStateGapSeconds);
        Report(state, "control", PacedRender({}, applying.blockMs.size()));
        const juce::MemoryBlock heavyFirst = StateNaming({scratch.Write("heavy_first.json", text)});
        Report(state, "heavy_control", PacedRender({}, applying.blockMs.size(), 0.0, &heavyFirst));
        Report(state, "with the states", applying);
    }
}

}  // namespace

BENCHMARK(StateAppliedWhileTheTransportRuns)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FourStatesEachTickingAnotherWhileTheTransportRuns)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
