// Microphone recordings of the mixer on the offline input, which feeds a
// known sine: the count-in on the engine's bar boundaries, the length in
// bars, latency compensation, the file's frames and content, the metadata
// file, the recording put into its cell, a device that cannot play while it
// records, and names from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "mixer/app/AudioCapture.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/BrevlinRecordingNames.h"
#include "platform/KxWave.h"
#include "tests/common/ScopedFileSizeLimit.h"
#include "tests/mixer/engine/EngineTestSupport.h"

namespace
{
using namespace engine_test;

// Drives microphone recordings through the application. The fixture feeds a 1 kHz sine, makes the
// capture and sets two bars, a one-bar count-in and no latency. With a count-in the capture starts
// on hold; rendering blocks runs the count-in down, the block holding the bar boundary releases
// the capture, and it then fills by itself while the test polls for its end. The microphone values
// are read at the start, so tests change them before it, and run the duplex probe first if the mix
// is to play on. The last tests check the functions that build names and messages, without an
// application.
std::string MicTestRead(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
    // empty string, so a missing metadata file shows up as a failed comparison in the caller.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder that cannot be opened gives an empty list, the same as an empty folder. Callers compare
// the whole list, so a leftover file fails them as surely as a lost one.
std::vector<std::string> MicTestListing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        // Names that begin with a dot are left out, which drops the "." and ".." entries and
        // hidden files too.
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    // readdir promises no order; sorting makes the list comparable with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

class MicRecording : public Engine
{
protected:
    // The order matters: the signal is set before the capture is made, because without a signal
    // CreateCapture leaves the input session null and the assertions below stop the test.
    void SetUp() override
    {
        // tzset makes the C library take up the new TZ, so local time is UTC wherever the test
        // runs.
        m_env.Set("TZ", "UTC");
        tzset();
        kxwave::SetInputSignal(1000.0, 0.5);
        Engine::SetUp();
        app->CreateCapture();
        capture = app->GetCapture();
        ASSERT_NE(nullptr, capture);
        ASSERT_NE(nullptr, capture->GetInputSession());
        BrevlinMicRecordValues& mic = app->GetMicValues();
        mic.SetRecordBars(2);
        mic.countdownbarszero = 1;
        mic.latency = 0;
        SetWavRecording(mic, 1, "Recordings", "take");
        capture->SetInputFxEnabled(false);  // the sine as it comes
    }
    // Undoes the set-up from the recording outwards: the capture stops and the cell lets go while
    // the application still exists, then the engine goes. The input signal is reset last because
    // it belongs to no fixture object and would carry over into the next test.
    void TearDown() override
    {
        app->StopMicRecording(0);
        // The recording's cell lets go of its stream (the fixture only forgets the cells' objects).
        app->SetCellContentByName(Column(1), Row(2), app->GetMessageText(480));
        Engine::TearDown();
        kxwave::SetInputSignal(0.0, 0.0);
    }
    // The app's own engine server, given the block format.
    void UseAppServer()
    {
        // The server pointer is null while the mix is stopped, so call this after StartPlayback or
        // after a recording start that plays the mix.
        auto* own = static_cast<BrevlinSvr*>(State().server);
        ASSERT_NE(nullptr, own);
        // One block is kFrames stereo frames: 1024 frames are 2048 samples, and at 4 bytes each
        // 8192 bytes.
        const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), kRate, 2, kFrames, kFrames * 2,
                                 kFrames * 8};
        if (!own->HasFormat()) own->GetUnit()->SetFormat(&format);
        // Borrowed from the server, not owned: RenderApp needs this call first, and needs it again
        // once the application has another server.
        m_unit = own->GetUnit();
    }
    // Moves the application's engine on by whole blocks, and with it the count-in. The sound is
    // thrown away: every block overwrites the same buffer.
    void RenderApp(int32_t blocks)
    {
        std::vector<int32_t> block(kFrames * 2);
        VosFxBlockInfo info{};
        info.size = sizeof info;
        for (int32_t b = 0; b < blocks; ++b) m_unit->Process(block.data(), &info);
    }
    // The capture reaches its length without any rendering by the test, so this only polls. The 60
    // seconds bound a capture that never gets there; the caller then fails on the false result.
    bool WaitForLength()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!capture->ReachedMaximum() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Asked once more after the loop, so a length reached right at the deadline still counts.
        return capture->ReachedMaximum();
    }
    // Column and Row turn cell and track numbers from 0 into skin coordinates. Cell takes the
    // track first, so Column(1), Row(2) is the same cell as Cell(2, 1).
    int32_t Column(int32_t cell) const { return skin->GetFirstTrackCellX() + cell; }
    int32_t Row(int32_t track) const { return skin->GetFirstTrackCellY() + track; }

    // Belongs to the application; a test that calls CreateCapture again has to fetch it again.
    AudioCapture* capture = nullptr;
    VosFxP* m_unit = nullptr;
    ScopedEnv m_env;
};

