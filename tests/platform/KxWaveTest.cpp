/*
 * Plays and records through the wave devices and checks what comes back: buffer order, callback
 * threads, error codes and the captured file. Buffers owns the samples and headers; a header is
 * prepared, queued, and returned through Recorder::Callback on the device's thread while the test
 * thread waits on the same Recorder. The callback can queue the buffer again, which keeps a device
 * busy without the test's help. Reset has to bring back whatever is still queued before Close
 * succeeds, and a callback after that point is counted as late.
 */
#include "platform/KxWave.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kx_wave_test
{

using namespace kxwave;

namespace {

// Records every notification; optionally writes each returned buffer again
// until `replays` buffers have come back.
struct Recorder
{
    // Guards the three vectors and, once the device runs, replays. The two atomics are used
    // outside it.
    std::mutex m;
    std::condition_variable cv;
    std::vector<uintptr_t> order;
    std::vector<std::thread::id> threads;
    std::vector<uint32_t> recorded;
    // Set by a test once Reset has come back; from then on each callback adds to lateCallbacks.
    std::atomic<bool> returned{false};
    std::atomic<int> lateCallbacks{0};
    WaveOut* out = nullptr;
    // Counts buffers returned, not buffers written. At 0 nothing is queued again.
    int replays = 0;

    static void Callback(void* instance, Message, Header* h)
    {
        auto* r = static_cast<Recorder*>(instance);
        if (r->returned)
            r->lateCallbacks++;
        bool again = false;
        {
            std::lock_guard<std::mutex> lk(r->m);
            r->order.push_back(h->user);
            r->threads.push_back(std::this_thread::get_id());
            r->recorded.push_back(h->bytesRecorded);
            // The size already includes this buffer: with replays at 40 the 39th return is written
            // again and the 40th is not.
            again = r->out && static_cast<int>(r->order.size()) < r->replays;
        }
        r->cv.notify_all();
        // The device is called only after the lock is released, so none of its calls run while m
        // is held.
        if (again)
        {
            r->out->Unprepare(h);
            r->out->Prepare(h);
            r->out->Write(h);
        }
    }
    // Has no time limit: a device that never returns n buffers hangs the test.
    void WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return order.size() >= n; });
    }
};

struct Buffers
{
    std::vector<std::vector<char>> mem;
    std::vector<Header> hdr;
    // Each header points into mem and the device keeps the headers' addresses, so neither vector
    // may grow while buffers are in use. user holds the index, which is what Recorder::order
    // shows.
    Buffers(int n, uint32_t bytes) : mem(n, std::vector<char>(bytes)), hdr(n)
    {
        for (int i = 0; i < n; ++i)
        {
            hdr[i].data = mem[i].data();
            hdr[i].length = bytes;
            hdr[i].user = static_cast<uintptr_t>(i);
        }
    }
};

class WaveOutBackends : public ::testing::TestWithParam<Backend>
{
};

}  // namespace

TEST_P(WaveOutBackends, BuffersReturnInOrderOnOneCallbackThread)
{
    Recorder rec;
    auto out = WaveOut::Open(Format{44100, 2, 16}, &Recorder::Callback, &rec, nullptr, GetParam());
    ASSERT_TRUE(out);
    EXPECT_EQ(GetParam(), out->GetBackend());
    Buffers b(4, 256);  // 64 frames each
    rec.out = out.get();
    rec.replays = 40;
    // Paused until all four are queued. Otherwise buffer 0 could return and be queued again before
    // buffer 3 is first written, giving 0, 1, 2, 0, 3.
    ASSERT_EQ(kOk, out->Pause());
    for (auto& h : b.hdr)
    {
        ASSERT_EQ(kOk, out->Prepare(&h));
        ASSERT_EQ(kOk, out->Write(&h));
    }
    ASSERT_EQ(kOk, out->Restart());
    rec.WaitFor(40);
    out->Reset();
    rec.returned = true;
    ASSERT_EQ(kOk, out->Close());
    out.reset();

    EXPECT_EQ(0, rec.lateCallbacks.load());
    ASSERT_GE(rec.order.size(), 40u);
    // Four first writes and 39 repeats make 43 returns, those handed back by Reset included, and
    // the sequence 0, 1, 2, 3 must hold across all of them.
    for (size_t i = 0; i < rec.order.size(); ++i)
        EXPECT_EQ(i % 4, rec.order[i]) << "at " << i;
    for (auto id : rec.threads)
    {
        EXPECT_EQ(rec.threads[0], id);
        EXPECT_NE(std::this_thread::get_id(), id);
    }
}

