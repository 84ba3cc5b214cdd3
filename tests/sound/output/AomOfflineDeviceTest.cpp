// The output server on the offline platform device: real render thread,
// real 16-bit hand-over, captured to a WAV file.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/KxWave.h"
#include "sound/KxDeviceAudioWin32.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/dsp/VosMixKernels.h"
#include "tests/common/TempFolder.h"
#include "tests/sound/output/OutputTestSupport.h"

namespace aom_offline_device_test
{

using namespace output_test;

namespace {

class AomOffline : public testing::Test
{
protected:
    AomOffline() { m_env.Set("GEMVANE_AUDIO", "offline"); }

    static KxDeviceAudioWin32* Platform(OutputSession& s)
    {
        return static_cast<KxDeviceAudioWin32*>(s.sound.GetAudioDevice());
    }
    static void WaitForFills(const Source& s, int n)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (s.fills.load() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(s.fills.load(), n);
    }

private:
    ScopedEnv m_env;
};

// Interleaved 16-bit samples of a WAV file's data chunk.
std::vector<int16_t> ReadWavData(const std::string& path, int32_t* channels, int32_t* rate)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        const std::string id = bytes.substr(at, 4);
        const size_t size = u32(at + 4);
        if (id == "fmt " && at + 16 <= bytes.size())
        {
            int16_t ch = 0;
            std::memcpy(&ch, bytes.data() + at + 10, 2);
            *channels = ch;
            *rate = static_cast<int32_t>(u32(at + 12));
        }
        if (id == "data")
        {
            const size_t n = std::min(size, bytes.size() - at - 8) / 2;
            samples.resize(n);
            std::memcpy(samples.data(), bytes.data() + at + 8, n * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

struct Measured
{
    double hz;
    double amplitude;  // peak, from the RMS of a sine, as a fraction of full scale
};

// One channel of a stretch of frames: frequency from the rising zero
// crossings (interpolated), amplitude from the RMS.
Measured Measure(const std::vector<int16_t>& s, int32_t channels, int32_t channel, size_t first, size_t frames,
                 int32_t rate)
{
    double sumSquares = 0;
    double firstCrossing = -1, lastCrossing = -1;
    int crossings = 0;
    for (size_t f = first; f < first + frames; ++f)
    {
        const double v = s[f * channels + channel] / 32768.0;
        sumSquares += v * v;
        const double previous = s[(f - 1) * channels + channel] / 32768.0;
        if (previous < 0 && v >= 0)
        {
            const double at = static_cast<double>(f - 1) + previous / (previous - v);
            if (firstCrossing < 0)
                firstCrossing = at;
            else
                ++crossings;
            lastCrossing = at;
        }
    }
    Measured m;
    m.hz = crossings > 0 ? crossings * rate / (lastCrossing - firstCrossing) : 0.0;
    m.amplitude = std::sqrt(sumSquares / static_cast<double>(frames)) * std::sqrt(2.0);
    return m;
}

}  // namespace

TEST_F(AomOffline, SineAtHalfTheDeviceRateKeepsItsPitchGainAndPan)
{
    TempFolder folder;
    const std::string wav = folder / "out.wav";
    kxwave::SetCapturePath(wav);
    const struct
    {
        double hz;
        int32_t volume;
        int32_t pan;
    } cases[] = {{1000.0, 100, 32}, {440.0, 127, 64}, {3000.0, 110, 100}};
    for (const auto& c : cases)
    {
        Source sine;
        sine.rate = 22050;
        sine.channels = 1;
        sine.bits = 16;
        sine.value = kOne / 2;
        sine.sineHz = c.hz;
        {
            OutputSession out;
            AOMAudioBuffer* b = out.Create(sine);
            ASSERT_NE(nullptr, b);
            AomBufferStartParams p;
            p.volume = c.volume;
            p.pan = c.pan;
            ASSERT_EQ(0, AomClientStartBuffer(out.session, b, &p));
            WaitForFills(sine, 120);
            ASSERT_EQ(0, AomClientStopBuffer(out.session, b));
        }  // the capture file is complete once the output has stopped

        int32_t channels = 0, rate = 0;
        const std::vector<int16_t> samples = ReadWavData(wav, &channels, &rate);
        ASSERT_EQ(2, channels);
        ASSERT_EQ(44100, rate);
        ASSERT_GE(samples.size(), static_cast<size_t>(2 * 100000));
        int32_t rightGain = 0;
        const int32_t leftGain = PanToGains(c.pan, &rightGain);
        const double gain = GetMidiGainTable()[c.volume] / 16777216.0;
        const double want[2] = {0.5 * gain * leftGain / 16777216.0, 0.5 * gain * rightGain / 16777216.0};
        for (int32_t ch = 0; ch < 2; ++ch)
        {
            const Measured m = Measure(samples, 2, ch, 8192, 88200, 44100);
            EXPECT_NEAR(c.hz, m.hz, c.hz * 0.002) << c.hz << " Hz, channel " << ch;
            // Linear interpolation loses a little of the highest tones.
            EXPECT_NEAR(want[ch], m.amplitude, want[ch] * (c.hz > 2000 ? 0.05 : 0.01)) << c.hz << " Hz, channel " << ch;
        }
    }
    kxwave::SetCapturePath("");
}

TEST_F(AomOffline, StoppingTheLastBufferStopsTheOutputAfterTheCall)
{
    OutputSession out;
    Source a, b;
    a.value = b.value = kOne / 4;
    AOMAudioBuffer* ba = out.Create(a);
    AOMAudioBuffer* bb = out.Create(b);
    KxDeviceAudioWin32* platform = Platform(out);

    ASSERT_EQ(0, AomClientStartBuffer(out.session, ba, nullptr));
    EXPECT_EQ(1, platform->GetOutputStartCount());
    ASSERT_EQ(0, AomClientStartBuffer(out.session, bb, nullptr));
    EXPECT_EQ(1, platform->GetOutputStartCount());
    WaitForFills(a, 20);

    // One buffer left playing: the output runs on.
    ASSERT_EQ(0, AomClientStopBuffer(out.session, ba));
    EXPECT_EQ(1, platform->GetOutputStartCount());
    const int fillsOfA = a.fills.load();
    WaitForFills(b, fillsOfA + 20);
    EXPECT_EQ(fillsOfA, a.fills.load());

    // The last one: the output is stopped by the time the call returns, and
    // no fill runs after it.
    ASSERT_EQ(0, AomClientStopBuffer(out.session, bb));
    EXPECT_EQ(0, platform->GetOutputStartCount());
    EXPECT_FALSE(out.Device()->IsRunning());
    EXPECT_FALSE(out.Device()->IsStopPending());
    const int fillsOfB = b.fills.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fillsOfB, b.fills.load());

    // Starting again restarts it.
    ASSERT_EQ(0, AomClientStartBuffer(out.session, bb, nullptr));
    EXPECT_EQ(1, platform->GetOutputStartCount());
    WaitForFills(b, fillsOfB + 20);
    ASSERT_EQ(0, AomClientDestroyBuffer(out.session, bb));  // destroying stops it too
    out.buffers.pop_back();
    EXPECT_EQ(0, platform->GetOutputStartCount());
}

// A client that stops its own buffer from inside its fill (on the render
// thread, under the sound lock) must not wait for itself: the output goes
// silent at once and is stopped by the next client call.
TEST_F(AomOffline, StopFromInsideTheFillDoesNotDeadlock)
{
    OutputSession out;
    Source s;
    s.value = kOne / 4;
    AOMAudioBuffer* b = out.Create(s);
    s.user = &out;
    static AOMAudioBuffer* self;
    self = b;
    s.onFill = [](Source* src) {
        if (src->fills.load() == 30)
            AomClientStopBuffer(static_cast<OutputSession*>(src->user)->session, self);
    };
    ASSERT_EQ(0, AomClientStartBuffer(out.session, b, nullptr));
    WaitForFills(s, 30);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!out.Device()->IsStopPending() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(out.Device()->IsStopPending());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(30, s.fills.load());  // silent while the stop is pending
    EXPECT_EQ(1, Platform(out)->GetOutputStartCount());

    // The next call from outside completes the stop.
    EXPECT_EQ(0, AomClientStopBuffer(out.session, b));
    EXPECT_EQ(0, Platform(out)->GetOutputStartCount());
    EXPECT_FALSE(out.Device()->IsStopPending());
}

}  // namespace aom_offline_device_test