TEST_F(MicRecording, IntoACellFromAStoppedMixAfterOneBarForTwoBars)
{
    // The probe's result is kept: with 1 the mix may play during the recording, while without the
    // probe the start would stop it.
    EXPECT_EQ(1, capture->TestDuplex());
    // Latency compensation also skips the input device's first blocks, which
    // its start may leave out of step with the rest.
    app->GetMicValues().latency = 100;
    app->SetRecordTargetCell(Column(1), Row(2));
    ASSERT_EQ(0, app->StartMicRecording());
    EXPECT_TRUE(State().playing) << "the count-in starts the mix";
    // One bar at 120 bpm and 44100 Hz, 88200 frames, and nothing of it is rendered yet.
    EXPECT_EQ(kBar, State().countInLeft.load());
    EXPECT_TRUE(capture->GetHold());
    EXPECT_EQ(2 * kBar, capture->GetMaxFrames());
    // 100 ms at 44100 Hz are 4410 frames. They are skipped, not taken off the length, which stays
    // two bars.
    EXPECT_EQ(4410, capture->GetSkipFrames());
    EXPECT_TRUE(Cell(2, 1)->vars.content.IsEmpty()) << "empty while it is recorded";
    UseAppServer();
    // 88064 frames are 136 short of the bar's 88200, so the hold must still be on and no byte
    // written.
    RenderApp(kBar / kFrames);  // 86 blocks: 88064 frames
    EXPECT_TRUE(capture->GetHold());
    EXPECT_EQ(0, capture->GetBytesWritten());
    // Block 87 covers frames 88064 to 89087 and so contains frame 88200, where the count-in runs
    // out.
    RenderApp(1);  // the block holding the bar boundary
    EXPECT_FALSE(capture->GetHold());
    EXPECT_EQ(0, State().countInLeft.load());
    ASSERT_TRUE(WaitForLength());
    // The application's step for a capture that has reached its length: it closes the recording,
    // writes the metadata and fills the cell, all checked below.
    app->EndMicRecordingWhenDone();
    EXPECT_FALSE(capture->IsActive());

    const std::string path = app->GetRecordingPath().GetText();
    // Prefix and mix name join without a separator, followed by the bars, the date and the time.
    const std::regex form(".*/Documents/Recordings/take" + std::string(app->GetMixName().GetText()) +
                          "_2b_[0-9]{8}_[0-9]{6}\\.wav");
    EXPECT_TRUE(std::regex_match(path, form)) << path;
    int32_t channels = 0;
    const std::vector<int16_t> x = ReadWav(path, &channels);
    EXPECT_EQ(1, channels);
    ASSERT_EQ(size_t(2 * kBar), x.size()) << "exactly two bars";
    // Counts the silent frames at the front. Up to 8192 of them, about 186 ms, are accepted; the
    // sine has to begin within that.
    size_t onset = 0;
    while (onset < x.size() && x[onset] == 0) ++onset;
    EXPECT_LE(onset, 8192u);
    // A 1 kHz sine at half scale: x[n+1] + x[n-1] = 2 cos(w) x[n].
    const double c = 2.0 * std::cos(2.0 * M_PI * 1000.0 / kRate);
    // A frame lost or repeated inside the recording breaks the sine's recurrence, while rounding
    // to 16 bits leaves an error of only a few units. The limit of 200 lies between the two.
    double worst = 0.0;
    int peak = 0;
    size_t worstAt = 0;
    // Starts two frames after the onset so that x[n - 1] is already part of the sine, and ends one
    // early for x[n + 1].
    for (size_t n = onset + 2; n + 1 < x.size(); ++n)
    {
        const double e = std::fabs(x[n + 1] + x[n - 1] - c * x[n]);
        // Has to come before the maximum is updated; afterwards e could no longer exceed worst and
        // the position would stay 0.
        if (e > worst) worstAt = n;
        worst = std::max(worst, e);
        peak = std::max(peak, std::abs(int(x[n])));
    }
    EXPECT_LT(worst, 200.0) << "at frame " << worstAt << " of " << x.size() << ", onset " << onset;
    // Half of 32768 is 16384. The recurrence holds at any amplitude, so the level needs its own
    // check.
    EXPECT_NEAR(16384, peak, 600);

    // The metadata file beside it, with tempo and root after a normal end.
    const std::string meta = MicTestRead(path.substr(0, path.size() - 4) + "_brevlin.xml");
    const std::string name = path.substr(path.find("Recordings/"));
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<brevlin_meta\n  path=\"" + name + "\"\n  tempo=\"120\"\n  root=\"" +
                  app->GetMixRootName() + "\"\n> </brevlin_meta>\n",
              meta);
    EXPECT_STREQ(path.c_str(), Cell(2, 1)->vars.content.GetText()) << "the cell holds the recording";
}

