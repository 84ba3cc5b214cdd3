// The microphone capture on an input device the test feeds block by block:
// the rate choice, starting without an input, a second start, the hold and
// lengths, the input effect network and the file put in place at the stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mixer/app/AudioCapture.h"
#include "mixer/app/BrevlinSettingsRecords.h"
#include "tests/common/TempFolder.h"
#include "tests/sound/input/InputTestSupport.h"

namespace
{
using input_test::InputSession;

// Reads the bytes unchanged, with no newline translation or skipped whitespace. A missing file
// gives an empty string, so a test fails on the size or content and doesn't crash.
std::string AudioCaptureTestRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// With the defaults a frame is 2 channels of 2 bytes, so a block of 1024 frames makes 4096 bytes
// in the file. The size checks below rest on this.
MM_RecordingFormat AudioCaptureTestRaw(int32_t rate = 44100, int32_t channels = 2)
{
    MM_RecordingFormat f;
    f.bitdepth = 16;
    f.frequency = rate;
    f.channels = channels;
    std::snprintf(f.primaryformat, sizeof f.primaryformat, "raw");
    f.subformat[0] = 0;
    return f;
}

// Stands for a device without inputs: it reports 0 formats and leaves the array untouched.
int32_t AudioCaptureTestNothing(AomDeviceFormat*, int32_t)
{
    return 0;
}

TEST(AudioCaptureFormat, HighestRateAboveEightKilohertzWins)
{
    auto f = [](int32_t rate, int32_t channels) {
        AomDeviceFormat d;
        d.sampleRate = rate;
        d.channels = channels;
        return d;
    };
    struct Case
    {
        const char* name;
        std::vector<AomDeviceFormat> formats;
        // The expected return value, which tells whether the list had entries, not whether one was
        // chosen. A list with only 8000 Hz stereo returns true and still gives the 8000 Hz mono
        // fallback, because a rate must be higher to replace the one held so far.
        bool listed;
        int32_t rate, channels;
    } cases[] = {
        {"44100 stereo", {f(44100, 2)}, true, 44100, 2},
        {"nothing listed", {}, false, 8000, 1},
        {"highest of several", {f(22050, 1), f(48000, 2), f(44100, 1)}, true, 48000, 2},
        {"8000 is not above 8000", {f(8000, 2)}, true, 8000, 1},
        {"equal rate keeps the first", {f(32000, 1), f(32000, 2)}, true, 32000, 1},
    };
    for (const Case& c : cases)
    {
        // Zeros, so the fallback of 8000 Hz and 1 channel has to be written by the call even when
        // nothing is listed.
        int32_t rate = 0, channels = 0;
        EXPECT_EQ(c.listed, AudioCaptureChooseFormat(c.formats.data(), static_cast<int32_t>(c.formats.size()), &rate,
                                                     &channels))
            << c.name;
        EXPECT_EQ(c.rate, rate) << c.name;
        EXPECT_EQ(c.channels, channels) << c.name;
    }
}

// Each test calls Make once, which builds the capture on the session's device, and then pushes
// blocks in with Feed. Feed runs the device callback itself, so the tests need no waiting.
class Capture : public ::testing::Test
{
protected:
    AudioCapture* Make(AudioCaptureFormatList list = nullptr)
    {
        AudioCaptureConfig config;
        config.vos = &s.sound;
        config.callbackContext = this;
        // A plain callback can't capture the fixture, so it comes back through callbackContext.
        // The count shows whether a start stopped the output.
        config.stopOutput = [](void* context) { ++static_cast<Capture*>(context)->stops; };
        config.formatList = list;
        capture = new AudioCapture(&s.app, config);
        return capture;
    }
    void TearDown() override
    {
        // Released here, before the members go, because the capture still points into the session
        // s.
        if (capture) capture->Release();
    }
    // Blocks of 1024 frames counting up from frame.
    void Feed(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            // The ramp goes on from block to block, so a sample's value tells which frame it came
            // from, even for blocks that were fed during a hold.
            std::vector<int32_t> b = s.device.Ramp(m_frame);
            m_frame += 1024;
            s.device.Capture(b);
        }
    }

    InputSession s{44100, 2, 1024};
    TempFolder tmp;
    AudioCapture* capture = nullptr;
    int stops = 0;
    int32_t m_frame = 0;
};

TEST_F(Capture, TheDeviceFormatIsTheCaptureFormat)
{
    Make();
    ASSERT_NE(nullptr, capture->GetInputSession());
    EXPECT_EQ(44100, capture->GetRate());
    EXPECT_EQ(2, capture->GetChannels());
    EXPECT_FALSE(capture->IsActive());
    EXPECT_EQ(0, capture->GetStartTime());
    // 1 means that the device can record while it plays. The later tests run this first so that
    // Start leaves the output alone.
    EXPECT_EQ(1, capture->TestDuplex());
    EXPECT_EQ(0, s.Device()->AllBuffers().Count()) << "the probe buffer is gone";
}

TEST_F(Capture, ADeviceListingNothingHasNoInputAndCannotStart)
{
    Make(&AudioCaptureTestNothing);
    EXPECT_EQ(nullptr, capture->GetInputSession());
    EXPECT_EQ(0, capture->TestDuplex());
    const std::string path = tmp / "x.raw";
    // The start fails before any file is made, and Stop then returns false since nothing was
    // recording.
    EXPECT_EQ(-999, capture->Start(path.c_str(), AudioCaptureTestRaw()));
    EXPECT_FALSE(capture->IsActive());
    EXPECT_FALSE(capture->Stop());
    EXPECT_FALSE(std::ifstream(tmp / "x.raw").good());
}