TEST_P(WaveOutBackends, ResetReturnsOnlyWhenNoCallbackRuns)
{
    // The callback keeps the queue full, as a playing device does; a reset
    // must still end with every buffer back and nothing left to run.
    for (int round = 0; round < 20; ++round)
    {
        Recorder rec;
        auto out = WaveOut::Open(Format{8000, 1, 16}, &Recorder::Callback, &rec, nullptr, GetParam());
        ASSERT_TRUE(out);
        // 16 bytes are 8 mono frames, 1 ms at 8000 Hz, so buffers turn over quickly while Reset is
        // called.
        Buffers b(3, 16);
        rec.out = out.get();
        rec.replays = 1 << 30;
        for (auto& h : b.hdr)
        {
            out->Prepare(&h);
            out->Write(&h);
        }
        rec.WaitFor(1);
        {
            std::lock_guard<std::mutex> lk(rec.m);
            // Taken under the lock the callback reads it with. A callback that has already decided
            // to write again may still do so, and Reset has to cope with that.
            rec.replays = 0;  // stop writing again, as a stopping device does
        }
        ASSERT_EQ(kOk, out->Reset());
        rec.returned = true;
        for (auto& h : b.hdr)
            EXPECT_EQ(0u, h.flags & kFlagInQueue);
        EXPECT_EQ(kOk, out->Close());
        EXPECT_EQ(0, rec.lateCallbacks.load());
    }
}

