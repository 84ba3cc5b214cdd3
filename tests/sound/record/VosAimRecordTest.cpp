// The recorder: maximum length, skip at the start of each take, mute, pause,
// takes, re-blocking for the writer, creation refusals, and a test signal
// captured through the offline platform input, written as WAV and read back
// by sox.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "base/KxFile.h"
#include "base/KxStream.h"
#include "platform/KxWave.h"
#include "sound/record/VosAimRecord.h"
#include "tests/common/TempFolder.h"
#include "tests/common/ExternalTool.h"
#include "tests/sound/input/InputTestSupport.h"

namespace vos_aim_record_test
{

using namespace input_test;

namespace {

// Counts the writer's output handed to its write callback.
struct WriteCounter
{
    int writes = 0;
    size_t bytes = 0;
    // Has the shape of fwrite: it returns the count of items, which tells the writer that
    // everything was taken.
    static size_t Write(const void*, size_t size, size_t count, void* target)
    {
        // The target is the stream pointer from the parameters, so a test can pass a counter in
        // place of a stream.
        auto* w = static_cast<WriteCounter*>(target);
        ++w->writes;
        w->bytes += size * count;
        return count;
    }
};

// The value initialisation zeroes the fields not set here, such as the write callback. The size
// must be filled in, since creation refuses a set whose size is 0.
VosAimRecordParams Params(KxStream* stream, const char* name, int32_t bits, int32_t rate, int32_t channels)
{
    VosAimRecordParams p{};
    p.size = sizeof p;
    p.stream = stream;
    p.formatName = name;
    p.input = {bits, rate, channels, 0};
    return p;
}

class Recording : public testing::Test
{
protected:
    Recording() : m_stream(KxCreateMemoryStream(0)) {}
    InputSession s;  // outlives the recorder
    // The recorder goes first, while the stream it writes to and the session it belongs to still
    // exist. It is null when a test made none or creation failed.
    ~Recording() override
    {
        if (m_record)
            m_record->Release();
        m_stream->Release();
    }
    // Call it once in a test: a second call would overwrite the pointer, and the destructor
    // releases just the one it holds.
    VosAimRecord* Make(int32_t bits = 16, int32_t rate = 44100, int32_t channels = 2)
    {
        VosAimRecordParams p = Params(m_stream, "raw", bits, rate, channels);
        m_record = VosAimRecordCreate(s.session, &p);
        return m_record;
    }
    // Feeds blocks of 1024 frames whose samples follow the running frame number. The number goes
    // on through mute, pause and stop, so a sample in the stream tells which captured frame it
    // was.
    void Capture(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            std::vector<int32_t> b = s.device.Ramp(m_frame);
            m_frame += 1024;
            s.device.Capture(b);
        }
    }
    // The position equals the size only while the stream stands at its end, so a test that seeks
    // back to read must return there first.
    int32_t StreamBytes() { return m_stream->Tell(); }

    KxStream_ReadWrite_Memory* m_stream;
    VosAimRecord* m_record = nullptr;
    int32_t m_frame = 0;
};

TEST_F(Recording, MaximumLengthWritesExactlyItsBytesAndThenNothing)
{
    VosAimRecord* r = Make();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1024, r->GetCaptureFramesPerBlock());
    EXPECT_EQ(1024, r->GetWriterFramesPerBlock());
    // At 16-bit stereo a frame is 4 bytes, so 44100 frames make the 176400 bytes expected below.
    VosAimRecordSetValue(r, VOS_AIM_RECORD_KEY_MAX_FRAMES, 44100);
    VosAimRecordControl(r, VOS_AIM_RECORD_RECORD);
    EXPECT_EQ(VOS_AIM_RECORD_RECORDING, r->GetRecordState());
    Capture(43);  // 44032 frames: not yet
    EXPECT_FALSE(r->ReachedMaximum());
    // Brings the total to 45056 frames, past the maximum: of this block only 68 frames are
    // written.
    Capture(1);
    EXPECT_TRUE(r->ReachedMaximum());
    EXPECT_EQ(176400, r->GetBytesWritten());
    // The take has not been stopped, but blocks after the maximum add nothing.
    Capture(5);
    EXPECT_EQ(176400, r->GetBytesWritten());
    EXPECT_EQ(176400, StreamBytes());
}

