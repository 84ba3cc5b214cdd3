// Test main of the plug-in shell: the one set-up of a program that plays, and
// the plug-in build's audio set-up as the plug-in makes it.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "plugin/GemvanePluginHostedWindow.h"
#include "plugin/KxDeviceAudio_Juce.h"
#include "synth/VosSynthSetUp.h"

int main(int argc, char** argv)
{
    VosSynthSetUp();
    KxPluginAudioSetUp();
    GemvanePluginRegisterEditorParts();
    // The message manager exists before the first timer starts (the framework
    // starts its timer thread through a message), as the plug-in's own
    // message thread makes it before the first processor; tests that need
    // messages dispatch them themselves.
    juce::MessageManager::getInstance();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
