#pragma once
// One application of a saved state, shared by the document list and the
// hosted window: the time the host may wait for it and the paths that did
// not open in it. A state may name up to kGemvaneMaxPluginStateFiles
// entries, all the same file, and the host's thread waits while they load:
// each path that fails is tried once, a file larger than a document may be
// is refused before it is read, and no load starts past the deadline. An
// entry that is not loaded stays listed, unplayed, is saved back and is
// logged. Message thread.
#include <chrono>
#include <cstddef>
#include <set>
#include <string>

using GemvanePluginClock = std::chrono::steady_clock;

// What the log says of a document the budget kept out (GemvanePluginBudget).
constexpr const char* kGemvanePluginOverBudget = "over the plug-in's memory budget for documents";

// The latest time a state the host handed over at `start` may start a load.
GemvanePluginClock::time_point GemvanePluginRestoreDeadline(GemvanePluginClock::time_point start);

class GemvanePluginRestore
{
public:
    explicit GemvanePluginRestore(GemvanePluginClock::time_point deadline) : m_deadline(deadline) {}

    // Why the entry naming `path` is not loaded now (logged, and remembered
    // as failed where trying again would fail again), or null when it may be.
    const char* Refuse(const std::string& path);
    // A load of `path` failed (`why`: what the log says, or null): logged, and
    // the path is not tried again in this state.
    void Failed(const std::string& path, const char* why);
    // Logs an entry kept in the state without loading it.
    static void LogKept(const std::string& path, const char* why);

private:
    GemvanePluginClock::time_point m_deadline;
    std::set<std::string> m_failed;
};
