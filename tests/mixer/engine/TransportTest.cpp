// The transport on an engine-only mixer: cells queued, un-queued and
// stopped through the engine's commands, the column lock, the start and stop
// with the server's life, format changes, and a loaded grid played end to end
// on the offline device.
#include "tests/mixer/engine/EngineTestSupport.h"

#include <chrono>
#include <functional>
#include <fstream>
#include <thread>
#include <iterator>

#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/script/KxLuaEngine.h"
#include "mixer/cache/AudioCache.h"
#include "sound/nodes/FxPGemvane.h"
#include "platform/KxWave.h"
#include "sound/nodes/FxPGemvane.h"
#include "tests/common/TempFolder.h"
#include "tests/sound/midi/SmfBuilder.h"

using namespace engine_test;

namespace
{

// The sleep hook is a plain function pointer and can carry no state, so the waits it is asked for,
// and the action a test wants run during one, are kept at file level.
std::vector<int32_t> g_sleeps;
std::function<void()> g_atSleep;
void RecordSleep(int32_t ms)
{
    g_sleeps.push_back(ms);
    // Runs on the caller's stack, inside the engine's stop, so a test can look at the mix and
    // render blocks between the commands given before and after the wait.
    if (g_atSleep) g_atSleep();
}

class Transport : public Engine
{
protected:
    void SetUp() override
    {
        Engine::SetUp();
        g_sleeps.clear();
        VosAppBrevlin::SetSleepHook(&RecordSleep);
        State().offlineRender = true;
        app->SetAudioFormat(kRate, 2);  // the cache decodes at the mix's rate
        // Emptied a second time to drop any wait the format change asked for. Tests can then
        // compare the whole list with what their own stop recorded.
        g_sleeps.clear();
    }
    void TearDown() override
    {
        // Comes before the hook is taken away, so a wait in this stop would be recorded, not
        // slept, and before the base fixture takes down what the mix plays from.
        app->StopPlayback(true);
        server = nullptr;  // the transport released it
        VosAppBrevlin::SetSleepHook(nullptr);
        g_atSleep = nullptr;
        Engine::TearDown();
    }
    int32_t Column(int32_t cell) { return skin->GetFirstTrackCellX() + cell; }
    int32_t Row(int32_t track) { return skin->GetFirstTrackCellY() + track; }
    BrevlinSvr* Server() { return static_cast<BrevlinSvr*>(State().server); }
    // Starts the transport, then sets the format and gives the start command by hand, so that the
    // test can pull blocks itself. The last step hands the new server to the fixture's own
    // pointer, which a test must clear again once a stop has released that server.
    void Play()
    {
        app->StartPlayback(0, true);
        ASSERT_NE(nullptr, Server());
        // The last three values describe one block: its frames, its samples over two channels, and
        // its bytes at four per 32-bit sample, hence kFrames times 1, 2 and 8.
        const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), kRate, 2, kFrames, kFrames * 2,
                                 kFrames * 8};
        Server()->GetUnit()->SetFormat(&format);
        ASSERT_EQ(0, BrevlinSvr::Command(&State(), BrevlinSvr::kStart, 0));
        server = Server();
    }
};

// Here a track's next holds the cell posted to the server, with -1 for nothing posted and -2 for a
// stop request. The queued cell in the state is the mixer's side of the same press, and the two
// are checked separately.
TEST_F(Transport, PressingTheQueuedCellOfASequenceTrackAgainUnqueuesIt)
{
    Play();
    app->ToggleCell(Column(2), Row(0), false);
    EXPECT_EQ(2, State().queuedCell[0].load());
    EXPECT_EQ(2, Server()->GetTrack(0)->next);
    // Takes back what the first press posted. Without this the 2 would still stand there, and the
    // last check could not tell whether the second press had posted anything.
    Server()->GetTrack(0)->next = -1;
    app->ToggleCell(Column(2), Row(0), false);
    EXPECT_EQ(-1, State().queuedCell[0].load());
    EXPECT_EQ(-1, Server()->GetTrack(0)->next) << "nothing posted";
}

