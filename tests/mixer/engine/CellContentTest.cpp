// Loading cells: what a failed load tells the user, which effect files an
// effect cell reads, the picture beside a content file, the mixer's picture
// loading, and the host information snapshot the mixer keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/KxMemory.h"
#include "base/KxUtf8.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/cache/AudioCacheEntry.h"
#include "mixer/cache/ZipMount.h"
#include "mixer/grid/BrevlinImageRecord.h"
#include "sound/hostinfo/VosAppLibHostinfo.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "tests/mixer/engine/EngineTestSupport.h"
#include "tests/mixer/mix/MixLinkTestSupport.h"
#include "toolkit/adaptor/KxImage.h"

namespace
{
using namespace engine_test;

// Replaces a file that already exists. Empty bytes still create a file of length zero, which a
// test below relies on.
void CellContentWrite(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Turns a track and a cell counted from zero into the skin's grid coordinates. Mind the order of
// arguments: Cell takes the track first, the app's calls take the column first, so Cell(2, 0) goes
// with Column(0), Row(2).
class CellContent : public Engine
{
protected:
    int32_t Column(int32_t cell) { return skin->GetFirstTrackCellX() + cell; }
    int32_t Row(int32_t track) { return skin->GetFirstTrackCellY() + track; }
};

TEST_F(CellContent, AFailedReadOrDecodeMarksTheCellAndShowsItsPath)
{
    CellContentWrite(world.Doc("quenvar/brevlin/paks/Bad/empty.mid"), "");
    CellContentWrite(world.Doc("quenvar/brevlin/paks/Bad/noise.wav"), "not a wave file at all");
    // Outside the paks a drum loop streams from disk: read only when its stream opens.
    const std::string streamed = world.Doc("loops/d_noise.wav");
    CellContentWrite(streamed, "not a wave file at all");
    // Content that reads but does not open as music: it would play nothing.
    int32_t n = 0;
    // The buffer belongs to the caller, who frees it with KxFree; n receives its length in bytes.
    unsigned char* seed =
        world.context->GetFileSystem()->ReadFile("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane", &n);
    ASSERT_NE(nullptr, seed);
    // Half of a good file begins correctly and ends too soon, so it fails when it is opened and
    // not when it is read.
    CellContentWrite(world.Doc("quenvar/brevlin/paks/Bad/cut.gemvane"),
                     std::string(reinterpret_cast<const char*>(seed), static_cast<size_t>(n) / 2));
    KxFree(seed);
    const std::string synth = mix_link_test::SynthShareText(world.context.get());
    ASSERT_FALSE(synth.empty());
    CellContentWrite(world.Doc("quenvar/brevlin/paks/Bad/cut.sylbrin"), synth.substr(0, synth.size() / 2));
    for (const char* path : {"quenvar/brevlin/paks/Bad/empty.mid", "quenvar/brevlin/paks/Bad/noise.wav", streamed.c_str(),
                             "quenvar/brevlin/paks/Bad/cut.gemvane", "quenvar/brevlin/paks/Bad/cut.sylbrin"})
    {
        // Clears the last alert, so that the text left by the path before cannot satisfy the check
        // for this one.
        app->ShowMessageAlert("", "");
        // LoadCellContent takes its path from the cell, so the content has to be assigned before
        // the call.
        Cell(0, 0)->vars.content.Assign(path);
        app->LoadCellContent(Column(0), Row(0));
        EXPECT_EQ(1, Cell(0, 0)->vars.loadFailed) << path;
        EXPECT_STREQ(path, app->GetLastListAlert().GetText());
    }
    // A damaged share text of 8 KB: the alert names its start, cut on a
    // character, so laying it out costs what a short text costs.
    std::string share = "http://gemvane.org/?gmv2";
    while (share.size() < 8192) share += "\xC3\xA9x";
    // The text has 24 bytes of address and 2723 repeats of three bytes, 8193 in all. Each repeat
    // is only two characters, because the accented letter takes two bytes, so bytes and characters
    // give different lengths.
    Cell(2, 0)->vars.content.Assign(share.c_str());
    app->LoadCellContent(Column(0), Row(2));
    EXPECT_EQ(1, Cell(2, 0)->vars.loadFailed);
    const std::string shown = app->GetLastListAlert().GetText();
    // The bound counts characters, and the three dots are included in it.
    EXPECT_EQ(kBrevlinMaxAlertMessageChars, KxUtf8CharCount(shown.c_str()));
    // Taking off the three bytes of the dots leaves the part that must match the start of the
    // share text byte for byte. A cut inside the accented letter would upset the character count.
    EXPECT_EQ(share.substr(0, shown.size() - 3) + "...", shown);
    // A missing file, and a path the loader refuses (it never reaches the
    // cache): marked, no alert.
    const std::string streamedMissing = world.Doc("loops/d_missing.wav");
    for (const char* path : {"quenvar/brevlin/paks/Bad/missing.mid", "/etc/passwd.mid", streamedMissing.c_str()})
    {
        Cell(1, 0)->vars.content.Assign(path);
        app->LoadCellContent(Column(0), Row(1));
        EXPECT_EQ(1, Cell(1, 0)->vars.loadFailed) << path;
        // The alert of the damaged share text is still the last one, which shows that none of
        // these paths raised another.
        EXPECT_EQ(shown, app->GetLastListAlert().GetText()) << path;
    }
    // Put in the cell by name (a pick), a file gone since it was chosen is named.
    app->SetCellContentByName(Column(0), Row(1), "quenvar/brevlin/paks/Bad/missing.mid");
    EXPECT_EQ(1, Cell(1, 0)->vars.loadFailed);
    EXPECT_STREQ("quenvar/brevlin/paks/Bad/missing.mid", app->GetLastListAlert().GetText());
}

TEST_F(CellContent, AnEffectCellReadsOnlyPresetsOfTheEffectFolder)
{
    const std::string text = "<fxm><unit t=\"delay\"/></fxm>";
    CellContentWrite(world.Doc("quenvar/brevlin/fx/x.fxm"), text);
    CellContentWrite(world.Doc("x.fxm"), text);
    CellContentWrite(world.Doc("elsewhere/x.fxm"), text);
    int32_t column = -1, row = -1;
    // Finds the grid position of the global effect cell, which LoadCellEffect needs. Both values
    // start at -1 and are filled in through the pointers.
    skin->GetSpecialPosition(kCellGlobalFx, &column, &row);
    mm_cellinfo* cell = app->GetMainFxCell();
    ASSERT_NE(nullptr, cell);
    struct Case
    {
        std::string content;
        bool read;
    };
    // Only the first path names a file inside the effect folder. The others climb out with "..",
    // whether at the start or in the middle, or are absolute.
    const Case cases[] = {
        {"quenvar/brevlin/fx/x.fxm", true},
        {"../x.fxm", false},
        {"quenvar/brevlin/fx/../../x.fxm", false},
        {world.Doc("elsewhere/x.fxm"), false},
        {"/etc/passwd", false},
    };
    for (const Case& c : cases)
    {
        cell->vars.content.Assign(c.content.c_str());
        app->LoadCellEffect(column, row, true);
        // A load that succeeds replaces the path in the cell with the text of the file; a refused
        // one empties the cell's content.
        EXPECT_EQ(c.read ? text : std::string(), cell->vars.content.GetText()) << c.content;
        // The first case leaves an effect in slot 0, so the cases after it also show that a
        // refused path clears the effect loaded before.
        EXPECT_EQ(c.read, State().fx[0] != nullptr) << c.content;
    }
}

TEST_F(CellContent, AnEngineOnlyMixerLoadsNoPictures)
{
    // Pictures in these tests are plain text giving width and height, which the test adaptor
    // reads.
    CellContentWrite(world.Doc("quenvar/brevlin/paks/Pic/a.png"), "4 4");
    BrevlinImageRecord record;
    // The answer is 0 although no picture was loaded, so a caller has to look at record.image and
    // not only at the result.
    EXPECT_EQ(0, app->LoadImage("quenvar/brevlin/paks/Pic/a.png", record));
    EXPECT_EQ(nullptr, record.image);
    app->LoadSkinImage(18);
    EXPECT_EQ(nullptr, skin->GetImage(18));
}

// A mixer with a screen: pictures load.
class CellPictures : public ScreenMixerTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first, as it provides the app that is used below. A fatal
        // failure there only leaves its own SetUp, so it must be asked for before app is touched.
        ScreenMixerTest::SetUp();
        if (HasFatalFailure())
            return;
        skin = app->GetMixerState().skin;
        ASSERT_NE(nullptr, skin);
    }
    mm_cellinfo* Cell(int32_t track, int32_t cell)
    {
        return app->GetCellInfo(skin->GetFirstTrackCellX() + cell, skin->GetFirstTrackCellY() + track);
    }
    // Works in two steps, because LoadCellContent reads the path from the cell it is pointed at.
    void Load(int32_t track, int32_t cell, const char* path)
    {
        Cell(track, cell)->vars.content.Assign(path);
        app->LoadCellContent(skin->GetFirstTrackCellX() + cell, skin->GetFirstTrackCellY() + track);
    }

