// Named pipes and huge sparse files where the mixer reads whole files (a
// pak's "pak.xml" at start, a cell's content and a mix file when a mix
// opens): each is refused without waiting or reading, and the mixer goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "mixer/app/KxTempo.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "tests/common/PipeWatch.h"
#include "tests/mixer/MixerAppTestSupport.h"

namespace hostile_files_test
{
constexpr const char* kUser = "quenvar/brevlin/paks/User_Content/";

// A file of about 2 GB that holds no blocks.
void MakeSparse(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(0, ftruncate(fd, (int64_t(2) << 30) - 2));
    close(fd);
}

// A compact mix whose track 1, cell 2 holds the content path.
std::string MixWithContent(const std::string& path)
{
    return "{\"m\":[{\"g\":[0,90]},{\"t1\":[{\"c2\":[0,\"" + path + "\"]}]}]}";
}

TEST(MixerHostileFiles, PipesAndHugeFilesAreRefusedWithoutWaiting)
{
    struct Case
    {
        const char* what;
        const char* file;  // under the documents folder
        bool pipe;         // else a 2 GB sparse file
        // Opens the mixer's path to the file; checks what it left.
        std::function<void(VosAppBrevlin* app)> open;
    };
    const std::string user(kUser);
    const Case cases[] = {
        {"pak.xml as a pipe", "quenvar/brevlin/paks/Piped/pak.xml", true,
         [](VosAppBrevlin* app) {
             app->RescanPaks();
             EXPECT_EQ(nullptr, app->FindPakByFolderName("Piped"));
             EXPECT_NE(nullptr, app->FindPakByFolderName("KX_RarAre1_DMaj"));
         }},
        {"pak.xml as a huge file", "quenvar/brevlin/paks/Huge/pak.xml", false,
         [](VosAppBrevlin* app) {
             app->RescanPaks();
             EXPECT_EQ(nullptr, app->FindPakByFolderName("Huge"));
         }},
        {"a cell's content as a pipe", "quenvar/brevlin/paks/User_Content/pipe.wav", true,
         [user](VosAppBrevlin* app) {
             const std::string mix = MixWithContent(user + "pipe.wav");
             ASSERT_EQ(0, app->LoadMix("x.brevlin", reinterpret_cast<const uint8_t*>(mix.data()),
                                       static_cast<int32_t>(mix.size()), false));
             const CellVariableData& cell = app->GetTrackCell(1, 2)->vars;
             EXPECT_EQ(user + "pipe.wav", cell.content.GetText()) << "the reference is kept";
             EXPECT_EQ(1, cell.loadFailed);
         }},
        {"a cell's content as a huge file", "quenvar/brevlin/paks/User_Content/huge.wav", false,
         [user](VosAppBrevlin* app) {
             const std::string mix = MixWithContent(user + "huge.wav");
             ASSERT_EQ(0, app->LoadMix("x.brevlin", reinterpret_cast<const uint8_t*>(mix.data()),
                                       static_cast<int32_t>(mix.size()), false));
             EXPECT_EQ(1, app->GetTrackCell(1, 2)->vars.loadFailed);
         }},
        {"a mix file as a pipe", "quenvar/brevlin/paks/User_Content/Piped.brevlin", true,
         [user](VosAppBrevlin* app) {
             EXPECT_EQ(-999, app->LoadMix((user + "Piped.brevlin").c_str(), nullptr, 0, false));
         }},
    };
    for (const Case& c : cases)
    {
        MixerWorld world;
        const std::string file = world.Doc(c.file);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        if (c.pipe)
            ASSERT_TRUE(PipeWatch::Make(file)) << c.what;
        else
            MakeSparse(file);
        VosAppBrevlin::SetSleepHook([](int32_t) {});
        std::unique_ptr<VosAppBrevlin> app;
        // The mixer starts with the file in place, then opens the path to it.
        const PipeWatch::Result result = PipeWatch::Run(c.pipe ? std::vector<std::string>{file}
                                                               : std::vector<std::string>{},
                                                        [&] {
                                                            app.reset(new VosAppBrevlin(world.surface.get()));
                                                            ASSERT_TRUE(app->Init(world.sound.get()));
                                                            c.open(app.get());
                                                        });
        EXPECT_EQ(0, result.waitedOn) << c.what << ": a read waited on the pipe";
        EXPECT_LT(result.peakGrowthMb, 200) << c.what;
        app.reset();
        VosAppBrevlin::SetSleepHook(nullptr);
    }
}
}  // namespace hostile_files_test