TEST_F(Recording, SkipDropsTheStartOfEveryTake)
{
    VosAimRecord* r = Make();
    ASSERT_NE(nullptr, r);
    // 1000 frames are 4000 bytes, all taken from the first block, so three blocks leave 12288 -
    // 4000 = 8288.
    VosAimRecordSetValue(r, VOS_AIM_RECORD_KEY_SKIP_FRAMES, 1000);
    VosAimRecordControl(r, VOS_AIM_RECORD_RECORD);
    Capture(3);
    EXPECT_EQ(3 * 4096 - 4000, r->GetBytesWritten());
    // The first frame written is captured frame 1000.
    m_stream->Seek(0, 0);
    int16_t first[2];
    // Four bytes are one stereo frame, and its left sample holds the frame number.
    ASSERT_EQ(4, m_stream->Read(first, 4));
    EXPECT_EQ(1000, first[0]);
    // Back to the end, so that the next take is appended and StreamBytes again gives the whole
    // size.
    m_stream->Seek(0, 2);

    VosAimRecordControl(r, VOS_AIM_RECORD_STOP);
    EXPECT_EQ(VOS_AIM_RECORD_STOPPED, r->GetRecordState());
    VosAimRecordControl(r, VOS_AIM_RECORD_RECORD);
    Capture(3);
    EXPECT_EQ(3 * 4096 - 4000, r->GetBytesWritten());  // a new take: counters fresh, skip again
    EXPECT_EQ(2 * (3 * 4096 - 4000), StreamBytes());    // the same output goes on
}

TEST_F(Recording, LimitsSetBetweenTakesStillCount)
{
    VosAimRecord* r = Make();
    ASSERT_NE(nullptr, r);
    VosAimRecordControl(r, VOS_AIM_RECORD_RECORD);
    Capture(2);
    VosAimRecordControl(r, VOS_AIM_RECORD_STOP);
    EXPECT_EQ(8192, StreamBytes());
    // The format is kept across takes, so these limits still have bytes to count.
    VosAimRecordSetValue(r, VOS_AIM_RECORD_KEY_MAX_FRAMES, 300);
    VosAimRecordSetValue(r, VOS_AIM_RECORD_KEY_SKIP_FRAMES, 100);
    VosAimRecordControl(r, VOS_AIM_RECORD_RECORD);
    // 3072 frames arrive. The first 100 are skipped and the next 300 written, 1200 bytes, all out
    // of the first block.
    Capture(3);
    // The maximum counts what is written, after the skip.
    EXPECT_EQ(1200, r->GetBytesWritten());
    EXPECT_TRUE(r->ReachedMaximum());
    EXPECT_EQ(8192 + 1200, StreamBytes());
    // -1 lifts the maximum again.
    VosAimRecordSetValue(r, VOS_AIM_RECORD_KEY_MAX_FRAMES, -1);
    // Both limits are lifted before the next take starts, so its one block is written whole: 1024
    // * 4 = 4096 bytes.
    VosAimRecordSetValue(r, VOS_AIM_RECORD_KEY_SKIP_FRAMES, 0);
    VosAimRecordControl(r, VOS_AIM_RECORD_STOP);
    VosAimRecordControl(r, VOS_AIM_RECORD_RECORD);
    Capture(1);
    EXPECT_EQ(4096, r->GetBytesWritten());
}

TEST_F(Recording, MuteAndPauseDropBlocksWithoutEndingTheTake)
{
    VosAimRecord* r = Make();
    ASSERT_NE(nullptr, r);
    VosAimRecordControl(r, VOS_AIM_RECORD_PAUSE);  // nothing from stopped
    EXPECT_EQ(VOS_AIM_RECORD_STOPPED, r->GetRecordState());
    VosAimRecordControl(r, VOS_AIM_RECORD_RECORD);
    Capture(2);
    VosAimRecordSetValue(r, VOS_AIM_RECORD_KEY_MUTE, 1);
    Capture(2);
    VosAimRecordSetValue(r, VOS_AIM_RECORD_KEY_MUTE, 0);
    Capture(1);
    // Two blocks before the mute and one after it; the two in between are dropped, not held back.
    EXPECT_EQ(3 * 4096, r->GetBytesWritten());
    VosAimRecordControl(r, VOS_AIM_RECORD_PAUSE);
    EXPECT_EQ(VOS_AIM_RECORD_PAUSED, r->GetRecordState());
    Capture(2);
    VosAimRecordControl(r, VOS_AIM_RECORD_RECORD);  // resumes the same take
    EXPECT_EQ(VOS_AIM_RECORD_RECORDING, r->GetRecordState());
    Capture(1);
    EXPECT_EQ(4 * 4096, r->GetBytesWritten());
    // Still one start: pausing and resuming did not start the device again. Only the stop below
    // ends its run.
    EXPECT_EQ(1, s.device.starts);
    VosAimRecordControl(r, VOS_AIM_RECORD_STOP);
    EXPECT_EQ(1, s.device.stops);
    Capture(1);
    // The block captured after the stop leaves the stream as it was.
    EXPECT_EQ(4 * 4096, StreamBytes());
}

