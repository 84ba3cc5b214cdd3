#pragma once
// One application of a saved state, shared by the document list and the
// hosted window. A state may name any number of entries (its block is
// bounded), all the same file; kGemvaneMaxPluginStateFiles of them open, the
// entry the state ticks to play first, then the others in the state's order.
// The host's call opens entries until the restore's deadline
// (kGemvaneMaxPluginRestoreMs from the call) and returns; the rest open after
// it, on the message thread, a slice at a time (GemvanePluginRestoreLoader).
// A file that is no document, or a compact JSON text that breaks off, costs
// what it takes to see that (GemvanePluginDocumentFile.h), never a whole read
// and parse; each path that fails is tried once, and once the failed opens
// took kGemvaneMaxPluginRestoreFailingMs no further entry is tried. The entry
// the state ticks is always tried and its time is its own: however it fails,
// the other entries keep the whole of that time. An entry that is not opened
// stays listed, unplayed, is saved back and keeps why (logged too). Message
// thread.
#include <chrono>
#include <cstddef>
#include <functional>
#include <set>
#include <string>

#include <juce_events/juce_events.h>

#include "plugin/GemvanePluginDocumentFile.h"

using GemvanePluginClock = std::chrono::steady_clock;

// What the log says of a document the budget kept out (GemvanePluginBudget).
constexpr const char* kGemvanePluginOverBudget = "over the plug-in's memory budget for documents";
// Why an entry that may be a document did not load.
constexpr const char* kGemvanePluginDamaged = kGemvanePluginFileDamaged;
// Why an entry past the ones a state opens is not opened (it stays listed and is saved back).
constexpr const char* kGemvanePluginPastLimit = "not opened: the plug-in opens 256 entries of a state";

// The latest time a state the host handed over at `start` opens entries
// before the host's call returns (asked as the call's work begins: a call
// that waited long for the message thread opens none).
GemvanePluginClock::time_point GemvanePluginRestoreDeadline(GemvanePluginClock::time_point start);

// The file an entry's path names: a leading "~" is a home folder, as the
// window's files take it; any other path as it is.
std::string GemvanePluginEntryFile(const std::string& path);

class GemvanePluginRestore
{
public:
    explicit GemvanePluginRestore(GemvanePluginClock::time_point deadline) : m_deadline(deadline) {}

    // Whether the host's call is still to open entries.
    bool InHostCall() const { return GemvanePluginClock::now() < m_deadline; }
    // Why the entry naming `path` is not opened now (logged, its time counted
    // and the path remembered as failed where trying again would fail again),
    // or empty when its file may hold a document: only a load tells then, and
    // `bytes`, when given, hold the file for it. `ticked`: the entry the state
    // ticks, tried whatever the others cost, its time not counted with theirs.
    std::string Refuse(const std::string& path, bool ticked = false, GemvanePluginFileBytes* bytes = nullptr);
    // A load of `path` that began at `began` failed (`why`, or null for
    // kGemvanePluginDamaged): logged, its time counted (unless `ticked`), and
    // the path not tried again in this state. Answers the reason the entry keeps.
    std::string Failed(const std::string& path, const char* why, GemvanePluginClock::time_point began,
                       bool ticked = false);
    // Logs an entry kept in the state without opening it.
    static void LogKept(const std::string& path, const std::string& why);
    // Logs the entries of a state past the ones it opens (one line for all).
    static void LogPastLimit(size_t count);

private:
    GemvanePluginClock::time_point m_deadline;
    GemvanePluginClock::duration m_failing{0};
    std::set<std::string> m_failed;
};

// Counts the host calls waiting for the message thread (any thread): +1 as
// one is posted, -1 as it starts or is not posted.
void GemvanePluginHostCallWaits(int delta);

// Opens a restore's remaining entries on the message thread after the host's
// call: `step` opens one and answers whether more remain; each timer tick
// runs steps for a slice of time, none while a host call waits, so that the
// instances' calls and the window stay served. Stops with its owner (the
// timer goes with it).
class GemvanePluginRestoreLoader : private juce::Timer
{
public:
    explicit GemvanePluginRestoreLoader(std::function<bool()> step) : m_step(std::move(step)) {}
    ~GemvanePluginRestoreLoader() override { stopTimer(); }
    void Start() { startTimer(kPeriodMs); }
    void Stop() { stopTimer(); }
    bool IsRunning() const { return isTimerRunning(); }

private:
    static constexpr int kPeriodMs = 5;
    static constexpr int kSliceMs = 40;
    void timerCallback() override;

    std::function<bool()> m_step;
};
