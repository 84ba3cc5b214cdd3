// The mixer's questions and their one-shot answers: who asks what, what the
// first and the second button do, and that an answer acts once and goes
// (the sanitizer build finds an answer left behind).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mixer/app/BrevlinAlerts.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "tests/mixer/app/CommandsTestSupport.h"

using namespace commands_test;

namespace
{
// Fill gives the mix one loop, one queued cell and one moved volume, so a test can tell which of
// the three an answer cleared. The tests hand a new answer object to Answer, with true for the
// first button and false for the second, and then read the mixer state, the recorded calls and the
// heading and text of the last question.
class AlertsTest : public CommandsTest
{
public:
    // All three values differ from what clearing leaves: a loop in the first cell of track 1,
    // queue entry 0 instead of -1 and volume 120 instead of 86.
    void Fill()
    {
        app->SetCellContentByName(X(0), Y(1), kMixerTestLoop);
        S().queuedCell[1] = 0;
        app->SetTrackVolume(1, 120);
    }
    // Cell takes the track first, so this is the cell that Fill loaded.
    bool Filled() { return Cell(1, 0).content.IsNotEmpty(); }
};
}  // namespace

TEST_F(AlertsTest, ClearQuestionsActOnOkOnly)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to. Each round calls it
        // twice because an answer acts once and can't be used again.
        IKxAlertResult* (*make)(VosAppBrevlin* app);
        bool loopsCleared;
        bool queueCleared;
        bool settingsCleared;
    };
    const Case cases[] = {
        {"loops", [](VosAppBrevlin* a) -> IKxAlertResult* { return new IKxAlertResult_DoClearAllLoops(a); }, true,
         false, false},
        {"settings",
         [](VosAppBrevlin* a) -> IKxAlertResult* { return new IKxAlertResult_ClearAllTrackSettings(a); }, false,
         false, true},
        {"everything", [](VosAppBrevlin* a) -> IKxAlertResult* { return new IKxAlertResult_ClearEverything(a); },
         true, true, true},
    };
    for (const Case& c : cases)
    {
        Fill();
        // Declining comes first, on the freshly filled mix, so the OK below still finds everything
        // in place to clear.
        Answer(c.make(app), false);
        EXPECT_TRUE(Filled()) << c.name;
        EXPECT_EQ(120, S().volume[1]) << c.name;
        ForgetAlert();
        Answer(c.make(app), true);
        // Compared in both directions: a question that clears too much fails just as one that
        // clears too little. For "loops" the queue must still hold 0 and the volume 120.
        EXPECT_EQ(c.loopsCleared, !Filled()) << c.name;
        EXPECT_EQ(c.queueCleared, S().queuedCell[1] == -1) << c.name;
        EXPECT_EQ(c.settingsCleared, S().volume[1] == 86) << c.name;
        EXPECT_EQ("", Heading()) << c.name << ": no further question";
    }
}

TEST_F(AlertsTest, TheClearQuestionsAskWithTheirCatalogueTexts)
{
    Fill();
    // With true the call only asks; the loop is still there at the end of the test.
    app->ClearAllLoops(true);
    EXPECT_EQ("Clear All Loops?", Heading());
    EXPECT_EQ("Do you really want to clear all loops?", Message());
    app->AskClearEverything();
    EXPECT_EQ("Clear EVERYTHING", Heading());
    EXPECT_EQ("Do you really want to clear EVERYTHING?", Message());
    EXPECT_TRUE(Filled()) << "asking changes nothing";
}

TEST_F(AlertsTest, DecliningTheCustomMessageDropsItAndKeepsTheMix)
{
    struct Case
    {
        bool ok;
        const char* custom;
    };
    // Declining leaves the old text "before" in the settings, while OK puts the pending "hello
    // there" there. The pending text is emptied both ways, so it can't turn up again with a later
    // question.
    for (const Case& c : {Case{false, "before"}, Case{true, "hello there"}})
    {
        Fill();
        app->GetVisualSettings().custom.Assign("before");
        app->GetPendingMessage().Assign("hello there");
        Answer(new IKxAlertResult_BrevlinQueryUseCustomMessage(app), c.ok);
        EXPECT_TRUE(app->GetPendingMessage().IsEmpty()) << c.ok;
        EXPECT_STREQ(c.custom, app->GetVisualSettings().custom.GetText()) << c.ok;
        EXPECT_TRUE(Filled()) << c.ok;
    }
}

TEST_F(AlertsTest, NewRandomMixClosesTheDialogsOnlyWhenAsked)
{
    struct Case
    {
        bool yes;
        bool closeDialogs;
        int closed;
        bool made;
    };
    // Declining wins over closeDialogs: the first case closes nothing and makes no mix. The other
    // two both make a mix, and only the last one closes the menus and the visual settings, once
    // each.
    const Case cases[] = {{false, true, 0, false}, {true, false, 0, true}, {true, true, 1, true}};
    for (const Case& c : cases)
    {
        // Every case starts without loops and with zeroed call counts; otherwise the mix made by
        // the second case would count for the third.
        app->ClearMix();
        Rec() = Recorded();
        Answer(new IKxAlertResult_NewRandomNoDialog(app, c.closeDialogs, false), c.yes);
        EXPECT_EQ(c.closed, Rec().closedMenus) << c.yes << c.closeDialogs;
        EXPECT_EQ(c.closed, Rec().closedVisualSettings);
        // The mix is random, so one filled cell anywhere in the first four of a track is enough.
        bool any = false;
        for (int t = 0; t < S().trackCount; ++t)
            for (int cell = 0; cell < 4; ++cell)
                any = any || Cell(t, cell).content.IsNotEmpty();
        EXPECT_EQ(c.made, any) << c.yes << c.closeDialogs;
    }
}

