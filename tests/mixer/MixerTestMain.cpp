// Test main of the mixer: the one set-up of a program that plays runs
// before any test, as in every program.
#include <gtest/gtest.h>

#include "synth/VosSynthSetUp.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    VosSynthSetUp();
    return RUN_ALL_TESTS();
}
