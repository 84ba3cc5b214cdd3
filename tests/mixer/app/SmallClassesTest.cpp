/*
 * Checks the mixer's small value records, its tempo and marquee classes, its text catalogue and
 * the clipping of cell text. The marquee tests run on a fake clock: a hook object points the tick
 * source at one global counter, which the tests move by hand between steps. The catalogue tests
 * share a fixture that starts an engine and also counts the keys in the raw string file, because a
 * text lookup answers a missing key and an empty text alike. One of them scans the mixer's sources
 * for message numbers, so a new number there needs a catalogue entry.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "base/StringResource.h"
#include "mixer/app/BrevlinSettingsRecords.h"
#include "mixer/app/KxTempo.h"
#include "mixer/app/KxTextMarquee.h"
#include "mixer/grid/mm_cellinfo.h"
#include "platform/KxTickHook.h"
#include "tests/mixer/MixerTestSupport.h"
#include "toolkit/core/KxGraphicsContext.h"

namespace
{
// Milliseconds of the fake clock. The type is unsigned, so adding past 0xFFFFFFFF wraps round to
// 0, which the wrap test below relies on.
uint32_t g_tick = 0;
uint32_t FakeTick() { return g_tick; }

// Keeps the fake clock installed for one scope. The tests declare it before their marquee, so the
// clock is in place first, and the destructor takes the hook out even when an assertion leaves the
// test early.
class TickHook
{
public:
    explicit TickHook(uint32_t start)
    {
        // The time is set before the hook goes in, so the source cannot deliver a value left over
        // from an earlier test.
        g_tick = start;
        KxSetTickCountSource(&FakeTick);
    }
    ~TickHook() { KxSetTickCountSource(nullptr); }
};

TEST(SettingsRecords, NewRandomizeDefaults)
{
    const BrevlinNewRandomizeValues v;
    // Both sides are maps by field name, so a single comparison covers them and a failure prints
    // names beside the numbers. A map sorts its keys, so the order of the two lists does not
    // matter.
    const std::map<std::string, int32_t> got = {
        {"bcp", v.bcp},         {"cells", v.cells},       {"ucf", v.ucf},         {"genpercent", v.genpercent},
        {"gbmin", v.gbmin},     {"gbmax", v.gbmax},       {"gbrange", v.gbrange}, {"pan", v.pan},
        {"rampmax", v.rampmax}, {"rampmin", v.rampmin},   {"rmr", v.rmr},         {"repmin", v.repmin},
        {"repmax", v.repmax},   {"reprange", v.reprange}, {"tempo", v.tempo},     {"tracks", v.tracks},
        {"usedcells", v.usedcells}, {"volmax86", v.volmax86}, {"volmin", v.volmin}, {"looptracks", v.looptracks},
        {"showgenpaks", v.showgenpaks}, {"showlooppaks", v.showlooppaks}};
    // gbrange equals gbmax - gbmin here (16 - 8), but reprange is 3 while repmax - repmin is 6, so
    // the ranges are values of their own and not a difference to be worked out.
    const std::map<std::string, int32_t> want = {
        {"bcp", 40},    {"cells", 2},     {"ucf", 1},     {"genpercent", 50}, {"gbmin", 8},      {"gbmax", 16},
        {"gbrange", 8}, {"pan", 64},      {"rampmax", 0}, {"rampmin", 0},     {"rmr", 1},        {"repmin", 1},
        {"repmax", 7},  {"reprange", 3},  {"tempo", 10},  {"tracks", 6},      {"usedcells", 0},  {"volmax86", 86},
        {"volmin", 40}, {"looptracks", 0}, {"showgenpaks", 1}, {"showlooppaks", 0}};
    EXPECT_EQ(want, got);
    // A draw of 39 leaves the cell blank, 40 fills it.
    EXPECT_FALSE(v.FillsCell(39));
    // The limit equals bcp's default of 40 and itself counts as filled, so an off-by-one in the
    // comparison shows up in this pair of draws.
    EXPECT_TRUE(v.FillsCell(40));
}

// A dialog edits its own copy of the record. Cancel is simply the absence of a copy back, and OK
// is a second CopyFrom in the other direction.
TEST(SettingsRecords, CopyFromCopiesEveryFieldAndCancelKeepsTheOriginal)
{
    BrevlinNewRandomizeValues app;
    BrevlinNewRandomizeValues dialog;
    dialog.CopyFrom(app);
    // The three values differ from the defaults (bcp 40, showlooppaks 0, volmin 40), so a copy
    // that left one of them out would be noticed.
    dialog.bcp = 10;
    dialog.showlooppaks = 1;
    dialog.volmin = 3;
    EXPECT_EQ(40, app.bcp);  // cancelled: never copied back
    app.CopyFrom(dialog);    // OK
    EXPECT_EQ(10, app.bcp);
    EXPECT_EQ(1, app.showlooppaks);
    EXPECT_EQ(3, app.volmin);
}

// The bare records and the application's constructor disagree on purpose in this check:
// numberbars2 goes from 1 to 2, mixdownBars from 1 to 4, the microphone's bars from 1 to 2 and its
// channels from 2 to 1. A new default in a record therefore need not reach the application.
TEST(SettingsRecords, RecordingDefaultsAndTheApplicationsOwn)
{
    const MM_RecordingFormat f;
    EXPECT_EQ(16, f.bitdepth);
    EXPECT_EQ(2, f.channels);
    EXPECT_EQ(22050, f.frequency);
    EXPECT_STREQ("WAV", f.primaryformat);
    EXPECT_STREQ("", f.subformat);
    const BrevlinMixdownRecordValues m;
    EXPECT_EQ(1, m.numberbars2);
    EXPECT_EQ(44100, m.mixdownFrequency);
    EXPECT_EQ(1, m.mixdownBars);
    BrevlinMicRecordValues mic;
    EXPECT_EQ(1, mic.GetRecordBars());
    // Fewer than one bar is not accepted. The record still holds 1 from its construction, so the
    // loop would pass both for a setter that clamps to 1 and for one that ignores the value.
    for (int32_t bars : {0, -5})
    {
        mic.SetRecordBars(bars);
        EXPECT_EQ(1, mic.GetRecordBars()) << bars;
    }
    mic.SetRecordBars(3);
    EXPECT_EQ(3, mic.GetRecordBars());

    MixerWorld world;
    // Init is not called in this test, so what is read from the application below was put there by
    // construction alone.
    KxAppBrevlin_Engine app(world.surface.get());
    EXPECT_EQ(22050, app.GetMixdownValues().format.frequency);
    EXPECT_EQ(2, app.GetMixdownValues().format.channels);
    EXPECT_EQ(2, app.GetMixdownValues().numberbars2);
    EXPECT_EQ(2, app.GetMixdownValues().mixdownChannels);
    EXPECT_EQ(44100, app.GetMixdownValues().mixdownFrequency);
    EXPECT_EQ(4, app.GetMixdownValues().mixdownBars);
    EXPECT_EQ(22050, app.GetMicValues().format.frequency);
    EXPECT_EQ(1, app.GetMicValues().format.channels);
    EXPECT_EQ(2, app.GetMicValues().GetRecordBars());
    EXPECT_STREQ("Vortex", app.GetVisualSettings().visualiser.GetText());
    EXPECT_STREQ("Rain", app.GetVisualSettings().particles.GetText());
    // One table serves both the current visual settings and the defaults for a new mix, so the two
    // have to start out alike; only the entry at index 1 is off.
    const int32_t flags[7] = {1, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(flags[i], app.GetVisualSettings().values[i]) << i;
        EXPECT_EQ(flags[i], app.GetNewMixVisualDefaults().values[i]) << i;
    }
    EXPECT_FALSE(app.IsInitialised());
    EXPECT_EQ(0, app.GetMixerState().outputRate);  // the block is zero until Init
    EXPECT_EQ(nullptr, app.GetMixerState().skin);
}

TEST(SettingsRecords, GemvaneValuesCopyTheCellsRuleAndOutliveItsChanges)
{
    GemvaneRule cell;
    // The fields are given unusual values so that the copy can be told from a rule that was reset.
    // The two texts matter most: the copy must hold its own characters, since Reset changes the
    // cell's strings.
    cell.harmonizeWithOthers = false;
    cell.scaleRule.Assign("1,0,1,0,1,1,0,1,0,1,0,1");
    cell.scaleRuleOn = 3;
    cell.harmonyRule.Assign("custom");
    cell.harmonyRuleOn = 1;
    cell.pitchOffset = -5;
    cell.root = 7;
    BrevlinGemvaneValues values(0, cell);
    cell.Reset();  // the dialog keeps its copy when the cell changes
    EXPECT_EQ(0, values.value);
    EXPECT_FALSE(values.rule.harmonizeWithOthers);
    // This field was not set above, so the expected true is the rule's own default, carried
    // through the copy.
    EXPECT_TRUE(values.rule.othersHarmonizeWithMe);
    EXPECT_STREQ("1,0,1,0,1,1,0,1,0,1,0,1", values.rule.scaleRule.GetText());
    EXPECT_EQ(3, values.rule.scaleRuleOn);
    EXPECT_STREQ("custom", values.rule.harmonyRule.GetText());
    EXPECT_EQ(1, values.rule.harmonyRuleOn);
    EXPECT_EQ(-5, values.rule.pitchOffset);
    EXPECT_EQ(7, values.rule.root);
}

TEST(SmallClasses, TempoConstructors)
{
    const KxTempo zero;
    EXPECT_EQ(0, zero.GetBpm());
    EXPECT_EQ(0, zero.GetBeatsPerBar());
    EXPECT_EQ(0, zero.GetBeatUnit());
    // The arguments are beats per minute, beats per bar and beat unit. Three different numbers
    // make a swapped pair visible.
    KxTempo t(120, 3, 8);
    EXPECT_EQ(120, t.GetBpm());
    EXPECT_EQ(3, t.GetBeatsPerBar());
    EXPECT_EQ(8, t.GetBeatUnit());
    t.SetBpm(-4);  // the setters take any value
    EXPECT_EQ(-4, t.GetBpm());
}

TEST(SmallClasses, MarqueeThatFitsStaysAtTheStart)
{
    TickHook tick(1000);
    KxTextMarquee m;
    m.SetText("Hello", 5);
    for (int i = 0; i < 10; ++i)
    {
        // 600 ms is longer than the marquee's period of about 500 ms, so it is the true passed to
        // Step, meaning that the text fits, that keeps the start at 0, and not a lack of time.
        g_tick += 600;
        m.Step(true);
        EXPECT_EQ(0, m.GetStart());
    }
}

TEST(SmallClasses, MarqueeMovesOneCharacterAboutEvery500Ms)
{
    TickHook tick(1000);
    KxTextMarquee m;
    // The text is 13 characters in 15 bytes, as each accented letter takes two. With -1 the
    // marquee works out the length itself. A hex escape runs on while hex digits follow; the t and
    // the space end it here, but a letter from a to f would be swallowed.
    m.SetText("\xC3\xA9t\xC3\xA9 long text", -1);
    m.Step(false);  // the first step moves at once
    EXPECT_EQ(1, m.GetStart());
    int32_t count = 0;
    // One character has gone, which is two bytes: the visible text starts cleanly at the t, and
    // the count is 13 - 1 = 12 characters, not bytes.
    EXPECT_STREQ("t\xC3\xA9 long text", m.GetVisibleText(&count));
    EXPECT_EQ(12, count);
    g_tick += 400;
    m.Step(false);
    EXPECT_EQ(1, m.GetStart());  // not yet
    g_tick += 200;  // 600 ms after the step
    m.Step(false);
    EXPECT_EQ(2, m.GetStart());
    // Calls every 20 ms for 2 s: four more characters.
    for (int i = 0; i < 100; ++i)
    {
        g_tick += 20;
        m.Step(false);
    }
    // The last move was at tick 1600 and the loop ends at 3600. Moves at exactly 500 ms would
    // reach 6 on the last call, so the expected 5 pins a period slightly longer on this 20 ms
    // grid.
    EXPECT_EQ(5, m.GetStart());
    // The same text again does not restart; the rest fits: back to the start.
    m.SetText("\xC3\xA9t\xC3\xA9 long text", 13);
    EXPECT_EQ(5, m.GetStart());
    g_tick += 600;
    m.Step(true);
    EXPECT_EQ(0, m.GetStart());
    // Another text restarts.
    g_tick += 600;
    // This step takes the start away from 0 first; without it the check after the new text would
    // hold even if nothing restarted.
    m.Step(false);
    m.SetText("other", 5);
    EXPECT_EQ(0, m.GetStart());
}

TEST(SmallClasses, MarqueeSurvivesTheTickWrap)
{
    TickHook tick(0xFFFFFF00u);
    KxTextMarquee m;
    m.SetText("abcdefgh", 8);
    m.Step(false);
    EXPECT_EQ(1, m.GetStart());
    // The clock goes from 0xFFFFFF00 to 0x100. As an unsigned difference that is 0x200, or 512 ms,
    // just enough for a move; a plain comparison of the two times would see the clock run
    // backwards.
    g_tick += 0x200;  // wraps to 0x100
    m.Step(false);
    EXPECT_EQ(2, m.GetStart());
    g_tick += 100;
    m.Step(false);
    EXPECT_EQ(2, m.GetStart());
    // Together with the 100 ms before, 600 ms have now passed since the move at 0x100, so the
    // waiting time is counted from the last move and not from the last call.
    g_tick += 500;
    m.Step(false);
    EXPECT_EQ(3, m.GetStart());
}

// Catalogue texts the mixer shows word for word (no-break spaces read as
// spaces, as the catalogue reads them).
const std::map<int32_t, std::string> kGivenTexts = {
    {4, "Loading..."}, {6, ""}, {7, "Tap to close"}, {8, "quenvar/recordings"}, {14, "quenvar/recordings"},
    {15, "Mix File Save failed"}, {16, "Mix File file save failed\nfor some reason!"}, {17, "My Mix"},
    {27, "File not deleted"}, {28, "Could not delete file...\n... is it write protected?"},
    {29, "quenvar/samples"}, {33, "+<OPTIONS>"}, {35, "-[DELETE MIX]"}, {36, "-<OPTIONS>"},
    {38, "  -[DELETE MIX (cancel)]"}, {92, "Save Mix"}, {148, "Menu"}, {151, "Back"}, {152, ""}, {153, "Ok"},
    {154, "Stop"}, {157, "Done"}, {158, "Play"}, {263, "[COPY CELL|FX]"}, {264, "[TRIGGER CELL]"},
    {265, "[CLEAR CELL]"}, {266, "[SKIP CELL]"}, {267, "[SILENT CELL]"}, {268, "[RANDOMIZE TRACK]"},
    {269, "[RANDOMIZE COLUMN]"}, {460, "-[SKIP]"}, {461, "-[SILENT]"}, {480, "-[CLEAR]"}, {500, "-[BROWSE]"},
    {505, "+<OPTIONS>"}, {506, "-<OPTIONS>"}, {507, "  -[RENAME]"}, {508, "  -[DELETE]"},
    {509, "-[RENAME FX (cancel)]"}, {510, "-[DELETE FX (cancel)]"}, {511, "Rename FXM"},
    {512, "Delete this file?"}, {513, "Do you really want to delete this file?"},
    {529, "You cannot use that name!"}, {560, "Renamed file already exists..."},
    {561, "-<STREAM SKIP ms: %d>"}, {625, "Menu"}, {1115, "Clear All Loops"}, {1140, "Clear All Loops?"},
    {1141, "Do you really want to clear all loops?"}, {1142, "Record in %d..."}, {1150, "-<AUDIO: Stream>"},
    {1151, "-<AUDIO: Sample>"}, {1162, "[Pak HOME]: "}, {1301, "Clear All Track & Cell Settings"},
    {1313, "Clear All Track & Cell Settings?"},
    {1314, "Are you sure you want to clear ALL Track & Cell settings (e.g. mute/solo, fx/global fx, vol/pan, "
           "cell repeats, rules etc.)?"},
    {1324, "Other Communities & News... (www)"}, {1325, "Shared Mixes Forum (www)"},
    {1333, "Brevlin Support Forum (www)"}, {1345, "Clear EVERYTHING"},
    {1346, "Do you really want to clear EVERYTHING?"}, {1347, "Clear EVERYTHING"}, {1360, ""},
    {1365, "Import the brevlin?"},
    {1366, "I understand & agree that Quenvar has no control over what text or tunes ('message') a user may have "
           "included in this user-published brevlin.\n\nOK: Import with message.\nCancel: Import *without* "
           "message."},
    {1369, "KX Blog (www)"}, {1371, "KX Website (www)"}};

// Texts whose wording is ours: labels, web addresses on the mixer's host,
// top-button descriptions, the closing line and the mail introduction.
const int32_t kOwnTexts[] = {1320, 1321, 1326, 1327, 1328, 1331, 1332, 1334, 1335, 1336, 1337, 1338, 1339,
                             1340, 1341, 1342, 1350, 1354, 1355, 1361, 1362, 1363, 1364, 1370, 1372};
// These numbers are also in the list above, which checks that they exist and are not empty; this
// list adds the check of the host. A new address belongs in both.
const int32_t kWebAddresses[] = {1321, 1326, 1328, 1332, 1334, 1336, 1338, 1340, 1342, 1350, 1370, 1372};

// Gives each catalogue test a started engine and a count of every key in the string file. If an
// assertion in SetUp fails, GoogleTest skips the test body, so the tests can use app without
// checking it.
class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
        // Presence is read from the file itself: a lookup cannot tell an
        // empty text from a missing key.
        int32_t size = 0;
        unsigned char* bytes =
            world.context->GetFileSystem()->ReadFile("quenvar/brevlin/strings.xml", &size, false);
        ASSERT_NE(nullptr, bytes);
        tinyxml2::XMLDocument doc;
        doc.Parse(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
        // tinyxml2 parses a copy of the text it is given, so the file's buffer can go at once,
        // before the check that might leave the function.
        KxFree(bytes);
        ASSERT_FALSE(doc.Error());
        for (tinyxml2::XMLElement* e = doc.FirstChildElement("resources")->FirstChildElement("string"); e;
             e = e->NextSiblingElement("string"))
            keys[e->Attribute("name")]++;
    }
    // The engine goes while the surface and contexts it was started with still exist.
    void TearDown() override { app.reset(); }
    // Tells whether the file has the key at all, even when its text is empty.
    bool Has(const std::string& key) const { return keys.count(key) != 0; }

    MixerWorld world;
    std::unique_ptr<KxAppBrevlin_Engine> app;
    std::map<std::string, int> keys;
};

TEST_F(CatalogueTest, EveryGivenTextIsInTheCatalogueLiterally)
{
    for (const auto& [number, text] : kGivenTexts)
    {
        // The key is checked apart from the text because numbers such as 6 and 152 have an empty
        // text, which a missing key would give as well.
        EXPECT_TRUE(Has("bv_" + std::to_string(number))) << number;
        EXPECT_EQ(text, app->GetMessageText(number)) << number;
    }
}

TEST_F(CatalogueTest, EveryKeyTheMixerAsksForExistsOnce)
{
    for (int32_t number : kOwnTexts)
    {
        EXPECT_TRUE(Has("bv_" + std::to_string(number))) << number;
        EXPECT_STRNE("", app->GetMessageText(number)) << number;
    }
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    for (int32_t number : kWebAddresses)
        EXPECT_EQ(0, std::string(app->GetMessageText(number)).rfind("http://brevlin.org/", 0)) << number;
    for (const char* key : {"bv_button_help", "bv_help_help", "bv_vis_words"})
        EXPECT_TRUE(Has(key)) << key;
    // The fixture counts keys instead of merely noting them, so a name defined twice shows up here
    // as 2.
    for (const auto& [key, count] : keys)
        EXPECT_EQ(1, count) << key;
    // The lyric pool: one line of 667 words.
    const std::string words = app->GetMixerState().strings->Lookup("bv_vis_words");
    // The count below splits at spaces only, so two words parted by a line feed would pass for
    // one.
    EXPECT_EQ(std::string::npos, words.find('\n'));
    int n = 0;
    // A word starts at a character other than a space that is first in the text or follows a
    // space. A double space therefore adds nothing: "a  b" gives 2.
    for (size_t i = 0; i < words.size(); ++i)
        n += (words[i] != ' ' && (i == 0 || words[i - 1] == ' ')) ? 1 : 0;
    EXPECT_EQ(667, n);
}

// The mixer's and its dialogs' sources ask for messages by number: every literal number
// handed to GetMessageText and every named catalogue number has its key.
TEST_F(CatalogueTest, EveryNumberTheSourcesAskForHasItsKey)
{
    // Matches a call only when the bare digits fill the brackets; a call with a variable or a
    // named constant is left to the second pattern.
    const std::regex asked(R"(GetMessageText\((\d+)\))");
    // Takes constants whose name starts with kAlert, except kAlertImage, or ends in Title or
    // Message. A line such as "constexpr int32_t kAlertX = 27;" gives 27. The spacing must be
    // exactly this, and a negative number or one of five digits does not match.
    const std::regex named(R"(constexpr int32_t k(?:Alert(?!Image)\w*|\w*Title|\w*Message) = (\d{1,4});)");
    std::set<int32_t> numbers;
    std::vector<std::filesystem::directory_entry> files;
    for (const char* folder : {GEMVANE_SOURCE_DIR "/mixer", GEMVANE_SOURCE_DIR "/mixer_dialogs"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            files.push_back(entry);
    for (const auto& entry : files)
    {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h")
            continue;
        std::ifstream in(entry.path());
        // The extra brackets round the first iterator keep the line from being read as the
        // declaration of a function.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::regex* re : {&asked, &named})
            for (std::sregex_iterator m(text.begin(), text.end(), *re), end; m != end; ++m)
                numbers.insert(std::stoi((*m)[1].str()));
    }
    // Guards against an empty pass: if the patterns stopped matching the sources, the loop below
    // would have nothing to check.
    EXPECT_GT(numbers.size(), 40u);
    for (int32_t number : numbers)
        EXPECT_TRUE(Has("bv_" + std::to_string(number))) << number;
}

TEST_F(CatalogueTest, MissingNumberGivesEmptyTextAndMenusResolve)
{
    EXPECT_STREQ("", app->GetMessageText(99999));
    EXPECT_STREQ("", app->GetMessageText(-7));
    const char* sentinel = "unchanged";
    // The list carries no length: the entry with -1 ends it. That entry's own text becomes null,
    // while the one behind it keeps its pointer although 265 is a valid number.
    BrevlinMenuItem items[] = {{nullptr, 263}, {nullptr, 99999}, {nullptr, 1347}, {sentinel, -1}, {sentinel, 265}};
    app->ResolveMenuTexts(items);
    EXPECT_STREQ("[COPY CELL|FX]", items[0].text);
    EXPECT_STREQ("", items[1].text);
    EXPECT_STREQ("Clear EVERYTHING", items[2].text);
    EXPECT_EQ(nullptr, items[3].text);
    EXPECT_EQ(sentinel, items[4].text);  // past the end: untouched
}

// Kinds 11 and 17 lose 3 pixels on each side: x goes from 100 to 103 and the width from 40 to 34.
// Kinds 15 and 13 keep the full cell, and top and height stay the same for all four.
TEST_F(CatalogueTest, CellTextIsInsetOnlyForTheFxCells)
{
    struct Case
    {
        int32_t kind;
        int32_t x, w;
    };
    for (const Case& c : {Case{11, 103, 34}, Case{17, 103, 34}, Case{15, 100, 40}, Case{13, 100, 40}})
    {
        mm_cellinfo cell;
        cell.kind = c.kind;
        cell.x = 100;
        cell.y = 50;
        cell.w = 40;
        cell.h = 20;
        // Drops the calls recorded for the previous case, so that the first clip found below
        // belongs to this one.
        world.surface->Clear();
        KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
        FakeFont font;
        font.Init(world.adaptor, 12);
        app->DrawCellText(&ctx, &font, &cell, "Pad", 3, 0xFFFFFF, 1);
        const auto clips = world.surface->Calls("clip");
        ASSERT_FALSE(clips.empty()) << c.kind;
        EXPECT_EQ(c.x, clips[0].v[0]) << c.kind;
        EXPECT_EQ(50, clips[0].v[1]) << c.kind;
        EXPECT_EQ(c.w, clips[0].v[2]) << c.kind;
        EXPECT_EQ(20, clips[0].v[3]) << c.kind;
        EXPECT_EQ(c.kind, app->GetCellKind(&cell));
    }
    // No image of that number in the skin: nothing is drawn.
    mm_cellinfo cell;
    world.surface->Clear();
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    app->DrawCellImage(&ctx, &cell, 6);
    EXPECT_TRUE(world.surface->calls.empty());
    // A null cell is allowed here and has kind 0.
    EXPECT_EQ(0, app->GetCellKind(nullptr));
}
}  // namespace
