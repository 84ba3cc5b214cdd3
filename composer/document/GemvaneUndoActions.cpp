/*
 * Implements undoable edits of a parameter value: its whole text, one envelope point or one rule
 * element. Each constructor records the old state next to the new one, so an action must be
 * constructed before its edit is made. Do writes the new state and Undo the old one, and neither
 * alters the record, so they can alternate repeatedly. Listeners are told after the write, always
 * by Undo but by Do only on request.
 */
#include "composer/document/GemvaneUndoActions.h"

#include "composer/document/Gemvane_File.h"
#include "composer/document/IGemvaneUndoManagerChangeListener.h"

namespace {

void NotifyChanged(Gemvane_File_ParameterInstance* value)
{
    Gemvane_File* document = value->GetChangeListenerHolder();
    // A value without a document, or a document without a listener, is skipped silently.
    if (IGemvaneUndoManagerChangeListener* listener = document ? document->GetUndoChangeListener() : nullptr)
        listener->OnUndoManagerChange(value);
}

} // namespace

GemvaneUndoParameterInstanceSetValue::GemvaneUndoParameterInstanceSetValue(Gemvane_File_ParameterInstance* value,
                                                                           const char* text, int32_t mode)
    : m_value(value), m_newText(text), m_mode(mode)
{
    // Formatted from the arrays, so point and element edits made since are captured.
    char buffer[1024];
    m_oldText.Assign(value->GetValueText(buffer, sizeof buffer));
}

bool GemvaneUndoParameterInstanceSetValue::Do(bool notify)
{
    // The result of SetValue goes back to the caller, but the notification is sent whatever that
    // result is.
    bool done = m_value->SetValue(m_newText.GetText(), m_mode);
    if (notify)
        NotifyChanged(m_value);
    return done;
}

bool GemvaneUndoParameterInstanceSetValue::Undo()
{
    // Uses the same mode as Do; the result is dropped and Undo reports true regardless.
    m_value->SetValue(m_oldText.GetText(), m_mode);
    NotifyChanged(m_value);
    return true;
}

GemvaneUndoParameterInstanceSetEnvelopeValueAtIndex::GemvaneUndoParameterInstanceSetEnvelopeValueAtIndex(
    Gemvane_File_ParameterInstance* value, int32_t index, double level)
    : m_value(value), m_index(index), m_newLevel(level), m_oldLevel(value->GetEnvelopePoint(index))
{
}

bool GemvaneUndoParameterInstanceSetEnvelopeValueAtIndex::Do(bool notify)
{
    m_value->SetEnvelopePoint(m_index, m_newLevel);
    if (notify)
        NotifyChanged(m_value);
    return true;
}

bool GemvaneUndoParameterInstanceSetEnvelopeValueAtIndex::Undo()
{
    // Only this index is written back, so edits made to other points since then are kept.
    m_value->SetEnvelopePoint(m_index, m_oldLevel);
    NotifyChanged(m_value);
    return true;
}

GemvaneUndoParameterInstanceSetRuleElementValueAtIndex::GemvaneUndoParameterInstanceSetRuleElementValueAtIndex(
    Gemvane_File_ParameterInstance* value, int32_t index, double weight)
    : m_value(value), m_index(index), m_newValue(weight), m_oldValue(value->GetRuleElement(index))
{
}

bool GemvaneUndoParameterInstanceSetRuleElementValueAtIndex::Do(bool notify)
{
    m_value->SetRuleWeight(m_index, m_newValue);
    if (notify)
        NotifyChanged(m_value);
    return true;
}

bool GemvaneUndoParameterInstanceSetRuleElementValueAtIndex::Undo()
{
    // The old number was read through GetRuleElement at construction and returns through
    // SetRuleWeight, the same setter Do uses.
    m_value->SetRuleWeight(m_index, m_oldValue);
    NotifyChanged(m_value);
    return true;
}