// The count-in is measured from the mix's position, not from the start of the recording. After 10
// blocks, 10240 frames, one bar leaves 88200 - 10240 = 77960 frames, and two bars leave 166160.
TEST_F(MicRecording, ThePlayingMixsCountInEndsOnItsBarBoundary)
{
    capture->TestDuplex();
    app->StartPlayback(0, true);
    UseAppServer();
    RenderApp(10);
    struct Case
    {
        int32_t countIn;
        int32_t latencyMs;
        int32_t bars;
        int32_t left;
        int32_t skip;
        int32_t maxFrames;
    } cases[] = {
        {1, 0, 2, kBar - 10 * kFrames, 0, 2 * kBar},
        {2, 50, 1, 2 * kBar - 10 * kFrames, 2205, kBar},
        {1, 0, 0, kBar - 10 * kFrames, 0, kBar},  // 0 bars are stored as 1
    };
    // Nothing is rendered between the cases, so each one starts from the same position of 10240
    // frames.
    for (const Case& c : cases)
    {
        app->GetMicValues().countdownbarszero = c.countIn;
        app->GetMicValues().latency = c.latencyMs;
        app->SetRecordBars(c.bars);
        ASSERT_EQ(0, app->StartMicRecording());
        EXPECT_EQ(c.left, State().countInLeft.load()) << c.countIn;
        EXPECT_EQ(c.skip, app->GetLatencyFrames());
        EXPECT_EQ(c.skip, capture->GetSkipFrames());
        EXPECT_EQ(c.maxFrames, capture->GetMaxFrames());
        EXPECT_TRUE(capture->GetHold());
        // Stopping during the count-in must clear what is left of it, or the next case would start
        // with a remainder.
        app->StopMicRecording(1);
        EXPECT_EQ(0, State().countInLeft.load());
    }
}

TEST_F(MicRecording, StartingThePlayingMixAgainStopsTheRecording)
{
    capture->TestDuplex();
    app->StartPlayback(0, true);
    UseAppServer();
    ASSERT_EQ(0, app->StartMicRecording());
    ASSERT_TRUE(capture->IsActive());
    // A start while the mix plays ends the recording but leaves the mix playing.
    app->StartPlayback(0, true);
    EXPECT_FALSE(capture->IsActive());
    EXPECT_TRUE(State().playing);
}