TEST_F(AlertsTest, TheVisualisersIconsReachTheMenuTheSettingsAndTheNewMixQuestion)
{
    app->OpenMainMenuForVisualiser();
    app->OpenVisualSettingsForVisualiser();
    EXPECT_EQ(1, Rec().mainMenus);
    EXPECT_EQ(1, Rec().visualSettings);
    // Unlike the two calls above, this one opens a question, and no answer is given to it here.
    app->AskNewMixForVisualiser();
    EXPECT_EQ("New mix?", Heading());
    EXPECT_EQ("Do you want to create a new random mix?", Message());
    EXPECT_EQ(1, app->GetVisualiserRequests(2));
}

TEST_F(AlertsTest, DeletingAPresetOnlyOnOkAndOnlyInTheEffectFolder)
{
    const std::string folder = world.Doc("quenvar/brevlin/fx/");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "Gone.fxm") << "x";
    // Same extension as the other file but outside the effect folder, so only its place can be the
    // reason for the refusal.
    std::ofstream(world.Doc("Kept.fxm")) << "x";
    Answer(new IKxAlertResult_BrevlinUnlink(app, (folder + "Gone.fxm").c_str()), false);
    EXPECT_TRUE(std::filesystem::exists(folder + "Gone.fxm"));
    ForgetAlert();
    Answer(new IKxAlertResult_BrevlinUnlink(app, (folder + "Gone.fxm").c_str()), true);
    EXPECT_FALSE(std::filesystem::exists(folder + "Gone.fxm"));
    // A deletion that worked raises no further question, whereas the refused one below reports
    // itself with a heading and a text.
    EXPECT_EQ("", Heading());
    Answer(new IKxAlertResult_BrevlinUnlink(app, world.Doc("Kept.fxm").c_str()), true);
    EXPECT_TRUE(std::filesystem::exists(world.Doc("Kept.fxm")));
    EXPECT_EQ("File not deleted", Heading());
    EXPECT_EQ("Could not delete file...\n... is it write protected?", Message());
}

TEST_F(AlertsTest, TheMicrophoneQuestionArmsTheCellChoice)
{
    app->ShowSelectRecordCell();
    EXPECT_EQ("Mic Record", Heading());
    EXPECT_EQ("Select the cell to which you wish to record", Message());
    // The answer is made by hand here; AlertsShown goes through the real alert instead. Cancel
    // leaves the tool at 0, and only Ok sets it to 9.
    Answer(new IKxAlertResult_VoiceSelectCell(app), false);
    EXPECT_EQ(0, S().tool);
    Answer(new IKxAlertResult_VoiceSelectCell(app), true);
    EXPECT_EQ(9, S().tool);
}

// A full application shows the question; its answer acts once when the
// alert ends, and the alert goes.
TEST(AlertsShown, TheAlertCarriesTheQuestionAndTellsItsAnswerOnce)
{
    // Declared first so that it outlives both applications, which draw on its surface and are
    // deleted by hand at the end.
    MixerWorld world;
    KxToolkitSetUp(world.context.get(), nullptr);
    auto* app = new VosAppBrevlin(world.surface.get());
    ASSERT_TRUE(app->Init(world.sound.get()));
    for (bool ok : {false, true})
    {
        // Back to 0 in each round, so a 9 can only come from this round's answer.
        app->GetMixerState().tool = 0;
        ASSERT_TRUE(app->ShowQuestion(new IKxAlertResult_VoiceSelectCell(app), 0, "Mic Record",
                                      "Select the cell to which you wish to record", false));
        KxDialog_Alert* alert = nullptr;
        // The alert is a child widget of the application. Its name is compared before the cast
        // because the child list gives plain KxWidget pointers. It is looked up anew each round
        // since the earlier alert is gone after Finish.
        for (KxWidget* child : app->GetChildren())
            if (std::strcmp(child->GetName(), "KxDialog_Alert") == 0) alert = static_cast<KxDialog_Alert*>(child);
        ASSERT_NE(nullptr, alert);
        EXPECT_STREQ("Mic Record", alert->FindGadget("headingtext")->GetText());
        EXPECT_STREQ("Ok", alert->GetFirstLabel());
        EXPECT_STREQ("Cancel", alert->GetSecondLabel());
        alert->Finish(ok);
        EXPECT_EQ(ok ? 9 : 0, app->GetMixerState().tool);
    }
    // The engine-only object shows none; the answer goes untold.
    auto* engine = new KxAppBrevlin_Engine(world.surface.get());
    // Nothing here deletes the refused answer: ShowQuestion has to dispose of it even when it
    // returns false, or the sanitizer build reports a leak.
    EXPECT_FALSE(engine->ShowQuestion(new IKxAlertResult_VoiceSelectCell(engine), 0, "h", "m", false));
    delete engine;
    delete app;
}