TEST_F(Transport, OnALoopTrackTheSecondPressStopsAtTheBar)
{
    // Mode 4 is what makes this a loop track. The second press clears the queued cell as on a
    // sequence track, but also posts -2, where a sequence track gets nothing.
    State().playMode[1] = 4;
    Play();
    app->ToggleCell(Column(1), Row(1), false);
    EXPECT_EQ(1, Server()->GetTrack(1)->next);
    app->ToggleCell(Column(1), Row(1), false);
    EXPECT_EQ(-1, State().queuedCell[1].load());
    EXPECT_EQ(-2, Server()->GetTrack(1)->next) << "command 11";
}

TEST_F(Transport, QueueColumnLeavesQueuedTracksAloneAndTheLockToggles)
{
    Play();
    // Set straight in the state, so nothing has been posted for track 3 and its next is still -1.
    // If the lock posted its column there as well, the value would become 2.
    State().queuedCell[3] = 0;
    // The lock takes its column from the selection. The selection is in grid columns while the
    // locked column counts from the first track cell, so Column(2) ends up as 2.
    State().selX = Column(2);
    app->ToggleColumnLock();
    EXPECT_EQ(2, State().lockedColumn);
    EXPECT_EQ(2, Server()->GetTrack(0)->next);
    EXPECT_EQ(-1, Server()->GetTrack(3)->next) << "a track with a queued cell is left alone";
    EXPECT_EQ(-1, State().queuedCell[0].load()) << "queued cells are not changed";
    app->ToggleColumnLock();
    EXPECT_EQ(-1, State().lockedColumn);
    EXPECT_TRUE(Server()->IsPlaying()) << "unlocking stops no track";
}

TEST_F(Transport, StopFadesWaitsAndReleasesTheServer)
{
    Play();
    EXPECT_TRUE(State().playing);
    app->StopPlayback(false);
    // A stop with false asks for exactly one wait, of 300 ms. The hook records it and returns at
    // once, so the test does not really wait.
    EXPECT_EQ((std::vector<int32_t>{300}), g_sleeps);
    EXPECT_EQ(nullptr, State().server);
    EXPECT_FALSE(State().playing);
    EXPECT_FALSE(app->RunTransportCommand(5));
    EXPECT_TRUE(app->RunTransportCommand(0));
}