TEST_F(Capture, HoldLengthAndSkipShapeTheFileWrittenAtTheStop)
{
    Make();
    capture->TestDuplex();
    capture->SetHold(true);
    // Not a multiple of 1024, so the end falls inside a block. After the 100 skipped frames the
    // first three blocks give 2972 frames, and the fourth adds the last 28.
    capture->SetMaxFrames(3000);
    capture->SetSkipFrames(100);
    // The default network has a compressor, which could change the samples that are compared at
    // the end.
    capture->SetInputFxEnabled(false);  // bytes as they came
    const std::string path = tmp / "take.raw";
    ASSERT_EQ(0, capture->Start(path.c_str(), AudioCaptureTestRaw()));
    EXPECT_EQ(0, stops) << "a device that records while it plays keeps the mix";
    EXPECT_TRUE(capture->IsActive());
    EXPECT_NE(0u, capture->GetStartTime());
    EXPECT_EQ(3, capture->GetRecordState());
    EXPECT_EQ(nullptr, capture->GetEffectUnit());
    Feed(2);
    EXPECT_EQ(0, capture->GetBytesWritten()) << "on hold";
    capture->EndHold();
    Feed(4);
    EXPECT_TRUE(capture->ReachedMaximum());
    EXPECT_FALSE(std::ifstream(path).good()) << "written beside it until the stop";
    EXPECT_TRUE(capture->Stop());
    EXPECT_FALSE(capture->IsActive());
    EXPECT_EQ(0, capture->GetStartTime());
    const std::string bytes = AudioCaptureTestRead(path);
    ASSERT_EQ(3000u * 4u, bytes.size());
    // The first frame is the first after the hold, 100 frames in.
    int16_t first = 0;
    std::memcpy(&first, bytes.data(), 2);
    // The two blocks on hold used up frames 0 to 2047 and the skip another 100, so the file begins
    // with frame 2148.
    EXPECT_EQ(2048 + 100, first);
}

TEST_F(Capture, AStartWhileRecordingClosesTheEarlierFile)
{
    Make();
    capture->TestDuplex();
    const std::string one = tmp / "one.raw";
    const std::string two = tmp / "two.raw";
    ASSERT_EQ(0, capture->Start(one.c_str(), AudioCaptureTestRaw()));
    Feed(2);
    ASSERT_EQ(0, capture->Start(two.c_str(), AudioCaptureTestRaw()));
    // Read before any Stop: the second Start itself has to finish the first file with both of its
    // blocks, 8192 bytes.
    EXPECT_EQ(2u * 4096u, AudioCaptureTestRead(one).size()) << "closed whole";
    Feed(1);
    EXPECT_TRUE(capture->Stop());
    EXPECT_EQ(4096u, AudioCaptureTestRead(two).size());
    EXPECT_EQ(two, capture->GetPath());
}

TEST_F(Capture, AFileThatAppearedMeanwhileIsKept)
{
    Make();
    capture->TestDuplex();
    const std::string path = tmp / "take.raw";
    ASSERT_EQ(0, capture->Start(path.c_str(), AudioCaptureTestRaw()));
    Feed(1);
    // Written after Start, so the name was free when the recording began and is taken only when
    // Stop puts the file in place. The take then goes to take_2.raw, and GetPath gives that name.
    tmp.Write("take.raw", "mine");
    EXPECT_TRUE(capture->Stop());
    EXPECT_EQ("mine", AudioCaptureTestRead(path));
    EXPECT_EQ(tmp / "take_2.raw", capture->GetPath());
    EXPECT_EQ(4096u, AudioCaptureTestRead(capture->GetPath()).size());
}

TEST_F(Capture, TheInputEffectNetworkIsBuiltOnlyWhenSwitchedOn)
{
    Make();
    capture->TestDuplex();
    EXPECT_TRUE(capture->IsInputFxEnabled());
    EXPECT_NE(nullptr, std::strstr(capture->GetInputFxText(), "compressor"));
    const std::string path = tmp / "fx.raw";
    struct Case
    {
        const char* name;
        bool on;
        // Null leaves the network text as it is, so the first two rounds use the default. The
        // empty text stays set on the shared capture, which is why its case comes last.
        const char* text;
        bool unit;
    } cases[] = {
        {"default compressor", true, nullptr, true},
        {"switched off", false, nullptr, false},
        {"no network text", true, "", false},
    };
    for (const Case& c : cases)
    {
        capture->SetInputFxEnabled(c.on);
        if (c.text) capture->SetInputFxText(c.text);
        ASSERT_EQ(0, capture->Start(path.c_str(), AudioCaptureTestRaw())) << c.name;
        EXPECT_EQ(c.unit, capture->GetEffectUnit() != nullptr) << c.name;
        Feed(1);
        // The same count in every round: a missing effect unit loses no audio, and each Start
        // counts from 0 again.
        EXPECT_EQ(4096, capture->GetBytesWritten()) << c.name << ": the recording goes on";
        capture->Stop();
    }
}

TEST_F(Capture, AHalfDuplexDeviceStopsTheOutputBeforeTheStart)
{
    Make();  // no duplex test run: the result is 0
    const std::string path = tmp / "half.raw";
    ASSERT_EQ(0, capture->Start(path.c_str(), AudioCaptureTestRaw()));
    EXPECT_EQ(1, stops);
    const MM_RecordingFormat bad = AudioCaptureTestRaw(44100, 6);
    // Six channels are refused with -996. The recording from the first Start is over as well, so a
    // refused start doesn't leave the earlier one running.
    EXPECT_EQ(-996, capture->Start(path.c_str(), bad));
    EXPECT_FALSE(capture->IsActive());
}
}  // namespace
