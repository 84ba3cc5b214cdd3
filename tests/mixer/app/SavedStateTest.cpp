// The state text and the autosave file between runs (written at
// destruction, read once, the default mix without one, the user-content
// autosave of another pak's mix), hostile state texts, and the mix
// references, links and share texts handed to the mixer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "composer/storedforms/GemvaneStoredForms.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/BrevlinSavedState.h"
#include "mixer/grid/mm_cellinfo.h"
#include "tests/mixer/mix/MixFormsSupport.h"
#include "tests/mixer/mix/MixLinkTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"

namespace
{
// The mix RestoreAtStart is expected to open when there is no autosave.
const char kStateExampleB[] = "quenvar/brevlin/paks/KX_DedizIvori1/Example-DedizIvori1-B.brevlin";
// Leaves the Brevlin element open; the bodies the tests append close it.
const char kStateRefHead[] = "<?xml version=\"1.0\"?>\n<Brevlin>";

// A file that cannot be opened reads as an empty string, so callers compare the text or search it
// to notice a missing file.
std::string StateReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, since an ofstream does not. The temporary stream closes at the
// end of its statement, so the file is complete when this returns.
void StateWriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A full application (not engine-only): it writes the autosave when deleted.
VosAppBrevlin* StateStartApp(MixerWorld& world)
{
    // The caller owns the result. Because deleting it is what writes the autosave, each test
    // chooses the moment of its quit by where it deletes.
    auto* app = new VosAppBrevlin(world.surface.get());
    if (!app->Init(world.sound.get()))
    {
        delete app;
        return nullptr;
    }
    return app;
}

class SavedStateTest : public MixFormsTest
{
public:
    // The values are pasted in without escaping. A case can therefore close the quote itself and
    // add attributes, as the synth editor case does with its patch.
    std::string State(const std::string& mode, const std::string& path, const std::string& pak)
    {
        return "<bvstate mode=\"" + mode + "\" bvpath=\"" + path + "\" bvpak=\"" + pak + "\"> </bvstate>";
    }
    // Passes the length explicitly, so a text with a zero byte in it is handed over in full.
    void Restore(const std::string& text)
    {
        app->RestoreState(text.data(), static_cast<int32_t>(text.size()));
    }
    // A mix of one cell under the user's pak, as a file (the pak must be listed).
    void PutUserMix(const char* name, const char* content)
    {
        // Starts from an empty grid, so the file holds this one cell and nothing a test placed
        // before.
        app->ClearMix();
        Cell(2, 1).content.Assign(content);
        // The mix names its own pak, which a load makes current.
        const std::string pak = S().pakName->GetText();
        // The name is swapped only while the mix text is built and put back right after, so the
        // caller's current pak name is unchanged.
        S().pakName->Assign("User_Content");
        KxString text;
        app->BuildCompactMix("x.brevlin", text);
        S().pakName->Assign(pak.c_str());
        StateWriteFile(world.Doc(std::string("quenvar/brevlin/paks/User_Content/") + name), text.GetText());
        // Clears the cell again. If a test later finds this content in the grid, it came from
        // loading the file.
        app->ClearMix();
    }
};
}  // namespace

TEST(SavedStateText, AttributesRoundTripAndTheLastOneCounts)
{
    // Covers the characters that need escaping, an empty value, and a text that already looks
    // escaped: x&amp;y has to come back as it is, not as x&y.
    const char* values[] = {"quenvar/brevlin/paks/KX_A/My Mix.brevlin", "a\"b&c<d>e", "", "x&amp;y"};
    for (const char* value : values)
    {
        KxString text("<bvstate");
        BrevlinAppendStateAttribute(text, "bvpath", value);
        text.Append("> </bvstate>");
        std::string back;
        ASSERT_TRUE(BrevlinFindStateAttribute(text.GetText(), text.GetLength(), "bvpath", 254, back)) << value;
        EXPECT_EQ(value, back);
    }
    // An editor's text in front cannot stand in for the mixer's own values.
    const std::string spoof = "<bvstate mode=\"sylbrin\" x=\" bvpak=&quot;KX_Evil&quot;\" bvpak=\"KX_Own\"> </bvstate>";
    // The first bvpak lies inside the value of x, with its quotes written as entities. The lookup
    // has to return the real attribute after it, KX_Own.
    std::string pak;
    ASSERT_TRUE(BrevlinFindStateAttribute(spoof.data(), static_cast<int32_t>(spoof.size()), "bvpak", 254, pak));
    EXPECT_EQ("KX_Own", pak);
}

