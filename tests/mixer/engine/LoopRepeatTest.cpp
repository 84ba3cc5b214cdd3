// A loop streamed from disk (outside the paks) repeats as the same loop
// decoded from a pak does: every pass starts on a bar boundary and sounds
// for the loop's length, in sequence mode for its repeat count and in loop
// mode for ever. Loops shorter, as long as and longer than a bar, whole and
// not whole bars, WAV, AU and Ogg Vorbis, at several file rates, into the
// 44100 Hz mix; the level of every bar is measured.
#include "tests/mixer/engine/EngineTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/ExternalTool.h"
#include "tests/common/ToolRun.h"

using namespace engine_test;

namespace
{
constexpr int16_t kAmplitude = 6000;
constexpr int32_t kWindow = 441;         // 10 ms; a whole number of them in the bars used here
constexpr double kSoundingDb = -50.0;    // a window above this level sounds
constexpr int32_t kRepeats = 8;

enum class Kind
{
    Wav,
    Au,
    Ogg
};

struct LoopCase
{
    const char* name;
    Kind kind;
    int32_t fileRate;
    int32_t channels;
    int32_t bpm;         // the mix's tempo, which is also the loop's
    double bars;         // the loop's length in bars of that tempo
    int32_t mode;        // 0 sequence (repeat count 8), 4 loop (queued), 8 one-shot (triggered)
    // Per cent of each bar of one pass that sounds: streamed (a pass lasts
    // to the bar after the loop's end), and decoded from a pak (fitted to
    // the nearest whole bars unless within 1/16 below them).
    const char* streamPass;
    const char* pakPass;
};

// Frames as a 16-bit AU file (big-endian).
std::vector<uint8_t> AuBytes(const std::vector<int16_t>& interleaved, int32_t rate, int32_t channels)
{
    std::vector<uint8_t> out;
    auto be32 = [&out](uint32_t v) { for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i))); };
    out.insert(out.end(), {'.', 's', 'n', 'd'});
    be32(24);
    be32(static_cast<uint32_t>(interleaved.size() * 2));
    be32(3);  // 16-bit linear
    be32(static_cast<uint32_t>(rate));
    be32(static_cast<uint32_t>(channels));
    for (int16_t s : interleaved)
    {
        out.push_back(uint8_t(uint16_t(s) >> 8));
        out.push_back(uint8_t(s));
    }
    return out;
}