namespace hostile_files_test
{
// The other places the mixer reads a file a user or a share can place, each
// with every hostile kind: the mixer starts, or the step answers, at once,
// and where the user acted (a preview) the message says why.
TEST(MixerHostileFiles, EachPlaceAnswersAtOnceForEveryKind)
{
    using Hostile = PipeWatch::Hostile;
    struct Place
    {
        const char* what;
        const char* file;  // under the documents folder
        std::function<void(VosAppBrevlin* app, const std::string& file, Hostile kind)> step;
    };
    const Place places[] = {
        {"the text catalogue at start", "quenvar/brevlin/strings.xml",
         [](VosAppBrevlin* app, const std::string&, Hostile) {
             EXPECT_STRNE("", app->GetMessageText(92)) << "the built-in catalogue stands";
         }},
        {"a content folder's brevlin.xml", "quenvar/brevlin/paks/User_Content/brevlin.xml",
         [](VosAppBrevlin* app, const std::string&, Hostile) {
             KxTempo tempo(120, 4, 4);
             EXPECT_EQ(0, app->ReadMetaFile(&tempo, "quenvar/brevlin/paks/User_Content/brevlin.xml", nullptr, nullptr));
             EXPECT_EQ(0, tempo.GetBpm()) << "no tempo read";
         }},
        {"a recording's preview", "recording.wav",
         [](VosAppBrevlin* app, const std::string& file, Hostile kind) {
             app->StartRecordingPreview(file.c_str());
             EXPECT_STREQ(VosAppBrevlin::kPreviewFailedTitle, app->GetLastAlertHeading().GetText());
             EXPECT_STREQ(kind == Hostile::kSparse ? VosAppBrevlin::kPreviewTooLargeText
                                                   : VosAppBrevlin::kPreviewNotFileText,
                          app->GetLastListAlert().GetText());
             EXPECT_FALSE(app->StopRecordingPreview()) << "nothing plays";
         }},
    };
    // An ordinary start, with none of the files in place.
    double ordinary = 0;
    {
        MixerWorld world;
        VosAppBrevlin::SetSleepHook([](int32_t) {});
        std::unique_ptr<VosAppBrevlin> app;
        ordinary = PipeWatch::Seconds([&] {
            app.reset(new VosAppBrevlin(world.surface.get()));
            ASSERT_TRUE(app->Init(world.sound.get()));
        });
        app.reset();
        VosAppBrevlin::SetSleepHook(nullptr);
    }
    for (const Place& place : places)
        for (const Hostile kind : PipeWatch::kAllHostile)
        {
            MixerWorld world;
            const std::string file = world.Doc(place.file);
            const std::string label = std::string(place.what) + " as " + PipeWatch::Name(kind);
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            ASSERT_TRUE(PipeWatch::Make(kind, file)) << label;
            VosAppBrevlin::SetSleepHook([](int32_t) {});
            std::unique_ptr<VosAppBrevlin> app;
            const PipeWatch::Result result = PipeWatch::Run(
                kind == Hostile::kPipe ? std::vector<std::string>{file} : std::vector<std::string>{}, [&] {
                    app.reset(new VosAppBrevlin(world.surface.get()));
                    ASSERT_TRUE(app->Init(world.sound.get())) << label;
                    place.step(app.get(), file, kind);
                });
            EXPECT_EQ(0, result.waitedOn) << label << ": a read waited on the pipe";
            EXPECT_LT(result.seconds, ordinary + 2.0) << label;
            EXPECT_LT(result.peakGrowthMb, 200) << label;
            std::printf("[ hostile ] %-50s %.3f s (an ordinary start %.3f s), peak +%ld MB\n", label.c_str(),
                        result.seconds, ordinary, result.peakGrowthMb);
            app.reset();
            VosAppBrevlin::SetSleepHook(nullptr);
        }
}
}  // namespace hostile_files_test
