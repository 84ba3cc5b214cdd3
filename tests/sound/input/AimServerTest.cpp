// The input server: geometry per wanted format, delivery of captured blocks
// through the rate groups, channel and bit conversion, records, effects,
// refusals and the platform start and stop.
#include <gtest/gtest.h>

#include <cstring>

#include "base/KxMemory.h"
#include "sound/VosSharedRecord.h"
#include "sound/graph/VosFxP.h"
#include "sound/input/SampleRateConversionGroup.h"
#include "tests/sound/input/InputTestSupport.h"

namespace aim_server_test
{

using namespace input_test;

namespace {

// These tests push captured blocks of 1024 stereo frames at 44100 Hz into a server and look at
// what each client buffer hands to its sink. A buffer in the device's own format gets the block as
// it is; others get it through a group that converts the rate once for the buffers sharing it, and
// channels and bits are then adapted per buffer. A buffer has to be created and started before it
// receives anything. Client buffers, server buffers and groups have separate lifetimes, which the
// tests on destroying and closing follow.
struct GeometryCase
{
    int32_t bits, rate, channels;
    int32_t frames, bytes, bytesPerFrame;
};

TEST(AimServer, GeometryAndBytesPerCapturedBlock)
{
    // The frames are 1024 scaled by the rate, cut to a whole number and raised to a multiple of
    // four: 48000 Hz gives 1114, raised to 1116. Bytes are frames times bytes per frame, here 1116
    // x 4 = 4464.
    const GeometryCase cases[] = {
        {16, 16000, 1, 372, 744, 2},    // (int)(16000 / 44100 x 1024) = 371, raised to 372
        {32, 44100, 2, 1024, 8192, 8},  // the device's own format
        {16, 22050, 2, 512, 2048, 4},
        {8, 22050, 1, 512, 512, 1},
        {32, 48000, 1, 1116, 4464, 4},
    };
    for (const GeometryCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.rate << " Hz " << c.channels << " ch");
        InputSession s;
        Sink sink;
        AimBufferDesc d;
        AIMAudioBuffer* b = s.Create(sink, c.bits, c.rate, c.channels, &d);
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(c.frames, d.framesPerBlock);
        EXPECT_EQ(c.frames, d.framesPerBlock2);
        EXPECT_EQ(c.bytes, d.bytesPerBlock);
        EXPECT_EQ(c.bytesPerFrame, d.bytesPerFrame);
        EXPECT_EQ(23, d.blockMilliseconds);  // 1024 x 1000 / 44100
        ASSERT_EQ(0, AimClientStartBuffer(s.session, b));
        std::vector<int32_t> block = s.device.Block(kOne / 4, -kOne / 4);
        for (int i = 0; i < 3; ++i)
            s.device.Capture(block);
        // One captured block yields one delivered block of the full announced size, also where the
        // rates do not divide evenly, so a client never has to gather parts.
        ASSERT_EQ(3u, sink.blocks.size());
        for (const auto& got : sink.blocks)
            EXPECT_EQ(static_cast<size_t>(c.bytes), got.size());
        // The record repeats the geometry of the description, and the two must agree.
        const int32_t* record = b->GetRecord();
        EXPECT_EQ(c.frames, record[aim_record::kFrames]);
        EXPECT_EQ(c.bytes, record[aim_record::kBytes]);
    }
}

TEST(AimServer, DeviceFormatBufferGetsTheBlockUnchanged)
{
    InputSession s;
    Sink sink;
    AIMAudioBuffer* b = s.Create(sink, 32, 44100, 2);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(0, AimClientStartBuffer(s.session, b));
    // A ramp gives the frames differing values, so a shifted or reordered copy fails where a
    // constant block would pass.
    std::vector<int32_t> block = s.device.Ramp(-300);
    s.device.Capture(block);
    ASSERT_EQ(1u, sink.blocks.size());
    ASSERT_EQ(block.size() * 4, sink.blocks[0].size());
    EXPECT_EQ(0, std::memcmp(block.data(), sink.blocks[0].data(), block.size() * 4));
}

TEST(AimServer, ChannelsAndBitsOfTheWantedFormat)
{
    InputSession s;
    Sink mono16, stereo8, mono32;
    AIMAudioBuffer* a = s.Create(mono16, 16, 44100, 1);
    AIMAudioBuffer* b = s.Create(stereo8, 8, 44100, 2);
    AIMAudioBuffer* c = s.Create(mono32, 32, 44100, 1);
    for (AIMAudioBuffer* x : {a, b, c})
        ASSERT_EQ(0, AimClientStartBuffer(s.session, x));
    // Left 0.5, right -0.25: the mono average is 0.125.
    std::vector<int32_t> block = s.device.Block(kOne / 2, -kOne / 4);
    s.device.Capture(block);
    int16_t m16;
    std::memcpy(&m16, mono16.blocks.at(0).data(), 2);
    // Narrowing shifts by 9 for 16 bits and by 17 for 8 bits, eight bits further.
    EXPECT_EQ((kOne / 8) >> 9, m16);
    // The sink holds plain bytes, so they are cast to a signed type before comparing; otherwise
    // the negative right channel would not match.
    EXPECT_EQ(static_cast<int8_t>((kOne / 2) >> 17), static_cast<int8_t>(stereo8.blocks.at(0)[0]));
    EXPECT_EQ(static_cast<int8_t>((-kOne / 4) >> 17), static_cast<int8_t>(stereo8.blocks.at(0)[1]));
    int32_t m32;
    // Frame 100 is read, at four bytes per mono frame, to check a place inside the block as well
    // as its start.
    std::memcpy(&m32, mono32.blocks.at(0).data() + 4 * 100, 4);
    EXPECT_EQ(kOne / 8, m32);
}

TEST(AimServer, FullScaleHoldsAtTheLimitsOfNarrowFormats)
{
    InputSession s;
    Sink sink16, sink8;
    AIMAudioBuffer* a = s.Create(sink16, 16, 44100, 2);
    AIMAudioBuffer* b = s.Create(sink8, 8, 44100, 2);
    AimClientStartBuffer(s.session, a);
    AimClientStartBuffer(s.session, b);
    // Without the hold the shifted values would not fit the narrow types and would wrap. The
    // limits are uneven, 32767 against -32768, so both signs are checked.
    std::vector<int32_t> block = s.device.Block(2 * kOne, -2 * kOne);  // past full scale
    s.device.Capture(block);
    int16_t v[2];
    std::memcpy(v, sink16.blocks.at(0).data(), 4);
    EXPECT_EQ(32767, v[0]);
    EXPECT_EQ(-32768, v[1]);
    EXPECT_EQ(127, static_cast<int8_t>(sink8.blocks.at(0)[0]));
    EXPECT_EQ(-128, static_cast<int8_t>(sink8.blocks.at(0)[1]));
}

TEST(AimServer, TwoBuffersOfOneRateShareTheirGroup)
{
    InputSession s;
    Sink first, second, other;
    AIMAudioBuffer* a = s.Create(first, 16, 22050, 2);
    AIMAudioBuffer* b = s.Create(second, 32, 22050, 1);
    AIMAudioBuffer* c = s.Create(other, 16, 16000, 1);
    // Only the rate decides the group: the two 22050 Hz buffers differ in bits and channels and
    // still share one, and 16000 Hz adds the second.
    EXPECT_EQ(2, s.Device()->Groups().Count());
    SampleRateConversionGroup* group = a->GetServerBuffer()->GetGroup();
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(group, b->GetServerBuffer()->GetGroup());
    EXPECT_EQ(2, group->Buffers().Count());
    for (AIMAudioBuffer* x : {a, b, c})
        AimClientStartBuffer(s.session, x);
    std::vector<int32_t> block = s.device.Ramp(0);
    s.device.Capture(block);
    // Both read the one conversion: 22050 keeps every second frame.
    int16_t s16[4];
    // A 16-bit stereo frame takes four bytes, so this reads frames 10 and 11. Their left samples,
    // at indexes 0 and 2, come from captured frames 20 and 22.
    std::memcpy(s16, first.blocks.at(0).data() + 4 * 10, 8);
    EXPECT_EQ(20, s16[0]);
    EXPECT_EQ(22, s16[2]);
    int32_t s32;
    std::memcpy(&s32, second.blocks.at(0).data() + 4 * 10, 4);
    // The same frame in 32 bits is 20 x 512, which the shift by 9 turns into the 20 seen in the
    // 16-bit buffer.
    EXPECT_EQ(20 * 512, s32);
    // Destroying both 22050 Hz buffers deletes their group.
    for (AIMAudioBuffer* x : {a, b})
    {
        // The pointer leaves the helper's list first, so no destroyed buffer stays in it.
        s.buffers.erase(std::find(s.buffers.begin(), s.buffers.end(), x));
        EXPECT_EQ(0, AimClientDestroyBuffer(s.session, x));
    }
    // The group of the 16000 Hz buffer remains, as that buffer still exists.
    EXPECT_EQ(1, s.Device()->Groups().Count());
}

TEST(AimServer, RecordsAndPlatformStartAndStop)
{
    InputSession s;
    const int32_t* aim = static_cast<const int32_t*>(VosFindSharedRecord(&s.sound, "AIM"));
    ASSERT_NE(nullptr, aim);
    EXPECT_EQ(0, aim[aim_record::kSessionNumber]);
    EXPECT_EQ(127, aim[aim_record::kServerWord22]);
    EXPECT_EQ(127, s.session->GetClient()->GetRecord()[0]);
    int32_t count = 0;
    AomDeviceFormat* formats = s.session->GetFormats(&count);
    ASSERT_NE(nullptr, formats);
    EXPECT_EQ(1, count);
    EXPECT_EQ(32, formats->bitsPerSample);
    EXPECT_EQ(44100, formats->sampleRate);
    EXPECT_EQ(2, formats->channels);
    EXPECT_EQ(1024, formats->framesPerBlock);
    EXPECT_EQ(8192, formats->bytesPerBlock);
    // The list of formats belongs to the caller, who frees it with KxFree.
    KxFree(formats);

    Sink x, y;
    AIMAudioBuffer* a = s.Create(x, 16, 44100, 2);
    AIMAudioBuffer* b = s.Create(y, 16, 44100, 2);
    // Each buffer publishes its record under its own name, where the sound object can find it.
    ASSERT_NE(nullptr, VosFindSharedRecord(&s.sound, a->GetRecordName()));
    EXPECT_EQ(0, a->GetRecord()[aim_record::kStarted]);
    EXPECT_EQ(127, a->GetRecord()[aim_record::kVolume]);
    EXPECT_EQ(64, a->GetRecord()[aim_record::kPan]);
    AimClientStartBuffer(s.session, a);
    AimClientStartBuffer(s.session, b);
    EXPECT_EQ(1, a->GetRecord()[aim_record::kStarted]);
    EXPECT_EQ(1, s.device.starts);  // one platform start for both
    AimClientStopBuffer(s.session, a);
    EXPECT_EQ(0, a->GetRecord()[aim_record::kStarted]);
    // The other buffer is still running, so the platform must not stop yet.
    EXPECT_EQ(0, s.device.stops);
    std::vector<int32_t> block = s.device.Block(0, 0);
    s.device.Capture(block);
    EXPECT_EQ(0u, x.blocks.size());  // a stopped buffer gets nothing
    EXPECT_EQ(1u, y.blocks.size());
    AimClientStopBuffer(s.session, b);
    EXPECT_EQ(1, s.device.stops);  // the last stop reaches the platform after the call
    s.device.Capture(block);
    // The count stays at 1: after the last stop a further block reaches nobody.
    EXPECT_EQ(1u, y.blocks.size());
}

TEST(AimServer, RefusalsAnswerWithoutHarm)
{
    InputSession s;
    Sink sink;
    AimBufferDesc d;
    d.capture = &Sink::OnCapture;
    d.context = &sink;
    EXPECT_EQ(-999, AimClientCreateBuffer(s.session, nullptr));
    EXPECT_EQ(-999, AimClientCreateBuffer(nullptr, &d));
    struct Bad { int32_t size, bits, rate, channels; };
    // Each entry spoils one field of an otherwise usable description of 72 bytes, 16 bits, 44100
    // Hz and two channels: the bits, the channels, a zero rate, the size, and a rate far too high.
    for (const Bad& bad : {Bad{72, 24, 44100, 2}, Bad{72, 16, 44100, 3}, Bad{72, 16, 0, 2}, Bad{40, 16, 44100, 2},
                           Bad{72, 16, 2000000, 2}})
    {
        d.size = bad.size;
        d.bitsPerSample = bad.bits;
        d.sampleRate = bad.rate;
        d.channels = bad.channels;
        EXPECT_EQ(-999, AimClientCreateBuffer(s.session, &d)) << bad.bits << " " << bad.rate << " " << bad.channels;
    }
    // A refused buffer must not leave behind a group made for its rate.
    EXPECT_EQ(0, s.Device()->Groups().Count());
    EXPECT_EQ(-999, AimClientDestroyBuffer(s.session, nullptr));
    EXPECT_EQ(-999, AimClientStopBuffer(s.session, nullptr));
    EXPECT_EQ(-999, AimClientSetEffect(s.session, nullptr, nullptr, 0));

    // A buffer of another session is not this session's to start.
    AimSession* other = s.sound.CreateAudioInputSession();
    ASSERT_NE(nullptr, other);
    AIMAudioBuffer* b = s.Create(sink, 16, 44100, 2);
    // The buffer itself is valid; only the session is the wrong one, and that alone refuses the
    // start.
    EXPECT_EQ(-999, AimClientStartBuffer(other, b));
    other->Release();
}

TEST(AimServer, ClosingTheSessionLeavesItsClientBuffersSafe)
{
    InputSession s;
    Sink sink;
    AIMAudioBuffer* b = s.Create(sink, 16, 22050, 1);
    // The list is emptied because the test destroys the buffer itself below.
    s.buffers.clear();
    EXPECT_EQ(0, s.session->Close());
    // Close takes the server side away and clears the client's pointer to it, so later calls find
    // null and are refused instead of reaching a deleted object.
    EXPECT_EQ(nullptr, b->GetServerBuffer());
    EXPECT_EQ(-999, AimClientStartBuffer(s.session, b));
    // Despite the error answer the pointer must not be used after this call.
    EXPECT_EQ(-999, AimClientDestroyBuffer(s.session, b));  // deletes the client buffer all the same
    EXPECT_EQ(0, s.Device()->Groups().Count());
}

// Inverts every sample and remembers the format it was given.
class Inverter : public VosFxP
{
public:
    int32_t SetFormat(const VosFxFormat* format) override
    {
        // The format is copied, because Process later takes its sample count from it.
        given = *format;
        return 0;
    }
    int32_t Process(int32_t* block, void*) override
    {
        for (int32_t i = 0; i < given.samplesPerBlock; ++i)
            block[i] = -block[i];
        ++calls;
        return 0;
    }
    // Starts zeroed, so a Process before SetFormat would invert nothing.
    VosFxFormat given{};
    int calls = 0;
};

TEST(AimServer, EffectRunsOnTheGroupBlockOrOnTheWantedFormat)
{
    InputSession s;
    Sink wanted, group, device;
    AIMAudioBuffer* a = s.Create(wanted, 16, 22050, 1);
    AIMAudioBuffer* b = s.Create(group, 16, 22050, 1);
    AIMAudioBuffer* c = s.Create(device, 32, 44100, 2);
    Inverter onWanted, onGroup, onDevice;
    // The last argument chooses the place: 1 runs the effect on the converted mono samples of the
    // wanted format, 0 on the stereo block of the group. SetEffect passes the matching format to
    // the effect at once, which the checks below read.
    EXPECT_EQ(0, AimClientSetEffect(s.session, a, &onWanted, 1));
    EXPECT_EQ(0, AimClientSetEffect(s.session, b, &onGroup, 0));
    EXPECT_EQ(0, AimClientSetEffect(s.session, c, &onDevice, 0));
    EXPECT_EQ(22050, onWanted.given.sampleRate);
    EXPECT_EQ(1, onWanted.given.channels);
    EXPECT_EQ(512, onWanted.given.framesPerBlock);
    EXPECT_EQ(22050, onGroup.given.sampleRate);  // the rate of the blocks it sees
    EXPECT_EQ(2, onGroup.given.channels);
    for (AIMAudioBuffer* x : {a, b, c})
        AimClientStartBuffer(s.session, x);
    // Both channels carry the same value, so the mono average equals it and both effect places
    // must give the same inverted number.
    std::vector<int32_t> block = s.device.Block(kOne / 2, kOne / 2);
    s.device.Capture(block);
    int16_t v;
    std::memcpy(&v, wanted.blocks.at(0).data(), 2);
    EXPECT_EQ(-((kOne / 2) >> 9), v);
    std::memcpy(&v, group.blocks.at(0).data(), 2);
    EXPECT_EQ(-((kOne / 2) >> 9), v);
    EXPECT_EQ(0, onDevice.calls);  // the device format bypasses the conversion path
    // Removed, it no longer runs.
    EXPECT_EQ(0, AimClientSetEffect(s.session, a, nullptr, 0));
    s.device.Capture(block);
    std::memcpy(&v, wanted.blocks.at(1).data(), 2);
    EXPECT_EQ((kOne / 2) >> 9, v);
    // The count is still 1 after the second block, so the effect was really skipped and did not
    // merely leave the samples unchanged.
    EXPECT_EQ(1, onWanted.calls);
}

} // namespace

}  // namespace aim_server_test
