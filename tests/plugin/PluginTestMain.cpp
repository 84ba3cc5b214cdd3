// Test main of the plug-in shell: the one set-up of a program that plays, and
// the plug-in build's audio set-up as the plug-in makes it.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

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
    const int result = RUN_ALL_TESTS();
    // As a host unloads the plug-in: the framework's timer thread and message
    // manager go before the statics they use (the plug-in's own message
    // thread does the same when its last instance closes).
    juce::shutdownJuce_GUI();
    return result;
}
