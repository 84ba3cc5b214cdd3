// Loading and writing composer documents of many instances in every stored form. The
// figures to watch: "per_byte" (CPU time per stored byte) stays flat from the smallest
// document to one at the instance bound, in every form (a linear load), and the 1 MB
// compact JSON document's load time. Run on one core (taskset -c N).
#include "base/KxBase64.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxString.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneLimits.h"
#include "composer/storedforms/GemvaneStoredForms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

enum Form
{
    kCompactJson,
    kShareText,
    kZip,
    kXml,
    kTabText
};

// Words of a note: text that compresses about as a written note does.
std::string NoteText(int seed, size_t bytes)
{
    static const char* const kWords[] = {"bass", "enters", "after", "the", "second", "bar", "and", "holds",
                                         "low", "under", "lead", "softly", "with", "a", "slow", "swell",
                                         "then", "drops", "out", "for", "eight", "bars", "of", "strings"};
    std::string out;
    uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
    while (out.size() < bytes) {
        state = state * 1664525u + 1013904223u;
        out += kWords[(state >> 16) % (sizeof kWords / sizeof kWords[0])];
        out += (state >> 8) % 11 == 0 ? ". " : " ";
    }
    return out;
}

// The tab text the loader reads: a type line, an instance line, one line per value.
std::string TabText(Gemvane_File& doc)
{
    std::string out;
    TKxElementListIterator<Gemvane_File_Object> objects(doc.GetObjects());
    while (Gemvane_File_Object* object = objects.Next()) {
        out += object->GetTypeRow()->name;
        out += "\n";
        TKxElementListIterator<Gemvane_File_ObjectInstance> instances(object->GetInstances());
        while (Gemvane_File_ObjectInstance* instance = instances.Next()) {
            if (GemvaneIsLiveRuleInstance(instance))
                continue;
            out += "\tx\t";
            out += instance->GetName();
            out += "\n";
            TKxElementListIterator<Gemvane_File_Parameter> parameters(instance->GetParameters());
            while (Gemvane_File_Parameter* parameter = parameters.Next()) {
                char buffer[kGemvaneValueBufferSize];
                const char* text = parameter->GetFirstValue()->GetValueText(buffer);
                if (!*text)
                    continue;
                const int32_t id = parameter->GetId();
                const bool paired = id == 59 || (id >= 65 && id <= 68) || id == 70 || id == 72;
                out += "\t\t\t" + std::to_string(id) + "\t" + parameter->GetRow()->name + "\t";
                out += paired ? std::string("x\t") + text : std::string(text);
                out += "\n";
            }
        }
    }
    return out;
}

// Up to kGemvaneMaxInstancesPerType instances of a rule type, each with weights of its own.
void AddRules(Gemvane_File& doc, int32_t type, int count, const char* prefix)
{
    Gemvane_File_Object* object = doc.GetObjectOfType(type);
    for (int i = object->GetInstances().Count(); i < count; ++i) {
        Gemvane_File_ObjectInstance* rule = object->AddInstance((prefix + std::to_string(i)).c_str(), false, true,
                                                                nullptr);
        if (!rule)
            break;
        std::string weights;
        for (int w = 0; w < (type == kZnObjectRhythmRule ? 9 : 12); ++w)
            weights += std::to_string((i * 7 + w * 13) % 128) + " ";
        TKxElementListIterator<Gemvane_File_Parameter> parameters(rule->GetParameters());
        if (Gemvane_File_Parameter* value = parameters.Next())
            value->GetFirstValue()->SetValue(weights.c_str());
    }
}

