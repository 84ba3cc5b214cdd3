// The mix-wide switches: one store that the mixer's names write and the
// composer's getters read.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/KxMixSwitches.h"
#include "composer/core/ZnGlobals.h"

namespace
{

struct SwitchCase
{
    const char* name;
    void (*set)(bool);      // the mixer's name
    bool (*composer)();     // what a voice reads
    void (*composerSet)(bool);
    bool (*get)();
    bool atStart;
};

const SwitchCase kSwitches[] = {
    {"global harmony", SetGlobalHarmonyFlag, ZnGetGlobalHarmony, ZnSetGlobalHarmony, GetGlobalHarmonyFlag, true},
    {"strict", SetStrictFlag, ZnGetStrictScale, ZnSetStrictScale, GetStrictFlag, false},
};

// Reads the switches in a fresh process (the threadsafe style re-runs the test
// program for this test alone), so no other test's store can hide the defaults.
TEST(MixSwitchesDeathTest, BeforeAnyStoreGlobalHarmonyIsOnAndStrictOff)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = true;
            for (const SwitchCase& c : kSwitches)
                ok = ok && c.get() == c.atStart && c.composer() == c.atStart;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MixSwitches, AStoreThroughEitherNameIsSeenThroughTheOther)
{
    for (const SwitchCase& c : kSwitches)
    {
        for (bool on : {!c.atStart, c.atStart, true, false})
        {
            c.set(on);
            EXPECT_EQ(on, c.composer()) << c.name << " set by the mixer to " << on;
            EXPECT_EQ(on, c.get()) << c.name;
            c.composerSet(!on);
            EXPECT_EQ(!on, c.get()) << c.name << " set by the composer to " << !on;
        }
        c.set(c.atStart);
    }
}

// The last store stays in force: a mix saved with global harmony off and
// strict on, loaded after another mix, leaves exactly that.
TEST(MixSwitches, TheLastStoreWins)
{
    SetGlobalHarmonyFlag(true);
    SetStrictFlag(false);
    SetGlobalHarmonyFlag(false);
    SetStrictFlag(true);
    EXPECT_FALSE(ZnGetGlobalHarmony());
    EXPECT_TRUE(ZnGetStrictScale());
    SetGlobalHarmonyFlag(true);
    SetStrictFlag(false);
}

}  // namespace
