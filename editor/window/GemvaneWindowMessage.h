#pragma once
// A numbered message posted to the editor window, with its pointer argument
// (a document panel, or null). Posting is safe from any thread; the window
// handles it on the message thread.
#include <juce_events/juce_events.h>

class GemvaneWindowMessage : public juce::Message
{
public:
    // The ids a document panel posts.
    static constexpr int kRestart = 13;    // the piece ended and restarts
    static constexpr int kEnded = 14;      // the piece ended for good
    static constexpr int kMidiStart = 15;  // MIDI clock start
    static constexpr int kMidiStop = 16;   // MIDI clock stop

    GemvaneWindowMessage(int messageId, void* argument) : id(messageId), pointer(argument) {}

    const int id;
    void* const pointer;
};
