// Test main of the plug-in shell: the one set-up of a program that plays, and
// the plug-in build's audio set-up as the plug-in makes it.
#include <gtest/gtest.h>

#include "plugin/KxDeviceAudio_Juce.h"
#include "synth/VosSynthSetUp.h"

int main(int argc, char** argv)
{
    VosSynthSetUp();
    KxPluginAudioSetUp();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
