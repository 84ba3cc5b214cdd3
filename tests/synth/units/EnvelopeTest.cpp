// The control envelope: its segment lengths at 44100 Hz with 441-frame blocks,
// the halving decay and release, note off in every phase, the one-block
// release, control multipliers, shaped ramps and hostile settings.
#include <gtest/gtest.h>

#include <vector>

#include "synth/fx/VosFxFixed.h"
#include "synth/units/VosFxPCEnvelope.h"
#include "UnitTestSupport.h"

namespace envelope_test
{

using namespace unit_test;

namespace {

constexpr int32_t kFull = 100 * 167772;  // 100 percent: 0xFFFFF0
constexpr int32_t kHalf = 50 * 167772;

class Envelope : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unit = Make<VosFxPCEnvelope>("c/envelope");
        ASSERT_TRUE(unit);
        const VosFxFormat format = Format(44100, 2, 441);
        ASSERT_EQ(0, unit->SetFormat(&format));
    }
    int32_t Block()
    {
        int32_t value = -1;
        EXPECT_EQ(0, unit->Process(&value, nullptr));
        return value;
    }
    int32_t At(int64_t t)
    {
        int32_t value = -1;
        unit->GetValueAt(t, &value);
        return value;
    }
    bool Finished() { return unit->GetInfo(VosFxPCEnvelope::kInfoFinished) == 1; }

    UnitPtr<VosFxPCEnvelope> unit;
};

// Segment lengths in frames at 44100 Hz for sustain levels and decays.
TEST_F(Envelope, SegmentLengthsAt44100)
{
    struct Case
    {
        int32_t sustainPercent, decayMs;
        int64_t attack, hold, halving, decayPhase;
    };
    const Case cases[] = {
        {50, 50, 441, 441, 275, 275},     // defaults: 2205 / 8, 50 % one halving in
        {100, 50, 441, 441, 275, 0},      // full sustain: no decay phase
        {0, 50, 441, 441, 275, 2205},     // no sustain: the whole decay time
        {25, 50, 441, 441, 275, 550},     // two halvings
        {75, 80, 441, 441, 441, 220},     // half a halving
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sustain " << c.sustainPercent << " decay " << c.decayMs);
        unit->SetParameter(1056, c.sustainPercent);
        unit->SetParameter(1046, c.decayMs);
        unit->SetParameter(kVosFxParamNoteOn, 0);
        const VosFxPCEnvelope::Phases p = unit->GetPhases();
        EXPECT_EQ(0, p.delayEnd);
        EXPECT_EQ(c.attack, p.attackEnd - p.delayEnd);
        EXPECT_EQ(c.hold, p.holdEnd - p.attackEnd);
        EXPECT_EQ(c.halving, p.decayHalving);
        EXPECT_EQ(c.decayPhase, p.decayEnd - p.holdEnd);
        EXPECT_EQ(c.sustainPercent * 167772, At(p.decayEnd + 1));
    }
}

// Block by block with the defaults: 0, the attack ramp's top, the attack
// level, one halving and a bit into the decay, then the sustain level.
TEST_F(Envelope, DefaultContourBlockByBlock)
{
    unit->SetParameter(kVosFxParamNoteOn, 0);
    const int32_t step = kFull / 441;
    const std::vector<int32_t> expected = {0, step * 441, kFull, kHalf, kHalf};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], Block()) << "block " << i;
    EXPECT_EQ(kHalf, unit->GetInfo(VosFxPCEnvelope::kInfoNextValue));
    EXPECT_EQ(0, unit->GetInfo(VosFxPCEnvelope::kInfoSlope));
    EXPECT_FALSE(Finished());
    // The decay falls from 1.0 along the first halving.
    EXPECT_EQ(kUnity - static_cast<int32_t>(int64_t(kUnity / 2) * 100 / 275), At(882 + 100));
    // Without a note on the contour runs once from the first format as well.
    UnitPtr<VosFxPCEnvelope> fresh = Make<VosFxPCEnvelope>("c/envelope");
    const VosFxFormat format = Format(44100, 2, 441);
    fresh->SetFormat(&format);
    int32_t value = 0;
    for (int i = 0; i < 6; ++i)
        fresh->Process(&value, nullptr);
    EXPECT_EQ(kHalf, value);
}

TEST_F(Envelope, ReleaseFallsAlongHalvingsToZero)
{
    unit->SetParameter(kVosFxParamNoteOn, 0);
    for (int i = 0; i < 6; ++i)
        Block();
    // Note off at the sustain level: the release length scales with it.
    unit->SetParameter(kVosFxParamNoteOff, 0);
    const int64_t start = unit->GetTime();
    const int64_t length = static_cast<int64_t>(static_cast<float>(kHalf) / 16777216.0f * 17640.0f);
    EXPECT_EQ(8819, length);
    EXPECT_EQ(kHalf, At(start));
    EXPECT_EQ(kHalf / 2, At(start + length / 8));
    int32_t previous = kHalf;
    int blocks = 0;
    while (!Finished() && blocks < 100)
    {
        const int32_t v = Block();
        EXPECT_LE(v, previous);
        previous = v;
        ++blocks;
    }
    EXPECT_TRUE(Finished());
    EXPECT_EQ((length + 440) / 441, blocks);
    EXPECT_EQ(0, Block());
    // A second note off does not bring the contour back.
    unit->SetParameter(kVosFxParamNoteOff, 0);
    EXPECT_EQ(0, Block());
}

TEST_F(Envelope, NoteOffDuringTheDelayFinishesAtOnce)
{
    unit->SetParameter(1040, 100);  // 4410 frames of delay
    unit->SetParameter(kVosFxParamNoteOn, 0);
    unit->SetParameter(kVosFxParamNoteOff, 0);
    EXPECT_EQ(0, Block());
    EXPECT_TRUE(Finished());
}