// A document of `instances` voices (with "Default"), each with a few values of its own
// and a note of ~4 KB, linked to each other and to four harmony rules by name. Past
// kGemvaneMaxInstancesPerType, the rest of the instances are harmony, rhythm and scale
// rules, up to kGemvaneMaxInstancesTotal.
std::string MakeDocument(int instances, Form form)
{
    Gemvane_File doc(nullptr);
    AddRules(doc, kZnObjectHarmonyRule, 5, "Rule ");
    Gemvane_File_Object* object = doc.GetObjectOfType(kZnObjectVoice);
    const int voices = instances < kGemvaneMaxInstancesPerType ? instances : kGemvaneMaxInstancesPerType;
    for (int i = 1; i < voices; ++i) {
        Gemvane_File_ObjectInstance* v = object->AddInstance(("Voice " + std::to_string(i)).c_str(), false, true,
                                                             nullptr);
        if (!v)
            break;
        v->GetParameterInstanceById(43)->SetValue(std::to_string(30 + i % 60).c_str());
        v->GetParameterInstanceById(62)->SetValue(("Rule " + std::to_string(1 + i % 4)).c_str());
        v->GetParameterInstanceById(41)->SetValue(("Voice " + std::to_string(1 + i / 2)).c_str());
        v->GetParameterInstanceById(235)->SetValue(NoteText(i, 4000).c_str());
        v->GetParameterInstanceById(70)->SetValue("0-50%=100 51-100%=60");
    }
    if (instances > kGemvaneMaxInstancesPerType) {
        // File, next-note rule, piece and the voices are there: three rule types share the rest.
        const int each = (kGemvaneMaxInstancesTotal - 3 - voices) / 3;
        AddRules(doc, kZnObjectHarmonyRule, each, "Rule ");
        AddRules(doc, kZnObjectRhythmRule, each, "Rhythm ");
        AddRules(doc, kZnObjectScaleRule, kGemvaneMaxInstancesTotal - 3 - voices - 2 * each, "Scale ");
    }
    std::string out;
    switch (form) {
    case kCompactJson: {
        int32_t n = 0;
        char* text = doc.WriteCompactJsonToBuffer(&n);
        out.assign(text, n);
        KxFree(text);
        break;
    }
    case kShareText:
    case kZip: {
        KxString share;
        doc.GetShareTextString(&share);
        out.assign(share.GetText(), share.GetLength());
        if (form == kZip) {
            int32_t n = 0;
            uint8_t* zip = KxBase64UrlDecode(share.GetText() + kGemvaneShareTextPrefixLength,
                                             share.GetLength() - kGemvaneShareTextPrefixLength, &n);
            out.assign(reinterpret_cast<const char*>(zip), n);
            KxFree(zip);
        }
        break;
    }
    case kXml: {
        KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
        doc.WriteText(memory, false);
        int32_t n = 0;
        char* text = memory->CopyContents(&n);
        out.assign(text, n);
        KxFree(text);
        memory->Release();
        break;
    }
    case kTabText:
        out = TabText(doc);
        break;
    }
    return out;
}

int32_t CountInstances(Gemvane_File& doc)
{
    int32_t count = 0;
    TKxElementListIterator<Gemvane_File_Object> objects(doc.GetObjects());
    while (Gemvane_File_Object* object = objects.Next())
        count += object->GetInstances().Count();
    return count;
}

void Load(benchmark::State& state, Form form)
{
    const int instances = static_cast<int>(state.range(0));
    const std::string text = MakeDocument(instances, form);
    int32_t loaded = 0;
    for (auto _ : state) {
        Gemvane_File doc(nullptr, text.c_str(), static_cast<int32_t>(text.size()));
        if (doc.GetLoadResult() != 0)
            state.SkipWithError("load failed");
        loaded = CountInstances(doc);
        benchmark::DoNotOptimize(doc.GetId());
    }
    // With the voices: the File, next-note, rhythm, scale and Piece instances and five harmony rules.
    const int expected = instances > kGemvaneMaxInstancesPerType ? kGemvaneMaxInstancesTotal : instances + 10;
    if (loaded != expected)
        state.SkipWithError("the document does not hold the instances it should");
    const double bytes = static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["bytes"] = bytes;
    state.counters["instances"] = loaded;
    // Seconds of CPU time per stored byte ("25n": 25 ns a byte).
    state.counters["per_byte"] = benchmark::Counter(bytes * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoadCompactJson(benchmark::State& state) { Load(state, kCompactJson); }
void BM_LoadShareText(benchmark::State& state) { Load(state, kShareText); }
void BM_LoadZip(benchmark::State& state) { Load(state, kZip); }
void BM_LoadXml(benchmark::State& state) { Load(state, kXml); }
void BM_LoadTabText(benchmark::State& state) { Load(state, kTabText); }

void BM_WriteCompactJson(benchmark::State& state)
{
    const std::string text = MakeDocument(static_cast<int>(state.range(0)), kCompactJson);
    Gemvane_File doc(nullptr, text.c_str(), static_cast<int32_t>(text.size()));
    for (auto _ : state) {
        int32_t n = 0;
        char* out = doc.WriteCompactJsonToBuffer(&n);
        benchmark::DoNotOptimize(out);
        KxFree(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["per_byte"] = benchmark::Counter(static_cast<double>(text.size()) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// 32 to 256 voices (kGemvaneMaxInstancesPerType; 256 make about 1 MB of compact JSON),
// then a document at kGemvaneMaxInstancesTotal instances. Each runs a few times: the
// least time ("_min") is the one other work on the machine disturbed least.
void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n = 32; n <= kGemvaneMaxInstancesPerType; n *= 2)
        b->Arg(n);
    b->Arg(kGemvaneMaxInstancesTotal);
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Least);
}
BENCHMARK(BM_LoadCompactJson)->Apply(Sizes);
BENCHMARK(BM_LoadShareText)->Apply(Sizes);
BENCHMARK(BM_LoadZip)->Apply(Sizes);
BENCHMARK(BM_LoadXml)->Apply(Sizes);
BENCHMARK(BM_LoadTabText)->Apply(Sizes);
BENCHMARK(BM_WriteCompactJson)->Apply(Sizes);

} // namespace
