#pragma once
// The three undoable edits of a document value: its whole text, one envelope point, one
// rule element. None owns the value it edits: the document clears its undo history before
// an instance can be renamed or deleted, so the value outlives the action. After a redo
// (Do with notify) and after every undo the document's undo change listener is told.
// User-interface thread; callers editing a playing document hold the document lock.
#include <cstdint>

#include "base/KxString.h"
#include "base/KxUndoManager.h"

class Gemvane_File_ParameterInstance;

class GemvaneUndoParameterInstanceSetValue : public IKxUndoableAction
{
public:
    // Captures the current text formatted from the arrays (value lists, envelopes).
    GemvaneUndoParameterInstanceSetValue(Gemvane_File_ParameterInstance* value, const char* text, int32_t mode);
    bool Do(bool notify) override;
    bool Undo() override;

private:
    Gemvane_File_ParameterInstance* m_value;
    KxString m_newText;
    int32_t m_mode;
    KxString m_oldText;
};

class GemvaneUndoParameterInstanceSetEnvelopeValueAtIndex : public IKxUndoableAction
{
public:
    GemvaneUndoParameterInstanceSetEnvelopeValueAtIndex(Gemvane_File_ParameterInstance* value, int32_t index,
                                                        double level);
    bool Do(bool notify) override;
    bool Undo() override;

private:
    Gemvane_File_ParameterInstance* m_value;
    int32_t m_index;
    double m_newLevel;
    double m_oldLevel;  // kept as a double so undo restores the point exactly
};

class GemvaneUndoParameterInstanceSetRuleElementValueAtIndex : public IKxUndoableAction
{
public:
    GemvaneUndoParameterInstanceSetRuleElementValueAtIndex(Gemvane_File_ParameterInstance* value, int32_t index,
                                                           double weight);
    bool Do(bool notify) override;
    bool Undo() override;

private:
    Gemvane_File_ParameterInstance* m_value;
    int32_t m_index;
    double m_newValue;
    double m_oldValue;
};