TEST_F(MicRecording, ADeviceThatCannotPlayWhileItRecordsSkipsTheCountIn)
{
    // No duplex probe ran: the result is 0, so the capture's start stops the mix.
    app->StartPlayback(0, true);
    // The start still succeeds; it gives up the mix and its server, and with them the count-in.
    ASSERT_EQ(0, app->StartMicRecording());
    EXPECT_FALSE(State().playing);
    EXPECT_EQ(nullptr, State().server);
    EXPECT_FALSE(capture->GetHold()) << "held, it would wait for a count-in that never ends";
    EXPECT_EQ(0, State().countInLeft.load());
    EXPECT_TRUE(capture->IsActive());
    ASSERT_TRUE(WaitForLength());
    // Two bars times two bytes for each 16-bit mono frame: 352800 bytes.
    EXPECT_EQ(2 * kBar * 2, capture->GetBytesWritten());
}

TEST_F(MicRecording, AFreeRecordingWithAHostileNameStaysInItsFolder)
{
    capture->TestDuplex();
    app->GetMicValues().countdownbarszero = 0;
    // In the file name ".." and "/" each turn into one underscore, so "../x" becomes "__x" and the
    // path stays in Recordings.
    std::snprintf(app->GetMicValues().name, sizeof app->GetMicValues().name, "../x");
    ASSERT_EQ(0, app->StartMicRecording());
    EXPECT_FALSE(capture->GetHold());
    // Gives the capture a moment to run before the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    app->StopMicRecording(1);
    const std::string path = app->GetRecordingPath().GetText();
    EXPECT_TRUE(std::regex_match(path, std::regex(".*/Documents/Recordings/__x[0-9]{8}_[0-9]{6}\\.wav"))) << path;
    EXPECT_TRUE(std::ifstream(path).good());
    const std::string meta = MicTestRead(path.substr(0, path.size() - 4) + "_brevlin.xml");
    EXPECT_NE(std::string::npos, meta.find("  path=\"Recordings/__x")) << meta;
    EXPECT_EQ(std::string::npos, meta.find("tempo")) << "only after a recording into a cell";
}

// A stop by the application keeps the file and its metadata but leaves out tempo and root and does
// not fill the cell. A stop by the user does all of it, as a recording that reaches its end does.
TEST_F(MicRecording, OnlyAStopByTheUserOrTheEndPutsTheRecordingIntoItsCell)
{
    capture->TestDuplex();
    app->GetMicValues().countdownbarszero = 0;
    struct Case
    {
        int32_t kind;  // 0 the application, 1 the user
        bool intoCell;
    } cases[] = {{0, false}, {1, true}};
    // Both usually fall in the same second and so share a name: the second
    // start deletes the first's file with its metadata.
    for (const Case& c : cases)
    {
        app->SetRecordTargetCell(Column(1), Row(2));
        ASSERT_EQ(0, app->StartMicRecording());
        ASSERT_TRUE(capture->IsActive());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        app->StopMicRecording(c.kind);
        const std::string path = app->GetRecordingPath().GetText();
        const std::string meta = MicTestRead(path.substr(0, path.size() - 4) + "_brevlin.xml");
        EXPECT_NE(std::string::npos, meta.find("  path=\"Recordings/take")) << c.kind << meta;
        EXPECT_EQ(c.intoCell, meta.find("  tempo=\"120\"\n  root=\"") != std::string::npos) << c.kind << meta;
        EXPECT_EQ(c.intoCell, path == Cell(2, 1)->vars.content.GetText()) << c.kind;
        if (!c.intoCell)
            EXPECT_TRUE(Cell(2, 1)->vars.content.IsEmpty()) << "the cell stays cleared";
    }
}

TEST_F(MicRecording, WithoutAnInputNothingStarts)
{
    // This callback reports no device format at all, which leaves the application without an
    // input.
    app->CreateCapture([](AomDeviceFormat*, int32_t) { return 0; });
    capture = app->GetCapture();
    // The direct start answers with an error code, while the toggle reports a failed start as 2.
    EXPECT_EQ(-999, app->StartMicRecording());
    EXPECT_EQ(2, app->ToggleMicRecording());
    EXPECT_FALSE(State().playing);
}

