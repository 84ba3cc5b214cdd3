// The play tool as a user runs it: every example document plays through the
// output server (generic stream, composer node, soft synthesizer) and the
// offline audio device into a WAV file of the asked length that sounds,
// without clipping; an unreadable document fails cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Names of this process's own: two builds running the tests at once share the temp folder.
std::string TempPath(const std::string& name)
{
    return std::string(::testing::TempDir()) + std::to_string(getpid()) + "_" + name;
}

std::string RunTool(const std::string& arguments, int* status)
{
    const std::string command = std::string(GEMVANE_PLAY_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    *status = pipe ? pclose(pipe) : -1;
    return text;
}

std::vector<int16_t> ReadWavSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (bytes.size() < 44)
        return samples;
    samples.resize((bytes.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 2 * i]) |
                                          static_cast<uint8_t>(bytes[45 + 2 * i]) << 8);
    return samples;
}

}  // namespace

TEST(PlayTool, EveryExampleDocumentSoundsWithoutClipping)
{
    for (const char* name : {"ambient", "fixedpattern", "follows", "repeatbar", "rhythmic"})
    {
        SCOPED_TRACE(name);
        const std::string wav = TempPath(std::string("play_") + name + ".wav");
        int status = 0;
        const std::string text = RunTool("--seconds 20 --out " + wav + " quenvar/brevlin/paks/KX_Gemvane_Seed/" + name +
                                         ".gemvane",
                                     &status);
        ASSERT_EQ(0, status) << text;
        EXPECT_NE(std::string::npos, text.find("times real time")) << text;
        const std::vector<int16_t> samples = ReadWavSamples(wav);
        ASSERT_EQ(static_cast<size_t>(20 * 44100 / 1024 + 1) * 1024 * 2, samples.size());
        double energy = 0;
        size_t clipped = 0;
        for (int16_t s : samples)
        {
            energy += static_cast<double>(s) * s;
            clipped += (s == 32767 || s == -32768);
        }
        const double rms = std::sqrt(energy / static_cast<double>(samples.size()));
        EXPECT_GT(rms, 100.0) << "silent";
        EXPECT_EQ(0u, clipped);
        std::remove(wav.c_str());
    }
}

TEST(PlayTool, UnreadableDocumentsFailCleanly)
{
    const std::string wav = TempPath("play_bad.wav");
    int status = 0;
    std::string text = RunTool("--out " + wav + " quenvar/no/such.gemvane", &status);
    EXPECT_NE(0, status);
    EXPECT_NE(std::string::npos, text.find("cannot read")) << text;
    const std::string junk = TempPath("play_junk.gemvane");
    {
        std::ofstream out(junk, std::ios::binary);
        out << "http://sylbrin.org/?sbn3 %%% not a document";
    }
    text = RunTool("--seconds 1 --out " + wav + " " + junk, &status);
    EXPECT_NE(0, status) << text;
    text = RunTool("--seconds -3", &status);
    EXPECT_NE(0, status);
    std::remove(junk.c_str());
    std::remove(wav.c_str());
}

TEST(PlayTool, NormalizeBringsThePeakToMinusOneDecibel)
{
    const std::string wav = TempPath("play_normalized.wav");
    int status = 0;
    const std::string text =
        RunTool("--seconds 5 --normalize --out " + wav + " quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane", &status);
    ASSERT_EQ(0, status) << text;
    EXPECT_NE(std::string::npos, text.find("normalized to -1 dBFS")) << text;
    const std::vector<int16_t> samples = ReadWavSamples(wav);
    ASSERT_EQ(static_cast<size_t>(5 * 44100 / 1024 + 1) * 1024 * 2, samples.size());
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_NEAR(20 * std::log10(peak / 32768.0), -1.0, 0.01);
    std::remove(wav.c_str());
}
