// Opening and scheduling a Standard MIDI File of many tracks, each with a note
// at its own millisecond: the track merge costs log(tracks) per event, so the
// time per event stays flat as the track count grows (past the track cap the
// file is read up to the cap).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomLimits.h"
#include "sound/modules/VosMomR.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutVarLength(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t bytes[5];
    int n = 0;
    do
    {
        bytes[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1)
        out.push_back(bytes[--n] | 0x80);
    out.push_back(bytes[0]);
}

std::vector<uint8_t> ManyTracks(int32_t tracks)
{
    std::vector<uint8_t> smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    smf.push_back(static_cast<uint8_t>(tracks >> 8));
    smf.push_back(static_cast<uint8_t>(tracks));
    smf.push_back(0x03);
    smf.push_back(0xC0);  // 960 ticks per quarter: 1 tick is about 0.5 ms
    for (int32_t i = 0; i < tracks; ++i)
    {
        std::vector<uint8_t> body;
        PutVarLength(body, static_cast<uint32_t>(i) * 2);
        body.insert(body.end(), {0x90, 60, 100, 10, 0x80, 60, 0, 0, 0xFF, 0x2F, 0});
        smf.insert(smf.end(), {'M', 'T', 'r', 'k'});
        Put32(smf, static_cast<uint32_t>(body.size()));
        smf.insert(smf.end(), body.begin(), body.end());
    }
    return smf;
}

void BM_OpenManyTrackFile(benchmark::State& state)
{
    const std::vector<uint8_t> smf = ManyTracks(static_cast<int32_t>(state.range(0)));
    int64_t events = 0;
    for (auto _ : state)
    {
        VosMomR* output = VosMomR::CreateAndOpen(nullptr, nullptr);
        VosMomMidifile* file =
            VosMomMidifile::CreateAndOpen(output, smf.data(), static_cast<int32_t>(smf.size()), nullptr);
        if (!file || file->Sequence() != 0)
            state.SkipWithError("the file did not open");
        const int32_t read = file ? static_cast<int32_t>(file->GetInfo(VOSMOMFILE_INFO_TRACK_COUNT)) : 0;
        events += 3 * static_cast<int64_t>(read);  // note on, note off, end of track
        output->ClearPending();
        if (file)
            file->Release();
        output->Release();
    }
    state.counters["tracks_read"] = double(state.range(0) < kVosMidiMaxTracks ? state.range(0) : kVosMidiMaxTracks);
    state.counters["per_event"] =
        benchmark::Counter(double(events), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenManyTrackFile)->Arg(256)->Arg(1024)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace
