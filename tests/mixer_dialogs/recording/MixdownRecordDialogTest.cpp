// The mixdown recording dialog on the whole mixer: offline mixdowns of a sine
// loop read back by soxi and sox (exact lengths, rates, depths, kinds, the
// loop's pitch, every setting restored), the safe file name, Cancel and an
// unwritable folder, the live recording, the recordings list (delete,
// rename, mail) and answers of alerts whose dialog has gone.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "mixer/app/BrevlinRecordingAlerts.h"
#include "mixer_dialogs/recording/BrevlinMixdownRecordDialog.h"
#include "mixer_dialogs/recording/BrevlinRecordingSettingsLists.h"
#include "mixer_dialogs/recording/BrevlinRecordingsList.h"
#include "platform/KxWave.h"
#include "tests/mixer_dialogs/recording/RecordingDialogTestSupport.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"

namespace mixdown_record_dialog_test
{
using namespace recording_dialogs;

// Global because RecordMail is a free function that cannot reach the fixture. It outlives a test,
// so the fixture's constructor empties it before the next one.
std::vector<std::string> g_mails;
// Stands in for the mail sender and sends nothing. The three arguments are joined with '|', so one
// string comparison checks subject, body and attachment together.
bool RecordMail(const char* subject, const char* body, const char* attachment)
{
    g_mails.push_back(std::string(subject) + "|" + body + "|" + attachment);
    return true;
}

class MixdownRecordDialogTest : public RecordingDialogTest
{
protected:
    // The sender and the mail switch are static members and keep their values from test to test.
    // Both are set here, so that a test starts with mail available and recorded, whatever ran
    // before it.
    MixdownRecordDialogTest()
    {
        g_mails.clear();
        BrevlinRecordingsList::SetMailSender(&RecordMail);
        VosAppBrevlin::SetMailAvailable(true);
    }
    // Takes the static sender back, so that later tests of other fixtures do not write into
    // g_mails.
    ~MixdownRecordDialogTest() override { BrevlinRecordingsList::SetMailSender(nullptr); }