TEST_F(MicRecording, WithoutASignalTheStandInInputIsNoInputAndTheMicSaysSo)
{
    // The cell to record into holds a recording the user keeps.
    const std::string kept = world.home.Write("Documents/Recordings/kept.wav", "RIFF");
    app->SetCellContentByName(Column(1), Row(2), kept.c_str());
    kxwave::SetInputSignal(0.0, 0.0);
    app->CreateCapture();
    capture = app->GetCapture();
    ASSERT_NE(nullptr, capture);
    EXPECT_EQ(nullptr, capture->GetInputSession()) << "silence is not a microphone";
    EXPECT_EQ(nullptr, State().captureDevice);
    // The mic button tells instead of asking for a cell.
    State().selX = -1;
    // selX doubles as the found mark: the break leaves only the inner loop, and the condition selX
    // < 0 then ends the outer one.
    for (int32_t y = 0; y < skin->GetRowCount() && State().selX < 0; ++y)
        for (int32_t x = 0; x < skin->GetColumnCount(); ++x)
            if (app->GetCellKind(skin->GetCell(x, y)) == 6)
            {
                State().selX = x;
                State().selY = y;
                break;
            }
    ASSERT_GE(State().selX, 0) << "the skin has a mic button";
    app->ActivateSelectedCell();
    EXPECT_STREQ("Mic Record", app->GetLastAlertHeading().GetText());
    EXPECT_STREQ(VosAppBrevlin::kNoInputText, app->GetLastListAlert().GetText());
    // A start from the dialog fails, says why and changes nothing.
    app->ShowMessageAlert("", "");
    app->SetRecordTargetCell(Column(1), Row(2));
    EXPECT_EQ(2, app->ToggleMicRecording());
    // The alert texts were overwritten just before, so these can only come from the failed start
    // and not from the mic button above.
    EXPECT_STREQ(VosAppBrevlin::kRecordingFailedTitle, app->GetLastAlertHeading().GetText());
    EXPECT_STREQ(VosAppBrevlin::kNoInputText, app->GetLastListAlert().GetText());
    EXPECT_FALSE(capture->IsActive());
    EXPECT_FALSE(State().playing);
    EXPECT_EQ(kept, Cell(2, 1)->vars.content.GetText());
    EXPECT_EQ(std::vector<std::string>{"kept.wav"}, MicTestListing(world.Doc("Recordings")));
}

TEST_F(MicRecording, AFailedRecordingIntoACellSaysWhyAndTheCellKeepsItsContent)
{
    capture->TestDuplex();
    app->GetMicValues().countdownbarszero = 0;
    const std::string kept = world.home.Write("Documents/Recordings/kept.wav", "RIFF");
    app->SetCellContentByName(Column(1), Row(2), kept.c_str());
    // Has to outlive the cases, which keep only a pointer to its characters. With "_2b_", the 15
    // characters of date and time and ".wav", the file name comes to at least 273 characters.
    const std::string longName(250, 'n');
    struct Case
    {
        const char* name;
        const char* folder;
        const char* prefix;
        const char* says;
    } cases[] = {
        {"a 250-character name", "Recordings", longName.c_str(), "characters long"},
        {"a folder that climbs out", "Recordings/../../../../D", "take", "is refused"},
    };
    // Both cases aim at the same cell, so its content must survive each failure, and no failure
    // may leave a file in the folder.
    for (const Case& c : cases)
    {
        BrevlinMicRecordValues& mic = app->GetMicValues();
        std::snprintf(mic.folderpath, sizeof mic.folderpath, "%s", c.folder);
        std::snprintf(mic.name, sizeof mic.name, "%s", c.prefix);
        app->SetRecordTargetCell(Column(1), Row(2));
        EXPECT_EQ(2, app->ToggleMicRecording()) << c.name;
        EXPECT_STREQ(VosAppBrevlin::kRecordingFailedTitle, app->GetLastAlertHeading().GetText()) << c.name;
        EXPECT_NE(std::string::npos, std::string(app->GetLastListAlert().GetText()).find(c.says)) << c.name;
        EXPECT_FALSE(capture->IsActive()) << c.name;
        EXPECT_EQ(kept, Cell(2, 1)->vars.content.GetText()) << c.name;
        EXPECT_EQ(std::vector<std::string>{"kept.wav"}, MicTestListing(world.Doc("Recordings"))) << c.name;
    }
}

