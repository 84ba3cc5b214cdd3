// A short General MIDI fixture rendered by our engine (through the MIDI file
// player and the module factory, as the render tool does) and by FluidSynth
// with the SoundFont our bank was converted from: every note must start
// within one 10 ms tick of FluidSynth's and sound within 5 cents of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sound/midi/VosMomMidifilePlayer.h"
#include "tests/common/TempFolder.h"
#include "tests/synth/engine/MidiFileBuilder.h"
#include "tests/synth/engine/SoftSynthFixture.h"
#include "tests/synth/engine/TailDecay.h"

namespace fluid_synth_comparison_test
{

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int32_t kRate = 44100;

struct FixtureNote
{
    int32_t channel;
    int32_t program;
    int32_t key;
    int32_t onsetMs;  // at 120 bpm and 480 ticks a quarter one tick is 1.0417 ms
};

// Onsets deliberately off the 10 ms grid; one note at a time.
const std::vector<FixtureNote>& Notes()
{
    static const std::vector<FixtureNote> notes = {
        {0, 0, 60, 203},   {0, 0, 72, 721},    {1, 19, 48, 1238}, {1, 19, 67, 1755},
        {2, 24, 64, 2272}, {2, 24, 57, 2789},  {3, 73, 81, 3306}, {3, 73, 69, 3823},
        {4, 56, 62, 4340}, {4, 56, 70, 4857},  {5, 0, 45, 5374},  {5, 0, 84, 5891},
    };
    return notes;
}

// Format 0, 480 ticks a quarter, 120 bpm: 0.96 ticks a millisecond.
std::string FixtureMidi(const std::vector<FixtureNote>& notes)
{
    using Ev = TimedBytes;
    std::vector<Ev> events;
    for (int ch = 0; ch < 6; ++ch)
        events.push_back({0, std::string{char(0xB0 | ch), 7, 127}});
    int lastProgram[16];
    std::fill(lastProgram, lastProgram + 16, -1);
    for (const FixtureNote& n : notes)
    {
        const uint32_t on = static_cast<uint32_t>(std::lround(n.onsetMs * 0.96));
        if (lastProgram[n.channel] != n.program)
        {
            events.push_back({0, std::string{char(0xC0 | n.channel), char(n.program)}});
            lastProgram[n.channel] = n.program;
        }
        events.push_back({on, std::string{char(0x90 | n.channel), char(n.key), 100}});
        events.push_back({on + 384, std::string{char(0x80 | n.channel), char(n.key), 0}});  // 400 ms
    }
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    return Format0Midi(events, std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7));
}

// Our render, mono (left + right) / 2, as doubles; flags are the engine's.
std::vector<double> RenderOurs(const std::string& midi, int32_t seconds, std::vector<int32_t>* raw = nullptr,
                               int32_t flags = 0)
{
    SoftSynthWorld world;
    VosMomMidifilePlayer* player = world.OpenMidiPlayer(midi, flags);
    EXPECT_NE(player, nullptr);
    std::vector<double> mono;
    if (!player)
        return mono;
    player->Play();
    std::vector<int32_t> block(2048);
    const int32_t blocks = seconds * kRate / 1024;
    for (int32_t b = 0; b < blocks; ++b)
    {
        player->GetOutput()->Render(block.data(), nullptr);
        for (int32_t i = 0; i < 1024; ++i)
            mono.push_back((block[2 * i] + static_cast<double>(block[2 * i + 1])) / 2 / 16777216.0);
        if (raw)
            raw->insert(raw->end(), block.begin(), block.end());
    }
    player->Stop();
    player->Release();
    return mono;
}

// A stereo WAV of 16-bit integers or 32-bit floats (the first data chunk), mono.
std::vector<double> ReadWavMono(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    std::vector<double> mono;
    const size_t format = bytes.find("fmt ");
    const size_t data = bytes.find("data");
    if (bytes.size() < 44 || data == std::string::npos || format == std::string::npos || format + 10 > bytes.size())
        return mono;
    const bool isFloat = uint8_t(bytes[format + 8]) == 3;
    auto u32 = [&bytes](size_t i) {
        return uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8 |
               uint32_t(uint8_t(bytes[i + 2])) << 16 | uint32_t(uint8_t(bytes[i + 3])) << 24;
    };
    if (isFloat)
    {
        for (size_t i = data + 8; i + 7 < bytes.size(); i += 8)
        {
            float l, r;
            const uint32_t lb = u32(i), rb = u32(i + 4);
            std::memcpy(&l, &lb, 4);
            std::memcpy(&r, &rb, 4);
            mono.push_back((double(l) + r) / 2.0);
        }
        return mono;
    }
    for (size_t i = data + 8; i + 3 < bytes.size(); i += 4)
    {
        const int16_t l = static_cast<int16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        const int16_t r = static_cast<int16_t>(uint8_t(bytes[i + 2]) | uint8_t(bytes[i + 3]) << 8);
        mono.push_back((l + r) / 2.0 / 32768.0);
    }
    return mono;
}

