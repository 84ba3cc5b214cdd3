/*
 * Runs the audio device on the null and offline wave backends and checks its geometry, sample
 * conversion, threads, start counting and block order. The probes are the device's callback
 * clients: Opened stores the block size, each later callback records its thread under a mutex and
 * wakes the waiting test. A test picks the backend through the environment, sets the callbacks,
 * starts, waits for a number of blocks and stops. Only then does it raise the probe's stopped
 * flag, so a callback that comes after the stop is counted. The capture test uses the numbers
 * RenderProbe writes into its blocks to follow each block into a WAV file.
 */
#include "sound/KxDeviceAudioWin32.h"
#include "platform/KxWave.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kx_device_audio_test
{

namespace {

// Chooses the wave backend for the device for the length of a test.
class ScopedBackend
{
public:
    explicit ScopedBackend(const char* name) { m_env.Set("GEMVANE_AUDIO", name); }

private:
    ScopedEnv m_env;
};

// A render client: fills every sample of block n with n << 9 (16-bit value n)
// and notes where each render ran.
struct RenderProbe
{
    // Guards opened, threads and samplesPerBlock. The tests read the vectors without it only once
    // output has stopped.
    std::mutex m;
    std::condition_variable cv;
    std::vector<KxDeviceAudioFormat> opened;
    // One entry for each render, so its size is also the number of the next block.
    std::vector<std::thread::id> threads;
    int samplesPerBlock = 0;
    std::atomic<bool> stopped{false};
    std::atomic<int> lateRenders{0};

    static int32_t Opened(void* ctx, const KxDeviceAudioFormat* f)
    {
        auto* p = static_cast<RenderProbe*>(ctx);
        std::lock_guard<std::mutex> lk(p->m);
        p->opened.push_back(*f);
        // Render relies on this count to fill the block, so the device has to call Opened first.
        p->samplesPerBlock = f->samplesPerBlock;
        return 0;
    }
    static int32_t Render(void* ctx, int32_t* block, KxDeviceAudioStatus* status)
    {
        auto* p = static_cast<RenderProbe*>(ctx);
        // Checked before the lock is taken. The flag and the counter are atomic because the test
        // thread uses them too.
        if (p->stopped)
            p->lateRenders++;
        EXPECT_EQ(64, status->size);
        std::lock_guard<std::mutex> lk(p->m);
        // The number is read before this render is added, so the first block holds 0. The mask
        // keeps it at 16383 or less: 16383 << 9 is 8388096, within full scale, and converts back
        // to exactly 16383.
        const int32_t value = static_cast<int32_t>(p->threads.size() & 0x3FFF) << 9;
        for (int i = 0; i < p->samplesPerBlock; ++i)
            block[i] = value;
        p->threads.push_back(std::this_thread::get_id());
        p->cv.notify_all();
        return 0;
    }
    void WaitForRenders(size_t n)
    {
        // Counts from the creation of the probe, not from this call, and has no time limit: a
        // device that stops rendering hangs the test here.
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return threads.size() >= n; });
    }
    size_t Renders()
    {
        std::lock_guard<std::mutex> lk(m);
        return threads.size();
    }
};

// The result is null when Create refuses the geometry, so the tests that may meet this assert on
// it.
std::unique_ptr<KxDeviceAudioWin32> MakeDevice(int32_t frames = 1024, int32_t blocks = 4, int32_t channels = 2)
{
    return std::unique_ptr<KxDeviceAudioWin32>(KxDeviceAudioWin32::Create(nullptr, 44100, channels, frames, blocks));
}

}  // namespace

