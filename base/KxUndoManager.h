#pragma once
#include <cstdint>
#include <vector>

#include "base/KxString.h"

// One recorded edit. The action keeps what it needs to apply and revert itself.
class IKxUndoableAction
{
public:
    virtual ~IKxUndoableAction() = default;
    // Applies the edit; true when applied. With notify the action also tells the
    // document's observers (redo does; the first perform does not).
    virtual bool Do(bool notify) = 0;
    // Reverts the edit and tells the observers; true when reverted.
    virtual bool Undo() = 0;
};

// Undo and redo history of one document; user-interface thread only, unlocked.
// Actions 0..current are applied, the ones after it can be redone. No depth limit.
class KxUndoManager
{
public:
    KxUndoManager() = default;
    virtual ~KxUndoManager();

    KxUndoManager(const KxUndoManager&) = delete;
    KxUndoManager& operator=(const KxUndoManager&) = delete;

    // Takes ownership of the action whatever the outcome. Applies it (notify
    // false); on success drops the redo history and records it under the name.
    // False, with the action deleted and the history unchanged, on failure.
    bool Perform(IKxUndoableAction* action, const char* name);
    // Reverts the current action; a revert that fails clears the history.
    void Undo();
    // Applies the next action again (notify true); a failed apply clears the
    // history, since it no longer matches the document.
    void Redo();

    bool CanUndo() const { return m_current >= 0; }
    bool CanRedo() const { return m_current + 1 < Count(); }
    // Names of the action Undo and Redo would handle, or "".
    KxString GetUndoName() const;
    KxString GetRedoName() const;

    // Deletes every action; nothing left to undo or redo.
    void Clear();

    int32_t GetCurrentIndex() const { return m_current; }
    int32_t Count() const { return static_cast<int32_t>(m_actions.size()); }

private:
    std::vector<IKxUndoableAction*> m_actions;
    std::vector<KxString> m_names;
    int32_t m_current = -1;
};