    // Opens the dialog through the menu command, so the mixer's own checks before opening run too.
    // The result is null when no such dialog came up, as for a mix with a failed cell; callers
    // must test it before use.
    BrevlinMixdownRecordDialog* Open()
    {
        app->OnMenuCommand(10);
        Pump();
        return TopDialog<BrevlinMixdownRecordDialog>();
    }
    // The files of the recordings folder.
    std::vector<std::string> Files() const
    {
        // Only plain files directly in the folder are counted. A subfolder does not appear, even
        // one named like a recording, and a missing folder gives an empty list.
        std::vector<std::string> names;
        const juce::File folder(Recordings());
        for (const juce::File& f : folder.findChildFiles(juce::File::findFiles, false))
            names.push_back(f.getFileName().toStdString());
        // The order in which a folder lists its files is not defined, so the names are sorted to
        // compare with fixed vectors.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Makes a one-byte file, enough for listing, deleting, renaming and mailing but with no sound
    // in it. The age sets its place in the list, which shows the newest first: ages 30, 20 and 10
    // list as 10, 20, 30.
    void MakeFile(const std::string& name, int ageSeconds)
    {
        home.MakeFolder("Documents/quenvar/brevlin/recordings");
        const std::string path = Recordings() + "/" + name;
        std::ofstream(path) << "x";
        // The temporary stream above is closed at the end of its statement, so its write is done
        // before the time is set; a later write would move the time to now again.
        juce::File(path).setLastModificationTime(juce::Time::getCurrentTime() -
                                                 juce::RelativeTime::seconds(ageSeconds));
    }
    // The settings a mixdown must give back.
    struct Settings
    {
        int32_t rate, channels, bars, frequency, formatChannels;
        bool operator==(const Settings& o) const
        {
            return rate == o.rate && channels == o.channels && bars == o.bars && frequency == o.frequency &&
                   formatChannels == o.formatChannels;
        }
    };
    // Gathers the five values from the mixer state and the mixdown values into one copy. Since it
    // holds plain numbers and no references, a copy taken before a render keeps the old values and
    // can be compared with Now() after it.
    Settings Now()
    {
        const BrevlinMixerState& s = app->GetMixerState();
        const BrevlinMixdownRecordValues& v = app->GetMixdownValues();
        return {s.outputRate, s.outputChannels, v.numberbars2, v.format.frequency, v.format.channels};
    }
};

// Runs four renders on one mixer, one after the other, so a setting that one of them left changed
// would also carry over into the next. A bar lasts two seconds here, which gives the frames
// column: 96000 * 4 * 2 = 768000, 22050 * 1 * 2 = 44100 and 44100 * 2 * 2 = 176400.
TEST_F(MixdownRecordDialogTest, OfflineMixdownsHaveExactlyTheirBarsAndRestoreEverySetting)
{
    PutSineLoop();
    struct Case
    {
        int32_t rate;
        int32_t bars;
        const char* format;  // bits, primary
        int32_t recmode;
        const char* extension;
        const char* soxRate;
        const char* soxChannels;
        const char* soxPrecision;
        int64_t frames;
    } cases[] = {
        {96000, 4, "16 WAV", 0, "wav", "96000", "2", "16-bit", 768000},
        {22050, 1, "8 WAV", 0, "wav", "22050", "2", "8-bit", 44100},
        {44100, 2, "16 AU", 0, "au", "44100", "2", "16-bit", 176400},
        {44100, 2, "16 WAV", 1, "mid", nullptr, nullptr, nullptr, 0},
    };
    BrevlinMixdownRecordValues& v = app->GetMixdownValues();
    // These three differ from what the cases ask for, so a value that is not given back shows up.
    // The second case also renders at 22050, but its 1 bar and 2 channels still differ from the 3
    // bars and 1 channel set here.
    v.numberbars2 = 3;
    v.format.frequency = 22050;
    v.format.channels = 1;
    for (const Case& c : cases)
    {
        // Taken before the case's own values are set. That does no harm, since Settings holds none
        // of the mixdown, mode or depth fields written below.
        const Settings before = Now();
        v.mixdownFrequency = c.rate;
        v.mixdownChannels = 2;
        v.mixdownBars = c.bars;
        v.recmode = c.recmode;
        char primary[8] = {};
        // Splits "16 WAV" into the depth 16 and the word "WAV". The width of 7 leaves room for the
        // closing zero in the 8 characters of primary.
        std::sscanf(c.format, "%d %7s", &v.format.bitdepth, primary);
        std::snprintf(v.format.primaryformat, sizeof v.format.primaryformat, "%s", primary);
        // Clears the previous case's file before the dialog opens, so that exactly one file is
        // expected after the render and the list cannot select an old one.
        for (const std::string& f : Files()) std::remove((Recordings() + "/" + f).c_str());
        auto* d = Open();
        ASSERT_NE(nullptr, d);
        // Calls the render directly instead of pressing the button and answering its alert. The
        // checks follow without a Pump, so the render and the return of the settings must be
        // complete when the call comes back.
        d->RenderMixdown(true);
        EXPECT_EQ(before, Now()) << c.rate << " " << c.extension;
        EXPECT_TRUE(Shown(d, "mixdownbutton"));
        EXPECT_FALSE(Shown(d, "stopbutton"));
        const std::vector<std::string> files = Files();
        ASSERT_EQ(1u, files.size()) << c.extension;
        // For 4 bars and "wav" the name must end in "_4b_", eight digits, an underscore, six
        // digits and ".wav". What stands before that is left open here.
        EXPECT_TRUE(std::regex_match(files[0], std::regex(".*_" + std::to_string(c.bars) +
                                                           "b_[0-9]{8}_[0-9]{6}\\." + c.extension)))
            << files[0];
        // The selected entry may carry a path, so only the part after its last '/' is compared.
        // Without a '/', rfind gives npos, and npos + 1 wraps to 0, which takes the whole entry.
        EXPECT_EQ(Recordings() + "/" + files[0], Recordings() + "/" + Selected(d, "recordingslist").substr(
                                                                         Selected(d, "recordingslist").rfind('/') + 1))
            << "the list shows the new file";
        const std::string path = Recordings() + "/" + files[0];
        if (c.recmode == 1)
        {
            // The MIDI row has null pointers in its sox columns, so it must stay in this branch
            // and is judged by its bytes. A MIDI file's header takes 14 bytes, which is why the
            // size is asserted before bytes 12 and 13 are read.
            const std::string midi = ReadBytes(path);
            ASSERT_GE(midi.size(), 14u);
            EXPECT_EQ("MThd", midi.substr(0, 4));
            // The division is stored high byte first: 3 and 0xC0 give 3 * 256 + 192 = 960. The
            // casts to uint8_t matter because char may be signed, and 0xC0 would then count as a
            // negative number.
            EXPECT_EQ(960, (uint8_t(midi[12]) << 8) | uint8_t(midi[13])) << "ticks per quarter note";
        }
        else
        {
            // Standard error is joined to the output, so that a complaint of the tool appears in
            // the message of a failed check.
            const std::string info = RunTool("soxi '" + path + "' 2>&1");
            EXPECT_EQ(c.soxRate, ToolValue(info, "Sample Rate")) << info;
            EXPECT_EQ(c.soxChannels, ToolValue(info, "Channels")) << info;
            EXPECT_EQ(c.soxPrecision, ToolValue(info, "Precision")) << info;
            // The tool ends its number with a line break. Cutting the output to as many characters
            // as the expected number has removes it.
            EXPECT_EQ(std::to_string(c.frames), RunTool("soxi -s '" + path + "'").substr(0, std::to_string(c.frames).size()))
                << info;
            // One channel: sox's rough frequency of interleaved channels is off by their count.
            const std::string stat = RunTool("sox '" + path + "' -n remix 1 stat 2>&1");
            // atof gives 0 for text without a number, so a missing line in the output fails the
            // check below instead of passing unnoticed.
            const double frequency = std::atof(ToolValue(stat, "Rough   frequency").c_str());
            // 8-bit quantisation noise raises sox's rough (zero-crossing free) estimate.
            EXPECT_NEAR(440.0, frequency, std::strcmp(c.soxPrecision, "8-bit") == 0 ? 30.0 : 8.0) << stat;
        }
        d->Close();
        Pump();
    }
}

TEST_F(MixdownRecordDialogTest, PreviewPlaysTheSelectionAndAPressStopsIt)
{
    PutSineLoop();
    home.MakeFolder("Documents/quenvar/brevlin/recordings");
    // A preview needs real samples, so the loop's own file is copied in; the one-byte files of
    // MakeFile would not do.
    juce::File(Doc("loops/d_sine440.wav")).copyFileTo(juce::File(Recordings() + "/take.wav"));
    auto* d = Open();
    ASSERT_NE(nullptr, d);
    Press(d, "previewbutton");
    EXPECT_NE(nullptr, app->GetRecordingPreview());
    Press(d, "previewbutton");
    EXPECT_EQ(nullptr, app->GetRecordingPreview()) << "a playing preview stops and nothing else happens";
    // Started a third time so that a preview is running when the dialog closes. The check after
    // Escape comes before the Pump: the preview must be gone as soon as the key is handled.
    Press(d, "previewbutton");
    EXPECT_NE(nullptr, app->GetRecordingPreview());
    Key(d, KX_KEY_ESCAPE);
    EXPECT_EQ(nullptr, app->GetRecordingPreview()) << "closing stops the preview";
    Pump();
}

// Traces unsafe characters into the file name: "../x" becomes "__x" and a\b becomes "a_b". The two
// are joined without a separator and followed by the bars, so the name starts with "__xa_b_4b_".
// Finding that file through Files() also proves that it landed in the recordings folder.
TEST_F(MixdownRecordDialogTest, AHostileNameAndMixNameStayInTheRecordingsFolder)
{
    PutSineLoop();
    BrevlinMixdownRecordValues& v = app->GetMixdownValues();
    std::snprintf(v.name, sizeof v.name, "../x");
    std::snprintf(v.folderpath, sizeof v.folderpath, "%s", "");
    // The save name and the mix name get the same text, so the expected file name holds whichever
    // of them the mixer uses.
    app->GetSaveName().Assign("a\\b");
    const_cast<KxString&>(app->GetMixName()).Assign("a\\b");
    v.mixdownBars = 4;
    // The low rate keeps the render small: 4 bars of two seconds at 8000 are 64000 frames.
    v.mixdownFrequency = 8000;
    auto* d = Open();
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ(kBrevlinRecordingsFolder, v.folderpath) << "an empty folder becomes the recordings folder";
    d->RenderMixdown(true);
    const std::vector<std::string> files = Files();
    ASSERT_EQ(1u, files.size());
    EXPECT_TRUE(std::regex_match(files[0], std::regex("__xa_b_4b_[0-9]{8}_[0-9]{6}\\.wav"))) << files[0];
}

// Asks for far more than the limit allows: 1000 bars are 2000 seconds, or 88200000 frames of 4
// bytes. The render must end by itself at the limit and still leave a file whose header agrees
// with its length.
TEST_F(MixdownRecordDialogTest, AMixdownBeyondTheFilesSizeFieldsStopsThereWithAValidFile)
{
    PutSineLoop();
    // The real bound is near 2 GiB; the same rule at 100000 bytes.
    VosAppBrevlin::SetRecordingByteLimit(100000);
    BrevlinMixdownRecordValues& v = app->GetMixdownValues();
    v.mixdownFrequency = 44100;
    v.mixdownChannels = 2;
    v.mixdownBars = 1000;
    v.recmode = 0;
    v.format.bitdepth = 16;
    std::snprintf(v.format.primaryformat, sizeof v.format.primaryformat, "WAV");
    auto* d = Open();
    ASSERT_NE(nullptr, d);
    const Settings before = Now();
    const int64_t started = juce::Time::getMillisecondCounter();
    d->RenderMixdown(true);
    // The limit is static and outlives the test. It is put back right after the render, before the
    // ASSERTs below, which could leave the test early and hand the small limit to the next one.
    VosAppBrevlin::SetRecordingByteLimit(0);
    EXPECT_LT(juce::Time::getMillisecondCounter() - started, 20000u) << "the render stops with the file, not after 1000 bars";
    EXPECT_EQ(before, Now());
    const std::vector<std::string> files = Files();
    ASSERT_EQ(1u, files.size());
    const std::string path = Recordings() + "/" + files[0];
    const std::string info = RunTool("soxi '" + path + "' 2>&1");
    EXPECT_EQ("44100", ToolValue(info, "Sample Rate")) << info;
    // Whole blocks of 1024 frames while they fit: 24 blocks of 4096 bytes.
    EXPECT_EQ("24576", RunTool("soxi -s '" + path + "'").substr(0, 5)) << info;
    // 44 bytes of header and 98304 of samples make 98348. A block cut in half, or bytes written
    // after the last whole block, would change this size.
    EXPECT_EQ(44u + 24576u * 4, ReadBytes(path).size()) << "the header tells the data it holds";
}

TEST_F(MixdownRecordDialogTest, CancelChangesNothingAndAnUnwritableFolderRendersNothing)
{
    PutSineLoop();
    auto* d = Open();
    ASSERT_NE(nullptr, d);
    const Settings before = Now();
    // The buttons change places as soon as the question is asked, before anything renders. The
    // cancelled alert therefore has to change them back, which the checks after Escape look at.
    Press(d, "mixdownbutton");
    Pump();
    EXPECT_TRUE(Shown(d, "stopbutton"));
    EXPECT_FALSE(Shown(d, "mixdownbutton"));
    EXPECT_EQ(BrevlinRecordingAlertTexts::kReadyTitle, std::string(app->GetLastAlertHeading().GetText()));
    KxWidget* alert = TopDialog<KxDialog_Alert>();
    ASSERT_NE(nullptr, alert);
    Key(alert, KX_KEY_ESCAPE);
    Pump();
    EXPECT_TRUE(Shown(d, "mixdownbutton"));
    EXPECT_FALSE(Shown(d, "stopbutton"));
    EXPECT_EQ(before, Now());
    EXPECT_TRUE(Files().empty());
    // The stop button only tells.
    Press(d, "mixdownbutton");
    Pump();
    // Pressed while the question of the mixdown is still open. It brings up its own alert and
    // leaves the buttons as they are, so the dialog still counts as busy afterwards.
    Press(d, "stopbutton");
    Pump();
    EXPECT_STREQ(BrevlinMixdownRecordDialog::kStopTitle, app->GetLastAlertHeading().GetText());
    EXPECT_TRUE(Shown(d, "stopbutton"));
    // A folder that cannot be written (a file holds its name): nothing
    // renders, all is back at once, nothing is left behind.
    d->RenderMixdown(false);
    // A plain file under the folder's name makes creating anything below it fail for any user,
    // also for root, whom missing write permission would not stop.
    juce::File(Recordings()).deleteRecursively();
    std::ofstream(Recordings()) << "not a folder";
    // At two seconds a bar this asks for 2000 seconds of sound, so a render that started in spite
    // of the failure would be a long one.
    app->GetMixdownValues().mixdownFrequency = 96000;
    app->GetMixdownValues().mixdownBars = 1000;
    d->RenderMixdown(true);
    EXPECT_EQ(before, Now());
    EXPECT_EQ("not a folder", ReadBytes(Recordings()));
    // Searches all folders below the documents folder, so a WAV file left anywhere in there would
    // be counted beside the loop.
    EXPECT_EQ(1u, juce::File(Doc("")).findChildFiles(juce::File::findFiles, true, "*.wav").size())
        << "only the loop: no recording, no temporary file";
    EXPECT_FALSE(app->GetMixerState().offlineRender);
    EXPECT_FALSE(app->IsMixdownRecording());
    EXPECT_STREQ(VosAppBrevlin::kRecordingFailedTitle, app->GetLastAlertHeading().GetText()) << "and says so";
}

// The first ".." only undoes "x", and the others climb above the starting folder. Such a path has
// to be refused as a whole, before any part of it is created, while the list falls back to the
// recordings folder.
TEST_F(MixdownRecordDialogTest, AFolderThatClimbsOutIsRefusedWithAMessageAndMakesNoFolders)
{
    PutSineLoop();
    juce::File(Recordings()).createDirectory();
    // Gives the recordings folder a known entry. The list showing just this name proves which
    // folder was read, and the same name at the end proves that nothing was added.
    juce::File(Recordings() + "/old.wav").replaceWithText("RIFF");
    BrevlinMixdownRecordValues& v = app->GetMixdownValues();
    std::snprintf(v.folderpath, sizeof v.folderpath, "%s", "x/../../../../../../D");
    auto* d = Open();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(std::vector<std::string>{"old.wav"}, Items(d, "recordingslist")) << "the recordings folder is listed";
    const Settings before = Now();
    d->RenderMixdown(true);
    EXPECT_EQ(before, Now());
    EXPECT_STREQ(VosAppBrevlin::kRecordingFailedTitle, app->GetLastAlertHeading().GetText());
    EXPECT_NE(std::string::npos, std::string(app->GetLastListAlert().GetText()).find("is refused"));
    // Looks for folders that a path followed or rewritten only in part would leave under the
    // documents folder.
    for (const char* made : {"x", "_", "D"}) EXPECT_FALSE(juce::File(Doc(made)).exists()) << made;
    EXPECT_EQ(std::vector<std::string>{"old.wav"}, Files());
}

TEST_F(MixdownRecordDialogTest, LiveRecOkClosesTheDialogWithTheMixerRecording)
{
    PutSineLoop();
    auto* d = Open();
    ASSERT_NE(nullptr, d);
    Press(d, "recordbutton");
    Pump();
    EXPECT_STREQ(BrevlinRecordingAlertTexts::kLiveTitle, app->GetLastAlertHeading().GetText());
    KxWidget* alert = TopDialog<KxDialog_Alert>();
    ASSERT_NE(nullptr, alert);
    Key(alert, KX_KEY_SOFTKEY_OK);
    Pump();
    // The dialog has closed, so d must not be dereferenced from here on; it is only handed to
    // Alive.
    EXPECT_FALSE(Alive(d));
    EXPECT_TRUE(app->IsMixdownRecording());
    EXPECT_TRUE(app->GetMixerState().playing);
    // Ends the take, so that the test does not finish with the mixer still playing and recording.
    app->StopPlayback(true);
}

TEST_F(MixdownRecordDialogTest, AMixWithAFailedCellGetsAnAlertAndNoDialog)
{
    PutSineLoop();
    BrevlinSkin* skin = app->GetMixerState().skin;
    // Marks the loop's cell as failed by hand, with its file still intact. This tests the check
    // made before the dialog opens, apart from the loading itself. The alert names the file
    // without its folders.
    app->GetCellInfo(skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY())->vars.loadFailed = 1;
    EXPECT_EQ(nullptr, Open());
    EXPECT_STREQ(VosAppBrevlin::kMissingContentTitle, app->GetLastAlertHeading().GetText());
    EXPECT_EQ(std::string("Some content of this mix did not load: d_sine440.wav. ") +
                  VosAppBrevlin::kMissingContentAdvice,
              app->GetLastListAlert().GetText());
}

// The peak of a 16-bit WAV file's samples, as a fraction of full scale (0 without data).
double MixdownTestPeak(const std::string& path)
{
    const std::string wav = ReadBytes(path);
    // Looks for the chunk's name instead of counting on a fixed header length. The samples start 8
    // bytes further on, after the four letters and the four-byte size.
    const size_t data = wav.find("data");
    if (data == std::string::npos) return 0.0;
    int32_t peak = 0;
    // Reads to the end of the file and not by the chunk's size, so the samples must be the last
    // thing in it. The low byte comes first; going through int16_t restores the sign and int32_t
    // has room for the largest value: bytes 00 80 are -32768, whose absolute value 32768 gives a
    // peak of 1.0. An odd last byte is ignored.
    for (size_t at = data + 8; at + 1 < wav.size(); at += 2)
        peak = std::max(peak, std::abs(int32_t(int16_t(uint8_t(wav[at]) | (uint8_t(wav[at + 1]) << 8)))));
    return peak / 32768.0;
}

// A loop played from disk or decoded into memory, its file gone or damaged
// after it was read, then mixed down: the mixdown reads it again (its
// format may differ), so nothing it could not read is recorded as silence.
TEST_F(MixdownRecordDialogTest, AFileGoneOrDamagedSinceItWasReadStopsTheMixdownAndIsNamed)
{
    // Both ways of holding a sound are run through all the damages below, since each has its own
    // way back to the file. The damages marked as kept must give a recording; the others must give
    // one alert and no file.
    struct Layout
    {
        const char* kind;
        const char* file;  // under the documents folder
        bool absolute;     // the cell names it by its full path
    } layouts[] = {
        {"streamed", "loops/d_sine440.wav", true},
        {"decoded", "quenvar/brevlin/paks/User_Content/sine440.wav", false},
    };
    struct Damage
    {
        const char* what;
        bool kept;  // what is left still sounds: the recording holds it
    } damages[] = {
        {"deleted", false},         {"folder renamed", false},   {"no read permission", false},
        {"a link to itself", false}, {"cut in its header", false}, {"replaced by a folder", false},
        {"replaced by a FIFO", false}, {"cut in its data", true},  {"replaced by another sound", true},
    };
    BrevlinMixdownRecordValues& v = app->GetMixdownValues();
    v.mixdownFrequency = 22050;
    v.mixdownBars = 1;
    v.recmode = 0;
    BrevlinSkin* skin = app->GetMixerState().skin;
    const int32_t column = skin->GetFirstTrackCellX(), row = skin->GetFirstTrackCellY();
    for (const Layout& layout : layouts)
        for (const Damage& damage : damages)
        {
            SCOPED_TRACE(std::string(layout.kind) + ", " + damage.what);
            if (std::string(damage.what) == "no read permission" && geteuid() == 0) continue;  // root reads it
            const std::string file = Doc(layout.file);
            const std::string folder = file.substr(0, file.rfind('/'));
            // Removes what the round before left behind: a link, a FIFO, a folder in the file's
            // place or a recording. The "_old" folder has to go as well, because a rename onto a
            // folder that is not empty fails.
            juce::File(folder).deleteRecursively();
            juce::File(folder + "_old").deleteRecursively();
            juce::File(Recordings()).deleteRecursively();
            // The cell must load while the file is still whole, and the damage comes after. In the
            // other order the cell would already be marked as failed, and the mixer would show its
            // alert instead of opening the dialog.
            PutSineLoopAt(layout.file, layout.absolute ? file : layout.file);
            const std::string what = damage.what;
            if (what == "deleted") std::remove(file.c_str());
            if (what == "folder renamed") ASSERT_EQ(0, std::rename(folder.c_str(), (folder + "_old").c_str()));
            if (what == "no read permission") chmod(file.c_str(), 0);
            if (what == "a link to itself")
            {
                std::remove(file.c_str());
                // Opening a link that points at itself fails with an error, although the name
                // still exists in the folder.
                ASSERT_EQ(0, symlink(file.c_str(), file.c_str()));
            }
            // 30 bytes end inside the 44-byte header, so the description of the format is
            // incomplete and no samples are left.
            if (what == "cut in its header") ASSERT_EQ(0, truncate(file.c_str(), 30));
            if (what == "replaced by a folder")
            {
                std::remove(file.c_str());
                ASSERT_EQ(0, mkdir(file.c_str(), 0755));
            }
            if (what == "replaced by a FIFO")
            {
                std::remove(file.c_str());
                // A plain open for reading waits on a FIFO until someone opens it for writing.
                // Nobody does here, so this round would hang if the mixdown opened the file that
                // way.
                ASSERT_EQ(0, mkfifo(file.c_str(), 0644));
            }
            // Keeps the header and 88200 samples of two bytes, 176444 bytes together. The header
            // is not touched, so the sizes in it still tell of the full length.
            if (what == "cut in its data") ASSERT_EQ(0, truncate(file.c_str(), 44 + 88200 * 2));
            if (what == "replaced by another sound")
            {
                std::string wav = SineWavBytes();
                // Halves the high byte of the 16-bit samples from the end of the header on, which
                // roughly halves the volume: 0x4000 becomes 0x2000. Length and format stay the
                // same, so only the sound differs from what the cell read.
                for (size_t at = 44; at + 1 < wav.size(); at += 2) wav[at + 1] = char(int8_t(wav[at + 1]) / 2);
                std::ofstream(file, std::ios::binary) << wav;
            }
            auto* d = Open();
            ASSERT_NE(nullptr, d) << "the cell still holds what it read";
            const Settings before = Now();
            // The heading keeps the last alert's text after that alert has closed. It is emptied
            // so that a title seen after the render must come from this round, and so that the
            // kept rounds can expect it to be empty.
            const_cast<KxString&>(app->GetLastAlertHeading()).Clear();
            d->RenderMixdown(true);
            EXPECT_EQ(before, Now());
            EXPECT_FALSE(app->GetMixerState().offlineRender);
            EXPECT_FALSE(app->IsMixdownRecording());
            EXPECT_TRUE(Shown(d, "mixdownbutton"));
            const std::vector<std::string> files = Files();
            if (damage.kept)
            {
                ASSERT_EQ(1u, files.size());
                EXPECT_GT(MixdownTestPeak(Recordings() + "/" + files[0]), 0.05) << "what is left is heard";
                EXPECT_STREQ("", app->GetLastAlertHeading().GetText());
                EXPECT_EQ(0, app->GetCellInfo(column, row)->vars.loadFailed);
            }
            else
            {
                EXPECT_TRUE(files.empty()) << "no recording, no temporary file: " << (files.empty() ? "" : files[0]);
                EXPECT_STREQ(VosAppBrevlin::kMissingContentTitle, app->GetLastAlertHeading().GetText());
                const std::string name = std::string(layout.file).substr(std::string(layout.file).rfind('/') + 1);
                EXPECT_EQ("Some content of this mix did not load: " + name + ". " +
                              VosAppBrevlin::kMissingContentNothingRecorded,
                          app->GetLastListAlert().GetText());
                EXPECT_EQ(1, CountShown<KxDialog_Alert>()) << "one message, not one per load";
                EXPECT_EQ(1, app->GetCellInfo(column, row)->vars.loadFailed) << "the cell is marked";
            }
            // Closes the alerts from the top down until none is left. The next round counts the
            // alerts shown and has to start from zero.
            while (KxDialog_Alert* alert = TopDialog<KxDialog_Alert>())
            {
                Key(alert, KX_KEY_ESCAPE);
                Pump();
            }
            d->Close();
            Pump();
            // Gives back the permission taken in one of the rounds. The result is not looked at,
            // because in other rounds there is no file left under this name.
            chmod(file.c_str(), 0644);
        }
}

// The peaks of a 16-bit WAV file's samples before and after a point (a
// fraction of its data), leaving a margin either side; {0, 0} without data.
std::pair<double, double> MixdownTestPeaksAround(const std::string& path, double at)
{
    const std::string wav = ReadBytes(path);
    const size_t data = wav.find("data");
    if (data == std::string::npos) return {0.0, 0.0};
    // Counts 16-bit values, with the channels taken together. Dividing a position by this count
    // gives the fraction of the take, whatever the number of channels.
    const size_t samples = (wav.size() - data - 8) / 2;
    int32_t peak[2] = {0, 0};
    for (size_t i = 0; i < samples; ++i)
    {
        const double where = double(i) / double(samples);
        // A change of content need not fall on the exact sample. With the point at 0.35,
        // everything between 0.30 and 0.40 is left out, so neither peak is spoilt by the passage
        // from one state to the other.
        if (std::abs(where - at) < 0.05) continue;
        const size_t byte = data + 8 + i * 2;
        const int32_t v = std::abs(int32_t(int16_t(uint8_t(wav[byte]) | (uint8_t(wav[byte + 1]) << 8))));
        int32_t& p = peak[where < at ? 0 : 1];
        p = std::max(p, v);
    }
    return {peak[0] / 32768.0, peak[1] / 32768.0};
}

// A 32-bit float WAV of a 440 Hz sine (mono, 44100 Hz, one second).
std::string FloatWavBytes()
{
    std::string wav = "RIFF";
    // Both helpers write the lowest byte first, as WAV requires: 44100 is 0xAC44 and comes out as
    // 44 AC 00 00.
    auto u32 = [&wav](uint32_t v) { for (int i = 0; i < 4; ++i) wav += char(v >> (8 * i)); };
    auto u16 = [&wav](uint32_t v) { for (int i = 0; i < 2; ++i) wav += char(v >> (8 * i)); };
    const uint32_t frames = 44100;
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of header and 44100 * 4 =
    // 176400 bytes of samples give 176436.
    u32(36 + frames * 4);
    wav += "WAVEfmt ";
    // In order: length of the format chunk, format tag 3 for floating point, one channel, the
    // rate, bytes per second, bytes per frame and bits per sample. The file is well formed, so a
    // reader that turns it down does so for its kind and not for damage.
    u32(16), u16(3), u16(1), u32(44100), u32(44100 * 4), u16(4), u16(32);
    wav += "data";
    u32(frames * 4);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float v = 0.25f * std::sin(2.0f * float(M_PI) * 440.0f * float(i) / 44100.0f);
        uint32_t bits = 0;
        // Copies the bits of the float into an integer. Reading them through a cast pointer would
        // be undefined behaviour in C++.
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    return wav;
}

// A live recording is what played, kept whatever happens to content in the
// middle of it: a file gone meanwhile is heard from memory; a cell that held
// it and is loaded again goes silent from there and is named when the take
// ends; a pick that does not load (damaged, a kind the reader refuses) is
// told once, at the pick, and the take keeps every other track.
TEST_F(MixdownRecordDialogTest, ALiveTakeIsKeptWhateverContentFailsInItsMiddle)
{
    // soundsAfter only counts for the audio takes, since a MIDI file has no samples to measure. A
    // row either removes the loop's file or picks a bad one, so the alert expected in the middle
    // and the one at the end do not mix.
    struct Case
    {
        const char* what;
        int32_t recmode;       // 0 audio, 1 MIDI
        bool remove;           // the loop's file deleted mid-take
        bool reload;           // the loop's cell loaded again then
        const char* pick;      // a file picked then into an empty cell (under the documents folder)
        bool soundsAfter;      // the loop is heard after that point
        bool namedAtTheEnd;    // "Content missing" names the loop when the take ends
    } cases[] = {
        {"gone only", 0, true, false, nullptr, true, false},
        {"gone and loaded again", 0, true, true, nullptr, false, true},
        {"a damaged pick", 0, false, false, "quenvar/brevlin/paks/User_Content/Broken.wav", true, false},
        {"a 32-bit float pick", 0, false, false, "quenvar/brevlin/paks/User_Content/Float.wav", true, false},
        {"a damaged streamed pick", 0, false, false, "loops/Broken.wav", true, false},
        {"a damaged pick, MIDI take", 1, false, false, "quenvar/brevlin/paks/User_Content/Broken.wav", true, false},
        {"gone and loaded again, MIDI take", 1, true, true, nullptr, false, true},
    };
    home.MakeFolder("Documents/quenvar/brevlin/paks/User_Content");
    home.MakeFolder("Documents/loops");
    // The length 20 is needed because the literal contains zero bytes; without it the string would
    // end after the first size byte. The format chunk announces 16 bytes, but only the letter x
    // follows, so its fields make no sense and no data chunk comes.
    const std::string damaged = std::string("RIFF\x24\x00\x10\x00WAVEfmt \x10\x00\x00\x00", 20) + std::string(4000, 'x');
    std::ofstream(Doc("quenvar/brevlin/paks/User_Content/Broken.wav"), std::ios::binary) << damaged;
    std::ofstream(Doc("loops/Broken.wav"), std::ios::binary) << damaged;
    std::ofstream(Doc("quenvar/brevlin/paks/User_Content/Float.wav"), std::ios::binary) << FloatWavBytes();
    // The takes play in real time (the null device, paced by the clock), so
    // their middle is reached with seconds to spare.
    ScopedEnv clocked;
    clocked.Set("GEMVANE_AUDIO", "null");
    BrevlinMixdownRecordValues& v = app->GetMixdownValues();
    v.numberbars2 = 1;  // the loop's length: it sounds through the take
    std::snprintf(v.folderpath, sizeof v.folderpath, "%s", kBrevlinRecordingsFolder);
    BrevlinMixerState& s = app->GetMixerState();
    const int32_t column = s.skin->GetFirstTrackCellX(), row = s.skin->GetFirstTrackCellY();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::File(Recordings()).deleteRecursively();
        PutSineLoop();
        // Empties the cell below the loop, where an earlier round may have left its failed pick.
        // Otherwise that mark could be taken for this round's.
        app->SetCellContentByName(column, row + 1, "");
        v.recmode = c.recmode;
        const_cast<KxString&>(app->GetLastAlertHeading()).Clear();
        app->StartMixdownRecording(0);
        ASSERT_TRUE(app->IsMixdownRecording());
        // About a third through, with the clock held (nothing renders), the
        // file goes and the cells change as the screen would change them.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // A total of 0 means that the take has not set its length yet. After that the loop waits
        // until at most two thirds are left: of 300000 bytes, until 200000 remain, which makes the
        // point 1 - 200000 / 300000 = 0.33.
        while ((s.bytesToRecord <= 0 || s.bytesLeftToRecord.load() > s.bytesToRecord * 2 / 3) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kxwave::HoldNullClock(true);
        // Asking for the hold is not enough, as a block may still be on its way. Once a stream
        // reports that it is held, the count of bytes left stands still and the changes below all
        // fall on one point of the take.
        while (kxwave::NullClockHeldStreams() < 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int64_t left = s.bytesLeftToRecord.load();
        const double at = s.bytesToRecord > 0 ? 1.0 - double(left) / double(s.bytesToRecord) : 0.0;
        // The file has to go before the cell is loaded again, or the reload would find it and
        // succeed.
        if (c.remove) std::remove(Doc("loops/d_sine440.wav").c_str());
        if (c.reload) app->LoadCellContent(column, row);
        // Picks under "quenvar" are passed as relative names, the ones under "loops" by their full
        // path, as in the two layouts above. The temporary string from Doc lives until the call
        // returns, so its c_str() stays valid that long.
        if (c.pick) app->SetCellContentByName(column, row + 1, c.pick[0] == 'q' ? c.pick : Doc(c.pick).c_str());
        // The clock is released before the ASSERTs, since one that fails leaves the test at once
        // and would leave the clock held for whatever runs next.
        kxwave::HoldNullClock(false);
        ASSERT_GT(left, 0) << "still recording";
        // With the margin of 0.05 taken off, this leaves at least 0.15 of the take in which to
        // measure the first peak.
        ASSERT_GT(at, 0.2) << "the take has a part before";
        Pump();
        EXPECT_EQ(c.pick ? 1 : 0, CountShown<KxDialog_Alert>()) << "one alert for one failed pick";
        if (c.pick)
        {
            EXPECT_STREQ("Problem loading file", app->GetLastAlertHeading().GetText());
            EXPECT_NE(std::string::npos, std::string(app->GetLastListAlert().GetText()).find(c.pick));
            EXPECT_EQ(1, app->GetCellInfo(column, row + 1)->vars.loadFailed) << "the picked cell is marked";
        }
        while (KxDialog_Alert* alert = TopDialog<KxDialog_Alert>())
        {
            Key(alert, KX_KEY_ESCAPE);
            Pump();
        }
        // Emptied again after the pick's alert was checked, so that the checks at the end see only
        // what the end of the take raises.
        const_cast<KxString&>(app->GetLastAlertHeading()).Clear();
        // Carries the rest of the take by hand: a turn handles messages, writes the chunks
        // recorded so far and then lets the mixer end the take if it is done.
        while (app->IsMixdownRecording() && std::chrono::steady_clock::now() < until)
        {
            Pump(10);
            app->WriteRecordedChunks();
            app->EndMixdownWhenDone();
        }
        ASSERT_FALSE(app->IsMixdownRecording());
        const std::vector<std::string> files = Files();
        ASSERT_EQ(1u, files.size()) << "the take is kept";
        const std::string path = Recordings() + "/" + files[0];
        if (c.recmode == 1)
            EXPECT_EQ("MThd", ReadBytes(path).substr(0, 4));
        else
        {
            const std::pair<double, double> peaks = MixdownTestPeaksAround(path, at);
            EXPECT_GT(peaks.first, 0.05) << "heard before the middle";
            if (c.soundsAfter)
                EXPECT_GT(peaks.second, 0.05) << "heard after the middle";
            else
                EXPECT_LT(peaks.second, 0.01) << "silent after the middle";
        }
        if (c.namedAtTheEnd)
        {
            EXPECT_EQ(1, CountShown<KxDialog_Alert>());
            EXPECT_STREQ(VosAppBrevlin::kMissingContentTitle, app->GetLastAlertHeading().GetText());
            EXPECT_EQ(std::string("Some content of this mix did not load: d_sine440.wav. ") +
                          VosAppBrevlin::kContentLostWhileRecording,
                      app->GetLastListAlert().GetText());
        }
        else
        {
            EXPECT_EQ(0, CountShown<KxDialog_Alert>()) << app->GetLastListAlert().GetText();
            EXPECT_STREQ("", app->GetLastAlertHeading().GetText());
        }
        // Stops the mixer and closes what is open, so that the next round starts its take from
        // rest with no alert counted twice.
        app->StopPlayback(true);
        while (KxDialog_Alert* alert = TopDialog<KxDialog_Alert>())
        {
            Key(alert, KX_KEY_ESCAPE);
            Pump();
        }
    }
}

TEST_F(MixdownRecordDialogTest, DeleteReselectsAndAFailedDeleteSaysSo)
{
    MakeFile("a.wav", 30);
    MakeFile("b.wav", 20);
    MakeFile("c.wav", 10);
    // The youngest file of all, so it would stand first if the list did not leave out other kinds
    // of files.
    MakeFile("notes.txt", 5);
    auto* d = Open();
    ASSERT_NE(nullptr, d);
    auto name = [&]() {
        const std::string s = Selected(d, "recordingslist");
        return s.substr(s.rfind('/') + 1);
    };
    EXPECT_EQ(3u, Items(d, "recordingslist").size()) << "newest first, content only";
    EXPECT_EQ("c.wav", name());
    // Presses delete and answers the question. An ASSERT in a lambda returns from the lambda only,
    // so after a failure here the test goes on with its next step.
    auto remove = [&](bool ok) {
        Press(d, "deletebutton");
        Pump();
        KxWidget* alert = TopDialog<KxDialog_Alert>();
        ASSERT_NE(nullptr, alert);
        Key(alert, ok ? KX_KEY_SOFTKEY_OK : KX_KEY_ESCAPE);
        Pump();
    };
    // The order is c.wav, b.wav, a.wav. With index 2 gone no entry follows, so the selection has
    // to move back to index 1, b.wav.
    List(d, "recordingslist")->SetSelectedIndex(2);  // a.wav, the last
    remove(true);
    EXPECT_EQ((std::vector<std::string>{"b.wav", "c.wav", "notes.txt"}), Files());
    EXPECT_EQ("b.wav", name()) << "the one before the last";
    // An entry that cannot go (a folder with a file took its name).
    juce::File(Recordings() + "/b.wav").deleteFile();
    // A folder that still holds a file cannot be removed by a simple delete. This makes the
    // deletion fail also for root, where a write protection would not.
    home.MakeFolder("Documents/quenvar/brevlin/recordings/b.wav");
    std::ofstream(Recordings() + "/b.wav/inner") << "x";
    remove(true);
    EXPECT_NE(std::string::npos, std::string(app->GetLastListAlert().GetText()).find("write protected"));
    EXPECT_TRUE(juce::File(Recordings() + "/b.wav/inner").exists());
    EXPECT_EQ("b.wav", name()) << "the list stays";
    if (KxWidget* message = TopDialog<KxDialog_Alert>()) Key(message, KX_KEY_ESCAPE);
    Pump();
    juce::File(Recordings() + "/b.wav").deleteRecursively();
    std::ofstream(Recordings() + "/b.wav") << "x";
    remove(true);
    List(d, "recordingslist")->SetSelectedIndex(0);
    remove(true);
    EXPECT_EQ((std::vector<std::string>{"notes.txt"}), Files());
    EXPECT_TRUE(Items(d, "recordingslist").empty()) << "the only one gone leaves an empty list";
    Press(d, "deletebutton");
    Pump();
    EXPECT_EQ(nullptr, TopDialog<KxDialog_Alert>()) << "nothing selected, nothing asked";
}

TEST_F(MixdownRecordDialogTest, RenameKeepsTheExtensionAndNeverReplacesAFile)
{
    MakeFile("take.wav", 10);
    auto* d = Open();
    ASSERT_NE(nullptr, d);
    BrevlinRecordingsList* list = d->GetRecordings();
    ASSERT_NE(nullptr, list);
    // The cases build on each other, as the file left by one is the one renamed by the next. The
    // same text "../up" is entered twice: Escape drops it, and OK accepts it as "__up". An empty
    // name with OK leaves the file as it was.
    struct Case
    {
        const char* entered;
        bool accepted;
        std::vector<std::string> files;
        const char* selected;
    } cases[] = {
        {"final", true, {"final.wav"}, "final.wav"},
        {"../up", false, {"final.wav"}, "final.wav"},
        {"../up", true, {"__up.wav"}, "__up.wav"},
        {"", true, {"__up.wav"}, "__up.wav"},
    };
    for (const Case& c : cases)
    {
        Press(d, "renamebutton");
        Pump();
        auto* entry = TopDialog<KxDialog_EditTextDialog>();
        ASSERT_NE(nullptr, entry) << c.entered;
        KxGadget* text = entry->FindGadget("textedit");
        ASSERT_NE(nullptr, text);
        EXPECT_STREQ("Set Recording Name", entry->FindText("titletext")->GetText());
        const std::string shown = Selected(d, "recordingslist");
        const std::string base = shown.substr(shown.rfind('/') + 1);
        EXPECT_EQ(base.substr(0, base.rfind('.')), text->GetText()) << "the name without extension";
        text->SetText(c.entered);
        // OK and Escape take the same path up to here, so a cancelled entry has really had its
        // text changed before it is dropped.
        Key(entry, c.accepted ? KX_KEY_SOFTKEY_OK : KX_KEY_ESCAPE);
        Pump();
        EXPECT_EQ(c.files, Files()) << c.entered;
        const std::string s = Selected(d, "recordingslist");
        EXPECT_EQ(c.selected, s.substr(s.rfind('/') + 1)) << c.entered;
    }
    // Onto an existing file: both stay.
    MakeFile("final.wav", 100);
    // The file was made without the dialog's doing; the list has to read the folder again to know
    // of it.
    list->Scan();
    Press(d, "renamebutton");
    Pump();
    auto* entry = TopDialog<KxDialog_EditTextDialog>();
    ASSERT_NE(nullptr, entry);
    entry->FindGadget("textedit")->SetText("final");
    Key(entry, KX_KEY_SOFTKEY_OK);
    Pump();
    EXPECT_EQ((std::vector<std::string>{"__up.wav", "final.wav"}), Files());
    EXPECT_EQ("x", ReadBytes(Recordings() + "/final.wav"));
}

TEST_F(MixdownRecordDialogTest, MailSendsTheSelectionOrIsHidden)
{
    MakeFile("song.wav", 10);
    auto* d = Open();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(Unlabelled(KX_KEY_SOFTKEY_OK, KX_KEY_SOFTKEY_OK), Keys());
    // The two kinds always show opposite states.
    auto checked = [&](const char* name) { return static_cast<KxGadget_Toggle*>(d->FindCheckbox(name))->IsChecked(); };
    // Both checkboxes act on the one recmode, so pressing either of them switches to the other
    // kind: the four presses take it through 1, 0, 1, 0. Pressing the one that is already on
    // therefore turns it off and the other on.
    Press(d, "midirecord");
    EXPECT_EQ(1, app->GetMixdownValues().recmode);
    EXPECT_FALSE(checked("audiorecord"));
    Press(d, "midirecord");
    EXPECT_EQ(0, app->GetMixdownValues().recmode);
    EXPECT_TRUE(checked("audiorecord"));
    Press(d, "audiorecord");
    EXPECT_EQ(1, app->GetMixdownValues().recmode);
    EXPECT_TRUE(checked("midirecord"));
    Press(d, "audiorecord");
    EXPECT_EQ(0, app->GetMixdownValues().recmode);
    EXPECT_TRUE(Shown(d, "emailbutton"));
    EXPECT_FALSE(Shown(d, "clipboardbutton"));
    EXPECT_FALSE(Shown(d, "clipboardtext"));
    Press(d, "emailbutton");
    ASSERT_EQ(1u, g_mails.size());
    EXPECT_EQ("Brevlin recording|Attached recording made by Brevlin|" + Recordings() + "/song.wav", g_mails[0]);
    Key(d, KX_KEY_ESCAPE);
    Pump();
    EXPECT_FALSE(Alive(d));
    // Changed while no dialog is open, then looked at in a newly opened one. The switch is static,
    // which is why it is turned on again at the end.
    VosAppBrevlin::SetMailAvailable(false);
    d = Open();
    ASSERT_NE(nullptr, d);
    EXPECT_FALSE(Shown(d, "emailbutton"));
    EXPECT_FALSE(Shown(d, "emailtext"));
    VosAppBrevlin::SetMailAvailable(true);
}

TEST_F(MixdownRecordDialogTest, AnswersOfAGoneDialogDoNothing)
{
    MakeFile("keep.wav", 10);
    auto* d = Open();
    ASSERT_NE(nullptr, d);
    // Leaves the question of the mixdown open and puts the one of the deletion over it. The dialog
    // then closes beneath both, so their answers arrive when the dialog that asked no longer
    // exists.
    Press(d, "mixdownbutton");
    Pump();
    KxWidget* ready = TopDialog<KxDialog_Alert>();
    ASSERT_NE(nullptr, ready);
    Press(d, "deletebutton");  // a second question over the first
    Pump();
    d->Close();
    Pump();
    ASSERT_FALSE(Alive(d));
    // Both alerts answered OK after their dialog went: the file goes (the
    // mixer's part), nothing reaches the dialog.
    while (KxWidget* alert = TopDialog<KxDialog_Alert>())
    {
        Key(alert, KX_KEY_SOFTKEY_OK);
        Pump();
    }
    // OK to the mixdown's question would normally start the render. With the dialog gone it must
    // start nothing, neither an offline render nor a recording.
    EXPECT_FALSE(app->GetMixerState().offlineRender);
    EXPECT_FALSE(app->IsMixdownRecording());
}

TEST_F(MixdownRecordDialogTest, TheMixerClosesAnOpenDialogBeforeItGoes)
{
    auto* d = Open();
    ASSERT_NE(nullptr, d);
    Press(d, "settingsbutton");
    Pump();
    Press(d, "recordbutton");
    Pump();
    // Destroys the mixer while the dialogs and the alert still refer to it. There is nothing left
    // to ask afterwards: the test passes if it gets past this line, and neither app nor d may be
    // used below it.
    component.reset();  // the mixer goes with both dialogs and an alert open
    SUCCEED();
}
}  // namespace mixdown_record_dialog_test