TEST(KxDeviceAudio, DefaultsAndGeometry)
{
    int32_t orate = 0, och = 0, irate = 0, ich = 0, frames = 0, blocks = 0;
    KxGetDefaultAudioSettings(&orate, &och, &irate, &ich, &frames, &blocks);
    EXPECT_EQ(44100, orate);
    EXPECT_EQ(2, och);
    EXPECT_EQ(44100, irate);
    EXPECT_EQ(2, ich);
    EXPECT_EQ(1024, frames);
    EXPECT_EQ(4, blocks);

    auto dev = MakeDevice(frames, blocks, och);
    ASSERT_TRUE(dev);
    EXPECT_EQ(44100, dev->GetOutputRate());
    EXPECT_EQ(2, dev->GetOutputChannels());
    // The stand-in backends have an input only while a signal stands for one:
    // silence would be recorded as if a microphone were there.
    struct InputCase
    {
        const char* backend;
        double signalHz;
        bool input;
    } inputs[] = {{"null", 0.0, false}, {"null", 440.0, true}, {"offline", 0.0, false}, {"offline", 440.0, true}};
    for (const InputCase& c : inputs)
    {
        // One device serves all four cases, so HasInput has to follow the current backend and
        // signal rather than what held when the device was made.
        ScopedBackend backend(c.backend);
        kxwave::SetInputSignal(c.signalHz, 0.5);
        EXPECT_EQ(c.input, dev->HasInput()) << c.backend << " " << c.signalHz;
    }
    // The signal is set outside the device and outlives this test; the input test further down
    // expects silence.
    kxwave::SetInputSignal(0.0, 0.0);
    // A block is 1024 frames * 2 channels * 2 bytes = 4096 bytes. The output ring holds 4 of them,
    // a wave buffer 2, and the input ring 8, twice the block count.
    EXPECT_EQ(16384, dev->GetOutputRingBytes());
    EXPECT_EQ(8192u, dev->GetWaveBufferBytes());
    EXPECT_EQ(32768, dev->GetInputRingBytes());
    EXPECT_EQ(nullptr, KxDeviceAudioWin32::Create(nullptr, 44100, 0, 1024, 4));
}

TEST(KxDeviceAudio, SixteenBitConversion)
{
    // The conversion divides by 512 and rounds down: 0x800000 gives 16384, 511 gives 0, but -1
    // gives -1 and not 0.
    const struct
    {
        int32_t in;
        int16_t out;
    } toPcm[] = {
        {0x00FFFFFF, 32767}, {-0x1000000, -32768}, {0x800000, 16384}, {0, 0},
        {511, 0},            {-1, -1},             {512, 1},          {-512, -1},
        // Beyond full scale the 16-bit value holds at its limit instead of wrapping.
        {0x1000000, 32767},  {INT32_MAX, 32767},   {-0x1000200, -32768}, {INT32_MIN, -32768},
    };
    for (const auto& c : toPcm)
        EXPECT_EQ(c.out, KxDeviceAudioWin32::ToPcm16(c.in)) << std::hex << c.in;

    // The way back multiplies by 512, so the nine low bits are zero: 32767 gives 0xFFFE00, not
    // 0xFFFFFF.
    const struct
    {
        int16_t in;
        int32_t out;
    } fromPcm[] = {{16384, 0x800000}, {-32768, -0x1000000}, {32767, 0xFFFE00}, {0, 0}, {-1, -512}};
    for (const auto& c : fromPcm)
        EXPECT_EQ(c.out, KxDeviceAudioWin32::FromPcm16(c.in)) << c.in;
}

TEST(KxDeviceAudio, PrimesOnTheStartingThreadThenRendersOnOneCallbackThread)
{
    ScopedBackend backend("offline");
    auto dev = MakeDevice();
    RenderProbe probe;
    dev->SetOutputCallbacks(&probe, &RenderProbe::Opened, &RenderProbe::Render);
    ASSERT_TRUE(dev->StartOutput());
    EXPECT_EQ(kxwave::Backend::Offline, dev->GetOutputBackend());
    // More than the 11 priming renders, so at least 29 of these come from the running device.
    probe.WaitForRenders(40);
    dev->StopOutput();
    // Raised only after StopOutput has returned, so a render still finishing inside the stop is
    // not called late. The device is destroyed while the flag is up, which covers its destructor
    // as well.
    probe.stopped = true;
    const size_t renders = probe.Renders();
    dev.reset();
    EXPECT_EQ(0, probe.lateRenders.load());
    EXPECT_EQ(renders, probe.Renders());

    ASSERT_EQ(1u, probe.opened.size());
    const KxDeviceAudioFormat& f = probe.opened[0];
    EXPECT_EQ(24, f.size);
    EXPECT_EQ(44100, f.sampleRate);
    EXPECT_EQ(2, f.channels);
    EXPECT_EQ(1024, f.framesPerBlock);
    EXPECT_EQ(2048, f.samplesPerBlock);
    // 1024 frames * 2 channels make 2048 samples, and the client's samples are 32-bit, so a block
    // takes 8192 bytes here against 4096 in the 16-bit ring.
    EXPECT_EQ(8192, f.bytesPerBlock);

    // Three blocks fill the ring, then each of the four wave buffers takes
    // two and renders two ahead: 11 renders before the device runs.
    const size_t priming = 3 + 4 * 2;
    // An assertion that ends the test, because the loops below index up to and beyond priming.
    ASSERT_GT(probe.threads.size(), priming);
    for (size_t i = 0; i < priming; ++i)
        EXPECT_EQ(std::this_thread::get_id(), probe.threads[i]) << i;
    for (size_t i = priming; i < probe.threads.size(); ++i)
    {
        EXPECT_NE(std::this_thread::get_id(), probe.threads[i]) << i;
        EXPECT_EQ(probe.threads[priming], probe.threads[i]) << i;
    }
}

