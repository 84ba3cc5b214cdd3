/*
 * Runs the mixer engine against a small content tree on disk and checks how it finds, sorts and
 * selects paks, names new mixes and loads or saves its options. The fixture lays out the paks
 * first; a test adds its own files, then starts the engine, which scans the tree while it
 * initialises. Files written after that are seen only when a later call looks at the disk.
 * Deleting the engine is its shutdown, and writes the options file if writing was allowed.
 */
#include <gtest/gtest.h>

#include <iterator>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/KxMemory.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/grid/BrevlinGridMath.h"
#include "mixer/grid/mm_cellinfo.h"
#include "sound/graph/VosFxP.h"
#include "tests/mixer/MixerTestSupport.h"

namespace fs = std::filesystem;

namespace pak_selection_test
{
// Paths relative to the content root, in the form the engine stores and compares them. The tests
// pass them through world.Doc to reach the real file. The trailing slash lets a folder name be
// appended directly.
const std::string kPaks = "quenvar/brevlin/paks/";
const std::string kOptions = "quenvar/brevlin/configuration/options.xml";

// Binary mode keeps newlines and byte counts exact, which the size limit tests depend on. The
// stream is a temporary and closes at the end of the statement, so the file is complete when the
// engine reads it. An existing file is replaced.
void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, so a missing result shows up as a failed
// comparison and not as an exception.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An engine that may write its options file (the engine-only object never does).
class WritingEngine : public KxAppBrevlin_Engine
{
public:
    using KxAppBrevlin_Engine::KxAppBrevlin_Engine;
    // Until this is called, WriteOptions returns -999 and shutdown leaves the disk alone.
    // Afterwards deleting the engine writes the options file as well.
    void AllowWriting() { m_engineOnly = false; }
};

// Deletes through the base class, which is only valid as long as that class has a virtual
// destructor. Resetting the pointer is how the tests shut the engine down.
struct EngineDeleter
{
    void operator()(VosAppBrevlin* app) const { delete app; }
};
using AppPtr = std::unique_ptr<WritingEngine, EngineDeleter>;

// A few paks on disk: the default pak, the example pak with its catalogue,
// a third pak, the user pak, a folder without "pak.xml".
class PakWorld : public ::testing::Test
{
protected:
    // Runs before each test but does not start the engine, so a test can still add or change files
    // that the first scan should see.
    void SetUp() override
    {
        // The display name differs from the folder name, which lets the tests tell the two kinds
        // of selection apart.
        Pak("KX_RarAre1_DMaj", "<pak tempo=\"90\" root=\"D\" scale=\"Major\" displayname=\"Rar One\"> </pak>");
        // "1" and "5" are not names but numbers of strings in the pak's catalogue, written next.
        // They resolve to "RarAre7" and "Major". The path is given without the ".asm" ending that
        // the file has.
        Pak("KX_RarAre7", "<pak messagespath=\"quenvar/brevlin/paks/KX_RarAre7/messages\" tempo=\"60\" root=\"D\" "
                          "scale=\"Major\" displayname=\"1\" dispscale=\"5\"> </pak>");
        WriteText(world.Doc(kPaks + "KX_RarAre7/messages.asm"),
                  "CATALOG_START \"en\"\nCATALOG_STRING 1, \"RarAre7\"\nCATALOG_STRING 5, \"Major\"\n"
                  "CATALOG_STRING 6, \"Unknown\"\nCATALOG_END \"Unknown\"\n");
        // This file and beat.WAV count as content despite the upper case ending; license.txt does
        // not.
        WriteText(world.Doc(kPaks + "KX_RarAre7/l_Soft_melody-ks.sylbrin"), "x");
        WriteText(world.Doc(kPaks + "KX_RarAre7/beat.WAV"), "x");
        WriteText(world.Doc(kPaks + "KX_RarAre7/license.txt"), "x");
        // Has no display name, so the folder name is shown instead. The lower case root "a" is
        // there to check that it becomes "A".
        Pak("KX_RarAre3_DMaj", "<pak tempo=\"120\" root=\"a\" scale=\"Minor\"> </pak>");
        Pak("User_Content", "<pak tempo=\"100\" root=\"D\" scale=\"Major\" hidden=\"0\" "
                            "displayname=\"User Content\"> </pak>");
        // Content files alone do not make a folder a pak.
        WriteText(world.Doc(kPaks + "NoPak/a.mid"), "x");
    }
    void Pak(const std::string& folder, const std::string& xml) { WriteText(world.Doc(kPaks + folder + "/pak.xml"), xml); }
    // The new engine is built before reset deletes the old one. Tests that start twice therefore
    // empty the pointer first, so that the old engine has shut down and saved before the next one
    // begins. A failed Init is reported, but the test goes on.
    WritingEngine* Start()
    {
        app.reset(new WritingEngine(world.surface.get()));
        EXPECT_TRUE(app->Init(world.sound.get()));
        return app.get();
    }
    // Ignores case and gives null for an unknown folder. Needs a started engine.
    const BrevlinPak* Find(const char* folder) { return app->FindPakByFolderName(folder); }

