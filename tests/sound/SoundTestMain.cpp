// Test main of the sound system: like every program that plays documents, it
// installs the trigger-script engine before anything plays.
#include <gtest/gtest.h>

#include "composer/script/GemvaneTriggerEngine.h"

int main(int argc, char** argv)
{
    GemvaneInstallTriggerEngines();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
