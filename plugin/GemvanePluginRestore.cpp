#include "plugin/GemvanePluginRestore.h"

#include <sys/stat.h>

#include <atomic>

#include <juce_core/juce_core.h>

#include "plugin/GemvanePluginEditor.h"
#include "plugin/GemvanePluginLimits.h"
#include "plugin/GemvanePluginState.h"

namespace {
std::atomic<int> g_hostCallsWaiting{0};
// A call that waited longer than this for the message thread (other
// instances restoring) opens nothing itself: each load it started would add
// to that wait.
constexpr int32_t kWaitedMs = 100;
}  // namespace

GemvanePluginClock::time_point GemvanePluginRestoreDeadline(GemvanePluginClock::time_point start)
{
    if (GemvanePluginClock::now() - start > std::chrono::milliseconds(kWaitedMs))
        return start;
    return start + std::chrono::milliseconds(kGemvaneMaxPluginRestoreMs);
}

void IGemvanePluginWindow::RestorePluginState(const juce::XmlElement& state)
{
    RestorePluginState(state, GemvanePluginClock::time_point::max());
}

void GemvanePluginRestore::LogKept(const std::string& path, const char* why)
{
    // The path's bytes as they are: a name of another encoding is shown, never refused.
    juce::Logger::writeToLog("gemvane: cannot open " + GemvanePluginPathText(path) +
                             (why != nullptr ? juce::String(" (") + why + ")" : juce::String()) +
                             "; kept in the plug-in's state");
}

const char* GemvanePluginRestore::Refuse(const std::string& path)
{
    const char* why = nullptr;
    struct stat st;
    if (m_failed.count(path) != 0)
        why = "it did not open earlier in this state";
    else if (path.size() > kGemvaneMaxPluginStatePathBytes)
        why = "its path is longer than the plug-in opens";
    else if (path.empty() || (path[0] != '/' && path[0] != '~'))
        why = "not an absolute path";
    else if (m_failing >= std::chrono::milliseconds(kGemvaneMaxPluginRestoreFailingMs))
        why = "not tried: the files before it that did not open took the time a state gives them";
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

const char* GemvanePluginRestore::Failed(const std::string& path, const char* why, GemvanePluginClock::time_point began)
{
    m_failing += GemvanePluginClock::now() - began;
    m_failed.insert(path);
    if (why == nullptr)
        why = kGemvanePluginNotADocument;
    LogKept(path, why);
    return why;
}

void GemvanePluginHostCallWaits(int delta)
{
    g_hostCallsWaiting.fetch_add(delta);
}

void GemvanePluginRestoreLoader::timerCallback()
{
    const auto end = GemvanePluginClock::now() + std::chrono::milliseconds(kSliceMs);
    while (g_hostCallsWaiting.load() <= 0)
    {
        if (!m_step())
        {
            stopTimer();
            return;
        }
        if (GemvanePluginClock::now() >= end)
            return;
    }
}
