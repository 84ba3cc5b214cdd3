// The mixer engine rendering a full grid on one core, as a multiple of real
// time: eleven tracks (four composer documents, three MIDI files, four
// sample loops), each with an effect chain, a global chain, 44.1 kHz stereo,
// driven block by block as an offline mixdown does. A second run renders an
// hour of mix time (GEMVANE_BENCH_MIX_SECONDS to change it) and samples the
// resident memory every five minutes of it: it should stay flat.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "composer/document/Gemvane_File.h"
#include "mixer/engine/BrevlinSvr.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosFxServices.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"
#include "synth/VosSynthSetUp.h"
#include "tests/mixer/MixerTestSupport.h"

namespace {

constexpr int32_t kRate = 44100;
// One block is 1024 frames, about 23.2 ms at 44100 Hz. Block counts, the server's format and the
// size of the output buffer all derive from it.
constexpr int32_t kFrames = 1024;

// A file that cannot be opened gives an empty vector, because the stream iterator then starts out
// equal to the end iterator.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes a MIDI variable-length number: 7-bit groups are collected lowest first and written
// highest first, with the top bit set on all but the last byte. 460 is 3 * 128 + 76, so it becomes
// 0x83 0x4C. The do loop makes 0 still yield one byte, and five groups are enough for 32 bits.
void Vlq(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t groups[5];
    int n = 0;
    do
    {
        groups[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n-- > 0) out.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

// Chords on a channel every quarter for about twenty minutes (it loops).
std::vector<uint8_t> ChordMidi(int32_t program, int32_t root)
{
    // The tempo event holds 0x07A120 = 500000 us per quarter (120 bpm), so the 2400 quarters below
    // last 1200 seconds.
    std::vector<uint8_t> t = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, uint8_t(program)};
    for (int32_t q = 0; q < 2400; ++q)
    {
        for (int32_t k = 0; k < 3; ++k)
        {
            Vlq(t, 0);
            t.insert(t.end(), {0x90, uint8_t(root + 4 * k + q % 5), 90});
        }
        for (int32_t k = 0; k < 3; ++k)
        {
            // Only the first note-off carries the 460 ticks, so the three notes end together; with
            // the 20 ticks before the controller event a quarter adds up to the 480 of the header.
            Vlq(t, k == 0 ? 460 : 0);
            t.insert(t.end(), {0x80, uint8_t(root + 4 * k + q % 5), 0});
        }
        Vlq(t, 20);
        // The remainder keeps the controller value within the 0 to 127 of a MIDI data byte.
        t.insert(t.end(), {0xB0, 1, uint8_t(q % 128)});
    }
    t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
    // Format 0, one track, 0x01E0 = 480 ticks per quarter. The track's length comes next in
    // big-endian order, which is why the events are built before the header.
    std::vector<uint8_t> smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const uint32_t n = uint32_t(t.size());
    smf.insert(smf.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    smf.insert(smf.end(), t.begin(), t.end());
    return smf;
}

// Builds the whole mix in its constructor and renders it one Block at a time. A constructor that
// gives up early leaves `ok` false; callers must check it before Block, which uses the server
// without a null check.
class Grid
{
public:
    Grid()
    {
        VosSynthSetUp();
        app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
        if (!app->Init(world.sound.get())) return;
        BrevlinMixerState& s = app->GetMixerState();
        s.outputRate = kRate;
        s.outputChannels = 2;
        s.tempo = KxTempo(120, 4, 4);
        s.offlineRender = true;
        const char* docs[] = {"rhythmic", "ambient", "follows", "fixedpattern"};
        // Tracks 0 to 3 play composer documents, 4 to 6 generated MIDI files and 7 to 10 sample
        // loops.
        for (int32_t t = 0; t < 4; ++t) PutStream(t, Composer(docs[t]));
        for (int32_t t = 4; t < 7; ++t) PutStream(t, ChordMidi(t * 8, 48 + t));
        for (int32_t t = 7; t < 11; ++t)
        {
            // A bar of a chord of sines, looped.
            auto& pcm = m_pcm.emplace_back(size_t(88200) * 2);
            // 88200 frames are two seconds, one 4/4 bar at 120 bpm. The two sines sum to at most
            // 6000 in magnitude, well within 16 bits.
            for (size_t f = 0; f < 88200; ++f)
                pcm[f * 2] = pcm[f * 2 + 1] =
                    int16_t(3000 * (std::sin(f * 0.02 * t) + std::sin(f * 0.031 * t)));
            auto& chunks = m_chunks.emplace_back();
            // The step counts 16-bit values while a chunk's length is in bytes, hence the * 2. The
            // 176400 values make 21 chunks of 16384 bytes and a last one of 8736.
            for (size_t at = 0; at < pcm.size(); at += 8192)
                chunks.push_back(BrevlinSampleChunk{pcm.data() + at, int32_t(std::min<size_t>(8192, pcm.size() - at) * 2), 0});
            CellVariableData& v = Cell(t)->vars;
            // The pointer is taken only once the chunk list is complete, since adding to it could
            // move its storage.
            v.sampleChunks = chunks.data();
            v.sampleChunkCount = int32_t(chunks.size());
            v.sampleBytes = int32_t(pcm.size() * 2);
            v.sampleChannels = 2;
        }
        for (int32_t t = 0; t < 11; ++t)
        {
            s.playMode[t] = 4;
            s.queuedCell[t] = 0;
        }
        const char* chains[] = {"<fxm><unit t=\"compressor\"/></fxm>", "<fxm><unit t=\"filter\"/></fxm>",
                                "<fxm><unit t=\"delay\"/></fxm>", "<fxm><unit t=\"chorus\"/></fxm>"};
        // Twelve chains for eleven tracks: slot 0 is the global one with the reverb, and slots 1
        // to 11 cycle through the four texts, starting with the filter (1 % 4 = 1).
        for (int32_t slot = 0; slot <= 11; ++slot)
        {
            const char* text = slot == 0 ? "<fxm><unit t=\"reverb\"/></fxm>" : chains[slot % 4];
            VosFxInitRecord record{};
            record.size = sizeof record;
            record.unitText = text;
            record.unitTextLength = int32_t(std::strlen(text));
            record.context = world.sound.get();
            const intptr_t unit = CreateFxUnitByClass("quenvar/sylbrin/m/class", &record);
            // The factory's result is either a unit pointer or an error code, so it is cast only
            // after both zero and errors are ruled out.
            if (unit != 0 && !VosFxIsError(unit)) s.fx[slot] = reinterpret_cast<KxBase*>(unit);
        }
        server = BrevlinSvr::Create(&s);
        if (!server) return;
        for (int32_t slot = 0; slot <= 11; ++slot) BrevlinSvr::Command(&s, BrevlinSvr::kSetFxChain, slot);
        // Two channels of 1024 frames are 2048 samples of 4 bytes, 8192 bytes in all, matching the
        // size of `block`.
        const VosFxFormat format{int32_t(sizeof(VosFxFormat)), kRate, 2, kFrames, kFrames * 2, kFrames * 8};
        server->GetUnit()->SetFormat(&format);
        ok = BrevlinSvr::Command(&s, BrevlinSvr::kStart, 0) == 0;
        info.size = sizeof info;
    }
    // Also runs for a grid that was only partly built, hence the checks on the server, app and
    // skin. The server goes first, then the cells let go of their pointers, and only then are the
    // nodes released.
    ~Grid()
    {
        if (server) server->Release();
        // The grid's own nodes and samples leave the cells before they go.
        for (int32_t t = 0; app && app->GetMixerState().skin && t < 11; ++t)
            if (mm_cellinfo* cell = Cell(t)) cell->vars.Reset();
        for (VosFxP* node : m_nodes) node->Release();
    }
    void Block() { server->GetUnit()->Process(block.data(), &info); }

    bool ok = false;
    // Declared before `app`, which is built on its surface and sound, so that it is destroyed
    // after it.
    MixerWorld world;
    std::unique_ptr<KxAppBrevlin_Engine> app;
    BrevlinSvr* server = nullptr;
    std::vector<int32_t> block = std::vector<int32_t>(kFrames * 2);
    VosFxBlockInfo info{};

private:
    // Tracks are consecutive rows in one column, counted from the skin's first track cell. The
    // skin must exist.
    mm_cellinfo* Cell(int32_t track)
    {
        BrevlinSkin* skin = app->GetMixerState().skin;
        return app->GetCellInfo(skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY() + track);
    }
    // Loads a seed document and wraps it into the bytes PutStream opens as a MIDI stream. The
    // result is empty if loading or wrapping fails.
    std::vector<uint8_t> Composer(const char* name)
    {
        const std::vector<uint8_t> text = ReadFile(std::string(GEMVANE_BENCH_SOURCE_DIR) +
                                                   "/resources/archives/gemvane_seed/quenvar/brevlin/paks/"
                                                   "KX_Gemvane_Seed/" + name + ".gemvane");
        std::vector<char> z(text.begin(), text.end());
        // The text gets a closing zero, but the length passed on does not count it.
        z.push_back(0);
        Gemvane_File document(world.context.get(), z.data(), int32_t(text.size()));
        auto* stream = KxCreateMemoryStream(0);
        KxString error;
        std::vector<uint8_t> wrapped;
        if (document.GetLoadResult() == 0 && VosMomVrdWrapDocument(world.context.get(), stream, &document, &error))
        {
            int32_t length = 0;
            // The copied buffer is freed here with KxFree once its bytes are in `wrapped`.
            char* bytes = stream->CopyContents(&length);
            wrapped.assign(bytes, bytes + length);
            KxFree(bytes);
        }
        stream->Release();
        return wrapped;
    }
    // Opens the bytes as a stream, starts it and puts it in the track's cell. The cell only
    // borrows the node; `m_nodes` holds the reference that the destructor releases. If no stream
    // opens, the cell is left as it was.
    void PutStream(int32_t track, std::vector<uint8_t> bytes)
    {
        auto& kept = m_bytes.emplace_back(std::move(bytes));
        VosFxFormat format{};
        VosAppLibMidistream* node =
            VosMomOpenMidiStream(world.sound.get(), kept.data(), int32_t(kept.size()), &format);
        if (!node) return;
        m_nodes.push_back(node);
        node->Play(1, 0, 0);
        Cell(track)->vars.player = node;
    }

    // The outer vectors may grow while earlier cells point into the inner ones: moving an inner
    // vector keeps its buffer in place. These members are destroyed before `app`, so the
    // destructor must reset the cells first.
    std::vector<std::vector<uint8_t>> m_bytes;
    std::vector<std::vector<int16_t>> m_pcm;
    std::vector<std::vector<BrevlinSampleChunk>> m_chunks;
    std::vector<VosFxP*> m_nodes;
};

void FullGridRealTime(benchmark::State& state)
{
    // Set up once, outside the timed part, so the six iterations continue one mix of about a
    // minute.
    Grid grid;
    if (!grid.ok)
    {
        state.SkipWithError("the grid did not start");
        return;
    }
    const int32_t blocks = 431;  // ten seconds
    double seconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        for (int32_t b = 0; b < blocks; ++b) grid.Block();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(grid.block.data());
    }
    // 431 blocks are 441344 frames, about 10.01 seconds of audio per iteration; rendering them in
    // 0.5 seconds would give a factor of about 20.
    const double audio = double(blocks) * kFrames / kRate * double(state.iterations());
    state.counters["x_realtime"] = audio / seconds;
}
BENCHMARK(FullGridRealTime)->Unit(benchmark::kMillisecond)->Iterations(6);

void HourOfMixResidentMemory(benchmark::State& state)
{
    const char* given = std::getenv("GEMVANE_BENCH_MIX_SECONDS");
    // Text that is not a number reads as 0, which renders no blocks and leaves the counters at 0.
    const double mixSeconds = given ? std::atof(given) : 3600.0;
    for (auto _ : state)
    {
        Grid grid;
        if (!grid.ok)
        {
            state.SkipWithError("the grid did not start");
            return;
        }
        const int64_t total = int64_t(mixSeconds * kRate / kFrames);
        // Rounded down to 12919 blocks; the full hour has 155039.
        const int64_t every = int64_t(300.0 * kRate / kFrames);
        long first = 0, last = 0, most = 0;
        for (int64_t b = 0; b < total; ++b)
        {
            grid.Block();
            // Samples at the end of each five-minute stretch and at the last block, so a mix
            // shorter than that still gets one sample, with a growth of 0.
            if (b % every == every - 1 || b == total - 1)
            {
                last = bench::ResidentKiB();
                // The baseline is the first sample, not the state at the start, so memory taken up
                // during the first five minutes does not count as growth.
                if (!first) first = last;
                most = std::max(most, last);
            }
        }
        state.counters["rss_first_KiB"] = double(first);
        state.counters["rss_last_KiB"] = double(last);
        state.counters["rss_growth_KiB"] = double(last - first);
        state.counters["rss_max_KiB"] = double(most);
    }
}
// One iteration, since each builds a new grid and renders the whole mix time.
BENCHMARK(HourOfMixResidentMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
