// The content chooser and the folder selector opened on a folder of 40,000
// entries (the chooser: 40,000 loops beside the selected cell's content; the
// selector: 40,000 sub-folders), on a whole mixer over a recording host
// surface. The time to open is the time the screen's thread is taken before
// the window answers a key again.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/KxNda.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "mixer_dialogs/chooser/Brevlin_SampleBrowse.h"
#include "sound/VosToolkitServices.h"
#include "synth/VosSynthSetUp.h"
#include "tests/mixer/MixerTestSupport.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/dialogs/KxDialog_FolderSelectorDialog.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace {

constexpr int kEntries = 40000;
constexpr char kBig[] = "quenvar/brevlin/paks/User_Content/Big";

// Passed to both windows as their listener; the empty callbacks add no work of their own to the
// timed part.
struct Quiet : IDialogItemSelector, IFileDialogResult
{
    void OnItemSelected(int32_t, int32_t, const char*) override {}
    void OnFileDialogResult(int32_t, const char*) override {}
};

// Fills the folder on disk before the mixer starts, so the entries are there when a window first
// lists them. Members are destroyed in reverse order, which keeps world alive until the services
// built on its sound object are gone.
struct BigFolderMixer
{
    MixerWorld world;
    std::unique_ptr<VosToolkitServices> services;
    KxNda* block = nullptr;
    std::unique_ptr<VosAppBrevlin> app;

    explicit BigFolderMixer(bool folders)
    {
        // The path on disk, used only to create the entries; the windows are given kBig itself.
        const std::string big = world.Doc(kBig);
        std::filesystem::create_directories(big);
        char name[32];
        for (int i = 0; i < kEntries; ++i)
        {
            // Five padded digits give unique names of equal length, from l_00000.wav to
            // l_39999.wav, or f00000 to f39999 for folders. The .wav files stay empty, as nothing
            // is written to them.
            std::snprintf(name, sizeof name, folders ? "f%05d" : "l_%05d.wav", i);
            if (folders)
                std::filesystem::create_directory(big + "/" + name);
            else
                close(open((big + "/" + name).c_str(), O_WRONLY | O_CREAT, 0600));
        }
        VosSynthSetUp();
        // Sleeps that go through this hook return at once, so they add nothing to the measured
        // time. The hook is static and outlives this object unless the destructor clears it.
        VosAppBrevlin::SetSleepHook([](int32_t) {});
        services = std::make_unique<VosToolkitServices>(world.sound.get());
        block = KxToolkitSetUp(world.context.get(), services.get());
        app = std::make_unique<VosAppBrevlin>(world.surface.get());
        // A null app is how a failed start is reported; both benchmarks test for it before using
        // the mixer.
        if (!app->Init(world.sound.get())) app.reset();
    }
    ~BigFolderMixer()
    {
        // Undoes the set-up backwards: the app was created after the toolkit block, so it goes
        // before the block is released.
        app.reset();
        if (block) block->Release();
        VosAppBrevlin::SetSleepHook(nullptr);
    }
};

void ChooserOnBigFolder(benchmark::State& state)
{
    BigFolderMixer mixer(false);
    if (!mixer.app)
    {
        state.SkipWithError("the mixer did not start");
        return;
    }
    BrevlinMixerState& s = mixer.app->GetMixerState();
    const int32_t x = s.skin->GetFirstTrackCellX() + 1, y = s.skin->GetFirstTrackCellY() + 1;
    mixer.app->SelectCell(x, y);
    // Has to be set before Show, and to name an entry the constructor made: l_00000.wav is the one
    // from i = 0.
    mixer.app->GetCellInfo(x, y)->vars.content.Assign((std::string(kBig) + "/l_00000.wav").c_str());
    Quiet quiet;
    int32_t rows = 0;
    for (auto _ : state)
    {
        Brevlin_SampleBrowse* chooser = Brevlin_SampleBrowse::Show(mixer.app.get(), &quiet, 3, mixer.app.get());
        if (!chooser)
        {
            // SkipWithError does not end a range-for loop by itself; the return does, and keeps
            // the null chooser from being used below.
            state.SkipWithError("the chooser did not open");
            return;
        }
        rows = chooser->GetList()->GetCount();
        // Closing is left out of the timing, so an iteration covers Show and the row count. Each
        // chooser is finished before the next one opens.
        state.PauseTiming();
        chooser->Finish(-1);
        state.ResumeTiming();
    }
    // The count from the last opening, reported so that a fast time over a list that was not
    // filled can be noticed.
    state.counters["rows"] = rows;
}
// The fixed count makes the three openings share one fixture, whose 40,000 entries are created
// outside the timed loop.
BENCHMARK(ChooserOnBigFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void FolderSelectorOnBigFolder(benchmark::State& state)
{
    BigFolderMixer mixer(true);
    if (!mixer.app)
    {
        state.SkipWithError("the mixer did not start");
        return;
    }
    Quiet quiet;
    int32_t rows = 0;
    for (auto _ : state)
    {
        // Takes the folder directly, so no cell has to be selected or given content first.
        KxDialog_FolderSelectorDialog* selector = KxDialog_FolderSelectorDialog::Show(
            &quiet, 7, mixer.world.surface.get(), mixer.app.get(), kBig);
        if (!selector)
        {
            state.SkipWithError("the folder selector did not open");
            return;
        }
        rows = selector->GetList()->GetCount();
        state.PauseTiming();
        selector->Finish(0);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(FolderSelectorOnBigFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