TEST(SavedStateText, DamagedAttributesAreRefused)
{
    struct Case
    {
        std::string text;
        int32_t max;
    };
    const Case cases[] = {
        {"<bvstate bvpath=\"abc", 254},                     // unterminated
        {"<bvstate bvpath=\"a\nb\">", 254},                 // control byte
        {"<bvstate bvpath=\"" + std::string(300, 'a') + "\">", 254},  // over the limit
        {"<bvstate xbvpath=\"a\">", 254},                   // another attribute
        {"", 254},
    };
    for (const Case& c : cases)
    {
        // Filled beforehand to show that a refused lookup leaves the caller's string alone instead
        // of emptying it or storing part of a value.
        std::string value = "untouched";
        EXPECT_FALSE(BrevlinFindStateAttribute(c.text.data(), static_cast<int32_t>(c.text.size()), "bvpath", c.max,
                                               value))
            << c.text.substr(0, 40);
        EXPECT_EQ("untouched", value);
    }
}

// Both slash and backslash separate folders, so a\b\c.brevlin gives c.brevlin. A name is refused
// when nothing usable remains: quenvar/ ends in an empty component, x/.. ends in a parent
// reference, and C:evil holds a colon. A refused name leaves the result empty.
TEST(SavedStateText, FileNamesAreReducedToTheirLastComponent)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* name;
    };
    const Case cases[] = {
        {"My Mix.brevlin", true, "My Mix.brevlin"},
        {"../../etc/passwd", true, "passwd"},
        {"a\\b\\c.brevlin", true, "c.brevlin"},
        {"quenvar/", false, ""},
        {"x/..", false, ""},
        {"..", false, ""},
        {"", false, ""},
        {"C:evil", false, ""},
    };
    for (const Case& c : cases)
    {
        std::string name;
        EXPECT_EQ(c.ok, BrevlinFileNameComponent(c.text, name)) << c.text;
        EXPECT_EQ(c.name, name) << c.text;
    }
}

TEST_F(SavedStateTest, SaveStateNamesTheAutosavedMixAndItsPak)
{
    ASSERT_TRUE(app->SelectPakByFolder("quenvar/brevlin/paks/KX_DedizIvori1"));
    app->GetMixerState().mixPath->Assign("quenvar/brevlin/paks/KX_DedizIvori1/Tune & Co.brevlin");
    // The path was assigned directly, so the mix name has to be brought in line with it before the
    // state is saved.
    app->UpdateMixName();
    KxString text;
    app->SaveState(text);
    // The path keeps the mix's own pak folder and only its extension changes to autosave, although
    // the copy itself goes to the user's pak. The ampersand is escaped because the path is an
    // attribute value.
    EXPECT_STREQ("<bvstate mode=\"mixer\" bvpath=\"quenvar/brevlin/paks/KX_DedizIvori1/Tune &amp; Co.autosave\" "
                 "bvpak=\"KX_DedizIvori1\"> </bvstate>",
                 text.GetText());
    // The mix's autosave copy is written to the user's pak.
    EXPECT_TRUE(std::filesystem::exists(world.Doc("quenvar/brevlin/paks/User_Content/Tune & Co.autosave")));
}

TEST_F(SavedStateTest, AnotherPaksAutosaveIsRestoredFromTheUsersPak)
{
    ASSERT_TRUE(app->SelectPakByFolder("quenvar/brevlin/paks/KX_DedizIvori1"));
    S().mixPath->Assign("quenvar/brevlin/paks/KX_DedizIvori1/Night.brevlin");
    app->UpdateMixName();
    Cell(3, 2).content.Assign("quenvar/brevlin/paks/KX_DedizIvori1/x.mid");
    S().tempo.SetBpm(123);
    KxString text;
    app->SaveState(text);
    // Nothing may lie at the path the state names. Otherwise the restore below could succeed
    // without looking in the user's pak.
    ASSERT_FALSE(std::filesystem::exists(world.Doc("quenvar/brevlin/paks/KX_DedizIvori1/Night.autosave")));

    // Pak, grid and tempo are all moved away from the saved values, so 123 instead of 90 below can
    // only come from the restored mix.
    app->SelectPakByFolder("quenvar/brevlin/paks/User_Content");
    app->ClearMix();
    S().tempo.SetBpm(90);
    app->RestoreState(text.GetText(), text.GetLength());
    EXPECT_EQ(1, app->GetStateRestoreResult());
    EXPECT_STREQ("KX_DedizIvori1", app->GetCurrentPak().folderName.GetText());
    EXPECT_EQ(123, S().tempo.GetBpm());
    EXPECT_STREQ("quenvar/brevlin/paks/KX_DedizIvori1/x.mid", Cell(3, 2).content.GetText());
    EXPECT_STREQ("Night", app->GetMixName().GetText());
}