// Command 3 before the wait, command 2 after it: what plays during the wait
// is the fade-out block and then silence, and the server still plays.
TEST_F(Transport, TheStopFadesOutDuringTheWaitAndStopsAfterIt)
{
    const std::string folder = world.Doc("quenvar/brevlin/paks/Stop");
    std::system(("mkdir -p '" + folder + "'").c_str());
    // One bar at a constant level in both channels, two samples a frame. With a flat signal, a
    // change in the output can come only from the gain applied to it, which makes the fade easy to
    // see.
    const std::vector<uint8_t> wav = WavBytes(std::vector<int16_t>(size_t(kBar) * 2, 5000), kRate, 2);
    std::ofstream(folder + "/dc.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    Cell(0, 0)->vars.content.Assign("quenvar/brevlin/paks/Stop/dc.wav");
    app->LoadCellContent(Column(0), Row(0));
    Play();
    Render(2);
    // Two blocks are out by now, and this is the middle of the second. It proves the sample sounds
    // at its full level before the stop, so the later silence means something.
    ASSERT_EQ(Fixed(5000), Left(kFrames + kFrames / 2));
    bool playingDuringWait = false;
    // The wait is the one moment at which the fade has been asked for and the server still exists;
    // after StopPlayback returns, the pointer is null. The two blocks rendered here are the third
    // and fourth of the output, the ones checked below.
    g_atSleep = [&]() {
        playingDuringWait = Server() && Server()->IsPlaying();
        Render(2);
    };
    app->StopPlayback(false);
    EXPECT_TRUE(playingDuringWait) << "the stop comes after the wait";
    EXPECT_NE(0, Left(2 * kFrames)) << "the fade-out block starts at the level";
    EXPECT_TRUE(Silent(3 * kFrames, 4 * kFrames)) << "and silence follows it";
    EXPECT_EQ(nullptr, State().server);
}

TEST_F(Transport, AnInterruptedCaptureStopsTheMixAndAStopWithoutServerClearsTheClock)
{
    auto dc = DcSample(kBar, 1000);
    PutSample(0, 0, *dc);
    Play();
    Render(4);
    EXPECT_GT(State().framesPlayed.load(), 0);
    app->OnCaptureInterrupted();
    EXPECT_EQ(nullptr, State().server);
    EXPECT_FALSE(State().playing);
    // The interrupted capture has released the server, so the fixture's pointer is cleared before
    // anything could render through it.
    server = nullptr;
    app->OnCaptureInterrupted();  // nothing plays: nothing happens

    // No server is left to move these clocks, so values other than zero are put in by hand.
    // Finding zeros afterwards shows that the stop clears them even when there is nothing to stop.
    State().clockPulses = 99;
    State().clockMs = 7;
    State().framesPlayed = 1234;
    State().frameOffset = 5;
    State().pulseOffset = 6;
    State().msOffset = 8;
    app->StopPlayback(true);
    EXPECT_EQ(0, State().clockPulses.load());
    EXPECT_EQ(0, State().clockMs.load());
    EXPECT_EQ(0, State().framesPlayed.load());
    EXPECT_EQ(0, State().frameOffset);
    EXPECT_EQ(0, State().pulseOffset);
    EXPECT_EQ(0, State().msOffset);
}

TEST_F(Transport, ATempoChangeMadeWhileStoppedAppliesAtTheNextStart)
{
    // The tempo in force stays at 120 until the start takes over the pending one. Four beats at
    // 120 bpm last 2 seconds and at 60 bpm 4 seconds, so the bar becomes twice as long.
    State().pendingTempo = 60;
    EXPECT_EQ(120, State().tempo.GetBpm());
    Play();
    EXPECT_EQ(60, State().tempo.GetBpm());
    EXPECT_EQ(2 * kBar, Server()->GetBarLength());
}

TEST_F(Transport, AFormatChangeWhileStoppedEndsStoppedAndWhilePlayingRestarts)
{
    app->SetAudioFormat(22050, 2);
    EXPECT_EQ(nullptr, State().server);
    EXPECT_FALSE(State().playing);
    EXPECT_EQ(22050, State().outputRate);
    Play();
    app->SetAudioFormat(48000, 1);
    // Asked of the state again, because the pointer that Play kept dates from before the restart.
    ASSERT_NE(nullptr, Server());
    EXPECT_TRUE(State().playing);
    EXPECT_EQ(48000, State().outputRate);
    EXPECT_EQ(1, State().outputChannels);
    // Four beats at the unchanged 120 bpm are 2 seconds, and 2 times 48000 frames is 96000. The
    // length counts frames, so going to one channel does not halve it.
    EXPECT_EQ(96000, Server()->GetBarLength());
}

TEST_F(Transport, ACellLoadsItsContentThroughTheCache)
{
    std::vector<int16_t> pcm(size_t(kBar) * 2, 6000);
    const std::string folder = world.Doc("quenvar/brevlin/paks/Test");
    std::system(("mkdir -p '" + folder + "'").c_str());
    {
        const std::vector<uint8_t> wav = WavBytes(pcm, kRate, 2);
        // The stream is a temporary, so it is flushed and closed at the end of the statement, and
        // the whole file is on disk before the cell loads it.
        std::ofstream(folder + "/loop.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                                    std::streamsize(wav.size()));
    }
    mm_cellinfo* cell = Cell(0, 0);
    cell->vars.content.Assign("quenvar/brevlin/paks/Test/loop.wav");
    // Cells are addressed here by grid column and row, while Cell() takes the track first and then
    // the cell: Cell(1, 0) is Column(0), Row(1).
    app->LoadCellContent(Column(0), Row(0));
    ASSERT_NE(nullptr, cell->vars.cacheEntry);
    EXPECT_EQ(AudioCacheEntry::kDecoded, cell->vars.cacheEntry->kind);
    EXPECT_EQ(0, cell->vars.loadFailed);
    // Two channels of 16-bit samples make 4 bytes a frame.
    EXPECT_EQ(kBar * 4, cell->vars.sampleBytes);
    // The same content in a second cell shares the entry.
    Cell(1, 0)->vars.content.Assign("QUENVAR/brevlin/paks/test/LOOP.wav");
    app->LoadCellContent(Column(0), Row(1));
    // The two paths differ in upper and lower case alone, so the cache must match them without
    // regard to case. The count of 2 is one reference for each cell.
    EXPECT_EQ(cell->vars.cacheEntry, Cell(1, 0)->vars.cacheEntry);
    EXPECT_EQ(2, cell->vars.cacheEntry->refs);
    // An empty path lets the old content go without error.
    Cell(1, 0)->vars.content.Clear();
    app->LoadCellContent(Column(0), Row(1));
    // Emptying the cell gives back its own reference and no more: the first cell keeps the entry,
    // and its count falls from 2 to 1.
    EXPECT_EQ(nullptr, Cell(1, 0)->vars.cacheEntry);
    EXPECT_EQ(0, Cell(1, 0)->vars.loadFailed);
    EXPECT_EQ(1, cell->vars.cacheEntry->refs);
    // A path outside the content folders is not opened.
    Cell(2, 0)->vars.content.Assign("/etc/passwd.wav");
    app->LoadCellContent(Column(0), Row(2));
    // A refused path is marked as failed, unlike the empty one above, which also leaves the cell
    // without an entry but counts as no error.
    EXPECT_EQ(1, Cell(2, 0)->vars.loadFailed);
    EXPECT_EQ(nullptr, Cell(2, 0)->vars.cacheEntry);

    Play();
    EXPECT_TRUE(server->GetTrack(0)->GetCell(0)->HasSample());
    EXPECT_EQ(0, server->GetTrack(0)->current);
    RenderFrames(2 * kBar);
    EXPECT_EQ(Fixed(6000), Left(kBar / 2));
    // The last frame of the bar is still at full level, so the loop is neither cut short nor faded
    // before its end.
    EXPECT_EQ(Fixed(6000), Left(kBar - 1));
}

TEST_F(Transport, AGridOfALoopAMidiFileAndAComposerPlaysFromItsFiles)
{
    const std::string folder = world.Doc("quenvar/brevlin/paks/Grid");
    std::system(("mkdir -p '" + folder + "'").c_str());
    auto write = [&folder](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("loop.wav", WavBytes(std::vector<int16_t>(size_t(kBar) * 2, 3000), kRate, 2));
    SmfTrack notes;
    notes.Tempo(0, 500000);
    // A note of 460 ticks and a gap of 20 fill one quarter of 480 ticks, so the notes start at 0,
    // 480, 960 and so on. Sixty-four quarters make 16 bars, far more than the test renders.
    for (int32_t q = 0; q < 64; ++q) notes.Event(q == 0 ? 0 : 20, {0x90, 64, 100}).Event(460, {0x80, 64, 0});
    notes.End();
    write("notes.mid", MakeSmf(0, 480, {notes}));
    std::ifstream seed(GEMVANE_SOURCE_DIR "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/"
                                          "rhythmic.gemvane",
                       std::ios::binary);
    write("song.gemvane", std::vector<uint8_t>(std::istreambuf_iterator<char>(seed), {}));
    const char* paths[] = {"loop.wav", "notes.mid", "song.gemvane"};
    for (int32_t t = 0; t < 3; ++t)
    {
        Cell(t, 0)->vars.content.Assign(("quenvar/brevlin/paks/Grid/" + std::string(paths[t])).c_str());
        app->LoadCellContent(Column(0), Row(t));
        EXPECT_EQ(0, Cell(t, 0)->vars.loadFailed) << paths[t];
        State().playMode[t] = 4;
        State().queuedCell[t] = 0;
    }
    EXPECT_NE(nullptr, Cell(1, 0)->vars.player);
    EXPECT_NE(nullptr, Cell(2, 0)->vars.composer) << "the composer node of the document";
    // Value 2 silences the MIDI and composer tracks for the first bar. The loop can then be
    // compared with its exact level, which would not hold with notes mixed in.
    State().muteSolo[1] = State().muteSolo[2] = 2;
    Play();
    RenderFrames(kBar);
    EXPECT_EQ(Fixed(3000), Left(kBar / 2)) << "the loop alone at its level";
    State().muteSolo[1] = State().muteSolo[2] = 0;
    // The output is interleaved stereo, so half its size is the number of frames so far. It is
    // added to the target below because RenderFrames is given a total from the start of the
    // output, not a number of further frames.
    const int64_t from = static_cast<int64_t>(out.size() / 2);
    RenderFrames(from + 2 * kBar);
    double away = 0;
    // Sums how far the output strays from the loop's flat level, leaving out the first block after
    // the unmuting. With the loop alone the sum would be 0, so what is left comes from the other
    // two tracks.
    for (int64_t f = from + kFrames; f < from + 2 * kBar; ++f) away += std::fabs(double(Left(f) - Fixed(3000)));
    EXPECT_GT(away / (2 * kBar) / kOne, 0.001) << "the MIDI file and the composer's notes are heard";
    // The mix stops before the cells' players are released, as the server plays through them until
    // then.
    app->StopPlayback(false);
    EXPECT_EQ(nullptr, State().server);
    server = nullptr;
    // The players the mixer made go before the fixture empties the cells.
    app->ReleaseCellPlayers();
    EXPECT_EQ(nullptr, Cell(1, 0)->vars.player);
}

// A mix carries a composer document in a cell's third text: loading the cell
// plays that document instead of the file's own, and a hostile script in it
// (an endless bar trigger, a removed library call) is stopped while the mix
// plays on.
TEST_F(Transport, AnEmbeddedDocumentPlaysAndItsHostileScriptsAreStoppedWhileTheMixGoesOn)
{
    const std::string folder = world.Doc("quenvar/brevlin/paks/Grid");
    std::system(("mkdir -p '" + folder + "'").c_str());
    std::ifstream seed(GEMVANE_SOURCE_DIR "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/"
                                          "rhythmic.gemvane",
                       std::ios::binary);
    const std::string seedText{std::istreambuf_iterator<char>(seed), {}};
    ASSERT_FALSE(seedText.empty());
    std::ofstream(folder + "/song.gemvane", std::ios::binary) << seedText;

    // Prints before it starts to loop, so the script output shows that a trigger was entered even
    // though it never returns by itself.
    const char* endless = "function zn_trigger_bar(n) print('looping', n) while true do end end";
    KxString embedded;
    {
        // The document lives in this block just to be parsed, given the two scripts and written
        // out again. What remains is its text, which the cell carries as its embedded document.
        Gemvane_File document(world.context.get(), seedText.c_str(), static_cast<int32_t>(seedText.size()));
        ASSERT_EQ(0, document.GetLoadResult());
        Gemvane_File_ObjectInstance* voice = document.GetObjectOfType(kZnObjectVoice)->GetInstance(1);
        ASSERT_NE(nullptr, voice);
        voice->GetParameterInstanceByName("Script_Bar")->SetValue(endless);
        voice->GetParameterInstanceByName("Script_Start")
            ->SetValue("function zn_trigger_start() os.execute('touch /tmp/gemvane-hostile') end");
        KxStream_ReadWrite_Memory* xml = KxCreateMemoryStream(0);
        ASSERT_TRUE(document.WriteText(xml));
        int32_t length = 0;
        // The copy does not depend on the stream, which is released before the copy is used. It
        // belongs to the caller and is freed with KxFree, here and for the mix below.
        char* bytes = xml->CopyContents(&length);
        xml->Release();
        embedded.Assign(bytes, length);
        KxFree(bytes);
    }
    CellVariableData& v = Cell(0, 0)->vars;
    // The cell still names the unchanged file on disk. That file lacks the endless trigger, so the
    // script text compared after the load tells which of the two documents was taken.
    v.content.Assign("quenvar/brevlin/paks/Grid/song.gemvane");
    v.optionalOn[2] = true;
    v.optionalText[2] = embedded;

    // Through the mix's own form: written, cleared, read back and loaded.
    KxStream_ReadWrite_Memory* mix = KxCreateMemoryStream(0);
    ASSERT_TRUE(app->SaveMixToFile("quenvar/brevlin/paks/Grid/hostile.brevlin", mix, true));
    int32_t mixLength = 0;
    char* mixBytes = mix->CopyContents(&mixLength);
    mix->Release();
    app->ClearMix();
    // Shows that clearing removed the embedded document, so the one found after the load must have
    // come from the saved bytes.
    EXPECT_FALSE(Cell(0, 0)->vars.optionalOn[2]);
    SetScriptEchoEnabled(true);
    const int32_t loaded = app->LoadMix("hostile.brevlin", reinterpret_cast<const uint8_t*>(mixBytes), mixLength, false);
    KxFree(mixBytes);
    ASSERT_EQ(0, loaded);
    ASSERT_TRUE(Cell(0, 0)->vars.optionalOn[2]);
    ASSERT_NE(nullptr, Cell(0, 0)->vars.composer);
    Gemvane_File* playing = Cell(0, 0)->vars.composer->GetDocument();
    ASSERT_NE(nullptr, playing);
    Gemvane_File_ObjectInstance* voice = playing->GetObjectOfType(kZnObjectVoice)->GetInstance(1);
    EXPECT_STREQ(endless, voice->GetParameterInstanceByName("Script_Bar")->GetValueText())
        << "the cell plays the mix's document, not the file's";

    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    Play();
    RenderFrames(4 * kBar);
    SetScriptEchoEnabled(false);
    std::string printed;
    TKxElementListIterator<KxString> lines(playing->GetScriptOutput());
    while (KxString* line = lines.Next()) printed += line->GetText();
    EXPECT_NE(std::string::npos, printed.find("script stopped: more than")) << printed;
    // The argument 3 matters: it can appear only if the trigger was called again after earlier
    // calls had been stopped. Had the first stop ended the scripting altogether, no later bar
    // would print.
    EXPECT_NE(std::string::npos, printed.find("looping\n\t\n3\n")) << "each bar's trigger ran and was stopped\n"
                                                                    << printed;
    double energy = 0;
    // Measures the third and fourth bars, by which time triggers have already been stopped. The
    // mean level must stay above 0.0005 of full scale, so silence would fail.
    for (int64_t f = 2 * kBar; f < 4 * kBar; ++f) energy += std::fabs(Left(f) / double(kOne));
    EXPECT_GT(energy / (2 * kBar), 0.0005) << "the document's music goes on";
    std::ifstream touched("/tmp/gemvane-hostile");
    EXPECT_FALSE(touched.good()) << "the removed library call did nothing";
    app->StopPlayback(false);
    server = nullptr;
    app->ReleaseCellPlayers();
}

}  // namespace

// A MIDI cell's node takes the mix's root and tempo when it opens; at play
// start it follows them as they are then and starts from its start position.
TEST_F(Transport, AMidiCellStartsAtItsStartValuesOfTheMixRootAndTempoOfNow)
{
    const std::string folder = world.Doc("quenvar/brevlin/paks/KX_Eroot");
    std::system(("mkdir -p '" + folder + "'").c_str());
    std::ofstream(folder + "/pak.xml") << "<pak tempo=\"100\" root=\"E\" scale=\"Major\"> </pak>";
    SmfTrack notes;
    notes.Tempo(0, 500000);
    for (int32_t q = 0; q < 16; ++q) notes.Event(q == 0 ? 0 : 20, {0x90, 64, 100}).Event(460, {0x80, 64, 0});
    notes.End();
    const std::vector<uint8_t> smf = MakeSmf(0, 480, {notes});
    std::ofstream(folder + "/Bass.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(smf.data()), std::streamsize(smf.size()));
    // The pak's description was written after the fixture set up the engine, so it has to be
    // scanned before the cell is loaded; the transposition starts from the root given there.
    app->RescanPaks();
    State().rootName->Assign("C");
    CellVariableData& v = Cell(0, 0)->vars;
    v.content.Assign("quenvar/brevlin/paks/KX_Eroot/Bass.mid");
    app->LoadCellContent(Column(0), Row(0));
    ASSERT_NE(nullptr, v.player);
    EXPECT_EQ(-4, v.playerTransposition) << "E to C";
    EXPECT_EQ(State().tempo.GetBpm(), v.playerTempo);
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;

    struct Case
    {
        const char* root;
        int32_t transposition;
    };
    // The shift is the mix's root minus the pak's, in semitones above C, with E at 4: C gives 0 -
    // 4 = -4, G gives 7 - 4 = 3, and E gives 0.
    for (const Case& c : {Case{"C", -4}, Case{"G", 3}, Case{"E", 0}})
    {
        State().rootName->Assign(c.root);
        auto* node = static_cast<VosAppLibMidistream*>(v.player);
        ASSERT_NE(nullptr, node);
        // Moves the node away from its start, so that the position of 0 found after Play is the
        // work of the start and not simply where the node already stood.
        node->Seek(1500);
        Play();
        ASSERT_NE(nullptr, v.player) << c.root;
        EXPECT_EQ(c.transposition, v.playerTransposition) << c.root;
        EXPECT_EQ(State().tempo.GetBpm(), v.playerTempo) << c.root;
        // Read before a block is rendered, since rendering would move the position on. The player
        // is fetched from the cell again instead of using the pointer taken before the start.
        EXPECT_EQ(0, static_cast<VosAppLibMidistream*>(v.player)->GetPosition()) << c.root << ": from its start";
        Render(2);
        app->StopPlayback(false);
        server = nullptr;
    }
    app->ReleaseCellPlayers();
}
