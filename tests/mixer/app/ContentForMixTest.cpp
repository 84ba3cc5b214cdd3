// Which content the mixer lets into the current mix (the content chooser
// asks before it fills a cell), and the chooser's remembered folder and row
// entries.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "mixer/app/BrevlinLimits.h"
#include "mixer/skin/BrevlinSkin.h"
#include "tests/mixer/MixerAppTestSupport.h"

namespace
{
// Drives the mixer's answer to "may this content go into the current mix", where 0 lets it in and
// -999 refuses it, plus two small pieces of chooser state. Each test feeds a table of paths to
// CheckContentForMix and compares the answers. The reader test carries an accepted path further,
// through a cell, a built mix text, a clear and a load. The tempo test writes small description
// files with Write and reselects the pak with SetPakFollowsTempo before it asks.
class ContentForMixTest : public ScreenMixerTest
{
protected:
    void Write(const std::string& rel, const std::string& text)
    {
        // Each parent folder is made in turn, outermost first, because mkdir makes only one level.
        // For "quenvar/other/slow_brevlin.xml" that is "quenvar", then "quenvar/other". A folder
        // that already exists just makes mkdir fail, which is ignored.
        std::string folder = world.Documents();
        for (size_t at = rel.find('/'); at != std::string::npos; at = rel.find('/', at + 1))
            mkdir((folder + "/" + rel.substr(0, at)).c_str(), 0755);
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before the app can look for it.
        std::ofstream(world.Doc(rel)) << text;
    }
    // The current pak again, with its tempo rule changed.
    void SetPakFollowsTempo(bool follows)
    {
        // Copied rather than pointed to, so the path stays valid while SelectPak replaces the
        // current pak.
        const std::string own = app->GetCurrentPak().folderPath.GetText();
        for (int32_t i = 0; i < app->GetPakList().Count(); ++i)
            if (own == app->GetPakList().At(i)->folderPath.GetText())
                app->GetPakList().At(i)->followTempo = follows ? 1 : 0;
        // The flag was changed on the list's entry; selecting the pak again brings it into the
        // current pak.
        ASSERT_TRUE(app->SelectPak(own.c_str(), 1, false));
    }
};
}  // namespace

TEST_F(ContentForMixTest, OwnPakSpecialEntriesAndBareNamesPassOtherPaksAreRefusedWithAMessage)
{
    const std::string own = std::string(app->GetCurrentPak().folderPath.GetText()) + "/l_x.wav";
    // User_Content passes although it is not the current pak, and the upper-case path shows that
    // letter case does not get another pak through.
    const struct
    {
        std::string path;
        int32_t answer;
    } cases[] = {{"[NONE]", 0},
                 {" \t[RANDOM]", 0},
                 {"bare.wav", 0},
                 {own, 0},
                 {"quenvar/brevlin/paks/User_Content/take.wav", 0},
                 {"quenvar/brevlin/paks/KX_DedizIvori1/d_100-Brush beat-s.wav", -999},
                 {"QUENVAR/BREVLIN/PAKS/KX_DedizIvori1/x.wav", -999}};
    // Passing content tells nothing; a refusal unasked tells nothing either.
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, app->CheckContentForMix(c.path.c_str(), c.answer == 0)) << c.path;
    // This has to come before the next loop, whose refusals do set the heading.
    EXPECT_TRUE(app->GetLastAlertHeading().IsEmpty());
    for (const auto& c : cases)
        if (c.answer != 0)
        {
            EXPECT_EQ(-999, app->CheckContentForMix(c.path.c_str(), true)) << c.path;
            EXPECT_STREQ("Content not allowed", app->GetLastAlertHeading().GetText()) << c.path;
        }
    EXPECT_EQ(-999, app->CheckContentForMix(nullptr, true));
}