// In a render of one note after silence: the first sample reaching 1 % of
// the note's peak in its first 200 ms (-40 dB: the start of the sound, not a
// point on an attack that two renders may shape differently); -1 when none.
double OnsetMs(const std::vector<double>& x, int32_t expectedMs)
{
    const int64_t to = std::min<int64_t>(int64_t(x.size()), (expectedMs + 200) * int64_t(kRate) / 1000);
    double peak = 0;
    for (int64_t i = 0; i < to; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    if (peak < 1e-4)
        return -1;
    for (int64_t i = 0; i < to; ++i)
        if (std::fabs(x[i]) >= peak / 100)
            return i * 1000.0 / kRate;
    return -1;
}

// The fundamental near the key's nominal frequency: the strongest
// Hann-windowed DFT magnitude within +-80 cents, in steps of 0.25 cent,
// refined by a parabola. Hertz.
double PitchHz(const std::vector<double>& x, double startMs, int32_t key)
{
    const int64_t from = static_cast<int64_t>((startMs + 60) * kRate / 1000);
    const int64_t count = kRate * 250 / 1000;
    if (from < 0 || from + count > int64_t(x.size()))
        return 0;
    std::vector<double> w(count);
    for (int64_t i = 0; i < count; ++i)
        w[i] = x[from + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / (count - 1)));
    const double nominal = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    auto magnitude = [&](double cents) {
        const double f = nominal * std::pow(2.0, cents / 1200.0);
        const double step = 2 * M_PI * f / kRate;
        double re = 0, im = 0;
        for (int64_t i = 0; i < count; ++i)
        {
            re += w[i] * std::cos(step * i);
            im -= w[i] * std::sin(step * i);
        }
        return std::sqrt(re * re + im * im);
    };
    double bestCents = -80, best = -1;
    std::vector<double> m;
    for (double c = -80; c <= 80; c += 0.25)
    {
        m.push_back(magnitude(c));
        if (m.back() > best)
        {
            best = m.back();
            bestCents = c;
        }
    }
    const size_t k = static_cast<size_t>((bestCents + 80) / 0.25 + 0.5);
    if (k > 0 && k + 1 < m.size())
    {
        const double a = m[k - 1], b = m[k], c = m[k + 1];
        const double d = a - 2 * b + c;
        if (d < 0)
            bestCents += 0.25 * 0.5 * (a - c) / d;
    }
    return nominal * std::pow(2.0, bestCents / 1200.0);
}

