/*
 * Starts and deletes the mixer application without a screen and checks what Init leaves behind in
 * the mixer's state, in the shared contexts and on disk. A typical test prepares files in the home
 * folder of its MixerWorld, creates an engine on that world's surface, calls Init with its sound
 * context and then looks at the result. Files must be in place before Init, since that is when
 * they are read or cleared away. Several tests go on to delete the engine and check that the
 * contexts hold no pointer to what it owned, while objects supplied from outside stay. The helpers
 * for start files and device formats are also called directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/StringResource.h"
#include "composer/runtime/KxTempoSync.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/BrevlinStartUp.h"
#include "mixer/grid/BrevlinGridMath.h"
#include "mixer/skin/BrevlinSkin.h"
#include "platform/KxSafeFile.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/VosHostMenuClass.h"
#include "sound/output/AomTypes.h"
#include "tests/mixer/MixerTestSupport.h"

namespace fs = std::filesystem;

namespace
{
// The pointer type is the base class although the tests mostly create derived engines, so this
// delete depends on the base having a virtual destructor. The tests declare the pointer after
// their MixerWorld, so the engine is destroyed before the world it uses.
struct EngineDeleter
{
    void operator()(VosAppBrevlin* app) const { delete app; }
};
using AppPtr = std::unique_ptr<VosAppBrevlin, EngineDeleter>;

// An engine whose output server cannot be opened.
class NoOutputEngine : public KxAppBrevlin_Engine
{
public:
    using KxAppBrevlin_Engine::KxAppBrevlin_Engine;

protected:
    // Init gets its output through this virtual, so a null session is enough to make it fail late,
    // after the state has been prepared.
    AomSession* CreateOutputSession() override { return nullptr; }
};

TEST(MixerInit, EngineInitialisesHeadlessOnTheOfflineDevice)
{
    MixerWorld world;
    AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
    EXPECT_TRUE(app->IsEngineOnly());
    // Construction alone does not make an application the current one; a successful Init does, and
    // deletion takes it back.
    EXPECT_EQ(nullptr, VosAppBrevlin::GetCurrent());
    ASSERT_TRUE(app->Init(world.sound.get()));
    EXPECT_TRUE(app->IsInitialised());
    EXPECT_EQ(app.get(), VosAppBrevlin::GetCurrent());
    EXPECT_FALSE(app->IsVisible());
    EXPECT_STREQ("VosAppBrevlin", app->GetName());

    const BrevlinMixerState& s = app->GetMixerState();
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(nullptr, s.server);
    // The engine-only application has a skin object with its folder and data, but none of the
    // image slots is filled.
    for (int32_t i = 0; i < BrevlinSkin::kImageSlots; ++i)
        EXPECT_EQ(nullptr, s.skin->GetImage(i)) << i;
    // The built-in default pak is current with its tempo and root.
    EXPECT_STREQ("KX_RarAre1_DMaj", app->GetCurrentPak().folderName.GetText());
    EXPECT_EQ(96, s.tempo.GetBpm());
    EXPECT_STREQ("D", s.rootName->GetText());
    // The bar length has to follow the pak's tempo. Four beats at 96 a minute last 2.5 seconds,
    // while the tempo of 60 that Init starts from would give 4 seconds.
    EXPECT_EQ(SamplesPerBar(s.outputRate, s.tempo), s.barLength.load());
    EXPECT_EQ(4, s.tempo.GetBeatsPerBar());
    EXPECT_EQ(4, s.tempo.GetBeatUnit());
    EXPECT_EQ(22050, s.outputRate);
    EXPECT_EQ(2, s.outputChannels);
    // Two channels share the 8 bytes, which is four bytes for one sample.
    EXPECT_EQ(8, s.bytesPerFrame);
    EXPECT_EQ(20, s.tickInterval);
    // 25 ticks of 20 ms make the 500 ms, so the two values have to change together.
    EXPECT_EQ(25, s.ticksPerHalfSecond);
    EXPECT_EQ(s.startTime + 4000u, s.splashEnd);
    EXPECT_EQ(127, s.masterVolume);
    EXPECT_EQ(0x1000000, s.masterGain);
    EXPECT_EQ(-1, s.lockedColumn);
    EXPECT_EQ(15, s.clipboardKind);
    EXPECT_EQ(3, s.globalValue3);
    EXPECT_STREQ("quenvar/brevlin/paks/KX_RarAre1_DMaj", s.defaultPakPath->GetText());
    EXPECT_STREQ("quenvar/brevlin/paks/User_Content", app->GetUserContentPath().GetText());
    // The test makes none of these four folders itself; they are there because Init creates them.
    EXPECT_TRUE(fs::is_directory(world.Doc("quenvar/brevlin/paks/User_Content")));
    EXPECT_TRUE(fs::is_directory(world.Doc("quenvar/brevlin/configuration")));
    EXPECT_TRUE(fs::is_directory(world.Doc("quenvar/brevlin/fx")));
    EXPECT_TRUE(fs::is_directory(world.Doc("quenvar/brevlin/tg")));
    // The skin is the built-in one and is the context's current skin.
    ASSERT_NE(nullptr, s.skin);
    // The state and the context point to the same skin object, which is why the context has to be
    // cleared again on deletion.
    EXPECT_EQ(s.skin, world.context->GetSkin());
    EXPECT_EQ("quenvar/brevlin/skins/640x920", s.skin->GetFolder());
    // The host soft-key bar carries the catalogue's labels.
    VosHostMenuClass* menu = world.sound->GetHostMenu();
    ASSERT_NE(nullptr, menu);
    EXPECT_STREQ("Back", menu->GetBackLabel().GetText());
    EXPECT_STREQ("", menu->GetCancelLabel().GetText());
    EXPECT_STREQ("Done", menu->GetDoneLabel().GetText());
    EXPECT_STREQ("Menu", menu->GetMenuLabel().GetText());
    EXPECT_STREQ("Ok", menu->GetOkLabel().GetText());
    // The context had no tempo-sync object: the mixer made one and deletes it.
    EXPECT_NE(nullptr, app->GetOwnTempoSync());
    EXPECT_EQ(app->GetOwnTempoSync(), world.context->GetTempoSync());
    EXPECT_NE(nullptr, app->GetMidiOut());

    // Deleting the engine here, before the end of the scope, lets the checks see the contexts
    // afterwards. The reference s and the menu labels read above must not be used from this point
    // on.
    app.reset();
    EXPECT_EQ(nullptr, VosAppBrevlin::GetCurrent());
    // The tempo-sync object and the skin belonged to the mixer, so a pointer left in the context
    // would dangle.
    EXPECT_EQ(nullptr, world.context->GetTempoSync());
    EXPECT_EQ(nullptr, world.context->GetSkin());
    // An engine-only run leaves no options file, neither from Init nor from its deletion.
    EXPECT_FALSE(fs::exists(world.Doc("quenvar/brevlin/configuration/options.xml")));
}

TEST(MixerInit, EngineInitialisesOnTheNullDevice)
{
    MixerWorld world;
    ScopedEnv env;
    // The variable is set before the engine exists, so that Init already finds it when it chooses
    // the device.
    env.Set("GEMVANE_AUDIO", "null");
    {
        AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
        ASSERT_TRUE(app->Init(world.sound.get()));
        EXPECT_FALSE(app->IsVisible());
        EXPECT_FALSE(app->GetMixerState().playing);
        EXPECT_EQ(nullptr, app->GetMixerState().server);
        EXPECT_EQ(22050, app->GetMixerState().outputRate);
        EXPECT_EQ(2, app->GetMixerState().outputChannels);
    }
    // Checked after the inner block, so that the deletion of the engine is covered too.
    EXPECT_FALSE(fs::exists(world.Doc("quenvar/brevlin/configuration/options.xml")));
}

TEST(MixerInit, AContextTempoSyncIsUsedAndKept)
{
    MixerWorld world;
    // Creating the object with the context is enough to register it there; the mixer then finds it
    // and makes none of its own.
    KxTempoSync sync(world.context.get());
    {
        AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
        ASSERT_TRUE(app->Init(world.sound.get()));
        EXPECT_EQ(nullptr, app->GetOwnTempoSync());
    }
    // The mixer clears the context's pointer only for an object it made itself, so this one is
    // still registered after the engine has gone.
    EXPECT_EQ(&sync, world.context->GetTempoSync());
}

TEST(MixerInit, AnOutputThatCannotOpenFailsInitAndDeletesCleanly)
{
    MixerWorld world;
    AppPtr app(new NoOutputEngine(world.surface.get()));
    // Init reports the failure by its return value, and the object stays usable enough to be read
    // and deleted.
    EXPECT_FALSE(app->Init(world.sound.get()));
    EXPECT_FALSE(app->IsInitialised());
    EXPECT_EQ(nullptr, VosAppBrevlin::GetCurrent());
    // The state was prepared before the output failed: tempo 60 at 4/4 (a
    // successful start then takes the default pak's tempo).
    const KxTempo& tempo = app->GetMixerState().tempo;
    EXPECT_EQ(60, tempo.GetBpm());
    EXPECT_EQ(4, tempo.GetBeatsPerBar());
    EXPECT_EQ(4, tempo.GetBeatUnit());
    // Deleting an engine whose Init stopped halfway must also undo what had been set up by then:
    // no tempo-sync pointer stays in the context and no dialog on the stack.
    app.reset();
    EXPECT_EQ(nullptr, world.context->GetTempoSync());
    EXPECT_EQ(nullptr, world.sound->TopDialog());
}

TEST(MixerInit, InitWithoutASoundContextFails)
{
    MixerWorld world;
    AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
    // The missing context is answered with false, and the engine, which was never started, is then
    // deleted at the end of the scope like the others.
    EXPECT_FALSE(app->Init(nullptr));
}

TEST(MixerInit, EmptyRecordingsFolderIsRemovedAFullOneStays)
{
    struct Case
    {
        const char* name;
        bool withFile;
        bool stays;
    };
    for (const Case& c : {Case{"empty", false, false}, Case{"holds a recording", true, true}})
    {
        MixerWorld world;
        // Both folders are made empty beforehand, so their absence later is the work of Init. The
        // samples folder stays empty in both cases and goes each time; the recordings folder goes
        // only without the file.
        world.home.MakeFolder("Documents/quenvar/recordings");
        world.home.MakeFolder("Documents/quenvar/samples");
        if (c.withFile)
            world.home.Write("Documents/quenvar/recordings/take1.wav", "RIFF");
        AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
        ASSERT_TRUE(app->Init(world.sound.get())) << c.name;
        EXPECT_EQ(c.stays, fs::exists(world.Doc("quenvar/recordings"))) << c.name;
        EXPECT_FALSE(fs::exists(world.Doc("quenvar/samples"))) << c.name;
    }
}

// Init sweeps the recordings folders. A ".saving-" file goes if no writer holds it, whatever its
// age, while a fresh ".making-" file is spared because its writer may not have locked it yet. The
// other rows show what the sweep must leave alone: a name with a different ending, a finished
// recording and a temporary in another folder.
TEST(MixerInit, TemporariesStrandedByAKilledRecordingAreGoneAfterTheNextStart)
{
    MixerWorld world;
    struct Case
    {
        const char* path;
        bool old;    // untouched for an hour: no live writer makes it
        bool stays;
    } cases[] = {
        {"Documents/quenvar/brevlin/recordings/mix_4b_20261215_170000.wav.saving-Ab12Cd", true, false},
        {"Documents/quenvar/recordings/take_20261215_170000.wav.saving-Zz99Yy", true, false},
        // Its writer held it from before it had this name: stale at any age.
        {"Documents/quenvar/brevlin/recordings/now.wav.saving-Qq11Ww", false, false},
        // Just made: a writer may be about to lock it.
        {"Documents/quenvar/brevlin/recordings/now.wav.making-Qq11Ww", false, true},
        // Not of our pattern, or not a temporary at all.
        {"Documents/quenvar/brevlin/recordings/notes.saving-12", true, true},
        {"Documents/quenvar/brevlin/recordings/take.wav", true, true},
        // Outside the recordings folders.
        {"Documents/quenvar/brevlin/mix.brevlin.saving-Ab12Cd", true, true},
    };
    for (const Case& c : cases)
    {
        const std::string path = world.home.Write(c.path, "RIFF");
        // The file was written a moment ago, so its time is moved back by an hour to make it look
        // abandoned.
        if (c.old)
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
    ASSERT_TRUE(app->Init(world.sound.get()));
    for (const Case& c : cases) EXPECT_EQ(c.stays, fs::exists(world.home / c.path)) << c.path;
}

TEST(MixerInit, ATemporaryStrandedByAKillIsGoneAfterARestartWithinASecond)
{
    MixerWorld world;
    const std::string folder = world.home.MakeFolder("Documents/quenvar/brevlin/recordings");
    // Reads the folder afresh at each call, so the same helper serves before and after the
    // restart. It lists every entry, so a finished recording would be counted as well.
    const auto temporaries = [&folder] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    };
    // A recording's writer killed mid-write, as by kill -9.
    const pid_t writer = fork();
    // Only the parent can fail here: fork gives it -1 on an error, while the child always sees 0.
    ASSERT_GE(writer, 0);
    if (writer == 0)
    {
        // The file object lives in the child alone. SIGKILL runs no destructor, so its temporary
        // stays on disk, while the system drops whatever lock the process held.
        KxSafeFile file;
        if (file.Open(folder + "/mix_4b_20261216_120000.wav") == KxSafeFile::kOk && file.Write("RIFF", 4))
            raise(SIGKILL);
        // Reached only if the file could not be opened or written. _exit ends the child without
        // returning into the test runner or flushing output buffers copied from the parent, and
        // the parent then sees a normal exit and fails its check.
        _exit(1);
    }
    int status = 0;
    // Waiting makes sure that the writer is really gone before the engine starts, since a file
    // still held by a live writer is not stale.
    ASSERT_EQ(writer, waitpid(writer, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // One entry means that the data went to a temporary and the recording's final name never
    // appeared.
    ASSERT_EQ(1u, temporaries().size());
    const std::string stranded = temporaries()[0];
    EXPECT_NE(std::string::npos, stranded.find(".wav.saving-")) << stranded;
    // As young as it can be, however slowly this machine restarts.
    fs::last_write_time(folder + "/" + stranded, fs::file_time_type::clock::now() + std::chrono::minutes(1));

    AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
    ASSERT_TRUE(app->Init(world.sound.get()));
    // The file's time lies in the future, so no rule about age can have removed it; it went
    // because its writer no longer exists.
    EXPECT_TRUE(temporaries().empty()) << stranded;
}

TEST(MixerInit, ForcedPrefixFileIsUsedOnceAndGone)
{
    MixerWorld world;
    AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
    ASSERT_TRUE(app->Init(world.sound.get()));
    EXPECT_STREQ("", app->GetMixerState().forcedSkinPrefix->GetText());

    const std::string file = world.home.Write("Documents/mm_forceskinprefix.tmp", "small_");
    // The text starts out filled, so that the checks show it being replaced on success and emptied
    // when there is no file.
    KxString prefix("stale");
    // The name is taken relative to the Documents folder. The first call returns 0 and removes the
    // file, so a second call finds nothing, returns -1 and leaves the prefix empty.
    EXPECT_EQ(0, app->ReadAndDeleteTextFile("mm_forceskinprefix.tmp", prefix));
    EXPECT_STREQ("small_", prefix.GetText());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(-1, app->ReadAndDeleteTextFile("mm_forceskinprefix.tmp", prefix));
    EXPECT_STREQ("", prefix.GetText());
}

TEST(MixerInit, ForcedFixedOptionsPrefixIsConsumedByInit)
{
    MixerWorld world;
    // Here the file is there before Init, which reads it through its normal start and deletes it,
    // so the prefix holds for this one start.
    const std::string file = world.home.Write("Documents/mm_forcefixedoptionsprefix.tmp", "test_");
    AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
    ASSERT_TRUE(app->Init(world.sound.get()));
    EXPECT_STREQ("test_", app->GetMixerState().forcedFixedOptionsPrefix->GetText());
    EXPECT_FALSE(fs::exists(file));
}

TEST(MixerInit, SwitchesBecomeHelpConditionsOfTheSkin)
{
    struct Case
    {
        const char* name;
        const char* fixedOptions;  // under a forced prefix, or null for the shipped file
        const char* mixPath;  // shows which fixed options were read
        const char* tags;
    };
    // Our host information never reports that mail can be sent (query 22
    // answers 0), so "sendon" alone does not add ";sendmess".
    const Case cases[] = {
        {"shipped fixed options", nullptr, "quenvar/brevlin/paks/User_Content/My Mix.brevlin", ";hostmenu"},
        {"sendon without a mail-capable host",
         "<fixedoptions><mail sendon=\"1\"> </mail><basefilename value=\"Probe\"> </basefilename></fixedoptions>",
         "quenvar/brevlin/paks/User_Content/Probe.brevlin", ";hostmenu"},
    };
    for (const Case& c : cases)
    {
        MixerWorld world;
        if (c.fixedOptions)
        {
            // The prefix goes in front of the file name: "test_" makes Init read
            // test_fixedoptions.xml instead of the shipped file.
            world.home.Write("Documents/mm_forcefixedoptionsprefix.tmp", "test_");
            world.home.Write("Documents/quenvar/brevlin/test_fixedoptions.xml", c.fixedOptions);
        }
        AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
        ASSERT_TRUE(app->Init(world.sound.get())) << c.name;
        const BrevlinMixerState& s = app->GetMixerState();
        EXPECT_TRUE(s.hostMenu) << c.name;
        EXPECT_FALSE(s.sendMessage) << c.name;
        // Both cases expect the same tags, so the mix path is the proof that the test's own file
        // was read: its base name Probe replaces My Mix.
        EXPECT_STREQ(c.mixPath, s.mixPath->GetText()) << c.name;
        EXPECT_EQ(c.tags, s.skin->GetHelp().tags) << c.name;
    }
}

TEST(MixerInit, AForcedSkinThatDoesNotReadFallsBackToTheBuiltInSkin)
{
    // Three ways to be unreadable: XML that breaks off, text that is not XML, and an empty file.
    // Init has to succeed for each of them.
    const char* skins[] = {"<skin><grid", "not a skin at all", ""};
    for (const char* text : skins)
    {
        MixerWorld world;
        world.home.Write("Documents/quenvar/brevlin/skins/broken/skin.xml", text);
        world.home.Write("Documents/quenvar/brevlin/configuration/options.xml",
                         "<options>\n  <forceskin value=\"quenvar/brevlin/skins/broken\"> </forceskin>\n</options>\n");
        // Replaces the mixer's sleeps with nothing, so that the full application, used here
        // instead of the engine-only one, does not hold up the test.
        VosAppBrevlin::SetSleepHook([](int32_t) {});
        AppPtr app(new VosAppBrevlin(world.surface.get()));
        EXPECT_TRUE(app->Init(world.sound.get())) << text;
        const BrevlinMixerState& s = app->GetMixerState();
        ASSERT_NE(nullptr, s.skin) << text;
        EXPECT_EQ("quenvar/brevlin/skins/640x920", s.skin->GetFolder()) << text;
        // The application is deleted before the hook is taken out, so that any sleep during its
        // shutdown still goes to the empty function.
        app.reset();
        VosAppBrevlin::SetSleepHook(nullptr);
    }
}

TEST(MixerInit, DefaultPakFolderFollowsTheContentPaksFlag)
{
    MixerWorld world;
    AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
    EXPECT_STREQ("quenvar/brevlin/paks/ZZZ_Rests", app->DefaultPakFolder());
    // The folder is worked out anew at each call: the same application, never initialised, gives
    // another answer as soon as the archives are mounted.
    mountBuiltInArchives(world.context.get());
    EXPECT_STREQ("quenvar/brevlin/paks/KX_RarAre1_DMaj", app->DefaultPakFolder());
}

TEST(MixerInit, AutoDeleteListDeletesListedFilesAndEmptyFolders)
{
    MixerWorld world;
    const std::string a = world.home.Write("Documents/del/a.txt", "a");
    const std::string b = world.home.Write("Documents/del/sub/b.txt", "b");
    const std::string last = world.home.Write("Documents/del/last.txt", "c");
    const std::string kept = world.home.Write("Documents/del/kept.txt", "k");
    // Of the two listed folders only the empty one may go; the file in the other one keeps its
    // folder.
    world.home.MakeFolder("Documents/del/emptydir");
    world.home.Write("Documents/del/fulldir/inside.txt", "x");
    // The list mixes the forms that the reader has to accept: an empty line, a line ending in CR
    // and LF, paths relative to Documents, a full path, and a last line without an ending.
    const std::string list = world.home.Write(
        "config/brevlin_autodelete.dat",
        "del/a.txt\n\ndel/sub/b.txt\r\ndel/emptydir\ndel/fulldir\n" + world.Doc("del/last.txt"));
    BrevlinRunAutoDeleteList(world.context.get());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_FALSE(fs::exists(last));  // the last line has no line feed
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(world.Doc("del/emptydir")));
    EXPECT_TRUE(fs::exists(world.Doc("del/fulldir/inside.txt")));
    // The list is deleted after its run, so the same paths are not deleted again at the next
    // start.
    EXPECT_FALSE(fs::exists(list));
    // No list: nothing happens.
    BrevlinRunAutoDeleteList(world.context.get());
    EXPECT_TRUE(fs::exists(kept));
}

TEST(MixerInit, OversizedStartFilesAreDeletedUnread)
{
    MixerWorld world;
    // An auto-delete list over its bound deletes nothing it lists.
    const std::string kept = world.home.Write("Documents/del/kept.txt", "k");
    // The 13 bytes of the first line come on top of a full bound of line feeds, so the file is 13
    // bytes too long, and its first entry would be valid if it were read.
    const std::string list =
        world.home.Write("config/brevlin_autodelete.dat", "del/kept.txt\n" + std::string(kBrevlinMaxAutoDeleteBytes, '\n'));
    BrevlinRunAutoDeleteList(world.context.get());
    EXPECT_TRUE(fs::exists(kept));
    // The oversized list goes as well, so it does not come back at each start.
    EXPECT_FALSE(fs::exists(list));
    // A forced-prefix file over its bound gives no prefix.
    AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
    ASSERT_TRUE(app->Init(world.sound.get()));
    // One byte over the bound is the smallest size that has to be refused.
    const std::string file =
        world.home.Write("Documents/mm_forceskinprefix.tmp", std::string(kBrevlinMaxSmallTextBytes + 1, 'p'));
    KxString prefix("stale");
    // An oversized file returns 0 like one that was read, and only the empty prefix tells them
    // apart; -1 is kept for a file that does not exist.
    EXPECT_EQ(0, app->ReadAndDeleteTextFile("mm_forceskinprefix.tmp", prefix));
    EXPECT_STREQ("", prefix.GetText());
    EXPECT_FALSE(fs::exists(file));
}

TEST(MixerInit, DeviceFormatIsTheHighestRateAbove8000)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> formats;  // rate, channels
        int32_t rate, channels;
    };
    // The limit is exclusive: a device with 8000 and two channels counts as nothing found, so the
    // answer is the fallback of 8000 with 0 channels. Callers have to expect that 0. Otherwise
    // rate and channels come from the same entry, as in 44100 with 2.
    const Case cases[] = {
        {"none listed", {}, 8000, 0},
        {"nothing above 8000", {{8000, 2}, {6000, 1}}, 8000, 0},
        {"highest wins", {{22050, 1}, {44100, 2}, {32000, 2}}, 44100, 2},
        {"mono device", {{48000, 1}}, 48000, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<AomDeviceFormat> list;
        for (auto [rate, channels] : c.formats)
        {
            AomDeviceFormat f;
            f.sampleRate = rate;
            f.channels = channels;
            list.push_back(f);
        }
        // Neither -1 is an expected answer, so an output that the function left unwritten would
        // fail the check. With the empty list it gets a count of 0.
        int32_t rate = -1, channels = -1;
        BrevlinChooseDeviceFormat(list.data(), static_cast<int32_t>(list.size()), &rate, &channels);
        EXPECT_EQ(c.rate, rate) << c.name;
        EXPECT_EQ(c.channels, channels) << c.name;
    }
}

TEST(MixerInit, TheContextsCatalogueIsUsedAndNotFreed)
{
    MixerWorld world;
    StringResource* own = new StringResource();
    // The text for 151 differs from the built-in "Back", so reading it through the mixer shows
    // which catalogue was asked.
    const std::string text = "<resources><string name=\"bv_151\">Zurueck</string></resources>";
    own->LoadText(text.c_str(), static_cast<int64_t>(text.size()), true, "en");
    world.sound->SetStringResource(own);
    {
        AppPtr app(new KxAppBrevlin_Engine(world.surface.get()));
        ASSERT_TRUE(app->Init(world.sound.get()));
        EXPECT_STREQ("Zurueck", app->GetMessageText(151));
    }
    // The engine is already deleted at this point, and the context still has the catalogue it was
    // given.
    EXPECT_EQ(own, world.sound->GetStringResource());
}
}  // namespace
