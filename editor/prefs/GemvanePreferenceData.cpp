/*
 * Holds the timer interval within its limits and finds a folder for recordings, falling back step
 * by step towards the documents folder.
 */
#include "editor/prefs/GemvanePreferenceData.h"

#include "platform/KxUserFolders.h"

GemvanePreferenceData::GemvanePreferenceData() : m_midiRecordFolder(DefaultMidiRecordFolder()) {}

void GemvanePreferenceData::SetTimerMs(int ms)
{
    m_timerMs.store(juce::jlimit(kMinTimerMs, kMaxTimerMs, ms), std::memory_order_relaxed);
}

juce::String GemvanePreferenceData::DefaultMidiRecordFolder()
{
    const juce::String documents(juce::CharPointer_UTF8(KxPlatformDocumentsFolder().c_str()));
    if (!juce::File::isAbsolutePath(documents)) return documents;
    const juce::File folder = juce::File(documents).getChildFile("quenvar").getChildFile("gemvane").getChildFile(
        "MIDI Recordings");
    // Makes the parents too; its result goes unread because the isDirectory tests below decide,
    // also when the folder existed before.
    folder.createDirectory();
    if (folder.isDirectory()) return folder.getFullPathName();
    if (folder.getParentDirectory().isDirectory()) return folder.getParentDirectory().getFullPathName();
    return documents;
}
