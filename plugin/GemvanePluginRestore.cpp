/*
 * Decides which entries of a saved state may be opened, and spreads the opening over time. Refuse
 * screens a path before a load and Failed records a load that went wrong; both share the set of
 * failed paths and the time spent on failures. The loader then runs its step from a timer and
 * gives way while the counter shows a host call waiting.
 */
#include "plugin/GemvanePluginRestore.h"

#include <atomic>

#include <juce_core/juce_core.h>

#include "plugin/GemvanePluginDocumentFile.h"
#include "plugin/GemvanePluginEditor.h"
#include "plugin/GemvanePluginLimits.h"
#include "plugin/GemvanePluginState.h"

static_assert(kGemvaneMaxPluginStateFiles == 256, "kGemvanePluginPastLimit names the number");

namespace {
std::atomic<int> g_hostCallsWaiting{0};
// A call that waited longer than this for the message thread (other
// instances restoring) opens nothing itself: each load it started would add
// to that wait.
constexpr int32_t kWaitedMs = 100;
}  // namespace

GemvanePluginClock::time_point GemvanePluginRestoreDeadline(GemvanePluginClock::time_point start)
{
    // Returning `start` gives a deadline already past, so InHostCall answers false at once: a call
    // that waited 150 ms opens nothing itself, one that waited 20 ms gets the full allowance
    // counted from `start`.
    if (GemvanePluginClock::now() - start > std::chrono::milliseconds(kWaitedMs))
        return start;
    return start + std::chrono::milliseconds(kGemvaneMaxPluginRestoreMs);
}

void IGemvanePluginWindow::RestorePluginState(const juce::XmlElement& state)
{
    // A deadline at the clock's maximum is never reached, so this form sets no time limit.
    RestorePluginState(state, GemvanePluginClock::time_point::max());
}

std::string GemvanePluginEntryFile(const std::string& path)
{
    if (path.empty() || path[0] != '~')
        return path;
    // Converting to a JUCE string and back shows whether the bytes survive; if they changed, the
    // file looked up would have another name.
    const juce::String text = juce::String::fromUTF8(path.data(), static_cast<int>(path.size()));
    if (text.toStdString() != path)
        return path;  // not UTF-8: no home folder is looked up for it
    return juce::File(text).getFullPathName().toStdString();
}

void GemvanePluginRestore::LogKept(const std::string& path, const std::string& why)
{
    // The path's bytes as they are: a name of another encoding is shown, never refused.
    juce::Logger::writeToLog("gemvane: cannot open " + GemvanePluginPathText(path) +
                             (why.empty() ? juce::String() : " (" + juce::String::fromUTF8(why.c_str()) + ")") +
                             "; kept in the plug-in's state");
}

void GemvanePluginRestore::LogPastLimit(size_t count)
{
    if (count > 0)
        juce::Logger::writeToLog("gemvane: " + juce::String(static_cast<juce::int64>(count)) +
                                 " entries of the plug-in's state past the " +
                                 juce::String(kGemvaneMaxPluginStateFiles) +
                                 " it opens are kept in it, not opened");
}

std::string GemvanePluginRestore::Refuse(const std::string& path, bool ticked, GemvanePluginFileBytes* bytes)
{
    // The cheap checks come first and touch no file. Only a file that was examined and turned down
    // adds its time and joins m_failed; an entry skipped for lack of time does not, so it can
    // still be tried if it is the ticked one.
    std::string why;
    if (m_failed.count(path) != 0)
        why = "it did not open earlier in this state";
    else if (path.size() > kGemvaneMaxPluginStatePathBytes)
        why = "its path is longer than the plug-in opens";
    else if (path.empty() || (path[0] != '/' && path[0] != '~'))
        why = "not an absolute path";
    else if (!ticked && m_failing >= std::chrono::milliseconds(kGemvaneMaxPluginRestoreFailingMs))
        why = "not tried: the files before it that did not open took the time a state gives them";
    else
    {
        const auto began = GemvanePluginClock::now();
        why = GemvanePluginWhyNotADocument(GemvanePluginEntryFile(path), kGemvaneMaxPluginDocumentFileBytes, bytes);
        if (!why.empty())
        {
            if (!ticked)
                m_failing += GemvanePluginClock::now() - began;
            m_failed.insert(path);
        }
    }
    if (!why.empty())
        LogKept(path, why);
    return why;
}

std::string GemvanePluginRestore::Failed(const std::string& path, const char* why, GemvanePluginClock::time_point began,
                                         bool ticked)
{
    // `began` comes from the caller, so the time counted covers the whole failed load. It adds to
    // the same total that Refuse tests.
    if (!ticked)
        m_failing += GemvanePluginClock::now() - began;
    m_failed.insert(path);
    const std::string reason = why != nullptr ? why : kGemvanePluginDamaged;
    LogKept(path, reason);
    return reason;
}

void GemvanePluginHostCallWaits(int delta)
{
    g_hostCallsWaiting.fetch_add(delta);
}

void GemvanePluginRestoreLoader::timerCallback()
{
    const auto end = GemvanePluginClock::now() + std::chrono::milliseconds(kSliceMs);
    // The counter is read before each step, so a host call posted during a step stops the loop
    // before the next one.
    while (g_hostCallsWaiting.load() <= 0)
    {
        if (!m_step())
        {
            stopTimer();
            return;
        }
        // Tested after a step, so a tick with no call waiting does at least one. With steps of 15
        // ms, three run and the tick ends at 45; the timer stays on for the rest.
        if (GemvanePluginClock::now() >= end)
            return;
    }
}
