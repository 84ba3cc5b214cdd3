/*
 * Pins down the compact text form of a mix through the MixFormsTest fixture: Write turns the
 * application's mixer state into text, Read parses text back into that state, and the checks look
 * at it through S, Cell and app. Some tests compare bytes by writing a mix, reading it and writing
 * it again; others feed short handwritten texts and check what each field becomes, including
 * out-of-range values, refused paths and cut input. Values are applied while the text is parsed,
 * so a failed read can still have changed the state. Missing paks and refused paths collect in the
 * fixture's missing set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/KxRandom.h"
#include "editor/rules/GemvaneRulePresets.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "tests/mixer/mix/MixFormsSupport.h"

namespace
{
// Each block is a flat run of id and value pairs, with track and cell blocks nested as objects
// keyed by their index. In "t1" the pair 1,46 sets the pan of track 1, and its "c1" holds 6,30 and
// 10,10: a length of 30 bars and a length range of 10. An id depends on its block, so 0 is the
// tempo in "g", the volume in "t0" and the content path in "c0".
const std::string kExample =
    "{\"m\":[{\"g\":[0,60,1,\"D\",2,\"quenvar/brevlin/paks/KX_DedizIvori1/Example-DedizIvori1-A.brevlin\",3,2,15,"
    "\"Demo of a drone\",16,0]},{\"t0\":[0,97,{\"c0\":[0,\"quenvar/brevlin/paks/KX_DedizIvori1/"
    "drn_M0_lo_breathy-ks.sylbrin\"]}]},{\"t1\":[1,46,{\"c1\":[6,30,10,10]}]}]}";
// A cleared mix keeps the tempo and root of the default pak selected at start-up.
const char kCleared[] = "{\"m\":[{\"g\":[0,96,1,\"D\",2,\"quenvar/brevlin/paks/KX_DedizIvori1/mix.brevlin\"]}]}";
}  // namespace

TEST_F(MixFormsTest, TheExampleLineReadsAndWritesBackByteForByte)
{
    ASSERT_TRUE(Read(kExample));
    EXPECT_EQ(60, S().tempo.GetBpm());
    EXPECT_STREQ("D", S().rootName->GetText());
    EXPECT_EQ(2, S().muteSoloMode);
    EXPECT_EQ(97, S().volume[0]);
    EXPECT_STREQ("quenvar/brevlin/paks/KX_DedizIvori1/drn_M0_lo_breathy-ks.sylbrin", Cell(0, 0).content.GetText());
    EXPECT_EQ(46, S().pan[1]);
    EXPECT_EQ(30, Cell(1, 1).lengthBars);
    EXPECT_EQ(10, Cell(1, 1).lengthRangeBars);
    EXPECT_EQ(0, app->GetVisualSettings().values[0]);  // built-in words off
    EXPECT_STREQ("Demo of a drone", app->GetVisualSettings().custom.GetText());
    EXPECT_TRUE(app->IsMixPathFromMix());
    // Comparing whole strings also fixes the order of the fields and the omission of default
    // values, which the separate checks above would miss.
    EXPECT_EQ(kExample, Write());
    // The message is taken only from a version 4 link, or held for consent.
    ASSERT_TRUE(Read(kExample, false));
    // With the second argument false the text does not count as a version 4 link: field 15 is
    // dropped while the rest still reads.
    EXPECT_TRUE(app->GetVisualSettings().custom.IsEmpty());
    ASSERT_TRUE(Read(kExample, true, true));
    EXPECT_TRUE(app->GetVisualSettings().custom.IsEmpty());
    EXPECT_STREQ("Demo of a drone", app->GetPendingMessage().GetText());
}

TEST_F(MixFormsTest, OnlyWhatDiffersFromAClearedMixIsWritten)
{
    // The folder in the argument is ignored. The file name is joined to the folder of the current
    // pak, so this call and the bare name below give the same text.
    EXPECT_EQ(kCleared, Write("somewhere/else/mix.brevlin"));
    app->SetTrackVolume(2, 86);
    // A cleared track has a volume of 86, so setting it explicitly must leave no "t2" block
    // behind.
    EXPECT_EQ(kCleared, Write("mix.brevlin"));
    Cell(3, 0).lengthBars = 8;
    const std::string withCell = Write("mix.brevlin");
    EXPECT_NE(std::string::npos, withCell.find(",{\"t3\":[{\"c0\":[6,8]}]}]}")) << withCell;
    // Repeat base 1 is not written; a repeat range of 1 is "9,1".
    Cell(3, 0).repeatBase = 1;
    Cell(3, 0).repeatRange = 1;
    EXPECT_NE(std::string::npos, Write().find("{\"c0\":[6,8,9,1]}"));
    ASSERT_TRUE(Read(Write()));
    // No pair carried the base, so this 1 can come only from the default that the reader starts
    // with.
    EXPECT_EQ(1, Cell(3, 0).repeatBase);
    EXPECT_EQ(1, Cell(3, 0).repeatRange);
}

TEST_F(MixFormsTest, EffectTextsAreSqueezedAndReadBackWithTheirQuotes)
{
    ASSERT_NE(nullptr, app->GetMainFxCell());
    app->GetMainFxCell()->vars.content.Assign("<fxm><unit t=\"reverb\" p=\"1024=32;0=1.\"/></fxm>");
    app->GetTrackFxCell(2)->vars.content.Assign("<fxm>\n  <unit t=\"delay\" p=\"1=2\"/> <unit t=\"amp\"/>\r\n</fxm>");
    S().fxBypass[3] = 1;
    const std::string text = Write();
    // Double quotes become single ones, which need no escape inside a JSON string, and the space
    // after a closing quote goes. The space after the tag name stays, as it separates the name
    // from its first attribute.
    EXPECT_NE(std::string::npos, text.find("7,\"<fxm><unit t='reverb'p='1024=32;0=1.'/></fxm>\""));
    // Index 0 of fxBypass belongs to the main effects and track t uses t + 1, so fxBypass[3]
    // appears as 7,1 in "t2". In a track block 6 is the effect text and 7 the bypass, while in the
    // global block 7 is the effect text.
    EXPECT_NE(std::string::npos, text.find("{\"t2\":[6,\"<fxm><unit t='delay'p='1=2'/><unit t='amp'/></fxm>\",7,1]}"))
        << text;
    ASSERT_TRUE(Read(text));
    EXPECT_STREQ("<fxm><unit t=\"reverb\"p=\"1024=32;0=1.\"/></fxm>", app->GetMainFxCell()->vars.content.GetText());
    EXPECT_STREQ("<fxm><unit t=\"delay\"p=\"1=2\"/><unit t=\"amp\"/></fxm>",
                 app->GetTrackFxCell(2)->vars.content.GetText());
    EXPECT_EQ(1, S().fxBypass[3]);
}

TEST_F(MixFormsTest, SmallReadsOfThePairRules)
{
    // Field 24 "Circle" reads "Rain"; true is skipped between an id and its value.
    ASSERT_TRUE(Read("{\"m\":[{\"g\":[0,90,24,\"Circle\",23,\"Wave\"]},{\"t4\":[5,true,3]}]}"));
    EXPECT_STREQ("Rain", app->GetVisualSettings().particles.GetText());
    EXPECT_STREQ("Wave", app->GetVisualSettings().visualiser.GetText());
    EXPECT_EQ(3, S().lockedCell[4]);
    // A cut text fails the final check but keeps what it applied.
    EXPECT_FALSE(Read("{\"m\":[{\"g\":[0,120"));
    // Values go into the state as soon as they are parsed, so a caller that sees a failure must
    // not assume the mix is unchanged.
    EXPECT_EQ(120, S().tempo.GetBpm());
    // 150 characters of message: 140 in a version 4 link, nothing otherwise.
    std::string message;
    // Every tenth character is a two-byte UTF-8 sequence, so the 150 characters take 165 bytes.
    // The limit counts characters: the 140 that are kept take 154 bytes.
    for (int i = 0; i < 150; ++i) message += i % 10 == 9 ? "\xC3\xA9" : "m";
    const std::string withMessage = "{\"m\":[{\"g\":[0,90,15,\"" + message + "\"]}]}";
    ASSERT_TRUE(Read(withMessage, true));
    EXPECT_EQ(140, app->GetVisualSettings().custom.GetCharCount());
    ASSERT_TRUE(Read(withMessage, false));
    EXPECT_TRUE(app->GetVisualSettings().custom.IsEmpty());
    // Rule presets by index; a custom text by its own field; an index outside the list.
    ASSERT_TRUE(Read("{\"m\":[{\"g\":[0,90,10,3,13,\"1 &amp; 2\"]},{\"t0\":[{\"c2\":[13,4,15,99]}]}]}"));
    KxString weights;
    int32_t flag = 0;
    app->GetMixRule(VosAppBrevlin::kScaleRule, &weights, &flag);
    EXPECT_EQ(3, flag);
    EXPECT_STREQ(GemvaneRulePresetValues(7, 3), weights.GetText());
    app->GetMixRule(VosAppBrevlin::kHarmonyRule, &weights, &flag);
    // A flag of 1 marks a custom text instead of a preset, and the entity in that text is decoded
    // once.
    EXPECT_EQ(1, flag);
    EXPECT_STREQ("1 & 2", weights.GetText());
    EXPECT_STREQ(GemvaneRulePresetValues(7, 4), Cell(0, 2).rule.scaleRule.GetText());
    // An index beyond the preset list is kept as it came but selects no weights, so the rule's
    // text stays empty.
    EXPECT_EQ(99, Cell(0, 2).rule.harmonyRuleOn);
    EXPECT_STREQ("", Cell(0, 2).rule.harmonyRule.GetText());
}

TEST_F(MixFormsTest, MissingPaksAreListedOnceInOrder)
{
    std::filesystem::create_directories(world.Doc("quenvar/brevlin/paks/KX_OnDisk"));
    ASSERT_TRUE(Read("{\"m\":[{\"g\":[0,90]},{\"t0\":[{\"c0\":[0,\"quenvar/brevlin/paks/KX_Missing/x.ogg\"]},"
                     "{\"c1\":[0,\"quenvar/brevlin/paks/KX_Missing/y.ogg\"]},{\"c2\":[0,\"quenvar/brevlin/paks/"
                     "KX_Another/z.mid\"]}]},{\"t5\":[{\"c3\":[0,\"quenvar/brevlin/paks/KX_OnDisk/gone.ogg\"]}]},"
                     "{\"t6\":[{\"c0\":[0,\"quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane\"]},{\"c1\":[0,"
                     "\"quenvar/nopak.ogg\"]}]}]}"));
    // KX_Missing is named by two cells and appears once, and the set sorts KX_Another before it.
    // KX_OnDisk counts as installed although its file is gone, and a path directly under
    // "quenvar/" names no pak.
    EXPECT_EQ((std::set<std::string>{"KX_Another", "KX_Missing"}), missing);
    EXPECT_EQ(1, Cell(0, 0).loadFailed);
    EXPECT_EQ(0, Cell(6, 0).loadFailed);  // found in the built-in archives
}

TEST_F(MixFormsTest, HostileValuesAreBroughtIntoRange)
{
    struct Case
    {
        const char* pairs;  // inside the global block, or a track block for t
        bool track;
        // The table's lambdas capture nothing and get the fixture as a parameter. They reach S,
        // Cell and app through a MixFormsTest reference, which compiles only while those members
        // are public.
        std::function<void(MixFormsTest&)> check;
    };
    // Quantities are pulled to the nearest limit, such as a tempo of 0 to 1 or 2147483647 to 999.
    // A selection such as the locked column falls back instead: 4 becomes -1 and not 3.
    const Case cases[] = {
        {"0,0", false, [](MixFormsTest& t) { EXPECT_EQ(1, t.S().tempo.GetBpm()); }},
        {"0,-40", false, [](MixFormsTest& t) { EXPECT_EQ(1, t.S().tempo.GetBpm()); }},
        {"0,2147483647", false, [](MixFormsTest& t) { EXPECT_EQ(999, t.S().tempo.GetBpm()); }},
        {"0,90,3,7,5,4,17,5", false,
         [](MixFormsTest& t) {
             EXPECT_EQ(3, t.S().muteSoloMode);
             EXPECT_EQ(-1, t.S().lockedColumn);  // 4 cells: 0..3
             EXPECT_EQ(0, t.app->GetVisualSettings().values[1]);
         }},
        {"0,300,1,-5,2,5,3,7,4,-1,5,4", true,
         [](MixFormsTest& t) {
             EXPECT_EQ(127, t.S().volume[0]);
             EXPECT_EQ(0x1000000, t.S().gain[0]);
             EXPECT_EQ(0, t.S().pan[0]);
             EXPECT_EQ(0, t.S().playMode[0]);
             EXPECT_EQ(0, t.S().muteSolo[0]);
             EXPECT_EQ(0, t.S().muteSoloStored[0]);
             EXPECT_EQ(-1, t.S().lockedCell[0]);
         }},
        {"{\"c0\":[1,9,2,-7,5,-3,6,1000,9,99999,10,-2,17,500,18,-500]}", true,
         [](MixFormsTest& t) {
             CellVariableData& d = t.Cell(0, 0);
             EXPECT_EQ(0, d.cellMode);
             EXPECT_EQ(0, d.startPosition);
             EXPECT_EQ(0, d.repeatBase);
             EXPECT_EQ(100, d.lengthBars);
             EXPECT_EQ(1000, d.repeatRange);
             EXPECT_EQ(0, d.lengthRangeBars);
             EXPECT_EQ(127, d.rule.pitchOffset);
             EXPECT_EQ(-127, d.rule.root);
         }},
    };
    for (const Case& c : cases)
    {
        const std::string text = c.track ? std::string("{\"m\":[{\"g\":[0,90]},{\"t0\":[") + c.pairs + "]}]}"
                                         : std::string("{\"m\":[{\"g\":[") + c.pairs + "]}]}";
        EXPECT_TRUE(Read(text)) << text;
        c.check(*this);
    }
}

TEST_F(MixFormsTest, PathsFromAMixAreCheckedBeforeUse)
{
    // Content paths: the loader's rule. A refused path is kept in its cell,
    // never opened (the cell fails), and named in the load alert; only one
    // longer than any chooser could give is dropped.
    struct Path
    {
        std::string path;
        bool opened;
        bool kept;
        std::string written;  // the path as the mix text holds it, when escaped
    };
    // The path with 300 letters is 312 bytes long, refused for opening yet kept, while the last
    // one goes 12 bytes past kBrevlinMaxKeptContentBytes and is dropped.
    const Path paths[] = {
        {"quenvar/brevlin/paks/KX_A/a.ogg", true, true, ""},
        {"quenvar/brevlin/paks/KX_A/Take 1: intro.ogg", true, true, ""},
        {world.Doc("quenvar/recordings/b: colon take.wav"), true, true, ""},
        {"http://gemvane.org/?gmv2abc", true, true, ""},
        {"/etc/passwd", false, true, ""},
        {"quenvar/../../etc/passwd", false, true, ""},
        {"secret.txt", false, true, ""},
        {"C:/x.ogg", false, true, ""},
        {"quenvar/a\001b.ogg", false, true, "quenvar/a\\u0001b.ogg"},
        {"quenvar/" + std::string(300, 'a') + ".ogg", false, true, ""},
        {"quenvar/" + std::string(kBrevlinMaxKeptContentBytes, 'a') + ".ogg", false, false, ""},
    };
    for (const Path& p : paths)
    {
        const std::string written = p.written.empty() ? p.path : p.written;
        ASSERT_TRUE(Read("{\"m\":[{\"g\":[0,90]},{\"t1\":[{\"c2\":[0,\"" + written + "\"]}]}]}")) << written;
        EXPECT_EQ(p.kept ? p.path : "", Cell(1, 2).content.GetText()) << written;
        EXPECT_EQ(p.opened || !p.kept ? 0u : 1u, missing.count(BrevlinRefusedContentLine(p.path.c_str()))) << written;
        // An opened path may fail as well, since its file need not exist, so loadFailed says
        // something just about the refused ones.
        if (p.kept && !p.opened)
            EXPECT_EQ(1, Cell(1, 2).loadFailed) << written;
    }
    // The mix path: a pak folder and a file name in the paks folder within
    // 254 bytes, else the path the clear before the read chose stays (a free
    // new-mix name).
    S().mixPath->Assign("quenvar/brevlin/paks/User_Content/Mine.brevlin");
    // The entries miss the rule in different ways: outside the paks folder, no pak folder before
    // the name, one folder too many, a ".." part, or no file name. The one with 240 letters comes
    // to 269 bytes.
    for (const std::string& path : {std::string("../../.bashrc"), std::string("/tmp/x.brevlin"),
                                    "quenvar/brevlin/paks/" + std::string(240, 'b') + ".brevlin",
                                    std::string("quenvar/brevlin/paks/x.brevlin"),
                                    std::string("quenvar/brevlin/paks/a/b/c.brevlin"),
                                    std::string("quenvar/brevlin/paks/../fx/x.brevlin"),
                                    std::string("quenvar/brevlin/fx/Warm.fxm"), std::string("quenvar/brevlin/paks/a/")})
    {
        ASSERT_TRUE(Read("{\"m\":[{\"g\":[0,90,2,\"" + path + "\"]}]}"));
        // The path before the loop was Mine.brevlin, so My Mix.brevlin shows that the clear picked
        // a new name and the text's path did not replace it.
        EXPECT_STREQ("quenvar/brevlin/paks/User_Content/My Mix.brevlin", S().mixPath->GetText()) << path;
        EXPECT_FALSE(app->IsMixPathFromMix());
    }
    // Effect files: ".fxm" names in the effect folder only; else the cell stays.
    std::ofstream(world.Doc("quenvar/brevlin/fx/Warm.fxm")) << "<fxm><unit t=\"chorus\"/></fxm>";
    // The file exists, so its refusal below is down to the extension and not to a missing file.
    std::ofstream(world.Doc("quenvar/brevlin/fx/notes.txt")) << "not an effect";
    ASSERT_TRUE(Read("{\"m\":[{\"g\":[0,90,7,\"quenvar/brevlin/fx/Warm.fxm\"]}]}"));
    EXPECT_STREQ("<fxm><unit t=\"chorus\"/></fxm>", app->GetMainFxCell()->vars.content.GetText());
    for (const char* name : {"quenvar/brevlin/fx/notes.txt", "quenvar/brevlin/fx/../fx/Warm.fxm", "/etc/passwd",
                             "quenvar/brevlin/fx/Absent.fxm"})
    {
        app->ClearMix();
        app->GetTrackFxCell(0)->vars.content.Assign("<fxm/>");
        const std::string text = std::string("{\"m\":[{\"g\":[0,90]},{\"t0\":[6,\"") + name + "\"]}]}";
        // The parser is built directly because the clear that goes with Read would wipe the
        // "<fxm/>" placed in the cell, and a refused effect file must leave that text standing.
        // The constructor does the whole parse, so Succeeded can be asked at once.
        Brevlin_JsonParser parser(&S(), "x", text.c_str(), static_cast<int32_t>(text.size()), &missing, true, false);
        EXPECT_TRUE(parser.Succeeded());
        EXPECT_STREQ("<fxm/>", app->GetTrackFxCell(0)->vars.content.GetText()) << name;
    }
}

TEST_F(MixFormsTest, QuotedRootsPathsAndEntitiesRoundTrip)
{
    S().rootName->Assign("C\"#\\");
    app->GetMixerState().pakName->Assign("My \"Pak\"");
    Cell(0, 0).content.Assign("quenvar/brevlin/paks/My \"Pak\"/a \"b\".gemvane");
    Cell(0, 0).optionalOn[2] = true;
    Cell(0, 0).optionalText[2].Assign("{\"n\":[\"&lt;fxm&gt; & more\"]}");
    Cell(0, 1).content.Assign("quenvar/x.mid");
    Cell(0, 1).rule.scaleRuleOn = 1;
    // The reader decodes one level of entities, so for this text to return unchanged the writer
    // has to escape the ampersand once more.
    Cell(0, 1).rule.scaleRule.Assign("1 &amp; 0");
    const std::string first = Write("Mine \"1\".brevlin");
    ASSERT_TRUE(Read(first));
    EXPECT_STREQ("C\"#\\", S().rootName->GetText());
    EXPECT_STREQ("quenvar/brevlin/paks/My \"Pak\"/Mine \"1\".brevlin", S().mixPath->GetText());
    EXPECT_STREQ("{\"n\":[\"&lt;fxm&gt; & more\"]}", Cell(0, 0).optionalText[2].GetText());
    EXPECT_STREQ("1 &amp; 0", Cell(0, 1).rule.scaleRule.GetText());
    EXPECT_EQ(first, Write("Mine \"1\".brevlin"));
}

TEST_F(MixFormsTest, RandomMixesRoundTripToTheSameBytes)
{
    KxRandom random;
    random.SetSeed(4711);
    auto draw = [&](int32_t n) { return static_cast<int32_t>(random.Next() % static_cast<uint32_t>(n)); };
    const char* fxTexts[] = {"", "<fxm><unit t=\"reverb\" p=\"1024=32;0=1.\"/></fxm>",
                             "<fxm>\n <unit t=\"delay\"/> <unit t=\"amp\" p=\"3=0.5\"/>\n</fxm>", "<fxms a=\"b\"/>"};
    const char* texts[] = {"", "plain", "quote \" and \\ and & and &lt;", "\xC3\xA9t\xC3\xA9\ttab\nline"};
    const int32_t modes[] = {0, 4, 8, 9};
    for (int round = 0; round < 40; ++round)
    {
        // Cells skipped by the draw below keep what they held, so without this clear they would
        // carry content over from the previous round.
        app->ClearMix();
        BrevlinMixerState& s = S();
        s.tempo.SetBpm(1 + draw(300));
        s.rootName->Assign(texts[draw(4)]);
        s.muteSoloMode = draw(2) ? 2 : 3;
        s.muteSoloStoredFlag = draw(2);
        s.lockedColumn = draw(5) - 1;
        app->GetMainFxCell()->vars.content.Assign(fxTexts[draw(4)]);
        s.fxBypass[0] = draw(2);
        app->SetGlobalHarmony(draw(2));
        app->SetStrict(draw(2));
        app->SetMixRule(VosAppBrevlin::kScaleRule, texts[draw(4)], draw(3));
        app->GetVisualSettings().custom.Assign(texts[draw(4)]);
        for (int i = 0; i < 7; ++i) app->GetVisualSettings().values[i] = draw(2);
        app->GetVisualSettings().visualiser.Assign(draw(2) ? "Vortex" : "Wave");
        for (int32_t t = 0; t < s.trackCount; ++t)
        {
            app->SetTrackVolume(t, draw(128));
            s.pan[t] = draw(128);
            s.playMode[t] = modes[draw(4)];
            s.muteSolo[t] = draw(4);
            s.muteSoloStored[t] = draw(4);
            s.lockedCell[t] = draw(5) - 1;
            app->GetTrackFxCell(t)->vars.content.Assign(fxTexts[draw(4)]);
            s.fxBypass[t + 1] = draw(2);
            for (int c = 0; c < 4; ++c)
            {
                CellVariableData& d = Cell(t, c);
                if (draw(3) == 0) continue;
                d.content.Assign(draw(4) ? "quenvar/brevlin/paks/KX_P/c_\"x\".gemvane" : "");
                d.cellMode = draw(3);
                d.startPosition = draw(3);
                d.recordingOption = draw(2);
                d.repeatBase = 1 + draw(5);
                d.repeatRange = draw(4) - 1;
                d.lengthBars = draw(101);
                d.lengthRangeBars = draw(101);
                d.value7 = draw(4) - 2;
                d.value8 = draw(4);
                d.rule.harmonizeWithOthers = draw(2);
                d.rule.othersHarmonizeWithMe = draw(2);
                d.rule.scaleRuleOn = draw(15);
                // Index and text have to agree: the reader rebuilds a preset's text from its
                // index, so free text may go with index 1 alone.
                d.rule.scaleRule.Assign(d.rule.scaleRuleOn == 1 ? texts[draw(4)] : GemvaneRulePresetValues(7, d.rule.scaleRuleOn));
                d.rule.harmonyRuleOn = draw(3);
                d.rule.harmonyRule.Assign(d.rule.harmonyRuleOn == 1 ? texts[draw(4)] : GemvaneRulePresetValues(5, d.rule.harmonyRuleOn));
                d.rule.pitchOffset = draw(25) - 12;
                d.rule.root = draw(12);
                for (int i = 0; i < 3; ++i)
                {
                    d.optionalOn[i] = draw(2);
                    d.optionalText[i].Assign(i == 2 ? texts[draw(4)] : fxTexts[draw(4)]);
                }
            }
        }
        const std::string first = Write("Round.brevlin");
        ASSERT_TRUE(Read(first)) << first;
        // States are not compared directly, because writing normalises some texts, for example by
        // squeezing effect markup. From the first write on the bytes must stay the same.
        const std::string second = Write("Round.brevlin");
        ASSERT_EQ(first, second) << "round " << round;
        ASSERT_TRUE(Read(second));
        ASSERT_EQ(second, Write("Round.brevlin")) << "round " << round;
    }
}

TEST_F(MixFormsTest, DamagedTextsFailCleanly)
{
    std::string deep = "{\"m\":[";
    for (int i = 0; i < 30; ++i) deep += "[";
    // The last entry passes its length, as a string built from the bare literal would end at the
    // zero byte. Others give the tempo as a string or with an exponent, name track 99 or cell 4,
    // or place a cell outside a track.
    const std::string texts[] = {
        deep, "", "{\"m\":[{\"g\":[0,\"120\",1,5]}]}", "{\"m\":[{\"g\":[0,1.5e9]}]}", "{\"m\":[{\"t99\":[0,5]}]}",
        "{\"m\":[{\"c0\":[0,\"quenvar/x.ogg\"]}]}", "{\"m\":[{\"t0\":[{\"c4\":[6,5]}]}]}", std::string("{\"m\":[\0]}", 10),
    };
    for (const std::string& text : texts)
    {
        Read(text);
        EXPECT_EQ(86, S().volume[0]) << text;
        for (int t = 0; t < 12; ++t)
            for (int c = 0; c < 4; ++c) EXPECT_TRUE(Cell(t, c).content.IsEmpty()) << text;
    }
    EXPECT_FALSE(Read(deep));
    // Values before the fault stay.
    EXPECT_FALSE(Read("{\"m\":[{\"t0\":[0,5]}]} trailing"));
    EXPECT_EQ(5, S().volume[0]);
    // A text over the mix limit is refused whole.
    std::string huge = "{\"m\":[{\"g\":[0,77,15,\"" + std::string(9 << 20, 'x') + "\"]}]}";
    // The message alone is 9 MiB. Unlike a cut text this one must not leave its tempo behind, so
    // the size has to be checked before values are applied.
    EXPECT_FALSE(Read(huge));
    EXPECT_NE(77, S().tempo.GetBpm());
}

TEST_F(MixFormsTest, AnEmbeddedDocumentReadsBackAsTheSameBytes)
{
    struct Case
    {
        const char* document;  // the cell's composer document text
        const char* written;   // how field 21 begins in the mix
    };
    const Case cases[] = {
        // The compact form: JSON-escaped only; its entities are its own.
        {"{\"n\":[\"Voice &lt;1&gt;\",\"a &amp; b\",\"q \\\" \\\\ \t\r\n end\"]}", "21,\"{\\\"n\\\":["},
        {"{\"n\":[\"&amp;lt;\",\"&\",\"&#38;\"]}", "21,\"{\\\"n\\\":["},
        // Another form kept from an older mix: "&" goes as "&amp;" and only that comes back.
        {"<gemvane><v name=\"&lt;1&gt;\" s=\"a &amp; b\"/></gemvane>", "21,\"<gemvane><v name=\\\"&amp;lt;1"},
    };
    for (const Case& c : cases)
    {
        app->ClearMix();
        Cell(1, 2).content.Assign("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane");
        Cell(1, 2).optionalOn[2] = true;
        Cell(1, 2).optionalText[2].Assign(c.document);
        const std::string text = Write();
        // The reader has to tell the two forms apart, because decoding entities in the compact
        // form would turn the document's own "&amp;" into "&" and change it.
        EXPECT_NE(std::string::npos, text.find(c.written)) << c.document << "\n" << text;
        ASSERT_TRUE(Read(text)) << c.document;
        EXPECT_TRUE(Cell(1, 2).optionalOn[2]);
        EXPECT_EQ(std::string(c.document), Cell(1, 2).optionalText[2].GetText());
        EXPECT_EQ(text, Write()) << "written back byte for byte";
    }
    // A mix written as the format gives it (field 21 JSON-escaped only) reads
    // the document unchanged, entities and all.
    const std::string mix = "{\"m\":[{\"g\":[0,60,1,\"C\",2,\"quenvar/brevlin/paks/KX_Gemvane_Seed/a.brevlin\"]},"
                            "{\"t0\":[{\"c0\":[0,\"quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane\",21,"
                            "\"{\\\"n\\\":[\\\"x &lt;1&gt; &amp;\\\"]}\"]}]}]}";
    ASSERT_TRUE(Read(mix));
    EXPECT_STREQ("{\"n\":[\"x &lt;1&gt; &amp;\"]}", Cell(0, 0).optionalText[2].GetText());
}