// What the chooser lets into a cell the mix reader reads back: a ":" name
// goes in and survives a save and a reopen; a name the reader would refuse
// is refused at choosing, with a message.
TEST_F(ContentForMixTest, WhatTheChooserTakesTheMixReaderReadsBack)
{
    const std::string user = "quenvar/brevlin/paks/User_Content/";
    // The two long names sit on either side of the limit. The ".wav" adds 4 bytes, so filling up
    // to the limit less 3 gives one byte too many, and less 4 gives exactly the limit.
    const struct
    {
        std::string path;
        int32_t answer;
    } cases[] = {{user + "Take 1: intro.wav", 0},
                 {world.Doc("quenvar/recordings/b: colon take.wav"), 0},
                 {user + "a\tb.wav", -999},
                 {user + std::string(kBrevlinMaxContentPathBytes - user.size() - 3, 'x') + ".wav", -999},
                 {user + std::string(kBrevlinMaxContentPathBytes - user.size() - 4, 'x') + ".wav", 0}};
    BrevlinMixerState& s = app->GetMixerState();
    const int32_t x = s.skin->GetFirstTrackCellX() + 1, y = s.skin->GetFirstTrackCellY() + 2;
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.answer, app->CheckContentForMix(c.path.c_str(), true)) << c.path;
        if (c.answer != 0)
        {
            EXPECT_STREQ("Content not allowed", app->GetLastAlertHeading().GetText()) << c.path;
            continue;
        }
        app->SetCellContentByName(x, y, c.path.c_str());
        KxString mix;
        app->BuildCompactMix("quenvar/brevlin/paks/User_Content/Names.brevlin", mix);
        // The cell is emptied first, so what it holds afterwards can only have come from the mix
        // text.
        app->ClearMix();
        ASSERT_EQ(0, app->LoadMix("Names.brevlin", reinterpret_cast<const uint8_t*>(mix.GetText()), mix.GetLength(),
                                  false));
        EXPECT_STREQ(c.path.c_str(), app->GetCellInfo(x, y)->vars.content.GetText());
    }
}

TEST_F(ContentForMixTest, AnotherTempoIsRefusedOnlyWhenThePakFollowsNoTempo)
{
    app->GetMixerState().tempo.SetBpm(120);
    Write("quenvar/other/slow_brevlin.xml", "<brevlin_meta tempo=\"90\"> </brevlin_meta>");
    Write("quenvar/other/even_brevlin.xml", "<brevlin_meta tempo=\"120\"> </brevlin_meta>");
    // The tempo of "slow.wav" comes from "slow_brevlin.xml" beside it; the sound files themselves
    // are never written. With 120 in the mix, 90 is refused and 120 passes, and "plain.wav" passes
    // because nothing states its tempo.
    const struct
    {
        bool follows;
        const char* path;
        int32_t answer;
    } cases[] = {{true, "quenvar/other/slow.wav", 0},
                 {false, "quenvar/other/slow.wav", -999},
                 {false, "quenvar/other/even.wav", 0},
                 {false, "quenvar/other/plain.wav", 0}};
    for (const auto& c : cases)
    {
        SetPakFollowsTempo(c.follows);
        // Set again after the pak was selected, so every case compares against 120.
        app->GetMixerState().tempo.SetBpm(120);
        EXPECT_EQ(c.answer, app->CheckContentForMix(c.path, false)) << c.path << " follows " << c.follows;
    }
}

TEST_F(ContentForMixTest, BrowseFolderAndRowEntriesKeepWithinTheirBounds)
{
    app->SetBrowseFolder("quenvar/brevlin/paks/KX_DedizIvori1");
    EXPECT_STREQ("quenvar/brevlin/paks/KX_DedizIvori1", app->GetBrowseFolder().GetText());
    const std::string tooLong(kBrevlinMaxBrowseFolderBytes + 1, 'a');
    app->SetBrowseFolder(tooLong.c_str());
    EXPECT_STREQ("quenvar/brevlin/paks/KX_DedizIvori1", app->GetBrowseFolder().GetText()) << "refused, not cut";
    app->SetRowListEntry(3, 5);
    EXPECT_EQ(5, app->GetRowListEntry(3));
    EXPECT_EQ(-1, app->GetRowListEntry(2));
    // One below the first row, the first row past the end, and one far beyond. The write must be
    // dropped and the read must give -1, the same answer as for a row never set.
    for (int32_t row : {-1, kBrevlinMaxGridRows, 1 << 30})
    {
        app->SetRowListEntry(row, 7);
        EXPECT_EQ(-1, app->GetRowListEntry(row)) << row;
    }
}