TEST(FluidSynthComparison, OnsetsWithinATickAndPitchWithinFiveCents)
{
    std::ifstream font(kSoundFont);
    if (!font || std::system("command -v fluidsynth >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "fluidsynth or " << kSoundFont << " missing (tools/install-deps.sh installs both)";
    TempFolder folder;
    std::printf("  key prog  onset ours  fluid   diff ms | pitch ours     fluid      diff cents\n");
    for (FixtureNote n : Notes())
    {
        // Each note alone after silence, at its off-grid time within the first second.
        n.onsetMs = n.onsetMs % 500 + 100;
        const std::string midi = FixtureMidi({n});
        const std::string midiPath = folder.Write("fixture.mid", midi);
        const std::string wavPath = folder / "fluid.wav";
        const std::string command = "fluidsynth -ni -q -F '" + wavPath + "' -r 44100 -o synth.reverb.active=0 " +
                                    "-o synth.chorus.active=0 " + kSoundFont + " '" + midiPath + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::vector<double> theirs = ReadWavMono(wavPath);
        const std::vector<double> ours = RenderOurs(midi, 1);
        ASSERT_GT(theirs.size(), size_t(kRate * 6 / 10));
        ASSERT_GT(ours.size(), size_t(kRate * 6 / 10));
        const double a = OnsetMs(ours, n.onsetMs), b = OnsetMs(theirs, n.onsetMs);
        ASSERT_GE(a, 0) << "our note " << n.key << " on program " << n.program << " never sounds";
        ASSERT_GE(b, 0) << "FluidSynth's note " << n.key << " never sounds";
        const double fa = PitchHz(ours, a, n.key), fb = PitchHz(theirs, b, n.key);
        const double cents = 1200 * std::log2(fa / fb);
        std::printf("  %3d %4d  %8.2f %8.2f %7.2f | %9.3f %9.3f %8.2f\n", n.key, n.program, a, b, a - b, fa, fb,
                    cents);
        EXPECT_LE(std::fabs(a - b), 10.0) << "key " << n.key << " program " << n.program;
        EXPECT_LE(std::fabs(cents), 5.0) << "key " << n.key << " program " << n.program;
    }
}

// One note alone on a preset (A3, velocity and volume 127, 0.4 s) and its tail.
std::string TailMidi(int32_t program)
{
    const std::vector<TimedBytes> events = {
        {0, std::string{char(0xB0), 7, 127}},
        {0, std::string{char(0xC0), char(program)}},
        {96, std::string{char(0x90), 57, 127}},
        {96 + 384, std::string{char(0x80), 57, 0}},
        {96 + 384 + 3 * 960, std::string{char(0xB0), 7, 127}},
    };
    return Format0Midi(events, std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7));
}

// FluidSynth's render with both effects on or both off, in floats.
std::vector<double> RenderFluid(const TempFolder& folder, const std::string& midiPath, bool effects)
{
    const std::string wavPath = folder / (effects ? "fluid_wet.wav" : "fluid_dry.wav");
    const std::string on = effects ? "1" : "0";
    const std::string command = "fluidsynth -ni -q -F '" + wavPath + "' -r 44100 -o audio.file.format=float " +
                                "-o synth.reverb.active=" + on + " -o synth.chorus.active=" + on + " " + kSoundFont +
                                " '" + midiPath + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadWavMono(wavPath);
}

TailDecay WetTail(const std::vector<double>& wetRender, const std::vector<double>& dryRender)
{
    std::vector<double> wet(std::min(wetRender.size(), dryRender.size()));
    for (size_t i = 0; i < wet.size(); ++i)
        wet[i] = wetRender[i] - dryRender[i];
    return MeasureTailDecay(wet, dryRender, kRate, kRate / 2);  // the note-off at 0.5 s
}

// The reverb tail after a note ends (effects render minus dry render): it
// falls about as fast as FluidSynth's and holds about as much energy against
// the note, on short-release guitars as on the piano. The two synthesizers'
// dry releases differ per preset and feed the tails for different times, so
// each preset has a wider bound than the median over them.
TEST(FluidSynthComparison, ReverbTailFallsAsFastAsFluidSynths)
{
    std::ifstream font(kSoundFont);
    if (!font || std::system("command -v fluidsynth >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "fluidsynth or " << kSoundFont << " missing (tools/install-deps.sh installs both)";
    TempFolder folder;
    const int32_t effects = kHvEngineReverb | kHvEngineChorus | kHvEngineArticulationSends;
    std::vector<double> ratios, energies;
    std::printf("  prog | falls dB/s ours  fluid | tail vs note dB ours  fluid  diff\n");
    for (int32_t program : {0, 24, 26, 27, 29})
    {
        const std::string midi = TailMidi(program);
        const std::string midiPath = folder.Write("tail.mid", midi);
        const TailDecay ours = WetTail(RenderOurs(midi, 4, nullptr, effects), RenderOurs(midi, 4));
        const TailDecay theirs = WetTail(RenderFluid(folder, midiPath, true), RenderFluid(folder, midiPath, false));
        std::printf("  %4d |        %6.1f %6.1f |             %6.1f %6.1f %+5.1f\n", program, ours.dbPerSecond,
                    theirs.dbPerSecond, ours.tailToNoteDb, theirs.tailToNoteDb,
                    ours.tailToNoteDb - theirs.tailToNoteDb);
        ASSERT_GT(theirs.dbPerSecond, 0.0) << "FluidSynth's tail of program " << program << " was not measured";
        ratios.push_back(ours.dbPerSecond / theirs.dbPerSecond);
        energies.push_back(ours.tailToNoteDb - theirs.tailToNoteDb);
        EXPECT_NEAR(ratios.back(), 1.0, 0.35) << "program " << program << ": our tail falls at another rate";
        EXPECT_NEAR(energies.back(), 0.0, 8.0) << "program " << program << ": tail energy";
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(energies.begin(), energies.end());
    EXPECT_NEAR(ratios[ratios.size() / 2], 1.0, 0.2) << "median rate of fall, ours against FluidSynth's";
    EXPECT_NEAR(energies[energies.size() / 2], 0.0, 3.0) << "median tail energy, ours against FluidSynth's (dB)";
}

TEST(FluidSynthComparison, TwoRendersOfOneFileAreBitIdentical)
{
    const std::string midi = FixtureMidi(Notes());
    std::vector<int32_t> first, second;
    RenderOurs(midi, 3, &first);
    RenderOurs(midi, 3, &second);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second);
    EXPECT_GT(Peak(first), 0.01);
}

}  // namespace

}  // namespace fluid_synth_comparison_test