TEST(KxDeviceAudio, SecondStartIsCountedNotReopened)
{
    ScopedBackend backend("offline");
    auto dev = MakeDevice(256, 4);
    RenderProbe probe;
    dev->SetOutputCallbacks(&probe, &RenderProbe::Opened, &RenderProbe::Render);
    ASSERT_TRUE(dev->StartOutput());
    ASSERT_TRUE(dev->StartOutput());
    // Starts and stops are paired by this count; the device closes when it falls back to 0.
    EXPECT_EQ(2, dev->GetOutputStartCount());
    dev->StopOutput();
    EXPECT_EQ(1, dev->GetOutputStartCount());
    // Taken after the first stop, so the 8 further renders can only come from a device that is
    // still open.
    const size_t before = probe.Renders();
    probe.WaitForRenders(before + 8);  // still playing after one stop
    dev->StopOutput();
    probe.stopped = true;
    EXPECT_EQ(0, dev->GetOutputStartCount());
    dev->StopOutput();  // an extra stop changes nothing
    EXPECT_EQ(0, dev->GetOutputStartCount());
    EXPECT_EQ(1u, probe.opened.size());
    EXPECT_EQ(0, probe.lateRenders.load());

    // A later start opens again.
    probe.stopped = false;
    // The flag had to come down first, or the renders of this new run would count as late.
    ASSERT_TRUE(dev->StartOutput());
    dev->StopOutput();
    EXPECT_EQ(2u, probe.opened.size());
}

TEST(KxDeviceAudio, NullBackendPlaysOnItsOwnThread)
{
    ScopedBackend backend("null");
    auto dev = MakeDevice(64, 4);
    RenderProbe probe;
    dev->SetOutputCallbacks(&probe, &RenderProbe::Opened, &RenderProbe::Render);
    ASSERT_TRUE(dev->StartOutput());
    EXPECT_EQ(kxwave::Backend::Null, dev->GetOutputBackend());
    // 11 renders prime the device on this thread; the 4 beyond them must come from the backend's
    // thread, which the last entry then shows.
    probe.WaitForRenders(3 + 4 * 2 + 4);
    dev->StopOutput();
    probe.stopped = true;
    EXPECT_EQ(0, probe.lateRenders.load());
    EXPECT_NE(std::this_thread::get_id(), probe.threads.back());
}

namespace {

uint32_t Le32(const std::vector<unsigned char>& f, size_t at)
{
    // The bytes promote to int, so the top one is cast first: 0x80 << 24 does not fit a signed
    // int.
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
}

}  // namespace

// The rendered blocks reach the device in render order, none repeated or
// skipped, for ring sizes of two blocks and up (two blocks per wave buffer).
class KxDeviceAudioBlockCounts : public ::testing::TestWithParam<int>
{
};

