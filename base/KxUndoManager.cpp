/*
 * Holds the history as two parallel vectors, actions and their names, split by m_current: Undo
 * moves it down, Redo moves it up, and Perform cuts off what lies above it before adding. The
 * index moves only after an action reports success; a failed undo or redo empties the history.
 */
#include "base/KxUndoManager.h"

#include <new>

KxUndoManager::~KxUndoManager() { Clear(); }

bool KxUndoManager::Perform(IKxUndoableAction* action, const char* name)
{
    if (action == nullptr)
        return false;
    if (!action->Do(false))
    {
        delete action;
        return false;
    }
    // Runs only after Do succeeded, so a refused edit costs no redo steps. With five actions and
    // m_current 2, indexes 4 and 3 go and the new action becomes 3.
    while (Count() > m_current + 1)
    {
        delete m_actions.back();
        m_actions.pop_back();
        m_names.pop_back();
    }
    try
    {
        m_names.emplace_back(name);
        try
        {
            m_actions.push_back(action);
        }
        catch (...)
        {
            // Keeps both vectors the same length, as one index serves both.
            m_names.pop_back();
            throw;
        }
    }
    catch (const std::bad_alloc&)
    {
        // The edit stays applied but cannot be undone: the old history no
        // longer leads back to the document, so it goes too.
        delete action;
        Clear();
        return false;
    }
    m_current = Count() - 1;
    return true;
}

void KxUndoManager::Undo()
{
    if (m_current < 0)
        return;
    if (m_actions[m_current]->Undo())
        --m_current;
    else
        Clear();
}

void KxUndoManager::Redo()
{
    if (!CanRedo())
        return;
    if (m_actions[m_current + 1]->Do(true))
        ++m_current;
    else
        Clear();
}

KxString KxUndoManager::GetUndoName() const
{
    return m_current >= 0 ? m_names[m_current] : KxString();
}

KxString KxUndoManager::GetRedoName() const
{
    return CanRedo() ? m_names[m_current + 1] : KxString();
}

void KxUndoManager::Clear()
{
    for (IKxUndoableAction* action : m_actions)
        delete action;
    m_actions.clear();
    m_names.clear();
    m_current = -1;
}