TEST_F(SavedStateTest, StatesRestorePakAndMixOnlyFromListedPaksAndSafePaths)
{
    PutUserMix("Kept.brevlin", "quenvar/brevlin/paks/User_Content/k.mid");
    const std::string user = "quenvar/brevlin/paks/User_Content/Kept.brevlin";
    // The pak and the mix are judged separately: a state can switch the pak and still have its mix
    // path refused, but in these cases no mix opens when its pak is refused.
    struct Case
    {
        const char* name;
        std::string text;
        bool pakTaken;
        bool mixOpened;
    };
    // Each row varies one part of a valid state. The binary text gives its length, 22, because it
    // begins with a zero byte and would otherwise be taken as empty. The absolute path points at
    // the very file that opens under its relative path, so only the form of the path can be the
    // reason it is refused.
    const Case cases[] = {
        {"mixer", State("mixer", user, "User_Content"), true, true},
        {"synth editor mode", State("sylbrin\" patch=\"x", user, "User_Content"), true, true},
        {"pak by folder path", State("mixer", user, "quenvar/brevlin/paks/User_Content"), true, true},
        {"unlisted pak", State("mixer", user, "KX_NotInstalled"), false, false},
        {"pak escaping the paks", State("mixer", user, "../User_Content"), false, false},
        {"mix path with ..", State("mixer", "quenvar/brevlin/paks/KX_A/../User_Content/Kept.brevlin", "User_Content"),
         true, false},
        {"absolute mix path", State("mixer", world.Doc(user), "User_Content"), true, false},
        {"no attributes", "<bvstate> </bvstate>", false, false},
        {"binary", std::string("\x00\xff<bvstate bvpak=\"User", 22), false, false},
    };
    for (const Case& c : cases)
    {
        // Each case starts from another pak and an empty grid, so nothing the previous case
        // restored can pass for its result.
        app->SelectPakByFolder("quenvar/brevlin/paks/KX_DedizIvori1");
        app->ClearMix();
        S().mixPath->Assign("quenvar/brevlin/paks/KX_DedizIvori1/Before.brevlin");
        Restore(c.text);
        // The result is 1 even for refused or damaged texts: it tells that a state was handed
        // over, not that its pak or mix was taken. A null state, below, gives 2.
        EXPECT_EQ(1, app->GetStateRestoreResult()) << c.name;
        EXPECT_STREQ(c.pakTaken ? "User_Content" : "KX_DedizIvori1", app->GetCurrentPak().folderName.GetText())
            << c.name;
        EXPECT_EQ(c.mixOpened, std::string(Cell(2, 1).content.GetText()) == "quenvar/brevlin/paks/User_Content/k.mid")
            << c.name;
    }
    app->RestoreState(nullptr, 0);
    EXPECT_EQ(2, app->GetStateRestoreResult());
}

TEST_F(SavedStateTest, TheEngineOnlyObjectNeverWritesAnAutosave)
{
    // Deleted here instead of at teardown, so the missing autosave can be checked after the
    // destructor has run.
    delete app;
    app = nullptr;
    EXPECT_FALSE(std::filesystem::exists(VosAppBrevlin::GetAutosavePath()));
    // A new object takes its place, so the fixture does not end the test with a null app.
    app = new KxAppBrevlin_Engine(world.surface.get());
    ASSERT_TRUE(app->Init(world.sound.get()));
}