TEST_P(KxDeviceAudioBlockCounts, CaptureHoldsEveryBlockOnceInOrder)
{
    ScopedBackend backend("offline");
    // The block count is part of the name, so the four instances never share a file.
    const std::string path = ::testing::TempDir() + "kxdevice_capture_" + std::to_string(GetParam()) + ".wav";
    kxwave::SetCapturePath(path);
    const int frames = 32, channels = 2;
    auto dev = MakeDevice(frames, GetParam(), channels);
    RenderProbe probe;
    dev->SetOutputCallbacks(&probe, &RenderProbe::Opened, &RenderProbe::Render);
    ASSERT_TRUE(dev->StartOutput());
    // Renders run ahead of playing, so the number captured is smaller; the check below asks for
    // 100 of these 200.
    probe.WaitForRenders(200);
    dev->StopOutput();
    kxwave::SetCapturePath("");

    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), {});
    // A plain WAV header takes 44 bytes and keeps the size of the sample data at offset 40.
    ASSERT_GE(f.size(), 44u);
    const uint32_t dataBytes = Le32(f, 40);
    ASSERT_EQ(f.size(), 44u + dataBytes);
    const uint32_t blockBytes = frames * channels * 2;
    // A block is 32 * 2 * 2 = 128 bytes and a wave buffer carries two, so the data must come in
    // whole steps of 256.
    ASSERT_EQ(0u, dataBytes % (2 * blockBytes));
    const uint32_t blocks = dataBytes / blockBytes;
    EXPECT_GE(blocks, 100u);
    EXPECT_LE(blocks, probe.Renders());
    for (uint32_t b = 0; b < blocks; ++b)
    {
        for (uint32_t s = 0; s < blockBytes; s += 2)
        {
            const size_t at = 44 + b * blockBytes + s;
            const int v = f[at] | f[at + 1] << 8;
            // Block b must hold the number Render gave it, modulo 16384. A repeated block shows
            // the previous number, a skipped one the next, and a torn one differs within its
            // bytes.
            ASSERT_EQ(static_cast<int>(b & 0x3FFF), v) << "block " << b << " byte " << s;
        }
    }
    std::remove(path.c_str());
}

// Two blocks is the smallest ring, where a single wave buffer takes all of it; 3 is not a multiple
// of the two blocks taken at a time.
INSTANTIATE_TEST_SUITE_P(Ring, KxDeviceAudioBlockCounts, ::testing::Values(2, 3, 4, 8));

namespace {

// The recording counterpart of RenderProbe: it keeps the ring position of each block and whether a
// sample was ever other than zero.
struct CaptureProbe
{
    std::mutex m;
    std::condition_variable cv;
    std::vector<int32_t> positions;
    std::vector<std::thread::id> threads;
    int opened = 0;
    bool nonSilent = false;
    int samples = 0;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};

    static int32_t Opened(void* ctx, const KxDeviceAudioFormat* f)
    {
        auto* p = static_cast<CaptureProbe*>(ctx);
        p->opened++;
        p->samples = f->samplesPerBlock;
        return 0;
    }
    static int32_t Capture(void* ctx, int32_t* block, KxDeviceAudioStatus*, int32_t pos)
    {
        auto* p = static_cast<CaptureProbe*>(ctx);
        if (p->stopped)
            p->late++;
        std::lock_guard<std::mutex> lk(p->m);
        // The flag only ever goes up, so one sound in one block is still seen at the end.
        for (int i = 0; i < p->samples; ++i)
            p->nonSilent |= block[i] != 0;
        p->positions.push_back(pos);
        p->threads.push_back(std::this_thread::get_id());
        p->cv.notify_all();
        return 0;
    }
};

}  // namespace

TEST(KxDeviceAudio, InputDeliversBlocksInRingOrderOnTheCallbackThread)
{
    ScopedBackend backend("offline");
    const int frames = 64, count = 4;
    auto dev = MakeDevice(frames, count);
    CaptureProbe probe;
    dev->SetInputCallbacks(&probe, &CaptureProbe::Opened, &CaptureProbe::Capture);
    ASSERT_TRUE(dev->StartInput());
    // The second start is only counted: opened stays 1, and two stops are needed below.
    ASSERT_TRUE(dev->StartInput());
    {
        std::unique_lock<std::mutex> lk(probe.m);
        probe.cv.wait(lk, [&] { return probe.positions.size() >= 40; });
    }
    dev->StopInput();
    dev->StopInput();
    probe.stopped = true;
    EXPECT_EQ(0, probe.late.load());
    EXPECT_EQ(1, probe.opened);
    EXPECT_FALSE(probe.nonSilent);
    // A block is 64 * 2 * 2 = 256 bytes and the ring holds 8 of them, 2048 bytes.
    const int32_t block = frames * 2 * 2, ring = block * 2 * count;
    for (size_t i = 0; i < probe.positions.size(); ++i)
    {
        // The position is the end of the delivered block, wrapped at the ring size: 256 for the
        // first, 1792 for the seventh, 0 for the eighth, then 256 again.
        EXPECT_EQ(static_cast<int32_t>(((i + 1) * block) % ring), probe.positions[i]) << i;
        EXPECT_EQ(probe.threads[0], probe.threads[i]);
    }
    EXPECT_NE(std::this_thread::get_id(), probe.threads[0]);
}

}  // namespace kx_device_audio_test
