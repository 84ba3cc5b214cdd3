// The output level of the General MIDI bank through the soft synthesizer: a
// dense 16-channel file (about 48 notes at once) stays below full scale, a
// single note keeps a level a listener hears well, and both sit near
// FluidSynth's render of the SoundFont the bank was converted from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sound/midi/VosMomMidifilePlayer.h"
#include "tests/common/TempFolder.h"
#include "tests/synth/engine/MidiFileBuilder.h"
#include "tests/synth/engine/SoftSynthFixture.h"

namespace soft_synth_level_test
{

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int32_t kRate = 44100;

struct Level
{
    double peak = 0;     // of either channel, 1.0 = full scale
    double meanAbs = 0;  // over both channels
};

using Ev = TimedBytes;  // tick: 960 a second (480 a quarter at 120 bpm)

std::string Smf(std::vector<Ev> events)
{
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
    return Format0Midi(events);
}

// Every channel (drums on 10) plays overlapping three-note chords, as the
// speed benchmark's file does.
std::string DenseMidi(int32_t seconds)
{
    const int programs[16] = {0, 4, 19, 24, 32, 40, 48, 52, 0, 0, 56, 61, 65, 73, 80, 88};
    std::vector<Ev> events;
    for (int ch = 0; ch < 16; ++ch)
    {
        if (ch != 9)
            events.push_back({0, std::string{char(0xC0 | ch), char(programs[ch])}});
        events.push_back({0, std::string{char(0xB0 | ch), 7, 90}});
        events.push_back({0, std::string{char(0xB0 | ch), 10, char((ch * 8) % 128)}});
    }
    const uint32_t total = static_cast<uint32_t>(seconds) * 960;
    for (int ch = 0; ch < 16; ++ch)
    {
        int i = 0;
        for (uint32_t t = static_cast<uint32_t>((ch * 37) % 480); t < total; t += ch == 9 ? 240 : 480, ++i)
        {
            int keys[3];
            uint32_t length;
            if (ch == 9)
            {
                keys[0] = 36 + (i % 3) * 2;
                keys[1] = 42;
                keys[2] = i % 4 == 0 ? 49 : 46;
                length = 240;
            }
            else
            {
                const int root = 48 + (ch % 5) * 3 + (i * 5) % 12;
                keys[0] = root;
                keys[1] = root + 4;
                keys[2] = root + 7;
                length = 1440;
            }
            for (int k : keys)
            {
                events.push_back({t, std::string{char(0x90 | ch), char(k), char(80 + (i * 7) % 40)}});
                events.push_back({t + length, std::string{char(0x80 | ch), char(k), 0}});
            }
        }
    }
    return Smf(events);
}

std::string OneNote(int32_t channel, int32_t program, int32_t key, int32_t velocity)
{
    return Smf({{0, std::string{char(0xC0 | channel), char(program)}},
                {240, std::string{char(0x90 | channel), char(key), char(velocity)}},
                {1680, std::string{char(0x80 | channel), char(key), 0}}});
}

Level Measure(const std::vector<double>& samples)
{
    Level level;
    double sum = 0;
    for (double s : samples)
    {
        level.peak = std::max(level.peak, std::fabs(s));
        sum += std::fabs(s);
    }
    level.meanAbs = samples.empty() ? 0 : sum / samples.size();
    return level;
}

// Our render through the MIDI file player and the factory's module, both
// channels, unclipped (8.24 as reals).
Level RenderOurs(const std::string& midi, int32_t seconds, bool effects)
{
    SoftSynthWorld world;
    VosMomMidifilePlayer* player = world.OpenMidiPlayer(midi, effects ? 0x18 : 0);
    EXPECT_NE(player, nullptr);
    if (!player)
        return Level{};
    player->Play();
    std::vector<int32_t> block(2048);
    std::vector<double> all;
    for (int32_t b = 0; b < seconds * kRate / 1024; ++b)
    {
        player->GetOutput()->Render(block.data(), nullptr);
        for (int32_t s : block)
            all.push_back(s / 16777216.0);
    }
    player->Stop();
    player->Release();
    return Measure(all);
}

bool HaveFluidSynth()
{
    std::ifstream font(kSoundFont);
    return font && std::system("command -v fluidsynth >/dev/null 2>&1") == 0;
}

// FluidSynth's render at its default gain, both channels, its first seconds
// (the same span as ours: not the release after the file's end).
Level RenderFluid(TempFolder& folder, const std::string& midi, int32_t seconds, bool effects)
{
    const std::string midiPath = folder.Write("level.mid", midi);
    const std::string wavPath = folder / "level.wav";
    const std::string fx = effects ? "1" : "0";
    const std::string command = "fluidsynth -ni -q -F '" + wavPath + "' -r 44100 -o synth.polyphony=64 " +
                                "-o synth.reverb.active=" + fx + " -o synth.chorus.active=" + fx + " " + kSoundFont +
                                " '" + midiPath + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(wavPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    std::vector<double> all;
    const size_t data = bytes.find("data");
    const size_t span = size_t(seconds) * kRate * 2;
    for (size_t i = data == std::string::npos ? bytes.size() : data + 8; i + 1 < bytes.size() && all.size() < span;
         i += 2)
        all.push_back(static_cast<int16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8) / 32768.0);
    return Measure(all);
}

TEST(SoftSynthLevel, ADenseFileStaysBelowFullScale)
{
    const std::string midi = DenseMidi(8);
    for (bool effects : {false, true})
    {
        const Level ours = RenderOurs(midi, 8, effects);
        std::printf("[ measured ] dense, effects %s: peak %.3f, mean |x| %.4f\n", effects ? "on" : "off", ours.peak,
                    ours.meanAbs);
        EXPECT_LT(ours.peak, 0.7) << "headroom left for louder files";
        EXPECT_GT(ours.meanAbs, 0.02) << "not silent or far too soft";
    }
}

TEST(SoftSynthLevel, SingleNotesKeepAClearLevel)
{
    struct Case
    {
        int32_t channel, program, key, velocity;
    };
    // The church organ (19) layers a faint octave over its pipes: the pipes must sound.
    const Case cases[] = {{0, 0, 60, 100},  {0, 0, 60, 127}, {0, 19, 60, 100},
                          {0, 48, 60, 100}, {0, 73, 72, 100}, {9, 0, 38, 127}};
    for (const Case& c : cases)
    {
        const Level ours = RenderOurs(OneNote(c.channel, c.program, c.key, c.velocity), 2, false);
        std::printf("[ measured ] channel %d program %d key %d velocity %d: peak %.4f\n", c.channel + 1, c.program,
                    c.key, c.velocity, ours.peak);
        // -36 dB to -15 dB of full scale: well heard, with room for chords and lines.
        EXPECT_GT(ours.peak, 0.016) << c.program << "/" << c.key;
        EXPECT_LT(ours.peak, 0.18) << c.program << "/" << c.key;
    }
}

TEST(SoftSynthLevel, LevelsNearFluidSynthsRenderOfTheSoundFont)
{
    if (!HaveFluidSynth())
        GTEST_SKIP() << "fluidsynth or " << kSoundFont << " missing (tools/install-deps.sh installs both)";
    TempFolder folder;
    const std::string dense = DenseMidi(8);
    for (bool effects : {false, true})
    {
        const Level ours = RenderOurs(dense, 8, effects);
        const Level theirs = RenderFluid(folder, dense, 8, effects);
        std::printf("[ measured ] dense, effects %s: ours peak %.3f mean %.4f, FluidSynth peak %.3f mean %.4f\n",
                    effects ? "on" : "off", ours.peak, ours.meanAbs, theirs.peak, theirs.meanAbs);
        // Within 6 dB of each other on average.
        EXPECT_GT(ours.meanAbs, theirs.meanAbs / 2) << effects;
        EXPECT_LT(ours.meanAbs, theirs.meanAbs * 2) << effects;
    }
    const std::string piano = OneNote(0, 0, 60, 100);
    const Level ours = RenderOurs(piano, 2, false);
    const Level theirs = RenderFluid(folder, piano, 2, false);
    std::printf("[ measured ] piano C4 velocity 100: ours peak %.4f, FluidSynth peak %.4f\n", ours.peak, theirs.peak);
    EXPECT_GT(ours.peak, theirs.peak / 2);
    EXPECT_LT(ours.peak, theirs.peak * 2);
}

}  // namespace

}  // namespace soft_synth_level_test
