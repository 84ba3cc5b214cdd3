#include <gtest/gtest.h>

#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/mix/BrevlinMixText.h"
#include "tests/mixer/mix/MixFormsSupport.h"

namespace
{
const char kHead[] = "<?xml version=\"1.0\"?>\n<Brevlin>";
}

TEST_F(MixFormsTest, XmlMixReadsItsSpans)
{
    S().tempo.SetBpm(100);
    const std::string text = std::string(kHead) +
                             "<global msmt=\"2\" msss=\"1\" tstop=\"3\" tsbottom=\"8\" tempo=\"132\" root=\"F#\" lock=\"2\" "
                             "fx=\"{fxm}{unit t='delay'/}{/fxm}\" fxd=\"1\"></global>"
                             "<track id=\"1\" volume=\"8388608\" rule=\"4\" mutesolo=\"2\" mutesolosaved=\"3\" celllock=\"1\">"
                             "<cell id=\"0\" file=\"quenvar/brevlin/paks/KX_A/a.ogg\" type=\"1\" sskip=\"5\" mrl2=\"1\"></cell>"
                             "<cell id=\"3\" file=\"quenvar/brevlin/paks/KX_A/b.mid\"></cell></track>"
                             "<track id=\"2\" midivol=\"70\" pan=\"20\"></track>"
                             "<track id=\"3\"></track>"
                             "<track id=\"40\" midivol=\"5\"><cell id=\"0\" file=\"quenvar/x.ogg\"></cell></track></Brevlin>";
    ASSERT_TRUE(ReadXml(text));
    EXPECT_EQ(0, app->GetMixVersion());
    EXPECT_EQ(2, S().muteSoloMode);
    EXPECT_TRUE(S().muteSoloStoredFlag);
    EXPECT_EQ(3, S().tempo.GetBeatsPerBar());
    EXPECT_EQ(8, S().tempo.GetBeatUnit());
    EXPECT_EQ(132, S().tempo.GetBpm());
    EXPECT_STREQ("F#", S().rootName->GetText());
    EXPECT_EQ(2, S().lockedColumn);
    // Version 0: single quotes and braces become the network text.
    EXPECT_STREQ("<fxm><unit t=\"delay\"/></fxm>", app->GetMainFxCell()->vars.content.GetText());
    EXPECT_EQ(1, S().fxBypass[0]);
    // 0.5 as an 8.24 gain: the first MIDI volume whose gain reaches it.
    EXPECT_EQ(MidiValueFromGain(0x800000), S().volume[1]);
    EXPECT_GT(S().volume[1], 0);
    EXPECT_EQ(64, S().pan[1]);
    EXPECT_EQ(4, S().playMode[1]);
    EXPECT_EQ(2, S().muteSolo[1]);
    EXPECT_EQ(3, S().muteSoloStored[1]);
    EXPECT_EQ(1, S().lockedCell[1]);
    EXPECT_STREQ("quenvar/brevlin/paks/KX_A/a.ogg", Cell(1, 0).content.GetText());
    EXPECT_EQ(1, Cell(1, 0).cellMode);
    EXPECT_EQ(5, Cell(1, 0).startPosition);
    EXPECT_EQ(1, Cell(1, 0).recordingOption);
    EXPECT_STREQ("quenvar/brevlin/paks/KX_A/b.mid", Cell(1, 3).content.GetText());
    EXPECT_EQ(70, S().volume[2]);
    EXPECT_EQ(20, S().pan[2]);
    EXPECT_EQ(127, S().volume[3]);  // neither volume attribute
    EXPECT_EQ(64, S().pan[3]);
    for (int t = 0; t < 12; ++t)  // track 40 of 12 is skipped with its cell
        if (t != 1)
            for (int c = 0; c < 4; ++c) EXPECT_TRUE(Cell(t, c).content.IsEmpty()) << t << "," << c;
    EXPECT_TRUE(missing.empty());  // this form lists no missing content
}

