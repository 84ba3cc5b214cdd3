// Test main of the mixer: the synthesizer's unit classes register as a
// program's set-up does, before any test runs.
#include <gtest/gtest.h>

#include "synth/fx/VosFxSetUp.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    VosFxSetUp();
    return RUN_ALL_TESTS();
}