    // Borrowed from the mixer's state in SetUp; the fixture does not free it.
    BrevlinSkin* skin = nullptr;
};

TEST_F(CellPictures, ThePictureBesideTheContentIsLoadedOncePerEntry)
{
    // The smallest MIDI file that plays: one empty track.
    const std::string midi = std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x04\0\xff\x2f\0", 26);
    // The MIDI bytes contain zeros, so the string is built with an explicit length: a header chunk
    // of 14 bytes and a track chunk of 12 make 26. Without it the text would end at the first
    // zero.
    CellContentWrite(world.Doc("quenvar/brevlin/paks/Pic/tune.mid"), midi);
    // The picture is found by its name, which matches the content's except for the extension. Its
    // text gives width 7 and height 5.
    CellContentWrite(world.Doc("quenvar/brevlin/paks/Pic/tune.png"), "7 5");
    CellContentWrite(world.Doc("quenvar/brevlin/paks/Pic/bare.mid"), midi);
    Load(0, 0, "quenvar/brevlin/paks/Pic/tune.mid");
    AudioCacheEntry* entry = Cell(0, 0)->vars.cacheEntry;
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->picture.image);
    EXPECT_EQ(7, entry->picture.width);
    EXPECT_EQ(5, entry->picture.height);
    // The adaptor records its attempts to load pictures. An unchanged count after the second load
    // proves that the picture was not read again.
    const size_t attempts = world.adaptor->attempts.size();
    Load(1, 0, "quenvar/brevlin/paks/Pic/tune.mid");
    // Two cells with the same path share one cache entry, and the picture belongs to that entry,
    // not to the cell.
    EXPECT_EQ(entry, Cell(1, 0)->vars.cacheEntry);
    EXPECT_EQ(attempts, world.adaptor->attempts.size()) << "the shared entry keeps its picture";
    // Content without a picture loads all the same.
    Load(2, 0, "quenvar/brevlin/paks/Pic/bare.mid");
    ASSERT_NE(nullptr, Cell(2, 0)->vars.cacheEntry);
    EXPECT_EQ(nullptr, Cell(2, 0)->vars.cacheEntry->picture.image);
    EXPECT_EQ(0, Cell(2, 0)->vars.loadFailed);
}

