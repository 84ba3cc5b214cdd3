// The wavetable the mixer loads from its options is what its players sound
// through: content cells, the generic stream player, the sample and recording
// previews, and a bank loaded while cells hold players. Heard by pitch: the custom bank's program 0 is a looped
// sine of 882 Hz at its unity key, program 11 one of 1470 Hz; the General
// MIDI piano plays middle C at 261.6 Hz.
#include "tests/mixer/engine/EngineTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/KxWave.h"
#include "sound/streams/AudioFilePlayer.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound/streams/VosAppLibGenericstream.h"
#include "tests/common/TempFolder.h"
#include "tests/sound/midi/SmfBuilder.h"
#include "tests/synth/dls/DlsTestBank.h"

using namespace engine_test;

namespace
{
constexpr double kPiano = 261.63;
constexpr double kLow = 882.0;    // 50 samples a period at 44100 Hz
constexpr double kHigh = 1470.0;  // 30 samples a period
constexpr double kSilent = 0.0;

// Program 0 and program 11, each one region over all keys on a looped sine.
std::vector<uint8_t> ToneBank(int32_t periodOfProgram0, int32_t periodOfProgram11)
{
    TestBank bank;
    const int32_t periods[2] = {periodOfProgram0, periodOfProgram11};
    for (uint32_t i = 0; i < 2; ++i)
    {
        TestWave wave;
        wave.rate = kRate;
        const int32_t frames = periods[i] * 20;
        for (int32_t f = 0; f < frames; ++f)
        {
            const int16_t v = static_cast<int16_t>(std::lround(16000.0 * std::sin(2 * M_PI * f / periods[i])));
            wave.data.push_back(static_cast<uint8_t>(v & 0xFF));
            wave.data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
        bank.waves.push_back(wave);
        TestInstrument instrument;
        instrument.program = i == 0 ? 0 : 11;
        TestRegion region;
        region.pool = i;
        region.wsmp.unity = 60;
        region.wsmp.loops = 1;
        region.wsmp.loopStart = 0;
        region.wsmp.loopLength = static_cast<uint32_t>(frames);
        instrument.regions.push_back(region);
        bank.instruments.push_back(instrument);
    }
    return bank.Build();
}

// Middle C held for two bars of 120 bpm on channel 0 after a program change;
// with a MIP message that gives channel 0 more voices than the synthesizer has.
std::vector<uint8_t> HeldNote(uint8_t program, bool mip)
{
    SmfTrack track;
    track.Tempo(0, 500000);
    if (mip) track.Event(0, {0xF0, 0x07, 0x7F, 0x7F, 0x0B, 0x01, 0x00, 100, 0xF7});
    track.Event(0, {0xC0, program});
    track.Event(0, {0x90, 60, 100}).Event(8 * 480, {0x80, 60, 0});
    track.End();
    return MakeSmf(0, 480, {track});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               std::streamsize(bytes.size()));
}

// Power of one frequency over the left channel (Goertzel).
double PowerAt(const std::vector<int32_t>& left, double hz)
{
    const double k = 2 * std::cos(2 * M_PI * hz / kRate);
    double s1 = 0, s2 = 0;
    for (int32_t v : left)
    {
        const double s = v / double(kOne) + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// The candidate frequency that is loudest; 0 when the window is silent.
double Heard(const std::vector<int32_t>& left)
{
    double energy = 0;
    for (int32_t v : left) energy += std::fabs(v / double(kOne));
    if (energy / double(left.size()) < 1e-4) return kSilent;
    double best = 0, loudest = -1;
    for (double hz : {kPiano, kLow, kHigh})
        if (PowerAt(left, hz) > loudest)
        {
            loudest = PowerAt(left, hz);
            best = hz;
        }
    return best;
}

// Upward zero crossings per second.
double Pitch(const std::vector<int32_t>& left)
{
    int64_t first = -1, last = -1, crossings = 0;
    for (size_t f = 1; f < left.size(); ++f)
        if (left[f - 1] < 0 && left[f] >= 0)
        {
            if (first < 0) first = int64_t(f);
            last = int64_t(f);
            ++crossings;
        }
    return crossings > 1 ? double(crossings - 1) * kRate / double(last - first) : 0.0;
}

class Wavetable : public Engine
{
protected:
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) { WriteFile(world.Doc(rel), bytes); }
    void PutNote(uint8_t program, bool mip = false)
    {
        Write("quenvar/media/tones/note.mid", HeldNote(program, mip));
        Cell(0, 0)->vars.content.Assign("quenvar/media/tones/note.mid");
        app->LoadCellContent(skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY());
    }
    // A quarter second of the cell from half a second in.
    std::vector<int32_t> PlayCell()
    {
        State().playMode[0] = 4;
        State().queuedCell[0] = 0;
        Start();
        RenderFrames(kRate);
        std::vector<int32_t> left;
        for (int64_t f = kRate / 2; f < kRate / 2 + kRate / 4; ++f) left.push_back(Left(f));
        return left;
    }
};

struct CellCase
{
    const char* name;
    bool bank;
    int32_t red;
    int32_t spmidi;
    uint8_t program;
    bool mip;
    double heard;
};

void PrintTo(const CellCase& c, std::ostream* out)
{
    *out << c.name;
}

class WavetableCells : public Wavetable, public ::testing::WithParamInterface<CellCase>
{
};

TEST_P(WavetableCells, AMidiCellPlaysThroughTheLoadedBankWithItsSettings)
{
    const CellCase& c = GetParam();
    if (c.bank)
    {
        Write("banks/tones.dls", ToneBank(50, 30));
        State().dlsRed = c.red;
        State().dlsSpmidi = c.spmidi;
        ASSERT_EQ(0, app->LoadDlsBank("banks/tones.dls", true));
    }
    PutNote(c.program, c.mip);
    ASSERT_NE(nullptr, Cell(0, 0)->vars.player);
    const std::vector<int32_t> left = PlayCell();
    EXPECT_EQ(c.heard, Heard(left));
    if (c.heard == kLow || c.heard == kHigh) EXPECT_NEAR(c.heard, Pitch(left), 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavetableCells,
    ::testing::Values(CellCase{"NoBankGeneralMidi", false, 0, 1, 0, false, kPiano},
                      CellCase{"Bank", true, 0, 1, 0, false, kLow},
                      // Without "red" a missing program falls back to program 0;
                      // with "red" 1 program 9 plays as program 11.
                      CellCase{"MissingProgram", true, 0, 1, 9, false, kLow},
                      CellCase{"ReducedBank", true, 1, 1, 9, false, kHigh},
                      // "spmidi" 1 obeys the MIP message and mutes channel 0; 0 ignores it.
                      CellCase{"SpMidiMutes", true, 0, 1, 0, true, kSilent},
                      CellCase{"SpMidiOff", true, 0, 0, 0, true, kLow}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// A bank loaded while cells hold players: they are made anew on the new bank
// before the previous one goes (under ASan a player left on it reads freed memory).
TEST_F(Wavetable, ABankLoadedLaterRemakesTheCellsPlayersOnIt)
{
    Write("banks/low.dls", ToneBank(50, 30));
    Write("banks/high.dls", ToneBank(30, 50));
    ASSERT_EQ(0, app->LoadDlsBank("banks/low.dls", true));
    PutNote(0);
    KxBase* before = Cell(0, 0)->vars.player;
    ASSERT_NE(nullptr, before);
    ASSERT_EQ(0, app->LoadDlsBank("banks/high.dls", true));
    ASSERT_NE(nullptr, Cell(0, 0)->vars.player);
    const std::vector<int32_t> left = PlayCell();
    EXPECT_EQ(kHigh, Heard(left));
    EXPECT_NEAR(kHigh, Pitch(left), 3.0);
    // A test load changes nothing that plays.
    ASSERT_EQ(0, app->LoadDlsBank("banks/low.dls", false));
    EXPECT_NE(nullptr, Cell(0, 0)->vars.player);
}

TEST_F(Wavetable, TheStreamPlayerPlaysThroughTheLoadedBank)
{
    Write("quenvar/media/tones/note.mid", HeldNote(0, false));
    Write("banks/tones.dls", ToneBank(50, 30));
    for (const bool bank : {false, true})
    {
        SCOPED_TRACE(bank);
        if (bank) ASSERT_EQ(0, app->LoadDlsBank("banks/tones.dls", true));
        VosAppLibGenericstream* node = app->CreateStreamPlayer("quenvar/media/tones/note.mid");
        ASSERT_NE(nullptr, node);
        node->PlayFrom(0);
        std::vector<int32_t> left;
        std::vector<int32_t> block(kFrames * 2);
        VosFxBlockInfo info{};
        info.size = sizeof info;
        for (int32_t b = 0; b < (kRate * 3 / 4) / kFrames; ++b)
        {
            std::fill(block.begin(), block.end(), 0);
            node->Process(block.data(), &info);
            if (b * kFrames >= kRate / 2)
                for (int32_t f = 0; f < kFrames; ++f) left.push_back(block[size_t(f) * 2]);
        }
        node->Release();
        EXPECT_EQ(bank ? kLow : kPiano, Heard(left));
    }
}
// The previews play on the output server: heard in what the offline device
// captured, from the note's onset on.
TEST(WavetablePreviews, TheSampleAndRecordingPreviewsPlayThroughTheLoadedBank)
{
    struct Case
    {
        bool recording;
        bool bank;
        double heard;
    } cases[] = {{false, false, kPiano}, {false, true, kLow}, {true, false, kPiano}, {true, true, kLow}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.recording ? "recording preview" : "sample preview") + (c.bank ? ", bank" : ""));
        TempFolder folder;
        const std::string wav = folder / "preview.wav";
        {
            MixerWorld world;
            WriteFile(world.Doc("quenvar/media/tones/note.mid"), HeldNote(0, false));
            WriteFile(world.Doc("banks/tones.dls"), ToneBank(50, 30));
            kxwave::SetCapturePath(wav);
            auto app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
            ASSERT_TRUE(app->Init(world.sound.get()));
            if (c.bank) ASSERT_EQ(0, app->LoadDlsBank("banks/tones.dls", true));
            AudioFilePlayer* player = nullptr;
            if (c.recording)
            {
                app->StartRecordingPreview(world.Doc("quenvar/media/tones/note.mid").c_str());
                player = app->GetRecordingPreview();
            }
            else
            {
                app->StartSamplePreview("quenvar/media/tones/note.mid");
                player = app->GetSamplePreview();
            }
            ASSERT_NE(nullptr, player);
            VosAppLibGenericStreamAom* client = player->GetClient();
            ASSERT_NE(nullptr, client);
            const int64_t blockMs = client->GetBlockMilliseconds() > 0 ? client->GetBlockMilliseconds() : 1;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (client->GetFilledBlocks() * blockMs < 2000 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The recording preview is left to the application's end, which
            // lets it go before the bank.
            if (!c.recording) app->StopSamplePreview();
            app.reset();
            kxwave::SetCapturePath("");
        }
        int32_t channels = 0;
        const std::vector<int16_t> capture = ReadWav(wav, &channels);
        ASSERT_EQ(2, channels);
        size_t onset = 0;
        while (onset < capture.size() / 2 && std::abs(capture[onset * 2]) < 100) ++onset;
        std::vector<int32_t> left;
        for (size_t f = onset + kRate / 2; f < onset + kRate / 2 + kRate / 4 && f < capture.size() / 2; ++f)
            left.push_back(Fixed(capture[f * 2]));
        ASSERT_EQ(size_t(kRate / 4), left.size()) << "a second of the note was captured";
        EXPECT_EQ(c.heard, Heard(left));
    }
}
}  // namespace
