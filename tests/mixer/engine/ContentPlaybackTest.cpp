// A content item's tempo and root from its pak and metadata files: the
// transposition to the mix root, the tempo it follows, and a loop loaded
// through the cache at that rate and fitted to the mix's bars.
#include "tests/mixer/engine/EngineTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "mixer/app/BrevlinLimits.h"
#include "mixer/cache/AudioCache.h"

using namespace engine_test;

namespace
{
class ContentPlayback : public Engine
{
protected:
    void SetUp() override
    {
        Engine::SetUp();
        app->SetAudioFormat(kRate, 2);
        Write("quenvar/brevlin/paks/KX_Eroot/pak.xml", "<pak tempo=\"100\" root=\"E\" scale=\"Major\"> </pak>");
        Write("quenvar/brevlin/paks/KX_Fixed/pak.xml",
              "<pak tempo=\"100\" root=\"E\" scale=\"Major\" sps=\"0\" sts=\"0\"> </pak>");
        app->RescanPaks();
        app->GetMixerState().rootName->Assign("C");
    }
    void Write(const std::string& rel, const std::string& text)
    {
        const std::string path = world.Doc(rel);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Writes a WAV of 16-bit stereo frames at kRate into the E-root pak and
    // loads it into the first cell; answers the cell's values.
    CellVariableData& LoadPakLoop(const std::string& name, const std::vector<int16_t>& frames)
    {
        const std::string rel = "quenvar/brevlin/paks/KX_Eroot/" + name;
        const std::vector<uint8_t> wav = WavBytes(frames, kRate, 2);
        Write(rel, std::string(wav.begin(), wav.end()));
        CellVariableData& v = Cell(0, 0)->vars;
        v.content.Assign(rel.c_str());
        app->LoadCellContent(skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY());
        return v;
    }
    struct Playback
    {
        int32_t ratio, semitones, tempoOut;
        KxTempo tempo;
    };
    Playback Of(const char* content)
    {
        mm_cellinfo* cell = Cell(0, 0);
        cell->vars.content.Assign(content);
        Playback p{};
        app->GetContentPlayback(cell, &p.ratio, &p.semitones, &p.tempoOut, &p.tempo, skin->GetFirstTrackCellX(),
                                skin->GetFirstTrackCellY());
        return p;
    }
    static int32_t Ratio(int32_t semitones)
    {
        return static_cast<int32_t>(std::pow(2.0f, semitones / 12.0f) * 16777216.0f);
    }
};

TEST_F(ContentPlayback, LoopsFollowTheMixRootExceptDrumsAndWithinATritone)
{
    struct Case
    {
        const char* mixRoot;
        const char* content;
        int32_t semitones;
    } cases[] = {
        {"C", "quenvar/brevlin/paks/KX_Eroot/Bass.wav", -4},
        {"c", "quenvar/brevlin/paks/KX_Eroot/D_Kick.wav", 0},
        {"C", "quenvar/brevlin/paks/KX_Eroot/d_kick.wav", 0},
        {"e", "quenvar/brevlin/paks/KX_Eroot/Bass.wav", 0},
        {"G", "quenvar/brevlin/paks/KX_Eroot/Bass.wav", 3},
        {"Bb", "quenvar/brevlin/paks/KX_Eroot/Bass.wav", -6},
        {"C", "quenvar/brevlin/paks/KX_Fixed/Bass.wav", 0},
        {"C", "Bass.wav", 0},
    };
    for (const Case& c : cases)
    {
        State().rootName->Assign(c.mixRoot);
        const Playback p = Of(c.content);
        EXPECT_EQ(c.semitones, p.semitones) << c.mixRoot << " " << c.content;
        EXPECT_EQ(c.semitones ? Ratio(c.semitones) : 0x1000000, p.ratio) << c.content;
    }
    // Roots of a metadata file: F# against C stays -6, G against C becomes +5,
    // "Drum" is no root (the pak's E stays).
    State().rootName->Assign("C");
    struct Meta
    {
        const char* root;
        int32_t semitones;
    } metas[] = {{"F#", -6}, {"G", 5}, {"Drum", -4}, {"drum", -4}, {"C", 0}};
    for (const Meta& m : metas)
    {
        Write("quenvar/brevlin/paks/KX_Eroot/Lead.wav.brevlin.xml",
              std::string("<brevlin_meta root=\"") + m.root + "\"> </brevlin_meta>");
        EXPECT_EQ(m.semitones, Of("quenvar/brevlin/paks/KX_Eroot/Lead.wav").semitones) << m.root;
    }
}

TEST_F(ContentPlayback, TheTempoComesFromThePakThenTheMetadataFilesInTheirOrder)
{
    EXPECT_EQ(100, Of("quenvar/brevlin/paks/KX_Eroot/Bass.wav").tempo.GetBpm()) << "the pak's tempo";
    EXPECT_EQ(120, Of("quenvar/brevlin/paks/KX_Eroot/Bass.wav").tempoOut) << "it follows the mix tempo";
    EXPECT_EQ(0, Of("quenvar/brevlin/paks/KX_Fixed/Bass.wav").tempoOut);
    EXPECT_EQ(120, Of("quenvar/brevlin/paks/KX_Fixed/Bass.wav").tempo.GetBpm()) << "no switch: the mix's";

    Write("quenvar/brevlin/paks/KX_Eroot/brevlin.xml", "<brevlin_meta tempo=\"90\" tstop=\"3\"> </brevlin_meta>");
    Playback p = Of("quenvar/brevlin/paks/KX_Eroot/Bass.wav");
    EXPECT_EQ(90, p.tempo.GetBpm());
    EXPECT_EQ(3, p.tempo.GetBeatsPerBar());
    Write("quenvar/brevlin/paks/KX_Eroot/Bass_brevlin.xml", "<brevlin_meta tempo=\"95\"> </brevlin_meta>");
    EXPECT_EQ(95, Of("quenvar/brevlin/paks/KX_Eroot/Bass.wav").tempo.GetBpm());
    Write("quenvar/brevlin/paks/KX_Eroot/Bass.wav.brevlin.xml", "<brevlin_meta tempo=\"0\"> </brevlin_meta>");
    EXPECT_EQ(95, Of("quenvar/brevlin/paks/KX_Eroot/Bass.wav").tempo.GetBpm()) << "a tempo of 0 takes nothing";
    // Other tempos are clamped as a mix's are.
    struct Clamped
    {
        const char* text;
        int32_t bpm;
    } clamped[] = {{"99999", kBrevlinMaxMixTempo}, {"-40", kBrevlinMinMixTempo}, {"2147483647", kBrevlinMaxMixTempo},
                   {"999", 999}, {"1", 1}};
    for (const Clamped& c : clamped)
    {
        Write("quenvar/brevlin/paks/KX_Eroot/Bass.wav.brevlin.xml",
              std::string("<brevlin_meta tempo=\"") + c.text + "\"> </brevlin_meta>");
        EXPECT_EQ(c.bpm, Of("quenvar/brevlin/paks/KX_Eroot/Bass.wav").tempo.GetBpm()) << c.text;
    }

    // A metadata file over its size bound is not read.
    std::string big = "<brevlin_meta tempo=\"70\"> </brevlin_meta>";
    big.resize(size_t(kBrevlinMaxMetaFileBytes) + 1, ' ');
    Write("quenvar/brevlin/paks/KX_Eroot/Bass.wav.brevlin.xml", big);
    EXPECT_EQ(95, Of("quenvar/brevlin/paks/KX_Eroot/Bass.wav").tempo.GetBpm()) << "an over-large file gives nothing";
    big.resize(size_t(kBrevlinMaxMetaFileBytes));
    Write("quenvar/brevlin/paks/KX_Eroot/Bass.wav.brevlin.xml", big);
    EXPECT_EQ(70, Of("quenvar/brevlin/paks/KX_Eroot/Bass.wav").tempo.GetBpm()) << "one at the bound is read";

    // A folder that is no pak follows the mix unless its metadata says more.
    Write("quenvar/media/loops/brevlin.xml", "<brevlin_meta tempo=\"80\" root=\"D\"> </brevlin_meta>");
    p = Of("quenvar/media/loops/x.wav");
    EXPECT_EQ(80, p.tempo.GetBpm());
    EXPECT_EQ(120, p.tempoOut);
    EXPECT_EQ(-2, p.semitones);

    // A recording follows nothing its files say.
    Cell(0, 0)->vars.recordingOption = 1;
    p = Of("quenvar/media/loops/x.wav");
    Cell(0, 0)->vars.recordingOption = 0;
    EXPECT_EQ(120, p.tempo.GetBpm());
    EXPECT_EQ(0, p.semitones);
}

TEST_F(ContentPlayback, ALoopOfThePaksTempoIsFittedToTheMixsBarsAndTransposed)
{
    // Four bars at the pak's 100 bpm are 4 × 105840 frames: four bars of the
    // 120 bpm mix, not five as the mix tempo alone would round them to.
    const int32_t pakBar = kRate * 60 / 100 * 4;
    std::vector<int16_t> frames(size_t(4 * pakBar) * 2);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = int16_t(8000 * std::sin(double(i / 2) * 0.05));
    CellVariableData& v = LoadPakLoop("Bass.wav", frames);
    ASSERT_NE(nullptr, v.cacheEntry);
    EXPECT_EQ(0, v.loadFailed);
    EXPECT_EQ(Ratio(-4), v.cacheEntry->pitchRatio);
    EXPECT_EQ(4 * kBar * 2 * 2, v.sampleBytes) << "four bars of the mix, 16-bit stereo";
}
// 0.4 bars round to no whole bar: transposed, the sound keeps its length and
// is heard, then silence to the bar.
TEST_F(ContentPlayback, ATransposedLoopShorterThanHalfABarKeepsItsLengthAndSounds)
{
    const int32_t pakBar = kRate * 60 / 100 * 4;
    const int32_t length = pakBar * 4 / 10;
    std::vector<int16_t> frames(size_t(length) * 2);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = int16_t(9000 * std::sin(double(i / 2) * 0.05));
    CellVariableData& v = LoadPakLoop("Short.wav", frames);
    ASSERT_NE(nullptr, v.cacheEntry);
    EXPECT_NE(kOne, v.cacheEntry->pitchRatio);
    EXPECT_EQ(length * 2 * 2, v.cacheEntry->size);
    EXPECT_EQ(0, v.loadFailed);
    EXPECT_EQ(length * 2 * 2, v.sampleBytes);
    auto next = DcSample(kBar, 4000);
    PutSample(0, 1, *next);
    Start();
    EXPECT_EQ(kBar, server->GetTrack(0)->GetCell(0)->GetLength());
    RenderFrames(2 * kBar);
    EXPECT_GT(MaxJump(kFrames, length - 200), 0) << "it sounds";
    EXPECT_TRUE(Silent(length, kBar));
    EXPECT_EQ(Fixed(4000), Left(kBar + kBar / 2)) << "the next cell on the second bar";
}

TEST_F(ContentPlayback, ALoopInAnotherRootSoundsAtTheMixRootsPitch)
{
    // A 440 Hz tone recorded in E, played in a C mix: 440 × 2^(-4/12) Hz.
    const int32_t pakBar = kRate * 60 / 100 * 4;
    std::vector<int16_t> frames(size_t(2 * pakBar) * 2);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(i / 2) / kRate));
    LoadPakLoop("Tone.wav", frames);
    ASSERT_NE(nullptr, Cell(0, 0)->vars.cacheEntry);
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    Start();
    RenderFrames(2 * kBar);
    // Upward zero crossings over one bar, away from the loop's ends.
    int64_t first = -1, last = -1, crossings = 0;
    for (int64_t f = kBar / 2; f < kBar / 2 + kBar; ++f)
        if (Left(f - 1) < 0 && Left(f) >= 0)
        {
            if (first < 0) first = f;
            last = f;
            ++crossings;
        }
    ASSERT_GT(crossings, 10);
    const double hz = double(crossings - 1) * kRate / double(last - first);
    EXPECT_NEAR(440.0 * std::pow(2.0, -4.0 / 12.0), hz, 2.0);
}
}  // namespace