TEST_F(SavedStateTest, AnOverLargeAutosaveIsNoStateAndIsDeleted)
{
    const std::string path = VosAppBrevlin::GetAutosavePath();
    // The text starts as a well-formed state and the padding alone takes it over the limit, so it
    // is the size that gets it rejected.
    StateWriteFile(path, State("mixer", "quenvar/brevlin/paks/User_Content/x.brevlin", "User_Content") +
                             std::string(kBrevlinMaxStateBytes, ' '));
    app->RestoreAtStart();
    EXPECT_EQ(2, app->GetStateRestoreResult());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Uses its own world instead of the fixture, because three applications have to live one after
// another over the same home folder. The first quits with a state, the second restores it, and the
// third finds none.
TEST(SavedStateRuns, AQuitsStateIsRestoredOnceThenTheExampleMixPlays)
{
    MixerWorld world;
    const std::string autosave = VosAppBrevlin::GetAutosavePath();
    EXPECT_EQ(world.home.Path() + "/config/brevlin_autosave.xml", autosave);
    {
        VosAppBrevlin* app = StateStartApp(world);
        ASSERT_NE(nullptr, app);
        ASSERT_TRUE(app->SelectPakByFolder("quenvar/brevlin/paks/KX_DedizIvori1"));
        app->GetMixerState().mixPath->Assign("quenvar/brevlin/paks/KX_DedizIvori1/Evening.brevlin");
        app->UpdateMixName();
        app->GetMixerState().tempo.SetBpm(77);
        delete app;  // a normal quit
    }
    // Read only after the delete above, since the destructor writes the file.
    const std::string state = StateReadFile(autosave);
    EXPECT_NE(std::string::npos, state.find("mode=\"mixer\"")) << state;
    EXPECT_NE(std::string::npos, state.find("bvpak=\"KX_DedizIvori1\"")) << state;
    {
        VosAppBrevlin* app = StateStartApp(world);
        ASSERT_NE(nullptr, app);
        app->RestoreAtStart();
        EXPECT_EQ(1, app->GetStateRestoreResult());
        // Checked before this application is deleted, because its destructor writes the file anew.
        EXPECT_FALSE(std::filesystem::exists(autosave));  // used once
        EXPECT_STREQ("KX_DedizIvori1", app->GetCurrentPak().folderName.GetText());
        EXPECT_STREQ("Evening", app->GetMixName().GetText());
        EXPECT_EQ(77, app->GetMixerState().tempo.GetBpm());
        delete app;
        // This run ended without a quit: it left no state.
        std::filesystem::remove(autosave);
    }
    {
        VosAppBrevlin* app = StateStartApp(world);
        ASSERT_NE(nullptr, app);
        app->RestoreAtStart();
        // 2 means no state was found; the example mix is opened in its place.
        EXPECT_EQ(2, app->GetStateRestoreResult());
        EXPECT_STREQ(kStateExampleB, app->GetMixPath().GetText());
        // The start of playback is posted to the application.
        EXPECT_FALSE(app->GetMixerState().playing);
        // The test hands the start event to the application itself. Until OnKey receives it the
        // mix is open but not playing.
        KxKeyEvent start;
        start.code = 0x7FFF86F4;
        start.target = app;
        start.parameter = 1;
        app->OnKey(&start);
        EXPECT_TRUE(app->GetMixerState().playing);
        app->StopPlayback(true);
        delete app;
    }
}

TEST_F(SavedStateTest, MixReferencesNeedAListedPakAndChangeNothingOtherwise)
{
    PutUserMix("Shared.brevlin", "quenvar/brevlin/paks/User_Content/s.mid");
    // Taken from a file the mixer built, so the last case below uses a genuine compact mix that
    // lacks only the header.
    const std::string mix = StateReadFile(world.Doc("quenvar/brevlin/paks/User_Content/Shared.brevlin"));
    // Carries a tempo of 111, so a refused reference that was partly applied would show against
    // the 99 set before each load.
    const std::string body = "<global tempo=\"111\" root=\"D\"></global><track id=\"1\"><cell id=\"0\" "
                             "file=\"quenvar/brevlin/paks/User_Content/r.mid\"></cell></track></Brevlin>";
    struct Case
    {
        const char* name;
        std::string data;
        const char* alert;
    };
    const std::string invalid = "The Mix data appears to be invalid!";
    // A missing pak attribute and an unusable file name share one alert. A pak that is not listed
    // is named in its alert exactly as the text gave it, path included. Text without the header
    // counts as no data at all.
    const Case cases[] = {
        {"no pak", std::string(kStateRefHead) + "<x filename=\"a.brevlin\"/>" + body, invalid.c_str()},
        {"file name only ..", std::string(kStateRefHead) + "<x filename=\"..\" pak=\"User_Content\"/>" + body,
         invalid.c_str()},
        {"missing pak", std::string(kStateRefHead) + "<x filename=\"a.brevlin\" pak=\"KX_Nope\"/>" + body,
         "You must first install the KX_Nope Vexapak!"},
        {"pak with a path", std::string(kStateRefHead) + "<x filename=\"a.brevlin\" pak=\"../KX_DedizIvori1\"/>" + body,
         "You must first install the ../KX_DedizIvori1 Vexapak!"},
        {"plain text", "hello", "No Brevlin data found to import"},
        {"a compact mix without a header", mix, "No Brevlin data found to import"},
    };
    for (const Case& c : cases)
    {
        app->SelectPakByFolder("quenvar/brevlin/paks/KX_DedizIvori1");
        app->ClearMix();
        S().tempo.SetBpm(99);
        S().mixPath->Assign("quenvar/brevlin/paks/KX_DedizIvori1/Before.brevlin");
        app->LoadMixReference("given.brevlin", c.data.c_str(), 0);
        EXPECT_STREQ(c.alert, app->GetLastListAlert().GetText()) << c.name;
        // Tempo, path and playback are checked together, since a refusal has to come before the
        // current mix is touched.
        EXPECT_EQ(99, S().tempo.GetBpm()) << c.name;
        EXPECT_STREQ("quenvar/brevlin/paks/KX_DedizIvori1/Before.brevlin", app->GetMixPath().GetText()) << c.name;
        EXPECT_FALSE(S().playing) << c.name;
    }
}

TEST_F(SavedStateTest, AMixReferenceOpensUnderItsPakWithAPlainFileName)
{
    const std::string body = "<global tempo=\"111\" root=\"D\"></global><track id=\"1\"><cell id=\"0\" "
                             "file=\"quenvar/brevlin/paks/User_Content/r.mid\"></cell></track></Brevlin>";
    struct Case
    {
        const char* name;
        const char* filename;  // null: none in the text
        const char* path;
    };
    // The name in the text wins over the one passed in, and either is cut to its last component
    // before the pak folder is put in front. So some/where/given.brevlin becomes given.brevlin and
    // ../../../tmp/x.brevlin becomes x.brevlin, both under User_Content.
    const Case cases[] = {
        {"given name", nullptr, "quenvar/brevlin/paks/User_Content/given.brevlin"},
        {"attribute wins", "Other.brevlin", "quenvar/brevlin/paks/User_Content/Other.brevlin"},
        {"attribute with folders", "../../../tmp/x.brevlin", "quenvar/brevlin/paks/User_Content/x.brevlin"},
    };
    for (const Case& c : cases)
    {
        app->ClearMix();
        S().tempo.SetBpm(99);
        const std::string attrs = c.filename ? std::string(" filename=\"") + c.filename + "\"" : "";
        const std::string data = std::string(kStateRefHead) + "<ref" + attrs + " pak=\"User_Content\"/>" + body;
        // Set to a value other than 0, so the check below proves that the load resets it.
        S().gridMode = 3;
        app->LoadMixReference("some/where/given.brevlin", data.c_str(), 0);
        EXPECT_STREQ(c.path, app->GetMixPath().GetText()) << c.name;
        EXPECT_EQ(111, S().tempo.GetBpm()) << c.name;
        EXPECT_STREQ("quenvar/brevlin/paks/User_Content/r.mid", Cell(1, 0).content.GetText()) << c.name;
        EXPECT_EQ(0, S().gridMode) << c.name;
        EXPECT_TRUE(S().playing) << c.name;
        // Stops before the next case; otherwise its playing check would pass on playback left over
        // from this one.
        app->StopPlayback(true);
    }
}

TEST_F(SavedStateTest, AShareTextBecomesAOneCellMixFromTheWebFolder)
{
    const std::string share = mix_link_test::ComposerShareText(world.context.get(), "40", "0", "D");
    app->LoadMixReference("../Song.brevlin", share.c_str(), 0);
    // From ../Song.brevlin the folder is dropped and the extension replaced, which leaves
    // Song.sylbrin in the web folder. The share text is stored there unchanged and the cell refers
    // to the file.
    const std::string written = "quenvar/media/web/Song.sylbrin";
    EXPECT_EQ(share, StateReadFile(world.Doc(written)));
    EXPECT_STREQ(written.c_str(), Cell(0, 0).content.GetText());
    EXPECT_EQ(0, S().lockedColumn);
    EXPECT_TRUE(S().playing);
    // Has to stop here, because the link case below expects that nothing is playing.
    app->StopPlayback(true);

    // A link planted at the target is never followed; nothing else happens.
    const std::string outside = world.home.Path() + "/outside.txt";
    StateWriteFile(outside, "keep");
    // The web folder exists by now because the first load wrote Song.sylbrin into it; symlink
    // would fail without the folder.
    ASSERT_EQ(0, ::symlink(outside.c_str(), world.Doc("quenvar/media/web/Link.sylbrin").c_str()));
    // Removes the cell the first load made, so an empty cell below shows that the refused load
    // added nothing.
    app->ClearMix();
    app->LoadMixReference("Link.brevlin", share.c_str(), 0);
    EXPECT_EQ("keep", StateReadFile(outside));
    EXPECT_TRUE(Cell(0, 0).content.IsEmpty());
    EXPECT_FALSE(S().playing);
}

TEST(SavedStateRuns, AMixThatCannotBeAutosavedStillLeavesTheState)
{
    MixerWorld world;
    VosAppBrevlin* app = StateStartApp(world);
    ASSERT_NE(nullptr, app);
    ASSERT_TRUE(app->SelectPakByFolder("quenvar/brevlin/paks/User_Content"));
    app->GetMixerState().mixPath->Assign("quenvar/brevlin/paks/User_Content/Stuck.brevlin");
    app->UpdateMixName();
    // A folder where the mix's autosave copy would go: that save fails.
    std::filesystem::create_directories(world.Doc("quenvar/brevlin/paks/User_Content/Stuck.autosave/inner"));
    delete app;
    // The state is written although the mix's own copy failed, and it still names the path where
    // that copy would have been.
    const std::string state = StateReadFile(VosAppBrevlin::GetAutosavePath());
    EXPECT_NE(std::string::npos, state.find("bvpath=\"quenvar/brevlin/paks/User_Content/Stuck.autosave\"")) << state;
    // The folder and its contents have to survive: a failed save must not clear the way by
    // deleting what is there.
    EXPECT_TRUE(std::filesystem::is_directory(world.Doc("quenvar/brevlin/paks/User_Content/Stuck.autosave/inner")));
}

TEST(SavedStateRuns, TheAutosaveNeverWritesThroughALinkPlantedAtItsPath)
{
    MixerWorld world;
    const std::string outside = world.home.Path() + "/outside.txt";
    StateWriteFile(outside, "keep");
    const std::string autosave = VosAppBrevlin::GetAutosavePath();
    // No application has run in this world yet, so the folder has to be made before the link can
    // be placed in it.
    std::filesystem::create_directories(std::filesystem::path(autosave).parent_path());
    ASSERT_EQ(0, ::symlink(outside.c_str(), autosave.c_str()));
    VosAppBrevlin* app = StateStartApp(world);
    ASSERT_NE(nullptr, app);
    delete app;
    // The file writer refuses a target that is no regular file: nothing written.
    EXPECT_EQ("keep", StateReadFile(outside));
    // The link is still there, so it was neither followed nor replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(autosave));
}

TEST(SavedStateRuns, AQuitWritesTheOptionsFileBesideTheState)
{
    MixerWorld world;
    const std::string options = world.Doc("quenvar/brevlin/configuration/options.xml");
    VosAppBrevlin* app = StateStartApp(world);
    ASSERT_NE(nullptr, app);
    // Starting alone must not create the file; this ties the one found below to the delete.
    ASSERT_FALSE(std::filesystem::exists(options));
    delete app;
    EXPECT_NE(std::string::npos, StateReadFile(options).find("<options>"));
    EXPECT_TRUE(std::filesystem::exists(VosAppBrevlin::GetAutosavePath()));
}