    // Must stay declared before the engine pointer. Members are destroyed in reverse order, so the
    // engine goes first, while the surface and sound objects it was given still exist.
    MixerWorld world;
    AppPtr app;
};

TEST_F(PakWorld, StartUpScansSortsAndSelectsTheDefaultPak)
{
    Start();
    // The order follows the displayed name and not the folder: KX_RarAre1_DMaj, shown as "Rar
    // One", comes after KX_RarAre3_DMaj, which has no display name. Index 4 is used again by the
    // selection test below.
    BrevlinPakList& paks = app->GetPakList();
    // The four on disk (each over a built-in pak of the same folder) and
    // the built-in seed, rests and content paks.
    const char* order[] = {"Bells, Metals and Arps",
                           "DedizIvori 1",
                           "Gemvane Seed",
                           "KX_RarAre3_DMaj",
                           "Rar One",
                           "RarAre 2 (D Major)",
                           "RarAre 4 (D Major)",
                           "RarAre 5 (D Major)",
                           "RarAre 6",
                           "RarAre7",
                           "Rests",
                           "RizArure 1 (Audio Loops)",
                           "RizArure 1 (Composer)",
                           "RizArure 2 (Audio Loops)",
                           "RizArure 2 (Composer)",
                           "RuviZured 1",
                           "RuviZured 2",
                           "User Content",
                           "VozAroriviz 1 (Composer)",
                           "VozAroriviz 1 Synth"};
    // Has to stop the test on a mismatch, since the loop below indexes the array by the list's
    // count.
    ASSERT_EQ(static_cast<int32_t>(std::size(order)), paks.Count());
    for (int32_t i = 0; i < paks.Count(); ++i)
        EXPECT_STREQ(order[i], paks.At(i)->displayName.GetText()) << i;
    const BrevlinPak* rar7 = Find("kx_rarare7");
    ASSERT_NE(nullptr, rar7);
    EXPECT_STREQ("quenvar/brevlin/paks/KX_RarAre7", rar7->folderPath.GetText());
    EXPECT_STREQ("Major", rar7->displayScale.GetText());
    EXPECT_STREQ("", rar7->infoLink.GetText());
    EXPECT_EQ(60, rar7->tempo.GetBpm());
    // The disk's two content files and the built-in pak's four (one name in both).
    ASSERT_EQ(5u, rar7->items.size());
    // Flags as the scan sets them when there is no options file: the example pak is on, the user
    // pak is off.
    EXPECT_EQ(1, rar7->kitFlag);
    EXPECT_EQ(0, Find("User_Content")->kitFlag);
    EXPECT_EQ(nullptr, Find("NoPak"));
    // The default pak is current with its tempo and root.
    EXPECT_STREQ("KX_RarAre1_DMaj", app->GetCurrentPak().folderName.GetText());
    EXPECT_EQ(90, app->GetMixerState().tempo.GetBpm());
    EXPECT_STREQ("D", app->GetMixerState().rootName->GetText());
    // The title is message 1162 followed by the display name, so it has to be rebuilt when another
    // pak is selected.
    EXPECT_EQ(std::string(app->GetMessageText(1162)) + "Rar One", app->GetWindowTitle().GetText());
    // The bar length is derived from output rate and tempo. Selecting a pak changes the tempo, so
    // the stored length must be worked out again or it would belong to the previous one.
    EXPECT_EQ(SamplesPerBar(app->GetMixerState().outputRate, app->GetMixerState().tempo),
              app->GetMixerState().barLength.load());
    // The new mix path lies in the user pak.
    EXPECT_STREQ("quenvar/brevlin/paks/User_Content/My Mix.brevlin", app->GetMixPath().GetText());
}

TEST_F(PakWorld, SelectingByTheThreeKindsAndTheFallback)
{
    Start();
    // Kind 2 compares folder names and ignores case. The last argument decides whether the pak's
    // tempo and root are taken over.
    EXPECT_TRUE(app->SelectPak("kx_rarare3_dmaj", 2, true));
    EXPECT_STREQ("KX_RarAre3_DMaj", app->GetCurrentPak().folderName.GetText());
    EXPECT_EQ(120, app->GetMixerState().tempo.GetBpm());
    EXPECT_STREQ("A", app->GetMixerState().rootName->GetText());
    // Kind 0 compares display names. With the last argument false the tempo stays at 120, although
    // this pak has 60.
    EXPECT_TRUE(app->SelectPak("rarare7", 0, false));
    EXPECT_STREQ("KX_RarAre7", app->GetCurrentPak().folderName.GetText());
    EXPECT_EQ(120, app->GetMixerState().tempo.GetBpm());
    // Compares the whole folder path, again without regard to case, and takes the pak's tempo.
    EXPECT_TRUE(app->SelectPakByFolder("QUENVAR/brevlin/paks/user_content"));
    EXPECT_EQ(100, app->GetMixerState().tempo.GetBpm());
    // No match: the default pak, tempo and root kept.
    app->GetMixerState().tempo.SetBpm(77);
    // Tempo 77 and root "E" belong to none of the paks written here, so finding them afterwards
    // shows that the fallback did not bring its own 90 and "D".
    app->GetMixerState().rootName->Assign("E");
    EXPECT_TRUE(app->SelectPakOfMixPath("quenvar/brevlin/paks/Unknown_Pak/x.brevlin"));
    EXPECT_STREQ("KX_RarAre1_DMaj", app->GetCurrentPak().folderName.GetText());
    EXPECT_EQ(77, app->GetMixerState().tempo.GetBpm());
    EXPECT_STREQ("E", app->GetMixerState().rootName->GetText());
    EXPECT_EQ(std::string(app->GetMessageText(1162)) + "Rar One", app->GetWindowTitle().GetText());
    // A path without a folder names no pak, so this is a failure and does not lead to the default
    // pak.
    EXPECT_FALSE(app->SelectPakOfMixPath("nofolder.brevlin"));
    // Another match kind matches nothing: the default pak.
    EXPECT_TRUE(app->SelectPak("KX_RarAre7", 5, false));
    EXPECT_STREQ("KX_RarAre1_DMaj", app->GetCurrentPak().folderName.GetText());
    // Without the default pak nothing matches and nothing changes.
    app->GetPakList().RemoveAt(4);  // "Rar One"
    // Makes a pak other than the removed default current, so that the failed selection after it
    // can be seen to leave it in place.
    app->SelectPak("KX_RarAre7", 2, false);
    EXPECT_FALSE(app->SelectPak("Nothing", 0, true));
    EXPECT_STREQ("KX_RarAre7", app->GetCurrentPak().folderName.GetText());
}

TEST_F(PakWorld, RescanDropsRemovedPaksAndKeepsKitFlags)
{
    Pak("KX_Gone", "<pak displayname=\"Gone\"> </pak>");
    Start();
    const int32_t count = app->GetPakList().Count();
    // The scan alone would give this pak 0, so a 1 after the rescan must have been carried over
    // from the old list.
    app->FindPakByFolderName("User_Content")->kitFlag = 1;
    fs::remove_all(world.Doc(kPaks + "KX_Gone"));
    Pak("KX_Fresh", "<pak displayname=\"Fresh\"> </pak>");
    EXPECT_EQ(0, app->RescanPaks());
    EXPECT_EQ(nullptr, Find("KX_Gone"));
    ASSERT_NE(nullptr, Find("KX_Fresh"));
    // A pak found by a rescan starts off, unlike a pak that a stored options file does not
    // mention, which is turned on.
    EXPECT_EQ(0, Find("KX_Fresh")->kitFlag);
    EXPECT_EQ(1, Find("User_Content")->kitFlag);
    // One pak went and one came, so the count is the same. An old entry left in the list would
    // make it one higher.
    EXPECT_EQ(count, app->GetPakList().Count());
}

TEST_F(PakWorld, MixesSavedIntoAPakMoveToTheUserPak)
{
    // Moving adds the source folder to the name, "Calm" becoming "Calm (KX_RarAre7)", so mixes of
    // the same name from different paks can be told apart. The second file shows that the ending
    // is matched with its case: "Loud.BREVLIN" stays where it is.
    WriteText(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin"), "calm");
    WriteText(world.Doc(kPaks + "KX_RarAre7/Loud.BREVLIN"), "loud");
    Start();
    EXPECT_EQ("calm", ReadText(world.Doc(kPaks + "User_Content/Calm (KX_RarAre7).brevlin")));
    EXPECT_FALSE(fs::exists(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin")));
    EXPECT_TRUE(fs::exists(world.Doc(kPaks + "KX_RarAre7/Loud.BREVLIN")));
    // The moved name is now taken. The rescan has to leave the first mix as it is and put " 2"
    // after the new one.
    WriteText(world.Doc(kPaks + "KX_RarAre7/Calm.brevlin"), "again");
    app->RescanPaks();
    EXPECT_EQ("calm", ReadText(world.Doc(kPaks + "User_Content/Calm (KX_RarAre7).brevlin")));
    EXPECT_EQ("again", ReadText(world.Doc(kPaks + "User_Content/Calm (KX_RarAre7) 2.brevlin")));
}

TEST_F(PakWorld, NewMixPathTakesTheFirstFreeNumber)
{
    Start();
    // The plain name and number 2 are occupied, so the search ends at 3. There is no "My Mix 1";
    // the plain name takes that place.
    WriteText(world.Doc(kPaks + "User_Content/My Mix.brevlin"), "1");
    WriteText(world.Doc(kPaks + "User_Content/My Mix 2.brevlin"), "2");
    app->ChooseNewMixPath();
    EXPECT_STREQ("quenvar/brevlin/paks/User_Content/My Mix 3.brevlin", app->GetMixPath().GetText());
    // A base name with a separator from a planted fixed options file is not used.
    app->GetOptions().baseFileName.Assign("../../evil");
    app->ChooseNewMixPath();
    EXPECT_STREQ("quenvar/brevlin/paks/User_Content/My Mix 3.brevlin", app->GetMixPath().GetText());
    // The search for a free number ends at its bound; a save then must not
    // go over a taken name: the new name carries the date and time.
    for (int32_t n = 3; n <= kBrevlinMaxNewMixNames + 1; ++n)
        WriteText(world.Doc(kPaks + "User_Content/My Mix " + std::to_string(n) + ".brevlin"), "n");
    // With each number up to one past the bound taken, the search has no free name left to find.
    app->ChooseNewMixPath();
    const std::string path = app->GetMixPath().GetText();
    // "20" is how the year of the stamp begins. "My Mix 20.brevlin" from the loop above starts the
    // same way, so the next check, that the name is still free, is what rules out a plain number.
    EXPECT_EQ(0u, path.rfind("quenvar/brevlin/paks/User_Content/My Mix 20", 0)) << path;
    EXPECT_FALSE(std::filesystem::exists(world.Doc(path))) << path;
    // Stamped names taken too (same second): a count follows the stamp.
    WriteText(world.Doc(path), "s");
    app->ChooseNewMixPath();
    const std::string second = app->GetMixPath().GetText();
    // Holds whether or not the clock has moved on: a new second gives a new stamp, and the same
    // second gives a count after it.
    EXPECT_NE(path, second);
    EXPECT_FALSE(std::filesystem::exists(world.Doc(second))) << second;
}

TEST_F(PakWorld, HostilePakFolders)
{
    // Too long, no catalogue outside the content tree, an unclosed element.
    Pak("KX_Huge", "<pak displayname=\"Huge\" " + std::string(kBrevlinMaxPakXmlBytes, ' ') + "> </pak>");
    // The messages path climbs out of the content tree. It must be ignored, which leaves the
    // display name as the bare "1".
    Pak("KX_Escape", "<pak messagespath=\"../../../../etc/messages\" displayname=\"1\"> </pak>");
    // A readable catalogue for that path, should a reader merely strip the leading dots. The pak
    // would then be shown as "Bad".
    WriteText(world.Doc("etc/messages.asm"), "CATALOG_START \"en\"\nCATALOG_STRING 1, \"Bad\"\nCATALOG_END \"x\"\n");
    Pak("KX_Open", "<pak tempo=\"44\">");
    Pak("KX_Empty", "");
    Start();
    // The padding alone fills the limit, so with the element around it the file is over. Such a
    // pak is left out of the list and not read in part.
    EXPECT_EQ(nullptr, Find("KX_Huge"));
    ASSERT_NE(nullptr, Find("KX_Escape"));
    EXPECT_STREQ("1", Find("KX_Escape")->displayName.GetText());
    ASSERT_NE(nullptr, Find("KX_Open"));
    // The folder has a pak.xml and is listed, but an element without its closing tag counts as
    // absent. The 44 is therefore not used and the tempo is the default of 131.
    EXPECT_EQ(131, Find("KX_Open")->tempo.GetBpm());
    EXPECT_EQ(nullptr, Find("KX_Empty"));
}

TEST_F(PakWorld, AScanListsAtMostItsBoundOfPaks)
{
    // Writes five more than the bound, on top of the fixture's own paks. The expected count is
    // exact, so the scan has to fill the list up to the bound and then stop.
    for (int32_t i = 0; i < kBrevlinMaxPaks + 5; ++i)
        Pak("KX_Bulk_" + std::to_string(i), "<pak tempo=\"90\"> </pak>");
    Start();
    EXPECT_EQ(kBrevlinMaxPaks, app->GetPakList().Count());
}

TEST_F(PakWorld, ItemsCatalogueAndFixedOptionsBounds)
{
    // More content files than a pak lists.
    Pak("KX_Items", "<pak> </pak>");
    // Three more than a pak lists. The files are empty, so being listed depends on the name and
    // not on the contents.
    for (int32_t i = 0; i < kBrevlinMaxPakItems + 3; ++i)
        WriteText(world.Doc(kPaks + "KX_Items/" + std::to_string(i) + ".mid"), "");
    // A catalogue over its bound is no catalogue.
    Pak("KX_BigCat", "<pak messagespath=\"quenvar/brevlin/paks/KX_BigCat/messages\" displayname=\"1\"> </pak>");
    // A valid catalogue at the front, followed by enough blanks to pass the limit. Reading only
    // the first part would still find "Big", so the expected "1" proves that the whole file is
    // refused.
    WriteText(world.Doc(kPaks + "KX_BigCat/messages.asm"),
              "CATALOG_START \"en\"\nCATALOG_STRING 1, \"Big\"\nCATALOG_END \"x\"\n" +
                  std::string(kBrevlinMaxPakCatalogueBytes, ' '));
    // Fixed options over their bound are not read.
    WriteText(world.Doc("mm_forcefixedoptionsprefix.tmp"), "big_");
    // The file name joins the prefix just written, "big_", with "fixedoptions.xml". Its base name
    // "Probe" would appear in the new mix path if the file were read.
    WriteText(world.Doc("quenvar/brevlin/big_fixedoptions.xml"),
              "<basefilename value=\"Probe\"> </basefilename>" + std::string(kBrevlinMaxFixedOptionsBytes, ' '));
    Start();
    ASSERT_NE(nullptr, Find("KX_Items"));
    EXPECT_EQ(static_cast<size_t>(kBrevlinMaxPakItems), Find("KX_Items")->items.size());
    ASSERT_NE(nullptr, Find("KX_BigCat"));
    EXPECT_STREQ("1", Find("KX_BigCat")->displayName.GetText());
    EXPECT_STREQ("quenvar/brevlin/paks/User_Content/My Mix.brevlin", app->GetMixPath().GetText());
}

TEST_F(PakWorld, OptionsFileAtStartUpAndShutdown)
{
    // Each part is picked to differ from what start-up gives without a file. The two kit
    // attributes are the encoded folder names of the example pak and the user pak, stored as 0 and
    // 1 where the scan sets 1 and 0.
    WriteText(world.Doc(kOptions),
              "<options><volume midi=\"5\"> </volume><random tracks=\"3\"> </random>"
              "<kitrand2 kS1hfUmFyQXJlNw=\"0\" kVXNlcl9Db250ZW50=\"1\"></kitrand2>"
              "<audiodev bssf=\"512\" bc=\"4\"></audiodev><pak lastselected=\"RarAre7\" mix=\"m\"> </pak></options>");
    Start();
    EXPECT_EQ(0, Find("KX_RarAre7")->kitFlag);
    EXPECT_EQ(1, Find("User_Content")->kitFlag);
    EXPECT_EQ(1, Find("KX_RarAre3_DMaj")->kitFlag);  // new since the file: on
    EXPECT_EQ(3, app->GetNewRandomizeValues().tracks);
    // The stored random element has only tracks, so the other values are at their defaults.
    EXPECT_EQ(40, app->GetNewRandomizeValues().bcp);
    // The stored 5 is raised to 20 while reading and is then used as the master volume.
    EXPECT_EQ(20, app->GetMixerState().masterVolume);
    // Block size and count must reach the sound object itself, not just the settings.
    EXPECT_EQ(512, world.sound->GetAudioBlockFrames());
    EXPECT_EQ(4, world.sound->GetBlockCount());
    // The text is kept during start-up because the kit flags can only be applied once the paks are
    // known. It is then released, and a later read has nothing to work on.
    EXPECT_EQ(nullptr, app->GetMixerState().optionsText);
    EXPECT_EQ(-999, app->ReadOptions());  // the text is gone after the kit flags

    // The engine-only object never writes; a writing one does at shutdown.
    const std::string path = world.Doc(kOptions);
    EXPECT_EQ(-999, app->WriteOptions(path.c_str()));
    app->AllowWriting();
    // Changed after the file was read, so finding 9 in the written file proves that the current
    // values are saved.
    app->GetNewRandomizeValues().tracks = 9;
    // Shuts the engine down, which writes the file. The checks below read it only after that.
    app.reset();
    const std::string written = ReadText(path);
    EXPECT_NE(std::string::npos, written.find("tracks=\"9\""));
    EXPECT_NE(std::string::npos, written.find(" kS1hfUmFyQXJlNw=\"0\""));
    EXPECT_NE(std::string::npos, written.find("<pak lastselected=\"RarAre7\" mix=\"m\">"));
    // The adjusted volume is saved, so the original 5 is gone from the file.
    EXPECT_NE(std::string::npos, written.find("<volume midi=\"20\">"));
    // Read back by the next start.
    Start();
    EXPECT_EQ(9, app->GetNewRandomizeValues().tracks);
    EXPECT_EQ(0, Find("KX_RarAre7")->kitFlag);
}

// The equaliser is made after the first options pass; the stored text still
// reaches it at start-up, as a parameter text or an effect network's first unit.
TEST_F(PakWorld, TheStoredEqualiserTextReachesTheNewEqualiser)
{
    // Wet levels are fractions of 0x1000000: .5 gives 0x800000 and .25 gives 0x400000. The second
    // text is a whole network in encoded form, so it has to be decoded before its first unit can
    // be used.
    const struct
    {
        const char* prop;
        int32_t wet;
    } cases[] = {{"1=.5;", 0x800000},
                 {"&lt;fxm&gt; &lt;unit t=&quot;equaliser&quot; p=&quot;1=.25;&quot;/&gt;&lt;/fxm&gt;", 0x400000}};
    for (const auto& c : cases)
    {
        WriteText(world.Doc(kOptions), std::string("<options><fxeq prop=\"") + c.prop + "\"> </fxeq></options>");
        Start();
        // The cast gives null if there is no equaliser or it has another type; the check after it
        // stops the test before the pointer is used.
        auto* eq = dynamic_cast<VosFxP*>(app->GetMixerState().equaliser);
        ASSERT_NE(nullptr, eq) << c.prop;
        EXPECT_EQ(c.wet, eq->GetWetLevel()) << c.prop;
        // Ends this engine before the next round writes a new options file. It was never allowed
        // to write, so it leaves the file alone.
        app.reset();
    }
}

TEST_F(PakWorld, OptionsFilesThatCannotBeUsed)
{
    // Over the size limit: refused whole, settings at their start-up values.
    WriteText(world.Doc(kOptions), "<random tracks=\"3\"> </random>" + std::string(kBrevlinMaxOptionsBytes, ' '));
    Start();
    // 6 is the default. The element with tracks 3 stands at the very front, so a reader that took
    // only the part within the limit would give 3.
    EXPECT_EQ(6, app->GetNewRandomizeValues().tracks);
    EXPECT_EQ(-999, app->LoadOptionsFile(world.Doc("quenvar/absent.xml").c_str()));
    WriteText(world.Doc("quenvar/empty.xml"), "");
    // An empty file is an error just like a missing one.
    EXPECT_EQ(-999, app->LoadOptionsFile(world.Doc("quenvar/empty.xml").c_str()));
    // A write that cannot replace the target leaves it as it was.
    app->AllowWriting();
    fs::create_directories(world.Doc("quenvar/folder.xml"));
    EXPECT_EQ(-999, app->WriteOptions(world.Doc("quenvar/folder.xml").c_str()));
    EXPECT_TRUE(fs::is_directory(world.Doc("quenvar/folder.xml")));
    // The writer does not create missing folders.
    EXPECT_EQ(-999, app->WriteOptions(world.Doc("quenvar/no/such/folder/options.xml").c_str()));
    const std::string good = world.Doc("quenvar/good.xml");
    EXPECT_EQ(0, app->WriteOptions(good.c_str()));
    EXPECT_EQ(0u, ReadText(good).find("<?xml version=\"1.0\"?>\n<options>\n"));
    // Runs after both failed writes and the good one, so neither outcome may leave a temporary
    // file behind.
    for (const auto& entry : fs::directory_iterator(world.Doc("quenvar")))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp")) << entry.path();
    fs::remove(world.Doc(kOptions));
}

TEST_F(PakWorld, ReadTextOrFileReadsOnlyEffectFiles)
{
    Start();
    WriteText(world.Doc("quenvar/brevlin/fx/Warm.fxm"), "<fxm><unit t=\"chorus\"/></fxm>");
    WriteText(world.Doc("quenvar/brevlin/fx/notes.txt"), "not an effect");
    // Has the right ending but lies outside quenvar/brevlin. Two of the refused paths below lead
    // to it, one directly and one by climbing up from the fx folder.
    WriteText(world.Doc("quenvar/secret.fxm"), "secret");
    KxString target("before");
    const auto read = [&](const std::string& value) {
        return app->ReadTextOrFile(target, value.c_str(), static_cast<int32_t>(value.size()));
    };
    // A value that is itself an effect text is stored as it is, without looking for a file.
    EXPECT_EQ(0, read("<fxm/>"));
    EXPECT_STREQ("<fxm/>", target.GetText());
    EXPECT_EQ(0, read("quenvar/brevlin/fx/Warm.fxm"));
    EXPECT_STREQ("<fxm><unit t=\"chorus\"/></fxm>", target.GetText());
    // Each path breaks a different rule: wrong ending, climbing out, outside the folder, absolute,
    // and not there. The target must still hold the last good text after each of them, so it may
    // only be replaced once a read has worked.
    for (const char* bad : {"quenvar/brevlin/fx/notes.txt", "quenvar/brevlin/fx/../../secret.fxm",
                            "quenvar/secret.fxm", "/etc/passwd", "quenvar/brevlin/fx/Absent.fxm"})
    {
        EXPECT_EQ(-999, read(bad)) << bad;
        EXPECT_STREQ("<fxm><unit t=\"chorus\"/></fxm>", target.GetText()) << bad;
    }
    // An empty value is not an error. It clears the target.
    EXPECT_EQ(0, read(""));
    EXPECT_STREQ("", target.GetText());
}

TEST_F(PakWorld, ReadMixFileAndTheSampleDecision)
{
    Start();
    int32_t length = 0;
    int32_t result = 0;
    // A share link is not a file name. The text itself comes back as the bytes, in memory that the
    // caller has to release with KxFree.
    const char share[] = "http://sylbrin.org/?sbn3abcdef";
    uint8_t* bytes = app->ReadMixFile(share, &length, &result);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, result);
    EXPECT_EQ(std::string(share), std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(length)));
    KxFree(bytes);
    EXPECT_EQ(nullptr, app->ReadMixFile("quenvar/absent.brevlin", &length, &result));
    EXPECT_EQ(-999, result);
    WriteText(world.Doc("quenvar/big.brevlin"), std::string(100, 'x'));
    // The limit includes its own value: 100 bytes are refused at 99 and accepted at 100.
    EXPECT_EQ(nullptr, app->ReadMixFile("quenvar/big.brevlin", &length, &result, 99));
    bytes = app->ReadMixFile("quenvar/big.brevlin", &length, &result, 100);
    EXPECT_EQ(100, length);
    KxFree(bytes);

    // A pak.xml beside a file is enough to make that file pak content, even outside the paks
    // folder.
    WriteText(world.Doc("quenvar/mine/pak.xml"), "<pak> </pak>");
    const struct
    {
        const char* path;
        int32_t sample;
    } cases[] = {{"quenvar/brevlin/paks/KX_A/a.wav", 1}, {"/QUENVAR/brevlin/paks/KX_A/a.wav", 1},
                 {"quenvar/mine/a.wav", 1},            {"quenvar/other/a.wav", 0},
                 {"noslash.wav", 0},                   {"quenvar/nodot", 0}};
    // The -1 indexes stand for no cell, so the path alone decides. A leading slash and upper case
    // still match the paks folder, while a name without a folder or without an ending is not a
    // sample.
    for (const auto& c : cases)
        EXPECT_EQ(c.sample, app->IsSampleContent(-1, -1, c.path)) << c.path;

    // Outside the paks, metadata with a tempo and a root makes a file follow the mix (decoded).
    WriteText(world.Doc("quenvar/other/loop_brevlin.xml"), "<brevlin_meta tempo=\"120\" root=\"D\"> </brevlin_meta>");
    // The metadata file takes the sound's name without its ending plus "_brevlin.xml". This one
    // and the next each lack one of the two values, so neither is enough.
    WriteText(world.Doc("quenvar/other/beat_brevlin.xml"), "<brevlin_meta tempo=\"120\"> </brevlin_meta>");
    WriteText(world.Doc("quenvar/other/pad_brevlin.xml"), "<brevlin_meta root=\"D\"> </brevlin_meta>");
    const struct
    {
        const char* path;
        int32_t sample;
    } meta[] = {{"quenvar/other/loop.wav", 1}, {"quenvar/other/beat.wav", 0}, {"quenvar/other/pad.wav", 0}};
    // The cell has to exist, because its recording option is set through this pointer below.
    ASSERT_NE(nullptr, app->GetCellInfo(1, 1));
    for (const auto& c : meta)
        EXPECT_EQ(c.sample, app->IsSampleContent(1, 1, c.path)) << c.path;
    // The same file and the same metadata as the first entry above, which gave 1. Only the cell's
    // option changes, and it overrides the metadata.
    app->GetCellInfo(1, 1)->vars.recordingOption = 1;
    EXPECT_EQ(0, app->IsSampleContent(1, 1, "quenvar/other/loop.wav")) << "a cell that streams its recording";
}
}  // namespace pak_selection_test