TEST_F(MixFormsTest, XmlMixEffectTextsByVersion)
{
    struct Case
    {
        const char* version;
        const char* fx;
        const char* text;
    } cases[] = {
        {"", "{fxm}{unit t='delay'/}{/fxm}", "<fxm><unit t=\"delay\"/></fxm>"},
        {"<version value=\"1\"></version>", "{fxm}{unit t='a'/}{/fxm}", "<fxm><unit t=\"a\"/></fxm>"},
        {"<version value=\"2\"></version>", "&lt;fxm&gt;&lt;unit t=&quot;r&quot;/&gt;&lt;/fxm&gt;",
         "<fxm><unit t=\"r\"/></fxm>"},
        {"<version value=\"3\"></version>", "<fxm><unit t='c' p='1'/></fxm>", "<fxm><unit t=\"c\" p=\"1\"/></fxm>"},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string(kHead) + c.version + "<track id=\"0\" fx=\"" + c.fx + "\"></track>";
        ASSERT_TRUE(ReadXml(text)) << c.fx;
        EXPECT_STREQ(c.text, app->GetTrackFxCell(0)->vars.content.GetText()) << c.fx;
    }
}

TEST_F(MixFormsTest, XmlMixWithoutGlobalKeepsTempoRootAndMetre)
{
    S().tempo = KxTempo(97, 3, 4);
    S().rootName->Assign("Bb");
    ASSERT_TRUE(ReadXml(std::string(kHead) + "<track id=\"0\" midivol=\"50\"></track>"));
    EXPECT_EQ(97, S().tempo.GetBpm());
    EXPECT_EQ(3, S().tempo.GetBeatsPerBar());
    EXPECT_STREQ("Bb", S().rootName->GetText());
    EXPECT_EQ(50, S().volume[0]);
}

TEST_F(MixFormsTest, XmlMixHostileInput)
{
    // An effect file that cannot be read ends the read; what came before stays.
    EXPECT_FALSE(ReadXml(std::string(kHead) +
                         "<track id=\"0\" midivol=\"33\"></track><track id=\"1\" fx=\"/etc/passwd\" midivol=\"44\">"
                         "</track><track id=\"2\" midivol=\"55\"></track>"));
    EXPECT_EQ(33, S().volume[0]);
    EXPECT_EQ(44, S().volume[1]);
    EXPECT_EQ(86, S().volume[2]);
    EXPECT_TRUE(app->GetTrackFxCell(1)->vars.content.IsEmpty());
    // Paths, numbers and metres from outside are checked and held to range.
    ASSERT_TRUE(ReadXml(std::string(kHead) +
                        "<global tempo=\"99999999999\" tstop=\"0\" tsbottom=\"7\" lock=\"9\"></global>"
                        "<track id=\"0\" midivol=\"900\" pan=\"-3\" rule=\"6\" mutesolo=\"9\" celllock=\"77\">"
                        "<cell id=\"1\" file=\"/etc/passwd\" type=\"5\" sskip=\"-9\"></cell>"
                        "<cell id=\"2\" file=\"quenvar/../../x.ogg\"></cell><cell id=\"-1\" file=\"quenvar/y.ogg\"></cell>"
                        "</track><track id=\"-5\" midivol=\"1\"></track>"));
    EXPECT_EQ(999, S().tempo.GetBpm());
    EXPECT_EQ(1, S().tempo.GetBeatsPerBar());
    EXPECT_EQ(4, S().tempo.GetBeatUnit());
    EXPECT_EQ(-1, S().lockedColumn);
    EXPECT_EQ(127, S().volume[0]);
    EXPECT_EQ(0, S().pan[0]);
    EXPECT_EQ(0, S().playMode[0]);
    EXPECT_EQ(0, S().muteSolo[0]);
    EXPECT_EQ(-1, S().lockedCell[0]);
    // A path the mixer will not open is kept unplayed (a save keeps it) and named once.
    EXPECT_STREQ("/etc/passwd", Cell(0, 1).content.GetText());
    EXPECT_EQ(1, Cell(0, 1).loadFailed);
    EXPECT_EQ(0, Cell(0, 1).cellMode);
    EXPECT_EQ(0, Cell(0, 1).startPosition);
    EXPECT_STREQ("quenvar/../../x.ogg", Cell(0, 2).content.GetText());
    EXPECT_EQ(1, Cell(0, 2).loadFailed);
    EXPECT_EQ(1u, missing.count(BrevlinRefusedContentLine("/etc/passwd")));
    EXPECT_EQ(1u, missing.count(BrevlinRefusedContentLine("quenvar/../../x.ogg")));
    EXPECT_TRUE(Cell(0, 0).content.IsEmpty());
    // Cut and empty texts.
    for (const char* cut : {"<global tempo=\"12", "<track id=\"0\" midivol=\"", "<track", "", "<cell id=\"0\" file=\"q"})
        EXPECT_TRUE(ReadXml(cut)) << cut;
    // Attributes inside a quoted value or without white space before them do not count.
    ASSERT_TRUE(ReadXml("<track id=\"0\" fx=\"<fxm midivol=&quot;5&quot;/>\" xmidivol=\"6\"></track>"));
    EXPECT_EQ(127, S().volume[0]);
}

