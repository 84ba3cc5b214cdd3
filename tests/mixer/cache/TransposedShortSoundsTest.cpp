// Short sounds (50 to 4000 frames) through the mixer's audio cache, with the
// hooks the mixer gives it, at every transposition of the mix root, several
// rates and tempos: each is heard for the length it takes transposed (up to
// the end of the bars it plays in), ends without a click and keeps its pitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mixer/cache/AudioCache.h"
#include "tests/mixer/engine/EngineTestSupport.h"

using namespace engine_test;

namespace
{
// A 1 kHz tone with 5 ms fades (a quarter of it when shorter), and one-shots
// that start at once and decay to -40 dB by their end: a plucked string, a
// drum whose pitch falls, noise.
std::vector<double> ShortSound(const std::string& kind, int32_t frames, int32_t rate)
{
    std::vector<double> x(size_t(frames), 0.0);
    uint32_t seed = 4711;
    double phase = 0.0;
    for (int32_t i = 0; i < frames; ++i)
    {
        const double t = double(i) / rate;
        const double decay = std::exp(-4.6 * i / frames);
        if (kind == "tone")
        {
            const int32_t fade = std::max(1, std::min(rate / 200, frames / 4));
            double g = 1.0;
            if (i < fade) g = 0.5 - 0.5 * std::cos(M_PI * (i + 0.5) / fade);
            if (frames - 1 - i < fade) g = 0.5 - 0.5 * std::cos(M_PI * (frames - 1 - i + 0.5) / fade);
            x[size_t(i)] = 0.5 * g * std::sin(2 * M_PI * 1000.0 * t);
        }
        else if (kind == "pluck")
        {
            double v = 0.0;
            for (int h = 1; h <= 4; ++h) v += 0.5 / h * std::cos(2 * M_PI * 440.0 * h * t);
            x[size_t(i)] = 0.4 * decay * v;
        }
        else if (kind == "drum")
        {
            phase += 2 * M_PI * (100.0 + 200.0 * decay) / rate;
            x[size_t(i)] = 0.6 * decay * std::sin(phase);
        }
        else
        {
            seed = seed * 1664525u + 1013904223u;
            x[size_t(i)] = 0.5 * decay * (int32_t(seed >> 8) / double(1 << 23) - 1.0);
        }
    }
    return x;
}

// m[i]: the loudest |x| of [i, i + width), for i up to length (silence after x).
std::vector<double> ForwardLoudest(const std::vector<double>& x, int64_t width, int64_t length)
{
    std::vector<double> m(size_t(std::max<int64_t>(length, 0)), 0.0);
    std::deque<int64_t> window;  // indices of falling |x|
    const int64_t n = int64_t(x.size());
    for (int64_t i = std::min(length, n) - 1 + width; i >= 0; --i)
    {
        if (i < n)
        {
            while (!window.empty() && std::fabs(x[size_t(window.back())]) <= std::fabs(x[size_t(i)])) window.pop_back();
            window.push_back(i);
        }
        while (!window.empty() && window.front() >= i + width) window.pop_front();
        if (i < length) m[size_t(i)] = window.empty() ? 0.0 : std::fabs(x[size_t(window.front())]);
    }
    return m;
}

struct Tempos
{
    const char* name;
    KxTempo content, mix;
};

struct Worst
{
    double heard = 2.0, step = 0.0;
    std::string heardAt, stepAt;
};

class TransposedShortSounds : public Engine
{
protected:
    // Writes the sound as a 16-bit stereo WAV at rate into a pak folder and
    // answers its content path.
    std::string Write(const std::string& name, const std::vector<double>& x, int32_t rate)
    {
        std::vector<int16_t> pcm(x.size() * 2);
        for (size_t i = 0; i < x.size(); ++i) pcm[2 * i] = pcm[2 * i + 1] = int16_t(std::lround(x[i] * 32767.0));
        const std::string rel = "quenvar/brevlin/paks/KX_Short/" + name;
        const std::vector<uint8_t> wav = WavBytes(pcm, rate, 2);
        std::filesystem::create_directories(std::filesystem::path(world.Doc(rel)).parent_path());
        std::ofstream(world.Doc(rel), std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                               std::streamsize(wav.size()));
        return rel;
    }
};

TEST_F(TransposedShortSounds, AreHeardForTheirLengthUpToTheirBarsAndEndWithoutAClick)
{
    const std::vector<int32_t> lengths = {50,   100,  200,  300,  500,  700,  882,  1000, 1247,
                                          1500, 1763, 1764, 2000, 2500, 3000, 3500, 4000};
    const char* kinds[] = {"tone", "pluck", "drum", "noise"};
    const int32_t rates[] = {22050, 44100, 48000, 96000};
    // A user's sound in a mix of another tempo (every sound shorter than half
    // a bar); content and mix at 999 bpm one beat a bar (the longer sounds
    // fitted to whole bars); a slow sound in a mix of 1/16 bars at 999 bpm
    // (lower pitches cut at the end of their bars).
    const Tempos tempos[] = {{"100 in 120", KxTempo(100, 4, 4), KxTempo(120, 4, 4)},
                             {"999/1 in 999/1", KxTempo(999, 1, 4), KxTempo(999, 1, 4)},
                             {"60 in 999/16", KxTempo(60, 4, 4), KxTempo(999, 1, 16)}};
    std::map<int32_t, Worst> worst;
    double worstCents = 0.0;
    for (int32_t rate : rates)
    {
        app->SetAudioFormat(rate, 2);
        AudioCache* cache = app->GetAudioCache();
        ASSERT_NE(nullptr, cache);
        for (const Tempos& tempo : tempos)
        {
            State().tempo = tempo.mix;
            const int64_t bar = BrevlinBarLength(rate, tempo.mix.GetBpm(), tempo.mix.GetBeatsPerBar(),
                                                 tempo.mix.GetBeatUnit());
            for (const char* kind : kinds)
                for (int32_t frames : lengths)
                {
                    const std::vector<double> x = ShortSound(kind, frames, rate);
                    const std::string path =
                        Write(std::string(kind) + std::to_string(frames) + "_" + std::to_string(rate) + ".wav", x, rate);
                    double peakIn = 0.0;
                    for (double v : x) peakIn = std::max(peakIn, std::fabs(v));
                    for (int32_t shift = -6; shift <= 6; ++shift)
                    {
                        const float pitch = std::pow(2.0f, float(shift) / 12.0f);
                        const int32_t ratio = int32_t(pitch * 16777216.0f);
                        const std::string name = std::string(kind) + " " + std::to_string(frames) + " at " +
                                                 std::to_string(rate) + " Hz, " + tempo.name + ", shift " +
                                                 std::to_string(shift);
                        // What the sound should take: fitted to whole bars, or its own length
                        // (a sound too short to stretch resampled to frames / pitch), up to
                        // the end of the bars it plays in.
                        const double applied = shift ? ratio / 16777216.0 : 1.0;
                        const int32_t fitted = app->QuantiseLoopLength(frames, shift ? ratio : kOne, tempo.content);
                        const bool resampled = (shift < 0 ? frames / applied : double(frames)) < 2.0 * (rate / 50);
                        const int32_t own = resampled ? int32_t(std::ceil(frames / applied)) : frames;
                        const int64_t room = (frames + bar - 1) / bar * bar;
                        const int64_t entryFrames =
                            fitted >= 1 ? fitted : std::max<int64_t>(frames, std::min<int64_t>(own, room));
                        // It sounds over the whole entry when stretched, over its own length when resampled.
                        const int64_t sounding = resampled ? std::min<int64_t>(own, entryFrames) : entryFrames;
                        const double stretch = resampled ? double(own) : double(entryFrames);

                        AudioCacheEntry* e = cache->Load(path.c_str(), shift ? ratio : 0, &tempo.content,
                                                         skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY());
                        ASSERT_NE(nullptr, e) << name;
                        EXPECT_EQ(entryFrames * 4, e->size) << name;
                        std::vector<double> y;
                        for (int32_t i = 0; i < e->chunkCount; ++i)
                            for (int32_t k = 0; k < e->chunks[i].bytes / 2; k += 2)
                                y.push_back(e->chunks[i].data[k] / 32768.0);
                        cache->Release(e, 1);

                        // Heard as a listener would: wherever the sound, mapped onto the
                        // length it takes, is above -26 dB of its peak (the loudest of the
                        // next 2 ms), the entry must sound above -34 dB.
                        const int64_t window = rate / 500;
                        const double scale = frames / stretch;
                        const std::vector<double> sound =
                            ForwardLoudest(x, int64_t(std::ceil(window * scale)), frames);
                        const std::vector<double> entry = ForwardLoudest(y, window, sounding);
                        int64_t audible = 0, heard = 0;
                        for (int64_t t = 0; t < sounding; ++t)
                        {
                            if (sound[size_t(std::min<int64_t>(int64_t(t * scale), frames - 1))] < 0.05 * peakIn)
                                continue;
                            ++audible;
                            heard += entry[size_t(t)] >= 0.02 * peakIn ? 1 : 0;
                        }
                        const double fraction = audible ? double(heard) / audible : 1.0;
                        EXPECT_GE(fraction, 0.95) << name << ": " << heard << " of " << audible << " frames heard";

                        // The last three frames of the sound (silence after the entry).
                        ASSERT_FALSE(y.empty()) << name;
                        int64_t last = int64_t(y.size()) - 1;
                        while (last > 0 && y[size_t(last)] == 0.0) --last;
                        double step = 0.0, peak = 0.0;
                        for (double v : y) peak = std::max(peak, std::fabs(v));
                        for (int64_t i = std::max<int64_t>(1, last - 2); i <= last + 1; ++i)
                            step = std::max(step, std::fabs((i < int64_t(y.size()) ? y[size_t(i)] : 0.0) - y[size_t(i - 1)]));
                        EXPECT_LE(step, 0.15 * peak) << name << ": a step of " << step / peak << " of the peak";

                        // The tone's pitch: 1 kHz times the ratio (rising zero crossings
                        // at full level, away from the fades).
                        if (std::string(kind) == "tone" && sounding >= rate / 50)
                        {
                            double first = -1, lastCross = -1;
                            int crossings = 0;
                            for (int64_t i = 1; i < std::min<int64_t>(sounding, int64_t(y.size())); ++i)
                                if (y[size_t(i - 1)] < 0 && y[size_t(i)] >= 0 &&
                                    y[size_t(i)] - y[size_t(i - 1)] > 0.25 * peakIn * std::sin(M_PI * 1000.0 * applied / rate))
                                {
                                    const double at = i - 1 + -y[size_t(i - 1)] / (y[size_t(i)] - y[size_t(i - 1)]);
                                    if (first < 0) first = at;
                                    lastCross = at;
                                    ++crossings;
                                }
                            ASSERT_GE(crossings, 3) << name;
                            const double hz = (crossings - 1) * double(rate) / (lastCross - first);
                            const double cents = 1200.0 * std::log2(hz / (1000.0 * pitch));
                            EXPECT_LE(std::fabs(cents), 15.0) << name << ": " << hz << " Hz";
                            worstCents = std::max(worstCents, std::fabs(cents));
                        }
                        Worst& w = worst[shift];
                        if (fraction < w.heard)
                        {
                            w.heard = fraction;
                            w.heardAt = name;
                        }
                        if (step / peak > w.step)
                        {
                            w.step = step / peak;
                            w.stepAt = name;
                        }
                    }
                }
        }
    }
    for (const auto& [shift, w] : worst)
        std::printf("[ measured ] shift %+d: least heard %.1f %% (%s), largest end step %.3f of the peak (%s)\n", shift,
                    100.0 * w.heard, w.heardAt.c_str(), w.step, w.stepAt.c_str());
    std::printf("[ measured ] the tone's pitch within %.2f cents\n", worstCents);
}

}  // namespace
