#pragma once
// The merge-in of another document's instances as one undoable step. The
// first Do pastes the copied instances (clipboard texts) at the end of their
// objects; Undo unlinks them and keeps them, Redo links the same instances
// again, so edits recorded after the merge keep pointing at live values. The
// action deletes instances it holds unlinked when it goes. Each change holds
// the document's lock (a playing document reads its instances). Message
// thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "base/KxUndoManager.h"

class Gemvane_File;
class Gemvane_File_ObjectInstance;

class GemvaneUndoMergeIn : public IKxUndoableAction
{
public:
    // texts: one instance's clipboard text each, in the order they join.
    GemvaneUndoMergeIn(Gemvane_File* document, std::vector<std::string> texts);
    ~GemvaneUndoMergeIn() override;

    // True when at least one instance joined the document.
    bool Do(bool notify) override;
    bool Undo() override;

    size_t GetJoinedCount() const { return m_joined.size(); }

private:
    struct Joined
    {
        int32_t type;
        Gemvane_File_ObjectInstance* instance;
    };
    Gemvane_File* m_document;
    std::vector<std::string> m_texts;
    std::vector<Joined> m_joined;
    bool m_linked = false;
};