// One run of the re-blocking test: how many 256-frame blocks are captured, whether mute is set
// before the stop, and the writer's calls and bytes expected around the stop. A captured block is
// 1024 bytes and a writer block 4096. So 7 captures give one write and leave 3072 bytes waiting,
// which the stop writes as a second, shorter block, 7168 in all, or drops when muted, leaving
// 4096.
struct ReblockCase
{
    const char* name;
    bool muteBeforeStop;
    int blocks;
    int writesBeforeStop;
    int writesAfterStop;
    size_t bytesAfterStop;
};

TEST(RecordingReblock, WriterBlocksOfFourCapturedBlocks)
{
    // 256-frame captures into the raw writer's 1024-frame blocks.
    const ReblockCase cases[] = {
        {"whole blocks", false, 8, 2, 2, 8 * 1024},
        {"partial block written at stop", false, 7, 1, 2, 7 * 1024},
        {"partial block dropped when muted", true, 7, 1, 1, 4 * 1024},
    };
    for (const ReblockCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        InputSession s(44100, 2, 256);
        WriteCounter counter;
        // The counter travels as the stream pointer. That works because the write callback set
        // below receives it and casts it back.
        VosAimRecordParams p = Params(reinterpret_cast<KxStream*>(&counter), "raw", 16, 44100, 2);
        p.writeCallback = &WriteCounter::Write;
        VosAimRecord* r = VosAimRecordCreate(s.session, &p);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(256, r->GetCaptureFramesPerBlock());
        EXPECT_EQ(1024, r->GetWriterFramesPerBlock());
        VosAimRecordControl(r, VOS_AIM_RECORD_RECORD);
        for (int i = 0; i < c.blocks; ++i)
        {
            std::vector<int32_t> b = s.device.Ramp(256 * i);
            s.device.Capture(b);
            // Integer division: the writer is called on the 4th and the 8th captured block and not
            // in between.
            EXPECT_EQ((i + 1) / 4, counter.writes) << "after block " << i;
        }
        EXPECT_EQ(c.writesBeforeStop, counter.writes);
        // Set after the last capture, so mute can touch only the part of a writer block still
        // waiting.
        if (c.muteBeforeStop)
            VosAimRecordSetValue(r, VOS_AIM_RECORD_KEY_MUTE, 1);
        VosAimRecordControl(r, VOS_AIM_RECORD_STOP);
        EXPECT_EQ(c.writesAfterStop, counter.writes);
        EXPECT_EQ(c.bytesAfterStop, counter.bytes);
        // Released in each round, before the counter and the session it uses go out of scope.
        r->Release();
    }
}

TEST(RecordingCreate, RefusedWithoutHarm)
{
    InputSession s;
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    // Each row spoils one argument and keeps the others acceptable, so a refusal points to that
    // argument. The name is printed when a case fails.
    struct Case { const char* name; const char* format; int32_t bits, rate, channels; bool nullSession; };
    const Case cases[] = {
        {"no session", "raw", 16, 44100, 2, true},
        {"unknown writer", "mp3", 16, 44100, 2, false},
        {"no writer name", nullptr, 16, 44100, 2, false},
        {"capture bits", "wav", 24, 44100, 2, false},
        {"capture channels", "wav", 16, 44100, 6, false},
        {"capture rate", "au", 16, 0, 2, false},
    };
    for (const Case& c : cases)
    {
        VosAimRecordParams p = Params(stream, c.format, c.bits, c.rate, c.channels);
        EXPECT_EQ(nullptr, VosAimRecordCreate(c.nullSession ? nullptr : s.session, &p)) << c.name;
    }
    EXPECT_EQ(nullptr, VosAimRecordCreate(s.session, nullptr));
    VosAimRecordParams zero = Params(stream, "raw", 16, 44100, 2);
    // The other fields are valid, so the size alone causes the refusal.
    zero.size = 0;
    EXPECT_EQ(nullptr, VosAimRecordCreate(s.session, &zero));
    // Nothing is left behind: no buffer and no group.
    EXPECT_EQ(0, s.Device()->AllBuffers().Count());
    EXPECT_EQ(0, s.Device()->Groups().Count());
    // Control accepts a null recorder and answers with an error code.
    EXPECT_EQ(-999, VosAimRecordControl(nullptr, VOS_AIM_RECORD_RECORD));
    // The refused creations left the stream to the test, which still holds it and releases it
    // here.
    stream->Release();
}

