// The microphone recording dialog on the whole mixer and the offline input's
// sine: a recording into a cell read back by soxi and sox, the dialog idle
// again by itself when the mixer ends the capture, closing while recording,
// record acting as stop, a capture ended on opening, the audio-only list, no
// input device, the microphone-dialog flag and the cell pick of record mode 9.
#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include "mixer/app/AudioCapture.h"
#include "mixer_dialogs/recording/BrevlinMicRecordDialog.h"
#include "mixer_dialogs/recording/BrevlinMicRecordSettingsDialog.h"
#include "platform/KxWave.h"
#include "tests/mixer_dialogs/recording/RecordingDialogTestSupport.h"
#include "toolkit/dialogs/KxDialog_Alert.h"

namespace mic_record_dialog_test
{
using namespace recording_dialogs;

class MicRecordDialogTest : public RecordingDialogTest
{
protected:
    void SetUp() override
    {
        RecordingDialogTest::SetUp();
        // The signal is set before the capture exists, because the input picks it up when it
        // opens.
        kxwave::SetInputSignal(440.0, 0.5);
        app->CreateCapture();  // the input opens on the sine
        capture = app->GetCapture();
        ASSERT_NE(nullptr, capture);
        ASSERT_NE(nullptr, capture->GetInputSession());
        BrevlinMicRecordValues& mic = app->GetMicValues();
        // At the test's tempo one bar lasts two seconds, which is where the expected 88200 frames
        // at 44100 Hz come from. Without a countdown or a latency correction the length is exact.
        mic.SetRecordBars(1);
        mic.countdownbarszero = 0;
        mic.latency = 0;
        mic.format.frequency = 44100;
        mic.format.channels = 1;
        mic.format.bitdepth = 16;
        std::snprintf(mic.format.primaryformat, sizeof mic.format.primaryformat, "WAV");
        // Effects on the input could change the sine, and the test measures its frequency in the
        // recorded file.
        capture->SetInputFxEnabled(false);
    }
    void TearDown() override
    {
        // The last test destroys the mixer itself, and then there is nothing left to stop.
        if (component) app->StopMicRecording(0);
        kxwave::SetInputSignal(0.0, 0.0);
    }
    // Selects the first track's first cell and opens the dialog as the cell pick does.
    BrevlinMicRecordDialog* OpenOnCell()
    {
        // The cell comes from the skin, so the test does not depend on where a layout puts its
        // first track.
        BrevlinSkin* skin = app->GetMixerState().skin;
        column = skin->GetFirstTrackCellX();
        row = skin->GetFirstTrackCellY();
        app->SelectCell(column, row);
        app->OpenMicRecordDialog();
        // The dialog is on top only after the Pump. If something else is there, the result is null
        // and the test's ASSERT reports it.
        Pump();
        return TopDialog<BrevlinMicRecordDialog>();
    }
    // Pumps until the dialog is idle again (bounded).
    bool WaitIdle(BrevlinMicRecordDialog* d, int seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (d->IsRecording() && std::chrono::steady_clock::now() < deadline) Pump(10);
        // The answer is the state itself and not whether time ran out, so a recording that ends
        // right at the deadline still counts as idle.
        return !d->IsRecording();
    }
    std::string Title(BrevlinMicRecordDialog* d) { return d->FindText("titletext")->GetText(); }
    // Names only, without their folder, and without looking into subfolders.
    std::vector<std::string> Files(const char* pattern) const
    {
        std::vector<std::string> names;
        for (const juce::File& f : juce::File(Recordings()).findChildFiles(juce::File::findFiles, false, pattern))
            names.push_back(f.getFileName().toStdString());
        return names;
    }

