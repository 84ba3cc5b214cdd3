#include "plugin/GemvanePluginRestore.h"

#include <sys/stat.h>

#include <juce_core/juce_core.h>

#include "plugin/GemvanePluginEditor.h"
#include "plugin/GemvanePluginLimits.h"

GemvanePluginClock::time_point GemvanePluginRestoreDeadline(GemvanePluginClock::time_point start)
{
    return start + std::chrono::milliseconds(kGemvaneMaxPluginRestoreMs);
}

void IGemvanePluginWindow::RestorePluginState(const juce::XmlElement& state)
{
    RestorePluginState(state, GemvanePluginClock::time_point::max());
}

void GemvanePluginRestore::LogKept(const std::string& path, const char* why)
{
    juce::Logger::writeToLog("gemvane: cannot open " + juce::String::fromUTF8(path.c_str()) +
                             (why != nullptr ? juce::String(" (") + why + ")" : juce::String()) +
                             "; kept in the plug-in's state");
}

const char* GemvanePluginRestore::Refuse(const std::string& path)
{
    const char* why = nullptr;
    struct stat st;
    if (m_failed.count(path) != 0)
        why = "it did not open earlier in this state";
    else if (!juce::File::isAbsolutePath(juce::String::fromUTF8(path.c_str())))
        why = "not an absolute path";
    else if (GemvanePluginClock::now() >= m_deadline)
        why = "past the time the plug-in takes to restore a state";
    // Not opened: a pipe is never waited on here.
    else if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
             static_cast<uint64_t>(st.st_size) > kGemvaneMaxPluginDocumentFileBytes)
    {
        m_failed.insert(path);
        why = "larger than a document the plug-in reads";
    }
    if (why != nullptr)
        LogKept(path, why);
    return why;
}

void GemvanePluginRestore::Failed(const std::string& path, const char* why)
{
    m_failed.insert(path);
    LogKept(path, why);
}
