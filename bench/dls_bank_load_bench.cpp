// Loading the built-in General MIDI bank: reading it out of the built-in
// archive, building the DLS collection over it, and the heap the collection
// keeps; plus the note-on lookup the synthesizer does per note.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "synth/dls/RiffDlsReader.h"
#include "synth/dls/VosGmBank.h"
#include "synth/dls/VosMomDls.h"

namespace {

struct Archives
{
    KxContext context{"Gemvane", false};
    Archives()
    {
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i) {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            context.GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
        }
    }
};

Archives& Shared()
{
    static Archives archives;
    return archives;
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Inflating the bank out of its ZIP entry, the description, and the collection.
void BM_ReadAndOpenGmBank(benchmark::State& state)
{
    KxFileSystem* files = Shared().context.GetFileSystem();
    for (auto _ : state) {
        int32_t length = 0;
        VosGmBankSettings settings;
        unsigned char* image = VosReadGmBank(files, &length, &settings);
        VosMomDls* module = VosCreateGmBankModule(image, length, settings);
        benchmark::DoNotOptimize(module);
        module->Release();
        KxFree(image);
    }
}
BENCHMARK(BM_ReadAndOpenGmBank)->Unit(benchmark::kMillisecond);

// The collection alone, over an image already in memory; the heap it keeps
// besides the image (waves point into the image) is reported per load.
void BM_LoadDlsCollection(benchmark::State& state)
{
    int32_t length = 0;
    VosGmBankSettings settings;
    unsigned char* image = VosReadGmBank(Shared().context.GetFileSystem(), &length, &settings);
    size_t kept = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        DlsCollection* c = LoadDlsCollection(nullptr, image, static_cast<uint32_t>(length));
        kept = HeapInUse() - before;
        benchmark::DoNotOptimize(c);
        delete c;
    }
    state.counters["image_bytes"] = length;
    state.counters["collection_heap_bytes"] = static_cast<double>(kept);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length));
    KxFree(image);
}
BENCHMARK(BM_LoadDlsCollection)->Unit(benchmark::kMillisecond);

// One note-on's instrument lookup and note resolution (piano, drum kit).
void BM_ResolveNote(benchmark::State& state)
{
    int32_t length = 0;
    VosGmBankSettings settings;
    unsigned char* image = VosReadGmBank(Shared().context.GetFileSystem(), &length, &settings);
    VosMomDls* module = VosCreateGmBankModule(image, length, settings);
    DlsPatchId piano, kit;
    piano.Set(0, 0, 0, 0);
    kit.Set(0, 0, 0, 1);
    int key = 0;
    for (auto _ : state) {
        const bool drum = key & 1;
        const DlsInstrument* i = module->FindInstrument(drum ? kit : piano, true);
        DlsNoteData note;
        DlsNoteArticulationInfo a;
        benchmark::DoNotOptimize(module->GetNoteData(i, drum ? 35 + key % 47 : key % 128, 100, &note,
                                                     kDlsGroupsChannel, &a));
        ++key;
    }
    module->Release();
    KxFree(image);
}
BENCHMARK(BM_ResolveNote);

}  // namespace