std::string FindOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
    {
        const std::string full = dir + "/" + program;
        if (!dir.empty() && access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

std::vector<int32_t> ParsePercents(const char* text)
{
    std::vector<int32_t> values;
    std::stringstream in(text);
    int32_t v;
    while (in >> v) values.push_back(v);
    return values;
}

class LoopRepeat : public Engine
{
protected:
    void SetUp() override
    {
        Engine::SetUp();
        app->SetAudioFormat(kRate, 2);
        app->RescanPaks();
    }
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes)
    {
        const std::string path = world.Doc(rel);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The loop's file under the folder (a relative content path); empty when
    // it could not be made.
    std::string MakeLoop(const LoopCase& c, const std::string& folder, int32_t index)
    {
        const int64_t frames = std::llround(c.bars * 240.0 / c.bpm * c.fileRate);
        std::vector<int16_t> pcm(static_cast<size_t>(frames * c.channels));
        for (int64_t f = 0; f < frames; ++f)
            for (int32_t ch = 0; ch < c.channels; ++ch)
                pcm[size_t(f * c.channels + ch)] =
                    int16_t(kAmplitude * std::sin(2 * M_PI * 330.0 * double(f) / c.fileRate));
        const std::string base = folder + "/loop" + std::to_string(index);
        if (c.kind == Kind::Au)
        {
            Write(base + ".au", AuBytes(pcm, c.fileRate, c.channels));
            return base + ".au";
        }
        Write(base + ".wav", WavBytes(pcm, c.fileRate, c.channels));
        if (c.kind == Kind::Wav) return base + ".wav";
        const ToolRun run =
            RunTool(FindOnPath("oggenc"), {"-Q", "-q", "5", "-o", world.Doc(base + ".ogg"), world.Doc(base + ".wav")});
        return run.exitCode == 0 ? base + ".ogg" : "";
    }
    // Plays the content in track 0's first cell from the start and answers
    // the per cent of each bar that sounds, and the level (dBFS) of the
    // windows that sound in each bar.
    void Play(const LoopCase& c, const std::string& content, bool streamed, int32_t bars,
              std::vector<int32_t>* percents, std::vector<double>* levels)
    {
        State().tempo = KxTempo(c.bpm, 4, 4);
        mm_cellinfo* cell = Cell(0, 0);
        cell->vars.content.Assign(content.c_str());
        cell->vars.repeatBase = c.mode == 0 ? kRepeats : 1;
        app->LoadCellContent(skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY());
        ASSERT_EQ(0, cell->vars.loadFailed) << content;
        if (streamed)
            ASSERT_NE(nullptr, cell->vars.audioStream) << "streamed from disk";
        else
            ASSERT_GT(cell->vars.sampleBytes, 0) << "decoded from the pak";
        State().playMode[0] = c.mode;
        State().queuedCell[0] = c.mode == 4 ? 0 : -1;
        out.clear();
        Start();
        if (c.mode == 8)
        {
            Select(0, 0);
            ASSERT_EQ(0, Command(BrevlinSvr::kTriggerCell));
        }
        const int32_t bar = server->GetBarLength();
        ASSERT_EQ(0, bar % kWindow);
        RenderFrames(int64_t(bars) * bar);
        for (int32_t b = 0; b < bars; ++b)
        {
            int32_t sounding = 0;
            double energy = 0;
            for (int64_t w = int64_t(b) * bar; w < int64_t(b + 1) * bar; w += kWindow)
            {
                double sum = 0;
                for (int64_t f = w; f < w + kWindow; ++f)
                {
                    const double l = Left(f) / double(kOne), r = Right(f) / double(kOne);
                    sum += l * l + r * r;
                }
                if (10 * std::log10(sum / (2 * kWindow) + 1e-30) > kSoundingDb)
                {
                    ++sounding;
                    energy += sum;
                }
            }
            percents->push_back(int32_t(std::lround(100.0 * sounding * kWindow / bar)));
            levels->push_back(sounding ? 10 * std::log10(energy / (2.0 * sounding * kWindow)) : -999.0);
        }
        ASSERT_EQ(0, Command(BrevlinSvr::kStop));
        server->Release();
        server = nullptr;
    }
    // What each bar should sound, for that many bars: in sequence mode
    // rounds of the repeat count's passes and the three empty cells' bars,
    // in loop mode passes for ever, one-shot one pass and then silence.
    static std::vector<int32_t> Expected(const LoopCase& c, const std::vector<int32_t>& pass, int32_t bars)
    {
        std::vector<int32_t> round;
        const int32_t passes = c.mode == 4 ? 1 : c.mode == 8 ? 1 : kRepeats;
        for (int32_t p = 0; p < passes; ++p) round.insert(round.end(), pass.begin(), pass.end());
        if (c.mode == 0) round.insert(round.end(), {0, 0, 0});
        std::vector<int32_t> expected;
        for (int32_t b = 0; b < bars; ++b)
            expected.push_back(c.mode == 8 && b >= int32_t(round.size()) ? 0 : round[size_t(b) % round.size()]);
        return expected;
    }
    void Check(const LoopCase& c, int32_t index)
    {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> streamPass = ParsePercents(c.streamPass);
        const std::vector<int32_t> pakPass = ParsePercents(c.pakPass);
        ASSERT_FALSE(streamPass.empty());
        ASSERT_FALSE(pakPass.empty());
        // Every pass, the bars after the last one and a bar of the next round.
        const int32_t bars = kRepeats * int32_t(std::max(streamPass.size(), pakPass.size())) + 4;
        const std::vector<int32_t> expectStream = Expected(c, streamPass, bars);
        const std::vector<int32_t> expectPak = Expected(c, pakPass, bars);
        const double source = 20 * std::log10(kAmplitude / 32768.0 / std::sqrt(2.0));

        const std::string streamed = MakeLoop(c, "quenvar/media/loops", index);
        const std::string fromPak = MakeLoop(c, "quenvar/brevlin/paks/Loops", index);
        ASSERT_FALSE(streamed.empty());
        ASSERT_FALSE(fromPak.empty());
        std::vector<int32_t> streamPercents, pakPercents;
        std::vector<double> streamLevels, pakLevels;
        ASSERT_NO_FATAL_FAILURE(Play(c, streamed, true, bars, &streamPercents, &streamLevels));
        ASSERT_NO_FATAL_FAILURE(Play(c, fromPak, false, bars, &pakPercents, &pakLevels));
        for (int32_t b = 0; b < bars; ++b)
        {
            EXPECT_NEAR(expectStream[size_t(b)], streamPercents[size_t(b)], 1) << "streamed, bar " << b + 1;
            EXPECT_NEAR(expectPak[size_t(b)], pakPercents[size_t(b)], 1) << "from the pak, bar " << b + 1;
            if (streamPercents[size_t(b)] > 0)
                EXPECT_NEAR(source, streamLevels[size_t(b)], 1.0) << "streamed, bar " << b + 1;
            if (pakPercents[size_t(b)] > 0)
                EXPECT_NEAR(source, pakLevels[size_t(b)], 1.0) << "from the pak, bar " << b + 1;
        }
    }
};

// 120 bpm: a bar is 88200 frames at 44100 Hz; 100 bpm: 105840.
const LoopCase kWavAndAuCases[] = {
    {"one bar", Kind::Wav, 44100, 2, 120, 1.0, 0, "100", "100"},
    {"two bars", Kind::Wav, 44100, 2, 120, 2.0, 0, "100 100", "100 100"},
    {"three bars at 100 bpm", Kind::Wav, 44100, 2, 100, 3.0, 0, "100 100 100", "100 100 100"},
    {"0.4 of a bar", Kind::Wav, 44100, 2, 120, 0.4, 0, "40", "40"},
    {"0.95 of a bar", Kind::Wav, 44100, 2, 120, 0.95, 0, "95", "95"},
    {"86 whole blocks (ends on a block)", Kind::Wav, 44100, 2, 120, 88064.0 / 88200, 0, "100", "100"},
    {"1.3 bars", Kind::Wav, 44100, 2, 120, 1.3, 0, "100 30", "100"},
    {"2.6 bars", Kind::Wav, 44100, 2, 120, 2.6, 0, "100 100 60", "100 100 100"},
    {"0.96 of a bar at 100 bpm", Kind::Wav, 44100, 2, 100, 0.96, 0, "96", "96"},
    {"one bar in loop mode", Kind::Wav, 44100, 2, 120, 1.0, 4, "100", "100"},
    {"1.3 bars in loop mode", Kind::Wav, 44100, 2, 120, 1.3, 4, "100 30", "100"},
    {"one bar one-shot", Kind::Wav, 44100, 2, 120, 1.0, 8, "100", "100"},
    {"one bar at 22050 Hz, mono", Kind::Wav, 22050, 1, 120, 1.0, 0, "100", "100"},
    {"two bars at 11025 Hz, mono", Kind::Wav, 11025, 1, 120, 2.0, 0, "100 100", "100 100"},
    {"one bar at 48000 Hz", Kind::Wav, 48000, 2, 120, 1.0, 0, "100", "100"},
    {"one bar at 32000 Hz", Kind::Wav, 32000, 2, 120, 1.0, 4, "100", "100"},
    {"0.4 of a bar at 96000 Hz", Kind::Wav, 96000, 2, 120, 0.4, 0, "40", "40"},
    {"one bar, AU", Kind::Au, 44100, 2, 120, 1.0, 0, "100", "100"},
    {"1.3 bars, AU at 22050 Hz", Kind::Au, 22050, 2, 120, 1.3, 0, "100 30", "100"},
};

const LoopCase kOggCases[] = {
    {"one bar, Ogg", Kind::Ogg, 44100, 2, 120, 1.0, 0, "100", "100"},
    {"two bars, Ogg at 22050 Hz", Kind::Ogg, 22050, 2, 120, 2.0, 4, "100 100", "100 100"},
    {"0.4 of a bar, Ogg at 48000 Hz, mono", Kind::Ogg, 48000, 1, 120, 0.4, 0, "40", "40"},
    {"1.3 bars, Ogg", Kind::Ogg, 44100, 2, 120, 1.3, 0, "100 30", "100"},
};

TEST_F(LoopRepeat, StreamedAndPakLoopsRepeatOnTheSameBarsInWavAndAu)
{
    int32_t index = 0;
    for (const LoopCase& c : kWavAndAuCases) Check(c, index++);
}

TEST_F(LoopRepeat, StreamedAndPakLoopsRepeatOnTheSameBarsInOggVorbis)
{
    GEMVANE_NEED_TOOL(external_tool::Have({"oggenc"}), "vorbis-tools");
    int32_t index = 100;
    for (const LoopCase& c : kOggCases) Check(c, index++);
}
}  // namespace