TEST_F(CellPictures, LoadImageFillsTheRecordOrAnswersMinus999)
{
    CellContentWrite(world.Doc("quenvar/brevlin/pics/a.png"), "3 2");
    BrevlinImageRecord record;
    ASSERT_EQ(0, app->LoadImage("quenvar/brevlin/pics/a.png", record));
    ASSERT_NE(nullptr, record.image);
    EXPECT_EQ(3, record.width);
    EXPECT_EQ(2, record.height);
    // The record filled above is used again on purpose: a failed load must also reset what an
    // earlier one left in it.
    EXPECT_EQ(-999, app->LoadImage("quenvar/brevlin/pics/none.png", record));
    EXPECT_EQ(nullptr, record.image) << "the old picture was let go";
    EXPECT_EQ(0, record.width);
    // The test adaptor reads no PNG: the skin's slot 18 stays empty, and a
    // load on first use is tried once more.
    ASSERT_EQ(nullptr, skin->GetImage(18));
    size_t before = world.adaptor->attempts.size();
    EXPECT_FALSE(skin->LoadSlotImage(18));
    const size_t once = world.adaptor->attempts.size() - before;
    // Without at least one attempt the last check would compare 0 with 0 and prove nothing.
    ASSERT_GT(once, 0u);
    before = world.adaptor->attempts.size();
    app->LoadSkinImage(18);
    // Counted in multiples of once, because a single try at a slot may cost the adaptor more than
    // one attempt.
    EXPECT_EQ(2 * once, world.adaptor->attempts.size() - before);
}

TEST_F(CellPictures, TheHostInformationSnapshotKeepsItsTextsAndValues)
{
    const ZipMount* mount = app->GetMixerState().zipMount;
    ASSERT_NE(nullptr, mount);
    EXPECT_EQ("quenvar/brevlin/paks/zips", mount->GetFolder());
    VosAppLibHostinfo* host = app->GetMixerState().hostinfo;
    ASSERT_NE(nullptr, host);
    // The buffer has one byte more than the text size and starts zeroed, so a text that fills it
    // completely still ends in a zero.
    auto text = [host](int32_t key) {
        char buffer[kVosHostinfoTextBytes + 1] = {};
        host->GetInfo(key, buffer);
        return std::string(buffer);
    };
    for (int32_t key : {0, 1, 2, 3, 4, 7, 8, 11, 12})
        EXPECT_EQ(text(key), mount->GetText(key)) << key;
    // If this text were empty, the comparisons for key 6 below could pass without any text being
    // kept.
    EXPECT_FALSE(text(6).empty());
    // Key 6 has two forms: index 0 joins it with the text of key 19, index 1 gives it alone, and
    // index 2 is empty. Key 19 has no text of its own here.
    EXPECT_EQ(text(6) + text(19), mount->GetText(6, 0));
    EXPECT_EQ(text(6), mount->GetText(6, 1));
    EXPECT_STREQ("", mount->GetText(6, 2));
    EXPECT_STREQ("", mount->GetText(19));
    // These keys hold numbers, which GetInfo returns as its result, so no buffer is passed.
    for (int32_t key : {5, 9, 10, 23, 24, 25})
        EXPECT_EQ(host->GetInfo(key, nullptr), mount->GetValue(key)) << key;
    // A key that holds text answers 0 when asked for a value.
    EXPECT_EQ(0, mount->GetValue(6));
    // A mount built from null pointers still has to answer, with empty texts and zeros.
    ZipMount none(nullptr, nullptr);
    EXPECT_STREQ("", none.GetText(1));
    EXPECT_EQ(0, none.GetValue(9));
}
}  // namespace
