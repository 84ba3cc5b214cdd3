// The control random source: one value per block in 0 .. just under 1.0,
// repeatable under the self-seed hook and different between instances.
#include <gtest/gtest.h>

#include "base/KxRandom.h"
#include "synth/units/VosFxPCRandom.h"
#include "UnitTestSupport.h"

namespace random_test
{

using namespace unit_test;

namespace {

uint32_t FixedSeed(const void*)
{
    return 12345;
}

// Ties the hook to a scope, so it is cleared even when a failing ASSERT leaves the test early and
// cannot reach later tests.
struct SeedHook
{
    SeedHook() { KxRandomSetSelfSeedHook(FixedSeed); }
    ~SeedHook() { KxRandomSetSelfSeedHook(nullptr); }
};

TEST(ControlRandom, ValuesStayBelowOneAndFollowTheGenerator)
{
    // Must precede the unit, so the fixed seed is in force when the unit seeds itself.
    SeedHook hook;
    UnitPtr<VosFxPCRandom> unit = Make<VosFxPCRandom>("c/random");
    ASSERT_TRUE(unit);
    EXPECT_EQ(1, unit->GetInfo(kVosFxInfoIsControl));
    EXPECT_STREQ("Control: Random", unit->GetDisplayName());
    uint32_t state = 12345;
    for (int i = 0; i < 10000; ++i)
    {
        // The masked result is never negative, so a block left unwritten fails the comparison.
        int32_t value = -1;
        ASSERT_EQ(0, unit->Process(&value, nullptr));
        // Steps before the output, wrapping modulo 2^32: from 12345 the state becomes 87628868,
        // whose low 24 bits give 3742788 as first value.
        state = state * 1664525u + 1013904223u;
        ASSERT_EQ(static_cast<int32_t>(state & 0xFFFFFF), value);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, kUnity);
    }
}

TEST(ControlRandom, InstancesSeedThemselvesApart)
{
    // No SeedHook here, since a shared fixed seed would make both sequences equal.
    UnitPtr<VosFxPCRandom> a = Make<VosFxPCRandom>("c/random");
    UnitPtr<VosFxPCRandom> b = Make<VosFxPCRandom>("c/random");
    ASSERT_TRUE(a && b);
    int differences = 0;
    for (int i = 0; i < 8; ++i)
    {
        int32_t x = 0;
        int32_t y = 0;
        a->Process(&x, nullptr);
        b->Process(&y, nullptr);
        differences += x != y;
    }
    EXPECT_GT(differences, 0);
}

} // namespace

}  // namespace random_test
