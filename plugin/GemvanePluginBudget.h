#pragma once
// What the documents of one plug-in instance hold in memory together. A
// saved state may open up to kGemvaneMaxPluginStateFiles documents (the same
// file again and again, if it likes), and a small file may grow large once
// loaded: each load is charged what the heap grew by while it ran (at least
// the file's size). A load that would pass kGemvaneMaxPluginDocumentsBytes is
// undone and its entry kept unloaded; later ones are not tried until a
// document closes. Message thread.
#include <cstddef>
#include <cstdint>
#include <functional>

// Bytes the process's heap holds now (the sanitizers' own count under them).
size_t GemvanePluginHeapBytes();

class GemvanePluginBudget
{
public:
    // Whether any further document may load now.
    bool HasRoom() const;
    // Runs `load` (which answers the bytes it made, or 0 when nothing loaded)
    // and charges what it cost. Answers the charge, or 0 when nothing loaded
    // or the load went over the budget; `unload` then undoes a load over it.
    // A memory shortage inside the load counts as nothing loaded.
    size_t Load(size_t fileBytes, const std::function<bool()>& load, const std::function<void()>& unload);
    // Gives back what a closed document was charged.
    void Refund(size_t bytes)
    {
        m_used = bytes < m_used ? m_used - bytes : 0;
        m_full = false;
    }
    size_t GetUsed() const { return m_used; }
    // Whether the last Load was undone for the budget.
    bool WasOverBudget() const { return m_overBudget; }

private:
    size_t m_used = 0;
    bool m_overBudget = false;
    bool m_full = false;  // a load was undone for the budget
};