// The block after a quick release starts where the contour stood and ends at
// 0 (a fade, not a cut); the contour has finished after it.
TEST_F(Envelope, QuickReleaseFadesOutOverOneBlock)
{
    unit->SetParameter(kVosFxParamNoteOn, 0);
    Block();
    Block();
    unit->SetParameter(kVosFxParamRelease, 0);
    EXPECT_EQ(kFull, At(unit->GetTime()));
    EXPECT_EQ(kFull - static_cast<int32_t>(int64_t(kFull) * 220 / 441), At(unit->GetTime() + 220));
    EXPECT_EQ(kFull, Block());
    EXPECT_EQ(0, unit->GetInfo(VosFxPCEnvelope::kInfoNextValue));
    EXPECT_TRUE(Finished());
    EXPECT_EQ(0, Block());
    // The same through ReleaseNote, from the top of the attack ramp.
    unit->SetParameter(kVosFxParamNoteOn, 0);
    Block();
    EXPECT_FALSE(Finished());
    unit->ReleaseNote();
    EXPECT_EQ(kFull / 441 * 441, Block());
    EXPECT_TRUE(Finished());
    // Before the first block there is nothing to fade.
    unit->SetParameter(kVosFxParamNoteOn, 0);
    unit->ReleaseNote();
    EXPECT_EQ(0, Block());
    EXPECT_TRUE(Finished());
}

// Post-attack: the release first ramps to the post-attack level, holds it,
// then falls from it.
TEST_F(Envelope, PostAttackAndPostHoldShapeTheRelease)
{
    unit->SetParameter(1048, 10);  // 441 frames of ramp
    unit->SetParameter(1050, 10);  // 441 frames of hold
    unit->SetParameter(1058, 20);
    unit->SetParameter(kVosFxParamNoteOn, 0);
    for (int i = 0; i < 6; ++i)
        Block();
    unit->SetParameter(kVosFxParamNoteOff, 0);
    const int64_t t = unit->GetTime();
    const int32_t post = 20 * 167772;
    EXPECT_EQ(kHalf, At(t));
    EXPECT_EQ((post - kHalf) / 441 * 220 + kHalf, At(t + 220));
    EXPECT_EQ(post, At(t + 441));
    EXPECT_EQ(post, At(t + 881));
    EXPECT_EQ(post, At(t + 882));  // the release curve starts at 1.0 x the level
    EXPECT_LT(At(t + 1000), post);
}

// Control inputs become multipliers (v + 2.0) / 2, used from the next note on.
TEST_F(Envelope, ControlInputsScaleTheNextNote)
{
    unit->SetParameter(1043, -kUnity);  // attack x 0.5
    unit->SetParameter(1057, kUnity);   // sustain x 1.5
    EXPECT_EQ(441, unit->GetPhases().attackEnd);
    unit->SetParameter(kVosFxParamNoteOn, 0);
    EXPECT_EQ(220, unit->GetPhases().attackEnd);
    EXPECT_EQ(kHalf + kHalf / 2, unit->GetPhases().sustainLevel);
}

TEST_F(Envelope, ShapedAttackFollowsTheVelocityCurve)
{
    unit->SetShapedSegments(true);
    unit->SetParameter(1042, 20);  // 882 frames
    unit->SetParameter(kVosFxParamNoteOn, 0);
    const int32_t* curve = GetVelocityCurve();
    EXPECT_EQ(4240613, curve[64]);
    EXPECT_EQ(static_cast<int32_t>((static_cast<int64_t>(kFull) * curve[64]) >> 24), At(441));
    EXPECT_EQ(static_cast<int32_t>((static_cast<int64_t>(kFull) * curve[1]) >> 24), At(7));
}

TEST_F(Envelope, RestartKeepsTheSettingsInForce)
{
    unit->SetParameter(kVosFxParamNoteOn, 0);
    Block();
    Block();
    unit->SetParameter(1042, 100);  // not used until a note on
    unit->SetParameter(kVosFxParamReset, 0);
    EXPECT_EQ(0, unit->GetTime());
    EXPECT_EQ(441, unit->GetPhases().attackEnd);
}

TEST_F(Envelope, ContourStaysInRangeWithHostileSettings)
{
    const int32_t extremes[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
    for (const int32_t v : extremes)
    {
        SCOPED_TRACE(v);
        for (int32_t id = 1040; id <= 1059; ++id)
            unit->SetParameter(id, v);
        unit->SetParameter(kVosFxParamNoteOn, 0);
        for (int i = 0; i < 4; ++i)
            Block();
        unit->SetParameter(kVosFxParamNoteOff, 0);
        for (int i = 0; i < 4; ++i)
            Block();
        int32_t value = 0;
        unit->GetValueAt(INT64_MAX / 2, &value);
        unit->GetValueAt(-5, &value);
    }
}

TEST(EnvelopeUnit, AnswersItsInformation)
{
    UnitPtr<VosFxPCEnvelope> unit = Make<VosFxPCEnvelope>("quenvar/sylbrin/p/c/envelope/class");
    ASSERT_TRUE(unit);
    EXPECT_EQ(1, unit->GetInfo(kVosFxInfoIsControl));
    EXPECT_STREQ("Control: Envelope", unit->GetDisplayName());
    const auto* table = reinterpret_cast<const VosFxControlInputTable*>(unit->GetInfo(kVosFxInfoControlInputs));
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(6, table->count);
    EXPECT_STREQ("Sustain Percent", table->entries[5].name);
    EXPECT_EQ(1057, table->entries[5].controlId);
    EXPECT_EQ(1000, table->entries[5].span);
}

} // namespace

}  // namespace envelope_test