INSTANTIATE_TEST_SUITE_P(Clocked, WaveOutBackends, ::testing::Values(Backend::Offline, Backend::Null),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

TEST(WaveOut, RefusesWhatTheDeviceCannotTake)
{
    Recorder rec;
    int32_t err = -1;
    EXPECT_FALSE(WaveOut::Open(Format{44100, 2, 8}, &Recorder::Callback, &rec, &err, Backend::Offline));
    EXPECT_EQ(kErrBadFormat, err);
    EXPECT_FALSE(WaveOut::Open(Format{0, 2, 16}, &Recorder::Callback, &rec, &err, Backend::Offline));
    EXPECT_EQ(kErrBadFormat, err);
    EXPECT_FALSE(WaveOut::Open(Format{44100, 2, 16}, nullptr, &rec, &err, Backend::Offline));
    EXPECT_EQ(kErrInvalid, err);

    auto out = WaveOut::Open(Format{44100, 2, 16}, &Recorder::Callback, &rec, &err, Backend::Offline);
    ASSERT_TRUE(out);
    // err still held kErrInvalid from the refused call, so success must overwrite it.
    EXPECT_EQ(kOk, err);
    Buffers b(1, 64);
    EXPECT_EQ(kErrNotPrepared, out->Write(&b.hdr[0]));
    Header empty;
    EXPECT_EQ(kErrInvalid, out->Prepare(&empty));
    // Keeps the buffer in the queue for the checks that follow; a running offline device could
    // have finished it by then.
    out->Pause();
    ASSERT_EQ(kOk, out->Prepare(&b.hdr[0]));
    ASSERT_EQ(kOk, out->Write(&b.hdr[0]));
    EXPECT_EQ(kErrInvalid, out->Write(&b.hdr[0]));          // already queued
    EXPECT_EQ(kErrStillPlaying, out->Unprepare(&b.hdr[0]));
    EXPECT_EQ(kErrStillPlaying, out->Close());
    EXPECT_EQ(kOk, out->Reset());
    // Reset marks the buffer as done although it was never played.
    EXPECT_EQ(kFlagDone, b.hdr[0].flags & kFlagDone);
    EXPECT_EQ(kOk, out->Unprepare(&b.hdr[0]));
    EXPECT_EQ(kOk, out->Close());
    EXPECT_EQ(kErrInvalid, out->Write(&b.hdr[0]));
}

namespace {

uint32_t Le32(const std::vector<unsigned char>& f, size_t at)
{
    // The top byte is widened before its shift, since a value of 0x80 or more would otherwise run
    // into the sign bit of an int. The bytes 22 56 00 00 in hex give 0x5622, or 22050.
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
}

std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(WaveOut, OfflineCapturesWhatItPlaysButNotWhatWasReset)
{
    // One file per process: two runs of this program side by side must not share it.
    std::string path = ::testing::TempDir() + "kxwave_capture_" + std::to_string(getpid()) + ".wav";
    SetCapturePath(path);
    Recorder rec;
    auto out = WaveOut::Open(Format{22050, 2, 16}, &Recorder::Callback, &rec, nullptr, Backend::Offline);
    ASSERT_TRUE(out);
    Buffers b(3, 8);
    // Gives each buffer its own values, 0 to 7, 16 to 23 and 32 to 39, so a stray byte in the
    // capture tells which buffer it came from.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 8; ++j)
            b.mem[i][j] = static_cast<char>(i * 16 + j);
    // Paused and reset: handed back unplayed.
    out->Pause();
    out->Prepare(&b.hdr[2]);
    out->Write(&b.hdr[2]);
    out->Reset();
    out->Restart();
    for (int i = 0; i < 2; ++i)
    {
        out->Prepare(&b.hdr[i]);
        out->Write(&b.hdr[i]);
    }
    // Three returns: the buffer that was reset and the two that played.
    rec.WaitFor(3);
    out->Close();
    SetCapturePath("");

    auto f = ReadAll(path);
    ASSERT_EQ(44u + 16u, f.size());
    EXPECT_EQ(0, std::memcmp(f.data(), "RIFF", 4));
    // The RIFF size leaves out the first 8 bytes of the file: 60 - 8 = 52.
    EXPECT_EQ(36u + 16u, Le32(f, 4));
    EXPECT_EQ(0, std::memcmp(f.data() + 8, "WAVEfmt ", 8));
    EXPECT_EQ(1u, Le32(f, 20) & 0xFFFF);        // PCM
    EXPECT_EQ(2u, Le32(f, 20) >> 16);           // channels
    EXPECT_EQ(22050u, Le32(f, 24));
    EXPECT_EQ(22050u * 4, Le32(f, 28));
    EXPECT_EQ(4u | (16u << 16), Le32(f, 32));   // block align, bits
    EXPECT_EQ(16u, Le32(f, 40));
    // Only buffers 0 and 1 follow the 44-byte header: j = 8 expects 16 and j = 15 expects 23.
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(j < 8 ? j : 16 + (j - 8), f[44 + j]);
    std::remove(path.c_str());
}

TEST(WaveIn, FilledBuffersComeBackInOrderAndResetStopsCapture)
{
    Recorder rec;
    auto in = WaveIn::Open(Format{44100, 2, 16}, &Recorder::Callback, &rec, nullptr, Backend::Offline);
    ASSERT_TRUE(in);
    Buffers b(4, 128);
    // A non-zero pattern, so that silence found later must have been written by the device.
    for (auto& m : b.mem)
        std::memset(m.data(), 0x55, m.size());
    for (auto& h : b.hdr)
    {
        in->Prepare(&h);
        in->AddBuffer(&h);
    }
    ASSERT_EQ(kOk, in->Start());
    rec.WaitFor(2);
    ASSERT_EQ(kOk, in->Reset());
    rec.returned = true;
    ASSERT_EQ(kOk, in->Close());
    // Reset also returns the buffers that were not filled, with 0 recorded bytes; a partly filled
    // one is not accepted.
    ASSERT_EQ(4u, rec.order.size());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(i, rec.order[i]);
        EXPECT_TRUE(rec.recorded[i] == 0 || rec.recorded[i] == 128);
        if (rec.recorded[i] == 128)
        {
            EXPECT_EQ(0, b.mem[i][5]);  // offline input is silence
        }
    }
    EXPECT_EQ(128u, rec.recorded[0]);
    EXPECT_EQ(0, rec.lateCallbacks.load());
}

TEST(WaveBackend, ChosenFromTheEnvironment)
{
    const struct
    {
        const char* value;
        Backend want;
    } cases[] = {
        {"alsa", Backend::Alsa}, {"null", Backend::Null}, {"offline", Backend::Offline},
        {"", Backend::Default},  {"ALSA", Backend::Default}, {nullptr, Backend::Default},
    };
    ScopedEnv env;
    for (const auto& c : cases)
    {
        env.Set("GEMVANE_AUDIO", c.value);
        EXPECT_EQ(c.want, BackendFromEnvironment()) << (c.value ? c.value : "(unset)");
    }
}

TEST(WaveBackend, DefaultFallsBackToNullWithoutADevice)
{
    // Cleared so that a choice made in the environment cannot stand in for the default.
    unsetenv("GEMVANE_AUDIO");
    Recorder rec;
    auto out = WaveOut::Open(Format{44100, 2, 16}, &Recorder::Callback, &rec, nullptr, Backend::Default);
    ASSERT_TRUE(out);  // either a real device or the null device; never nothing
    EXPECT_TRUE(out->GetBackend() == Backend::Alsa || out->GetBackend() == Backend::Null);
}

}  // namespace kx_wave_test
