#pragma once
// The contracts between the parameter table and its cell components: every
// parameter cell component (and the name cell) maps to one grid record; the
// name and rule cells take note feedback; the envelope cell marks the play
// position. Message thread.
#include <cstdint>

namespace juce
{
class Component;
}
class ComponentCell;
class Gemvane_File_ParameterInstance;
class NoteEventFeedback;

class Component_MapsToComponentCell
{
public:
    virtual ~Component_MapsToComponentCell() = default;
    // The JUCE component itself.
    virtual juce::Component* GetComponent() = 0;
    // Shows the current value again; choice cells rebuild their choices first when asked.
    virtual void Refresh(bool rebuildChoices) = 0;
    // Binds the component to a grid record (kept, with its parameter instance).
    virtual void SetCell(ComponentCell* cell) = 0;
    // The bound parameter instance; null for the name cell.
    virtual Gemvane_File_ParameterInstance* GetParameterInstance() = 0;
    // The bound record's grid position, or -1 and -1 when unbound.
    virtual void GetCellPosition(int32_t& column, int32_t& row) = 0;
    // Stores what is typed but not yet confirmed, as leaving the cell does
    // (before a save, a close or a quit); cells without typing store nothing.
    virtual void TakeTypedValue() {}
    // Shows a value's text (UTF-8) the render read while the document plays,
    // without reading the value here (a script may be replacing it). False
    // for a cell that draws the value's parsed arrays in place.
    virtual bool ShowValueText(const char*) { return false; }
};

// The name cell and the rule cell: null clears the cell's note highlight.
class NoteFeedback_Cell_Listener
{
public:
    virtual ~NoteFeedback_Cell_Listener() = default;
    virtual void OnNoteFeedback(const NoteEventFeedback* feedback) = 0;
};

// The envelope cell: where the playing piece is, in whole percent.
class IGemvaneEnvelopePositionCell
{
public:
    virtual ~IGemvaneEnvelopePositionCell() = default;
    virtual void SetPlayPosition(int32_t percent) = 0;
};
