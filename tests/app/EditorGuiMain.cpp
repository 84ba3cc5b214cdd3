// Test main of the editor's window tests: JUCE's message manager and a
// display (the tests run under xvfb-run) before any test, and the one
// set-up of a program that plays.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "synth/VosSynthSetUp.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Run as the program runs: JUCE treats X errors and threads as in a
    // standalone application only when a factory is set (it is never called).
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;
    VosSynthSetUp();
    return RUN_ALL_TESTS();
}
