/*
 * Checks how the output server mixes blocks and how it keeps its buffers, rate groups, shared
 * records and sessions, mostly by calling the mix directly on the test thread. A Source holds a
 * buffer's format and sample value and counts its fills; Create ties it to a buffer and Activate
 * puts that buffer into the mix. Each Mix then pulls a block from the active buffers, applies
 * volume and pan, and sums them through the clipper. Volume and pan requests travel through the
 * shared records and are picked up by the next Mix. Client calls answer 0 on success and -999 when
 * refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/KxMemory.h"
#include "base/KxFixed.h"
#include "sound/VosSharedRecord.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/dsp/VosMixKernels.h"
#include "sound/output/AomSrcg.h"
#include "tests/common/TempFolder.h"
#include "tests/sound/output/OutputTestSupport.h"

namespace aom_server_test
{

using namespace output_test;

namespace {

// The mix tests run the mix by hand; no platform output is ever started.
class AomMix : public testing::Test
{
protected:
    // The fixture is built anew for each test, so record numbering starts over. The exact names
    // expected below, such as AOMSes1 and AOMBuf2, depend on that.
    OutputSession out;
};

// Turns a fraction into fixed point with kOne as 1.0. The cast cuts toward zero, so exact
// comparisons need Fix on the expected side too. Halves and quarters lose nothing: two buffers at
// Fix(0.25) add up to exactly Fix(0.5).
int32_t Fix(double v)
{
    return static_cast<int32_t>(v * kOne);
}

}  // namespace

// A buffer's block covers the same time as the device's 1024 frames at 44100 Hz, so its frame
// count scales with its rate: 22050 Hz gives 512. Where the result is not whole, the expected
// counts are the next multiple of four: 48000 Hz gives 1114.56 and becomes 1116, 8000 Hz gives
// 185.76 and becomes 188. Bytes per block are frames times bytes per frame, as in 1116 x 4 = 4464.
TEST_F(AomMix, BufferGeometryPerFormat)
{
    const struct
    {
        int32_t bits, channels, rate;
        int32_t frames, bytesPerBlock, bytesPerFrame, recordMs;
    } cases[] = {
        {32, 2, 44100, 1024, 8192, 8, 23},
        {16, 2, 44100, 1024, 4096, 4, 23},
        {16, 1, 22050, 512, 1024, 2, 23},
        {8, 1, 22050, 512, 512, 1, 23},
        {32, 1, 48000, 1116, 4464, 4, 23},
        {8, 2, 8000, 188, 376, 2, 23},
    };
    for (const auto& c : cases)
    {
        Source s;
        s.bits = c.bits;
        s.channels = c.channels;
        s.rate = c.rate;
        AomBufferDesc d;
        AOMAudioBuffer* b = out.Create(s, &d);
        ASSERT_NE(nullptr, b) << c.rate;
        EXPECT_EQ(23, d.blockMilliseconds);  // device frames x 1000 / device rate
        EXPECT_EQ(c.frames, d.framesPerBlock) << c.rate;
        EXPECT_EQ(c.frames, d.framesPerBlock2) << c.rate;
        EXPECT_EQ(c.bytesPerBlock, d.bytesPerBlock) << c.bits << "/" << c.channels;
        EXPECT_EQ(c.bytesPerFrame, d.bytesPerFrame) << c.bits << "/" << c.channels;
        // The buffer's record and the one found by name must be the same memory, not a copy;
        // otherwise a request written through one would not be seen through the other.
        const int32_t* record = b->GetRecord();
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(record, VosFindSharedRecord(&out.sound, b->GetRecordName()));
        EXPECT_EQ(c.frames, record[aom_record::kFrames]);
        EXPECT_EQ(c.bytesPerBlock, record[aom_record::kBytes]);
        EXPECT_EQ(127, record[aom_record::kVolume]);
        EXPECT_EQ(64, record[aom_record::kPan]);
        EXPECT_EQ(c.recordMs, record[aom_record::kBlockMilliseconds]);
        EXPECT_FALSE(b->GetServerBuffer()->IsActive());
        // The session belongs to the fixture and outlives this pass of the loop, while the buffer
        // fills from s. It has to go before s leaves scope.
        out.Destroy(b);
    }
}

// Sessions and buffers draw their numbers from one sequence: the session takes 1, so the first
// buffer is AOMBuf2 and the second AOMBuf3.
TEST_F(AomMix, RecordsAreNumberedAndPublished)
{
    const int32_t* aom = static_cast<const int32_t*>(VosFindSharedRecord(&out.sound, "AOM"));
    ASSERT_NE(nullptr, aom);
    EXPECT_EQ(0, aom[aom_record::kSessionNumber]);
    EXPECT_EQ(127, aom[aom_record::kMasterVolumeRequested]);
    EXPECT_EQ(127, aom[aom_record::kMasterVolumeApplied]);

    AOMClient* client = out.session->GetClient();
    ASSERT_NE(nullptr, client);
    EXPECT_STREQ("AOMSes1", client->GetRecordName());
    EXPECT_EQ(127, client->GetRecord()[aom_record::kSessionVolume]);

    Source a, b;
    AOMAudioBuffer* ba = out.Create(a);
    AOMAudioBuffer* bb = out.Create(b);
    EXPECT_STREQ("AOMBuf2", ba->GetRecordName());
    EXPECT_STREQ("AOMBuf3", bb->GetRecordName());

    // A name someone else already holds is skipped, never taken over.
    int32_t foreign[18] = {};
    // The registry keeps the caller's own array, as the lookup below shows by returning its
    // address. The name must therefore be released before foreign goes off the stack.
    ASSERT_NE(nullptr, VosRegisterSharedRecord(&out.sound, foreign, "AOMBuf4", sizeof foreign));
    Source c;
    AOMAudioBuffer* bc = out.Create(c);
    EXPECT_STREQ("AOMBuf5", bc->GetRecordName());
    EXPECT_EQ(foreign, VosFindSharedRecord(&out.sound, "AOMBuf4"));
    VosReleaseSharedRecord(&out.sound, "AOMBuf4");
}

TEST_F(AomMix, FormatListAndRefusedDescriptors)
{
    int32_t count = 0;
    // The returned array belongs to the caller and is given back with KxFree.
    AomDeviceFormat* formats = out.session->GetFormats(&count);
    ASSERT_NE(nullptr, formats);
    EXPECT_EQ(1, count);
    EXPECT_EQ(1, formats[0].one);
    EXPECT_EQ(32, formats[0].bitsPerSample);
    EXPECT_EQ(44100, formats[0].sampleRate);
    EXPECT_EQ(2, formats[0].channels);
    EXPECT_EQ(1024, formats[0].framesPerBlock);
    EXPECT_EQ(8, formats[0].bytesPerFrame);
    EXPECT_EQ(8192, formats[0].bytesPerBlock);
    KxFree(formats);

    EXPECT_EQ(-999, AomClientCreateBuffer(out.session, nullptr));
    EXPECT_EQ(-999, AomClientCreateBuffer(nullptr, nullptr));
    // Each row has one field out of line: three or no channels, 24 bits, a zero or negative rate,
    // or a size of 40 where the others pass 112. A refusal can so be traced to that field.
    const struct
    {
        int32_t size, bits, channels, rate;
    } refused[] = {{112, 32, 3, 44100}, {112, 32, 0, 44100}, {112, 24, 2, 44100},
                   {112, 16, 2, 0},     {112, 16, 2, -44100}, {40, 16, 2, 44100}};
    for (const auto& r : refused)
    {
        AomBufferDesc d;
        d.size = r.size;
        d.bitsPerSample = r.bits;
        d.channels = r.channels;
        d.sampleRate = r.rate;
        EXPECT_EQ(-999, AomClientCreateBuffer(out.session, &d)) << r.size << " " << r.bits << " " << r.channels;
    }
    // A rate the converter cannot reach leaves no group behind.
    AomBufferDesc huge;
    huge.channels = 2;
    huge.sampleRate = 50000000;
    EXPECT_EQ(-999, AomClientCreateBuffer(out.session, &huge));
    EXPECT_EQ(0, out.Device()->Groups().Count());

    EXPECT_EQ(-999, AomClientStartBuffer(out.session, nullptr, nullptr));
    EXPECT_EQ(-999, AomClientStopBuffer(out.session, nullptr));
    EXPECT_EQ(-999, AomClientDestroyBuffer(out.session, nullptr));
}

// Buffers of equal rate share one converter group, which lasts until its last buffer leaves. The
// two 22050 Hz buffers make one group and the 44100 Hz buffer a second; destroying ba keeps both
// groups, and destroying bb removes the first.
TEST_F(AomMix, BuffersShareAndLeaveTheirRateGroup)
{
    Source a, b, c;
    a.rate = b.rate = 22050;
    c.rate = 44100;
    AOMAudioBuffer* ba = out.Create(a);
    AOMAudioBuffer* bb = out.Create(b);
    EXPECT_EQ(1, out.Device()->Groups().Count());
    EXPECT_EQ(ba->GetServerBuffer()->GetGroup(), bb->GetServerBuffer()->GetGroup());
    EXPECT_EQ(512, ba->GetServerBuffer()->GetGroup()->GetFramesPerBlock());

    AOMAudioBuffer* bc = out.Create(c);
    EXPECT_EQ(2, out.Device()->Groups().Count());
    EXPECT_NE(ba->GetServerBuffer()->GetGroup(), bc->GetServerBuffer()->GetGroup());

    out.Destroy(ba);
    EXPECT_EQ(2, out.Device()->Groups().Count());
    out.Destroy(bb);
    EXPECT_EQ(1, out.Device()->Groups().Count());
    // A count of one does not tell which group survived, so the rate of the remaining one is
    // checked as well.
    EXPECT_EQ(44100, static_cast<AomSrcg*>(out.Device()->Groups().Head()->payload)->GetRate());
    out.Destroy(bc);
    EXPECT_EQ(0, out.Device()->Groups().Count());
}

TEST_F(AomMix, OneBufferPassesThroughTheClipper)
{
    Source s;
    // 0.3 lies below the clipper's knee, so with full volume and centre pan the block must come
    // out bit for bit as it was filled.
    s.value = Fix(0.3);
    AOMAudioBuffer* b = out.Create(s);
    OutputSession::Activate(b);
    const std::vector<int32_t> block = out.Mix();
    for (int32_t v : block)
        ASSERT_EQ(Fix(0.3), v);

    // Beyond the knee the clipper bends the block.
    s.value = kOne;
    for (int32_t v : out.Mix())
        ASSERT_EQ(SoftClipSample(kOne), v);
}

TEST_F(AomMix, BuffersSumAcrossRates)
{
    const struct
    {
        const char* what;
        int32_t rateA, bitsA, channelsA;
        int32_t rateB, bitsB, channelsB;
    } cases[] = {
        {"same rate, 8.24 stereo", 44100, 32, 2, 44100, 32, 2},
        {"same rate, 16-bit mono and 8.24 stereo", 44100, 16, 1, 44100, 32, 2},
        {"two rates", 22050, 32, 2, 44100, 16, 2},
        {"three rates apart", 48000, 16, 2, 22050, 8, 1},
    };
    for (const auto& c : cases)
    {
        // A session for each case keeps the buffers of the previous case out of the sum.
        OutputSession session;
        Source a, b;
        a.rate = c.rateA;
        a.bits = c.bitsA;
        a.channels = c.channelsA;
        b.rate = c.rateB;
        b.bits = c.bitsB;
        b.channels = c.channelsB;
        a.value = b.value = Fix(0.25);
        OutputSession::Activate(session.Create(a));
        OutputSession::Activate(session.Create(b));
        session.Mix();  // the first block of a converted group leans on a zero carry
        const std::vector<int32_t> block = session.Mix();
        // In 8.24 the margin of 1 << 17 is 1/128, one step of an 8-bit sample. Every case shares
        // it, though only the last has an 8-bit buffer.
        for (size_t i = 0; i < block.size(); ++i)
            ASSERT_NEAR(Fix(0.5), block[i], 1 << 17) << c.what << " sample " << i;  // 8-bit steps
        // One fill per mix is expected at every rate: a converted group asks for a block sized to
        // its own rate, not for extra blocks.
        EXPECT_EQ(2, a.fills.load()) << c.what;
        EXPECT_EQ(2, b.fills.load()) << c.what;
    }
}

TEST_F(AomMix, VolumeAndPanRequestsTakeEffectFromTheNextBlock)
{
    Source s;
    s.value = Fix(0.5);
    AOMAudioBuffer* b = out.Create(s);
    OutputSession::Activate(b);
    EXPECT_EQ(Fix(0.5), out.Mix()[0]);

    // A request is a value plus its changed flag. The mix takes the value over and clears the
    // flag, which tells the writer that the request was seen.
    int32_t* record = b->GetRecord();
    record[aom_record::kVolume] = 0;
    record[aom_record::kVolumeChanged] = 1;
    std::vector<int32_t> block = out.Mix();
    EXPECT_EQ(0, record[aom_record::kVolumeChanged]);
    for (int32_t v : block)
        ASSERT_EQ(0, v);
    EXPECT_EQ(2, s.fills.load());  // still filled every block

    // A request from outside the range is held to it.
    record[aom_record::kVolume] = 100;
    record[aom_record::kVolumeChanged] = 1;
    record[aom_record::kPan] = 400;
    record[aom_record::kPanChanged] = 1;
    block = out.Mix();
    EXPECT_EQ(127, b->GetServerBuffer()->GetPan());
    const int32_t gain = GetMidiGainTable()[100];
    EXPECT_EQ(0, block[0]);  // pan 127: left silent
    // The comparison is exact, so the expected gain is built with the same fixed-point products as
    // the mix; a floating-point product could differ in the last bits.
    EXPECT_EQ(FixedMultiply(Fix(0.5), FixedMultiply(kOne, gain)), block[1]);

    // Session and master volume scale every buffer.
    record[aom_record::kPan] = 64;
    record[aom_record::kPanChanged] = 1;
    // Session and master volume are written without a changed flag, unlike the buffer's own volume
    // and pan. For the master, the applied field reports what the mix last used.
    out.session->GetClient()->GetRecord()[aom_record::kSessionVolume] = 64;
    int32_t* aom = out.Server()->GetAomRecord();
    aom[aom_record::kMasterVolumeRequested] = 100;
    block = out.Mix();
    EXPECT_EQ(100, aom[aom_record::kMasterVolumeApplied]);
    const int32_t* g = GetMidiGainTable();
    // The gains multiply: buffer volume 100, session volume 64 and master volume 100 are each
    // looked up in the table first. Centre pan leaves both channels at that product, hence the
    // equal samples.
    EXPECT_EQ(FixedMultiply(Fix(0.5), FixedMultiply(FixedMultiply(g[100], g[64]), g[100])), block[0]);
    EXPECT_EQ(block[0], block[1]);
}

// Pan lowers only the side it moves away from. At 64 both sides are full, at 0 and 127 the far
// side is silent, and at 32 the left stays full while the right is multiplied by 11863282 /
// 16777216, about 0.707. The mono sample must reach both output channels in every frame.
TEST_F(AomMix, MonoSixteenBitPan)
{
    const struct
    {
        int32_t pan;
        int32_t left;
        int32_t right;
    } cases[] = {
        {0, Fix(0.5), 0},
        {64, Fix(0.5), Fix(0.5)},
        {127, 0, Fix(0.5)},
        {32, Fix(0.5), FixedMultiply(Fix(0.5), 11863282)},
    };
    for (const auto& c : cases)
    {
        OutputSession session;
        Source s;
        s.bits = 16;
        s.channels = 1;
        s.value = Fix(0.5);
        OutputSession::Activate(session.Create(s), 127, c.pan);
        const std::vector<int32_t> block = session.Mix();
        for (size_t f = 0; f < block.size() / 2; ++f)
        {
            ASSERT_EQ(c.left, block[2 * f]) << "pan " << c.pan;
            ASSERT_EQ(c.right, block[2 * f + 1]) << "pan " << c.pan;
        }
    }
}

TEST_F(AomMix, NothingStartedLeavesTheBlockSilent)
{
    Source s;
    s.value = Fix(0.5);
    out.Create(s);
    std::vector<int32_t> block(2048, 0);
    DsfxDevice::OnRender(out.Device(), block.data(), nullptr);  // not running: untouched
    for (int32_t v : block)
        ASSERT_EQ(0, v);
    EXPECT_EQ(0, s.fills.load());

    // A mix with buffers but none active writes silence over the block.
    std::fill(block.begin(), block.end(), 99);
    // Mix is called here without the render callback around it, so the test takes the sound lock
    // itself.
    out.sound.Lock();
    out.Device()->Mix(block.data());
    out.sound.Unlock();
    for (int32_t v : block)
        ASSERT_EQ(0, v);
}

TEST_F(AomMix, StartParamsAndSessionClose)
{
    Source a, b;
    AOMAudioBuffer* ba = out.Create(a);
    AOMAudioBuffer* bb = out.Create(b);
    // Started, the platform output would run: stop it again right away.
    AomBufferStartParams p;
    p.volume = 86;
    p.pan = 64;
    {
        ScopedEnv env;
        env.Set("GEMVANE_AUDIO", "offline");
        // Without start parameters a buffer starts at volume 127 and pan 64; with them it takes
        // the given values.
        EXPECT_EQ(0, AomClientStartBuffer(out.session, ba, nullptr));
        EXPECT_EQ(127, ba->GetServerBuffer()->GetVolume());
        EXPECT_EQ(64, ba->GetServerBuffer()->GetPan());
        EXPECT_EQ(0, AomClientStartBuffer(out.session, bb, &p));
        EXPECT_EQ(86, bb->GetServerBuffer()->GetVolume());
        EXPECT_EQ(0, AomClientStopBuffer(out.session, ba));
        EXPECT_EQ(0, AomClientStopBuffer(out.session, bb));
    }

    // Closing the session destroys both server buffers and frees their names.
    const std::string nameA = ba->GetRecordName(), nameB = bb->GetRecordName();
    const std::string session = out.session->GetClient()->GetRecordName();
    EXPECT_EQ(0, out.session->Close());
    EXPECT_EQ(-999, out.session->Close());
    EXPECT_EQ(nullptr, VosFindSharedRecord(&out.sound, nameA.c_str()));
    EXPECT_EQ(nullptr, VosFindSharedRecord(&out.sound, session.c_str()));
    int32_t words[18] = {};
    // Registering nameB again succeeds only if the close has freed it. The name is released
    // straight away because words lives on the stack.
    EXPECT_NE(nullptr, VosRegisterSharedRecord(&out.sound, words, nameB.c_str(), sizeof words));
    VosReleaseSharedRecord(&out.sound, nameB.c_str());
    EXPECT_EQ(0, out.Device()->Groups().Count());
    EXPECT_EQ(0, out.Device()->AllBuffers().Count());

    // The client buffers outlive their server side safely.
    EXPECT_EQ(nullptr, ba->GetServerBuffer());
    EXPECT_EQ(-999, AomClientStartBuffer(out.session, ba, nullptr));
    EXPECT_EQ(-999, AomClientStopBuffer(out.session, ba));
    EXPECT_EQ(-999, AomClientCreateBuffer(out.session, nullptr));
}

// A session acts only on its own buffers. Starting b through the other session is refused and
// leaves it inactive, and releasing that session must not take b's server side with it.
TEST_F(AomMix, BufferOfAnotherSessionIsNotTouched)
{
    AomSession* other = out.sound.CreateAudioOutputSession();
    ASSERT_NE(nullptr, other);
    EXPECT_STRNE(other->GetClient()->GetRecordName(), out.session->GetClient()->GetRecordName());
    Source s;
    AOMAudioBuffer* b = out.Create(s);
    EXPECT_EQ(-999, AomClientStartBuffer(other, b, nullptr));
    EXPECT_FALSE(b->GetServerBuffer()->IsActive());
    other->Release();
    EXPECT_NE(nullptr, b->GetServerBuffer());
}

// A client that tries to destroy buffers or close its session from inside a
// fill is refused: the mix is walking those lists.
TEST_F(AomMix, NothingIsDestroyedFromInsideAFill)
{
    // The fill callback captures nothing, so it reaches the session and the victim through
    // statics. The results start at zero, the success value, so -999 also proves that the callback
    // ran.
    static OutputSession* session;
    static AOMAudioBuffer* victim;
    static int32_t results[2];
    session = &out;
    Source a, b;
    a.value = b.value = Fix(0.25);
    a.onFill = [](Source*) {
        results[0] = AomClientDestroyBuffer(session->session, victim);
        results[1] = session->session->Close();
    };
    AOMAudioBuffer* ba = out.Create(a);
    victim = out.Create(b);
    OutputSession::Activate(ba);
    OutputSession::Activate(victim);
    const std::vector<int32_t> block = out.Mix();
    EXPECT_EQ(-999, results[0]);
    EXPECT_EQ(-999, results[1]);
    // Both quarters are in the sum, so the victim was still mixed in the very block in which its
    // destruction was refused.
    EXPECT_EQ(Fix(0.5), block[0]);
    EXPECT_NE(nullptr, victim->GetServerBuffer());
    EXPECT_NE(nullptr, out.session->GetClient());
}

}  // namespace aom_server_test