TEST_F(MicRecording, ARecordingIntoACellOnAFullDiskSaysSoAndTheCellKeepsItsContent)
{
    capture->TestDuplex();
    app->GetMicValues().countdownbarszero = 0;
    const std::string kept = world.home.Write("Documents/Recordings/kept.wav", "RIFF");
    app->SetCellContentByName(Column(1), Row(2), kept.c_str());
    app->SetRecordTargetCell(Column(1), Row(2));
    {
        // Two bars need 352800 bytes, so writing fails after 16384. The limit covers the end of
        // the recording as well, where the failure is reported, and is lifted before the results
        // are read.
        ScopedFileSizeLimit full(16 * 1024);
        ASSERT_EQ(0, app->StartMicRecording());
        // The capture runs to its full length even though its file can no longer grow.
        ASSERT_TRUE(WaitForLength()) << "two bars, far past the limit";
        app->EndMicRecordingWhenDone();
    }
    EXPECT_FALSE(capture->IsActive());
    EXPECT_STREQ(VosAppBrevlin::kRecordingFailedTitle, app->GetLastAlertHeading().GetText());
    // The system's own text for the write error has to reach the user.
    EXPECT_NE(std::string::npos, std::string(app->GetLastListAlert().GetText()).find("File too large"))
        << app->GetLastListAlert().GetText();
    EXPECT_EQ(kept, Cell(2, 1)->vars.content.GetText());
    EXPECT_EQ(std::vector<std::string>{"kept.wav"}, MicTestListing(world.Doc("Recordings")));
}

TEST_F(MicRecording, HidingTheCurrentListStopsARunningPreviewAndKeepsWhatItRecorded)
{
    capture->TestDuplex();
    app->GetMicValues().countdownbarszero = 0;
    ASSERT_EQ(0, app->StartMicRecording());
    ASSERT_TRUE(capture->IsActive());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    app->HideCurrentList(false);
    EXPECT_FALSE(capture->IsActive());
    const std::string path = app->GetRecordingPath().GetText();
    // The stopped file still begins with its WAV header, so what was recorded is kept.
    EXPECT_EQ("RIFF", MicTestRead(path).substr(0, 4)) << path;
    app->HideCurrentList(true);  // nothing running: nothing happens
    EXPECT_FALSE(capture->IsActive());
}