    // The app's capture, only borrowed. The test without an input releases it and must not use
    // this pointer afterwards.
    AudioCapture* capture = nullptr;
    int32_t column = 0, row = 0;
};

// Nobody presses stop here. The dialog has to notice by itself that the capture has ended, and put
// back its title and buttons.
TEST_F(MicRecordDialogTest, ARecordingIntoACellEndsAtItsLengthAndTheDialogIsIdleAgain)
{
    struct Case
    {
        int32_t rate, bits;
        const char* primary;
        const char* extension;
        const char* precision;
        // Kept as text to compare with the tool's output: two seconds at 44100 Hz are 88200
        // frames, and at 8000 Hz 16000.
        const char* frames;
    } cases[] = {{44100, 16, "WAV", "wav", "16-bit", "88200"}, {8000, 8, "AU", "au", "8-bit", "16000"}};
    for (const Case& c : cases)
    {
        BrevlinMicRecordValues& mic = app->GetMicValues();
        mic.format.frequency = c.rate;
        mic.format.bitdepth = c.bits;
        std::snprintf(mic.format.primaryformat, sizeof mic.format.primaryformat, "%s", c.primary);
        auto* d = OpenOnCell();
        ASSERT_NE(nullptr, d);
        EXPECT_TRUE(app->IsMicDialogOpen());
        EXPECT_EQ(Unlabelled(KX_KEY_SOFTKEY_OK, KX_KEY_SOFTKEY_OK), Keys());
        // The title before recording is kept, so the later check shows that it returns to exactly
        // this and not to some other idle text.
        const std::string laidOut = Title(d);
        EXPECT_EQ("All Recordings", laidOut);
        Press(d, "recordbutton");
        ASSERT_TRUE(d->IsRecording()) << c.extension;
        EXPECT_EQ(BrevlinMicRecordDialog::kRecordingTitle, Title(d));
        EXPECT_TRUE(Shown(d, "stopbutton"));
        EXPECT_FALSE(Shown(d, "recordbutton"));
        ASSERT_TRUE(WaitIdle(d)) << "the mixer ends the capture at its length";
        EXPECT_FALSE(capture->IsActive());
        EXPECT_EQ(laidOut, Title(d));
        EXPECT_TRUE(Shown(d, "recordbutton"));
        EXPECT_FALSE(Shown(d, "stopbutton"));
        const std::vector<std::string> files = Files((std::string("*.") + c.extension).c_str());
        ASSERT_EQ(1u, files.size());
        // The whole name has to match: anything, then "_1b_" for the one bar, eight digits, "_",
        // six digits and the extension.
        EXPECT_TRUE(std::regex_match(files[0], std::regex(".*_1b_[0-9]{8}_[0-9]{6}\\." + std::string(c.extension))))
            << files[0];
        const std::string listed = Selected(d, "recordingslist");
        // The list shows a path, so only the part after the last slash is compared. Without a
        // slash rfind gives npos, which plus 1 is 0, and the whole text is kept.
        EXPECT_EQ(files[0], listed.substr(listed.rfind('/') + 1)) << "listed first";
        const std::string path = Recordings() + "/" + files[0];
        const std::string info = RunTool("soxi '" + path + "' 2>&1");
        EXPECT_EQ(std::to_string(c.rate), ToolValue(info, "Sample Rate")) << info;
        EXPECT_EQ("1", ToolValue(info, "Channels")) << info;
        EXPECT_EQ(c.precision, ToolValue(info, "Precision")) << info;
        // The output ends in a line break, so only as many characters as the expected number has
        // are compared.
        EXPECT_EQ(c.frames, RunTool("soxi -s '" + path + "'").substr(0, std::strlen(c.frames))) << info;
        if (c.rate == 44100)
        {
            // The tool writes its statistics to the error stream, hence the redirection. Its
            // figure is a rough estimate, so 10 Hz either way is allowed.
            const double frequency =
                std::atof(ToolValue(RunTool("sox '" + path + "' -n stat 2>&1"), "Rough   frequency").c_str());
            EXPECT_NEAR(440.0, frequency, 10.0);
        }
        // The cell holds the recording.
        EXPECT_NE(std::string::npos, std::string(app->GetCellInfo(column, row)->vars.content.GetText()).find(files[0]));
        d->AskClose();
        Pump();
        EXPECT_FALSE(Alive(d));
        EXPECT_FALSE(app->IsMicDialogOpen());
        // The next round expects exactly one file, so this round's recording is removed.
        for (const std::string& f : Files("*")) std::remove((Recordings() + "/" + f).c_str());
    }
}

TEST_F(MicRecordDialogTest, ClosingWhileRecordingAsksAndRecordActsAsStop)
{
    // A thousand bars are about 2000 seconds, so no capture in this test can reach its end and
    // only a stop ends it.
    app->GetMicValues().SetRecordBars(1000);  // runs until stopped
    auto* d = OpenOnCell();
    ASSERT_NE(nullptr, d);
    Press(d, "recordbutton");
    ASSERT_TRUE(capture->IsActive());
    // OK while recording, then Cancel: both go on.
    Press(d, "okbutton");
    Pump();
    EXPECT_STREQ(BrevlinRecordingAlertTexts::kStopNowTitle, app->GetLastAlertHeading().GetText());
    KxWidget* alert = TopDialog<KxDialog_Alert>();
    ASSERT_NE(nullptr, alert);
    // Escape refuses the question. The dialog must stay, and the capture must have gone on while
    // the question was up.
    Key(alert, KX_KEY_ESCAPE);
    Pump();
    EXPECT_TRUE(Alive(d));
    EXPECT_TRUE(capture->IsActive());
    EXPECT_TRUE(d->IsRecording());
    // "recordbutton" while recording stops as "stopbutton" does.
    Press(d, "stopbutton");
    Pump();
    EXPECT_FALSE(capture->IsActive());
    EXPECT_EQ("All Recordings", Title(d));
    EXPECT_EQ(1u, Files("*.wav").size());
    Press(d, "recordbutton");
    ASSERT_TRUE(capture->IsActive());
    // The call goes straight to the dialog's handler, as the button itself is hidden while
    // recording.
    d->OnButton(d->FindButton("recordbutton"), 0);  // hidden, but a key may still press it
    EXPECT_FALSE(capture->IsActive());
    EXPECT_FALSE(d->IsRecording());
    EXPECT_TRUE(Shown(d, "recordbutton"));
    // Then OK: the capture stops, the file is whole, the dialog closes.
    Press(d, "recordbutton");
    ASSERT_TRUE(capture->IsActive());
    // The cancel key asks the same question as OK does. This time it is answered with yes.
    Key(d, KX_KEY_SOFTKEY_CANCEL);
    Pump();
    alert = TopDialog<KxDialog_Alert>();
    ASSERT_NE(nullptr, alert);
    Key(alert, KX_KEY_SOFTKEY_OK);
    Pump();
    EXPECT_FALSE(capture->IsActive());
    EXPECT_FALSE(Alive(d));
    // Takes of one second share their name (the mixer replaces it). Every take is a
    // readable file; one stopped at once may hold no samples (on a slow machine the
    // takes fall in different seconds); the last, stopped by OK, is whole.
    std::vector<std::string> files = Files("*.wav");
    ASSERT_FALSE(files.empty());
    // The digits at the end have a fixed width, so sorting by text is sorting by time and the last
    // name is the newest take.
    std::sort(files.begin(), files.end());  // the names end in the take's time
    for (const std::string& f : files)
    {
        const std::string info = RunTool("soxi '" + Recordings() + "/" + f + "' 2>&1");
        EXPECT_EQ("1", ToolValue(info, "Channels")) << info;
        // Only the last take must hold samples. The earlier ones may have been stopped before the
        // first block of sound arrived.
        if (f == files.back())
            EXPECT_GT(std::atol(RunTool("soxi -s '" + Recordings() + "/" + f + "'").c_str()), 0) << info;
    }
}

TEST_F(MicRecordDialogTest, OpeningEndsACaptureTheListHoldsOnlyAudioAndTheFlagFollowsTheDialog)
{
    home.MakeFolder("Documents/quenvar/brevlin/recordings");
    // None of these holds real sound, just an "x", so the list can only go by the extension.
    // "d.WAV" checks that capitals count as well.
    for (const char* name : {"a.mid", "b.gemvane", "c.wav", "d.WAV", "e.txt"})
        std::ofstream(Recordings() + "/" + name) << "x";
    app->GetMicValues().SetRecordBars(1000);
    // An empty folder shows that opening the dialog fills in the standard one.
    app->GetMicValues().folderpath[0] = 0;
    ASSERT_EQ(0, app->StartMicRecording());
    ASSERT_TRUE(capture->IsActive());
    // Set while no dialog is open. It takes effect further down, when the cell gets its content
    // with the dialog open.
    app->SetMicLoopFlag(1);
    auto* d = OpenOnCell();
    ASSERT_NE(nullptr, d);
    EXPECT_FALSE(capture->IsActive()) << "opening ends a running capture";
    EXPECT_STREQ("quenvar/brevlin/recordings", app->GetMicValues().folderpath);
    std::vector<std::string> rows;
    for (const std::string& row : Items(d, "recordingslist")) rows.push_back(row.substr(row.rfind('/') + 1));
    // The list's own order is not the point here, so the rows are sorted before the comparison.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ((std::vector<std::string>{"c.wav", "d.WAV"}), rows);
    EXPECT_FALSE(Shown(d, "clipboardbutton"));
    EXPECT_FALSE(Shown(d, "clipboardtext"));
    EXPECT_EQ(nullptr, d->FindGadget("emailbutton")) << "no mail here";
    // Delete through the microphone dialog's own answer.
    List(d, "recordingslist")->SetSelectedIndex(List(d, "recordingslist")->FindItem("quenvar/brevlin/recordings/c.wav", -1, true));
    Press(d, "deletebutton");
    Pump();
    KxWidget* question = TopDialog<KxDialog_Alert>();
    ASSERT_NE(nullptr, question);
    Key(question, KX_KEY_SOFTKEY_OK);
    Pump();
    EXPECT_FALSE(juce::File(Recordings() + "/c.wav").exists());
    // Only "d.WAV" is left, so the list was refreshed and not just the file removed.
    EXPECT_EQ(1u, Items(d, "recordingslist").size());
    // A recording into the cell meanwhile takes the microphone-loop flag.
    EXPECT_TRUE(app->IsMicDialogOpen());
    app->SetCellContentByName(column, row, Doc("loops/none.wav").c_str());
    // The 1 is the loop flag set at the start, handed to the cell because the microphone dialog is
    // open.
    EXPECT_EQ(1, app->GetCellInfo(column, row)->vars.recordingOption);
    Press(d, "settingsbutton");
    Pump();
    auto* settings = TopDialog<BrevlinMicRecordSettingsDialog>();
    ASSERT_NE(nullptr, settings);
    // The settings dialog lies on top and is closed first. The next Escape then goes to the
    // recording dialog.
    Key(settings, KX_KEY_ESCAPE);
    Pump();
    Key(d, KX_KEY_ESCAPE);
    Pump();
    EXPECT_FALSE(Alive(d));
    EXPECT_FALSE(app->IsMicDialogOpen());
    EXPECT_EQ(0, app->GetMixerState().gridMode);
}

TEST_F(MicRecordDialogTest, WithoutAnInputRecordStaysShownAndTheTitleAsLaidOut)
{
    app->StopMicRecording(0);
    // Any capture is stopped before its release, and the pointer is cleared so that the app sees
    // no input and does not use a released object.
    app->GetMixerState().capture->Release();
    app->GetMixerState().capture = nullptr;
    auto* d = OpenOnCell();
    ASSERT_NE(nullptr, d);
    Press(d, "recordbutton");
    // The press fails without a trace: the state, both buttons and the title stay as they were
    // before it.
    EXPECT_FALSE(d->IsRecording());
    EXPECT_TRUE(Shown(d, "recordbutton"));
    EXPECT_FALSE(Shown(d, "stopbutton"));
    EXPECT_EQ("All Recordings", Title(d));
    d->AskClose();
    Pump();
    // Gives the app a capture again, so the fixture's teardown finds the state it expects.
    app->CreateCapture();
}

TEST_F(MicRecordDialogTest, TheCellPickOfTheRecordModeOpensTheDialog)
{
    // Here the dialog is reached through the grid's tool, not by the direct call that OpenOnCell
    // makes.
    app->BeginRecordCellChoice();
    BrevlinSkin* skin = app->GetMixerState().skin;
    app->SelectCell(skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY());
    ASSERT_TRUE(app->IsToolApplicable(app->GetCellInfo(skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY())));
    app->ApplyToolToSelectedCell();
    Pump();
    auto* d = TopDialog<BrevlinMicRecordDialog>();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0, app->GetMixerState().tool) << "the mode ends";
    // The tool is back to 0, but the chosen cell must be remembered, as the recording still has to
    // go into it.
    EXPECT_TRUE(app->HasRecordTargetCell());
    d->AskClose();
    Pump();
}

TEST_F(MicRecordDialogTest, TheMixerGoesCleanlyWithARecordingDialogAndItsQuestionOpen)
{
    app->GetMicValues().SetRecordBars(1000);
    auto* d = OpenOnCell();
    ASSERT_NE(nullptr, d);
    Press(d, "recordbutton");
    Press(d, "okbutton");
    Pump();
    // Destroys the mixer with a capture running, the dialog open and its question on top. d is not
    // valid after this.
    component.reset();
    // There is nothing left to compare. Getting here without a crash is the check.
    SUCCEED();
}
}  // namespace mic_record_dialog_test
