#pragma once
// A numbered message posted to the editor window, with its pointer argument
// (a document panel, a template selector, or null) and, for a recent file,
// the path it carries. Posting is safe from any thread; the window handles it
// on the message thread, in posting order.
#include <juce_events/juce_events.h>

class GemvaneWindowMessage : public juce::Message
{
public:
    static constexpr int kHostStopped = 12;      // the plug-in's host stopped
    static constexpr int kRestart = 13;          // the piece ended and restarts
    static constexpr int kEnded = 14;            // the piece ended for good
    static constexpr int kMidiStart = 15;        // MIDI clock start
    static constexpr int kMidiStop = 16;         // MIDI clock stop
    static constexpr int kHostStarted = 17;      // the plug-in's host started
    static constexpr int kNew = 18;
    static constexpr int kNewFromTemplate = 19;  // pointer: the template selector
    static constexpr int kOpen = 20;
    static constexpr int kClose = 21;
    static constexpr int kSave = 22;
    static constexpr int kSaveAs = 23;
    static constexpr int kExportSynth = 24;
    static constexpr int kSaveAsRules = 25;
    static constexpr int kExportRules = 26;
    static constexpr int kResetColumnWidths = 27;
    static constexpr int kScriptWindow = 28;
    static constexpr int kPreferences = 29;
    static constexpr int kOpenRecent = 30;       // carries the path
    static constexpr int kDataFolder = 33;
    static constexpr int kSynthTgFolder = 34;
    static constexpr int kSynthFxFolder = 35;
    static constexpr int kMidiRecordingsFolder = 36;
    static constexpr int kExportMix = 37;
    static constexpr int kMailMix = 38;

    GemvaneWindowMessage(int messageId, void* argument, juce::String carriedPath = {})
        : id(messageId), pointer(argument), path(std::move(carriedPath))
    {
    }

    const int id;
    void* const pointer;
    const juce::String path;
};