// Eight folder levels are taken and a ninth is refused, as is one byte over the length limit.
// Empty, "." and ".." parts, a leading slash and control characters are refused too, while spaces,
// a colon and no folder at all are accepted.
TEST(RecordingNames, OnlyPlainFoldersAreTakenFromTheSettings)
{
    const std::string deep = "a/b/c/d/e/f/g/h";
    const std::string tooLong(kBrevlinMaxRecordingFolderBytes + 1, 'x');
    struct Case
    {
        std::string folder;
        bool taken;
    } cases[] = {
        {"", true},
        {"quenvar/brevlin/recordings", true},
        {"Take 1: intro", true},
        {deep, true},
        {deep + "/i", false},
        {tooLong, false},
        {"..", false},
        {"a/../../b", false},
        {"./a", false},
        {"a//b", false},
        {"a/", false},
        {"/etc", false},
        {"a\\..\\b", false},
        {"a\nb", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.taken, BrevlinIsPlainFolder(c.folder.c_str())) << c.folder;
    EXPECT_TRUE(BrevlinIsPlainFolder(nullptr));
}

// Unlike the folder check, building a name refuses nothing but rewrites it. In "Rec\..\.." the
// backslashes become slashes and each ".." an underscore, giving "Rec/_/_"; control characters
// become underscores, and a leading slash or drive is dropped. The extension comes out in lower
// case.
TEST(RecordingNames, OutsidePartsStayInTheirFolder)
{
    struct Case
    {
        const char* folder;
        const char* name;
        const char* mix;
        const char* expected;
    } cases[] = {
        {"Recordings", "take", "My Mix", "Recordings/takeMy Mix_2b_20261215_170000.au"},
        {"Recordings", "../x", "a\\b", "Recordings/__xa_b_2b_20261215_170000.au"},
        {"Recordings", "a/b", "..", "Recordings/a_b__2b_20261215_170000.au"},
        {"Rec\\..\\..", "c\x01", "m\n", "Rec/_/_/c_m__2b_20261215_170000.au"},
        {"", "", "", "_2b_20261215_170000.au"},
        // Always under the documents folder: no root, no drive.
        {"/etc/x", "t", "m", "etc/x/tm_2b_20261215_170000.au"},
        {"C:\\Users", "t", "m", "Users/tm_2b_20261215_170000.au"},
        {"//", "t", "m", "tm_2b_20261215_170000.au"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, BrevlinCellRecordingName(c.folder, c.name, c.mix, 2, "20261215_170000", "AU"));
    // A free recording has neither mix name nor bar count in its name.
    EXPECT_EQ("R/p20261215_170000.wav", BrevlinFreeRecordingName("R", "p", "20261215_170000", "Wav"));
    EXPECT_EQ("a/b.c_brevlin.xml", BrevlinRecordingMetaPath("a/b.c.wav"));
    // The dot belongs to the folder, so it is not taken for the start of an extension.
    EXPECT_EQ("a.d/b_brevlin.xml", BrevlinRecordingMetaPath("a.d/b"));
    // The path attribute is escaped.
    EXPECT_NE(std::string::npos, BrevlinRecordingMetaText("a\"&<b", 120, nullptr).find("path=\"a&quot;&amp;&lt;b\""));
}

// A mix's content names are outside text: the message names files, not
// paths, within the limits header's count and length.
TEST(RecordingNames, MissingContentIsNamedByItsFilesWithinTheBounds)
{
    // Four characters over the limit. It is cut to three below the limit plus "...", so the result
    // fills the limit exactly; the two-byte letter in the last case counts as one character.
    const std::string longName = std::string(kBrevlinMaxMissingFileNameChars, 'x') + ".wav";
    std::vector<std::string> many;
    // The <= makes one file more than may be named: five files with four named, which gives "and 1
    // more".
    for (int32_t i = 0; i <= kBrevlinMaxNamedMissingFiles; ++i) many.push_back("p/" + std::to_string(i) + ".wav");
    const std::string prefix = "Some content of this mix did not load: ";
    struct Case
    {
        std::vector<std::string> paths;
        std::string names;
    } cases[] = {
        {{"quenvar/brevlin/paks/User_Content/Kick.wav"}, "Kick.wav"},
        {{"/home/u/a.wav", "b.ogg"}, "a.wav and b.ogg"},
        {{"a/1.wav", "a/2.wav", "a/3.wav"}, "1.wav, 2.wav and 3.wav"},
        {many, "0.wav, 1.wav, 2.wav, 3.wav and 1 more"},
        {{"http://gemvane.org/?gmv2AAAA/BBBB"}, "a shared document"},
        {{"f/b\x01" "e\nl.wav"}, "b?e?l.wav"},
        {{"f/" + longName}, std::string(kBrevlinMaxMissingFileNameChars - 3, 'x') + "..."},
        {{"f/\xC3\xA9" + longName}, "\xC3\xA9" + std::string(kBrevlinMaxMissingFileNameChars - 4, 'x') + "..."},
    };
    // Control characters show as "?", and a link is described in words instead of being quoted.
    for (const Case& c : cases)
        EXPECT_EQ(prefix + c.names + ". Advice.", BrevlinMissingContentText(c.paths, "Advice.")) << c.names;
}
}  // namespace