// Returns the command's output without trailing newlines and spaces, so it compares directly with
// a bare number. Error output is discarded, and a command that can't be started gives an empty
// string.
std::string Out(const std::string& command)
{
    std::string text;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r"))
    {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            text += buf;
        pclose(p);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The offline input feeds a 1 kHz sine; one second of it is recorded as a
// 16-bit mono WAV at 22050 Hz and read back by sox.
TEST(RecordingOffline, TestSignalReadBackBySox)
{
    GEMVANE_NEED_TOOL(external_tool::Have({"sox", "soxi"}), "sox");
    ScopedEnv env;
    env.Set("GEMVANE_AUDIO", "offline");
    // A sine of 1000 Hz at half of full scale. The setting is not tied to a session, so it is put
    // back to zero after the recording.
    kxwave::SetInputSignal(1000.0, 0.5);
    TempFolder tmp;
    const std::string path = tmp / "take.wav";
    {
        KxContext app("Gemvane", false);
        VosContext sound;
        sound.Init(&app);
        AimSession* session = sound.CreateAudioInputSession();
        ASSERT_NE(nullptr, session);
        KxStream* file = KxCreateFileWriteStream(KxFile(&app, path.c_str()));
        ASSERT_NE(nullptr, file);
        VosAimRecordParams p = Params(file, "wav", 16, 22050, 1);
        VosAimRecord* r = VosAimRecordCreate(session, &p);
        ASSERT_NE(nullptr, r);
        // Past the platform input's ring, which starts with a few blocks of silence.
        VosAimRecordSetValue(r, VOS_AIM_RECORD_KEY_SKIP_FRAMES, 4096);
        // One second at 22050 Hz. In 16-bit mono that is 44100 bytes, checked after the stop.
        VosAimRecordSetValue(r, VOS_AIM_RECORD_KEY_MAX_FRAMES, 22050);
        VosAimRecordControl(r, VOS_AIM_RECORD_RECORD);
        // The input runs on its own, so the test polls for the maximum and gives up after a minute
        // instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!r->ReachedMaximum() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(r->ReachedMaximum());
        VosAimRecordControl(r, VOS_AIM_RECORD_STOP);
        EXPECT_EQ(44100, r->GetBytesWritten());
        r->Release();  // completes the WAV header
        // After the recorder, whose release still writes the header into this file, and before sox
        // reads it.
        file->Release();
        session->Release();
    }
    kxwave::SetInputSignal(0.0, 0.0);

    EXPECT_EQ("22050", Out("soxi -r " + path));
    EXPECT_EQ("1", Out("soxi -c " + path));
    EXPECT_EQ("22050", Out("soxi -s " + path));
    const std::string raw = tmp / "take.raw";
    // -D turns dither off, so the samples come out as recorded. The raw file has no header, just
    // signed 16-bit little-endian samples.
    ASSERT_EQ(0, std::system(("sox -D " + path + " -t raw -e signed -b 16 -L " + raw + " 2>/dev/null").c_str()));
    std::ifstream in(raw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 22050 samples of 2 bytes. The loop below needs this to hold, as an empty file would pass the
    // recurrence check without comparing anything.
    ASSERT_EQ(44100u, bytes.size());
    std::vector<int16_t> x(bytes.size() / 2);
    std::memcpy(x.data(), bytes.data(), bytes.size());
    // A sine of 1 kHz at 22050 Hz: x[n+1] + x[n-1] = 2 cos(w) x[n], peaks near half scale.
    const double c = 2.0 * std::cos(2.0 * M_PI * 1000.0 / 22050.0);
    int16_t peak = 0;
    double worst = 0.0;
    // Starts at the second sample and ends before the last, because the recurrence needs a
    // neighbour on both sides.
    for (size_t n = 1; n + 1 < x.size(); ++n)
    {
        // For a pure sine this is zero whatever its phase and amplitude; the factor c is about
        // 1.919 here. A frame lost or repeated on a steep part of the wave would leave thousands,
        // as neighbours differ there by up to about 4600.
        worst = std::max(worst, std::fabs(x[n + 1] + x[n - 1] - c * x[n]));
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(x[n])));
    }
    RecordProperty("recurrence_error", std::to_string(worst));
    RecordProperty("peak", std::to_string(peak));
    // Linear rate conversion without a filter bends the curve a little.
    EXPECT_LT(worst, 200.0);
    // Half scale is 0.5 * 32768 = 16384. The margin allows for samples that miss the crest and for
    // the rate conversion.
    EXPECT_NEAR(16384, peak, 600);
}

} // namespace

}  // namespace vos_aim_record_test
