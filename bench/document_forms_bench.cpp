// Loading and writing composer documents of many voices in the stored forms. The
// figures to watch: time per byte stays flat as the voice count grows (linear load),
// and the 1 MB compact JSON document's load time.
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxString.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneLimits.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// A document of n voices, each with a few values of its own and a note of ~4 KB,
// linked to each other and to a few rules by name.
std::string MakeDocument(int voices, int form)
{
    Gemvane_File doc(nullptr);
    Gemvane_File_Object* harmony = doc.GetObjectOfType(kZnObjectHarmonyRule);
    for (int i = 0; i < 4; ++i)
        harmony->AddInstance(("Rule " + std::to_string(i)).c_str(), false, true, nullptr);
    Gemvane_File_Object* object = doc.GetObjectOfType(kZnObjectVoice);
    std::string note(4000, 'n');
    for (int i = 0; i < voices; ++i) {
        Gemvane_File_ObjectInstance* v = object->AddInstance(("Voice " + std::to_string(i)).c_str(), false, true,
                                                             nullptr);
        if (!v)
            break;
        v->GetParameterInstanceById(43)->SetValue(std::to_string(30 + i % 60).c_str());
        v->GetParameterInstanceById(62)->SetValue(("Rule " + std::to_string(i % 4)).c_str());
        v->GetParameterInstanceById(41)->SetValue(("Voice " + std::to_string(i / 2)).c_str());
        v->GetParameterInstanceById(235)->SetValue((note + std::to_string(i)).c_str());
        v->GetParameterInstanceById(70)->SetValue("0-50%=100 51-100%=60");
    }
    std::string out;
    if (form == 0) {
        int32_t n = 0;
        char* text = doc.WriteCompactJsonToBuffer(&n);
        out.assign(text, n);
        KxFree(text);
    } else if (form == 1) {
        KxString share;
        doc.GetShareTextString(&share);
        out.assign(share.GetText(), share.GetLength());
    } else {
        KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
        doc.WriteText(memory, false);
        int32_t n = 0;
        char* text = memory->CopyContents(&n);
        out.assign(text, n);
        KxFree(text);
        memory->Release();
    }
    return out;
}

void Load(benchmark::State& state, int form)
{
    const std::string text = MakeDocument(static_cast<int>(state.range(0)), form);
    for (auto _ : state) {
        Gemvane_File doc(nullptr, text.c_str(), static_cast<int32_t>(text.size()));
        if (doc.GetLoadResult() != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.GetId());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetComplexityN(state.range(0));
}

void BM_LoadCompactJson(benchmark::State& state) { Load(state, 0); }
void BM_LoadShareText(benchmark::State& state) { Load(state, 1); }
void BM_LoadXml(benchmark::State& state) { Load(state, 2); }

void BM_WriteCompactJson(benchmark::State& state)
{
    const std::string text = MakeDocument(static_cast<int>(state.range(0)), 0);
    Gemvane_File doc(nullptr, text.c_str(), static_cast<int32_t>(text.size()));
    for (auto _ : state) {
        int32_t n = 0;
        char* out = doc.WriteCompactJsonToBuffer(&n);
        benchmark::DoNotOptimize(out);
        KxFree(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}

// The fuzz corpus's 32 KB ZIP whose 256 voices' patterns would make about nine million
// notes: refused by counting as it is inflated, so it costs what its text up to the
// bound costs (well under 0.1 s), not what the 18 MB of text behind it would.
void BM_RefuseOverPatternBound(benchmark::State& state)
{
    std::ifstream in(GEMVANE_BENCH_SOURCE_DIR "/tests/fuzz/corpus/document_load_fuzz/patterns_9m_notes_256_voices.zip",
                     std::ios::binary);
    const std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (zip.empty()) {
        state.SkipWithError("the corpus input is missing");
        return;
    }
    for (auto _ : state) {
        Gemvane_File doc(nullptr, zip.c_str(), static_cast<int32_t>(zip.size()));
        if (doc.GetLoadResult() != -1)
            state.SkipWithError("an over-bound document loaded");
        benchmark::DoNotOptimize(doc.GetId());
    }
    state.counters["zip_bytes"] = static_cast<double>(zip.size());
}
BENCHMARK(BM_RefuseOverPatternBound)->Unit(benchmark::kMillisecond);

// A document holds at most kGemvaneMaxInstancesPerType voices (with "Default");
// 255 voices make about 1 MB of compact JSON.
constexpr int kMostVoices = kGemvaneMaxInstancesPerType - 1;
BENCHMARK(BM_LoadCompactJson)->RangeMultiplier(2)->Range(32, kMostVoices)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadShareText)->RangeMultiplier(2)->Range(32, kMostVoices)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadXml)->RangeMultiplier(4)->Range(32, kMostVoices)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_WriteCompactJson)->RangeMultiplier(4)->Range(32, kMostVoices)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