// Effect slots are bounded as a whole: units per slot and per mix, memory and
// processor time, estimated before anything is built.
TEST_F(MixFormsTest, XmlMixEffectSlotsStayWithinTheirBudget)
{
    const auto units = [](int n, const char* kind) {
        std::string fx = "<fxm>";
        for (int i = 0; i < n; ++i) fx += std::string("<unit t='") + kind + "'/>";
        return fx + "</fxm>";
    };
    const auto mix = [](const std::string& fx, int tracks) {
        std::string text = std::string(kHead) + "<version value=\"3\"></version><global fx=\"" + fx + "\"></global>";
        for (int t = 0; t < tracks; ++t) text += "<track id=\"" + std::to_string(t) + "\" fx=\"" + fx + "\"></track>";
        return text;
    };
    // 256 reverbs in each of the 13 slots: every slot refused, its text kept.
    ASSERT_TRUE(ReadXml(mix(units(256, "reverb"), 12)));
    for (int slot = 0; slot <= 12; ++slot)
        EXPECT_EQ(nullptr, S().fx[slot]) << slot;
    EXPECT_EQ(0u, std::string(app->GetTrackFxCell(11)->vars.content.GetText()).rfind("<fxm><unit t=\"reverb\"", 0));
    EXPECT_STREQ("This effect has 256 units; one effect may have 64.", app->GetLastListAlert().GetText());

    // 60 units a slot: four slots fit the mix's 256, the fifth does not.
    ASSERT_TRUE(ReadXml(mix(units(60, "chorus"), 4)));
    for (int slot = 0; slot <= 3; ++slot)
        EXPECT_NE(nullptr, S().fx[slot]) << slot;
    EXPECT_EQ(nullptr, S().fx[4]);
    EXPECT_STREQ("With this effect the mix would have 300 effect units; a mix may have 256.",
                 app->GetLastListAlert().GetText());

    // Memory: delays keep long lines; a dozen of them pass a slot's bound.
    ASSERT_TRUE(ReadXml(mix(units(40, "delay"), 0)));
    EXPECT_EQ(nullptr, S().fx[0]);
    EXPECT_EQ(0u, std::string(app->GetLastListAlert().GetText()).rfind("This effect would need ", 0))
        << app->GetLastListAlert().GetText();

    // A cleared mix frees the budget: an ordinary preset builds again in every slot.
    ASSERT_TRUE(ReadXml(mix("<fxm><unit t='chorus'/><unit t='reverb'/></fxm>", 12)));
    for (int slot = 0; slot <= 12; ++slot)
        EXPECT_NE(nullptr, S().fx[slot]) << slot;
}
