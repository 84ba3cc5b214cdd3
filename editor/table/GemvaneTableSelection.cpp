// The parameter table's selection and focus tracking, its refreshes,
// defaults and deletion, and the note feedback of a playing document.
#include <cstring>
#include <string>
#include <vector>

#include "composer/document/Gemvane_File.h"
#include "editor/cells/ParameterCell_MultiLineTextEditor.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/panel/GemvaneRenderPublish.h"
#include "editor/table/Component_MapsToComponentCell.h"
#include "editor/table/GemvaneTableComponent.h"

namespace gemvane_table_selection
{
// Parameter ids whose cells offer instance names to choose from. RefreshReferenceCells matches
// grid cells against this list, so a parameter with such choices must be added here to follow
// renamed or deleted instances.
constexpr int32_t kReferenceIds[] = {25, 26, 27, 41, 61, 62, 63, 64, 138};
constexpr int32_t kMuteId = 50;
// Unlike the ids above, this and the next value are parameter kinds, compared with
// GetParameterKind.
constexpr int32_t kRuleKind = 9;
constexpr int32_t kEnvelopeKind = 10;

// Answers 0 for a cell without a value or whose value has no parameter. Neither the reference list
// nor the mute id contains 0, so such cells drop out of both refreshes without a test of their
// own.
int32_t IdOf(const ComponentCell& cell)
{
    Gemvane_File_ParameterInstance* value = cell.GetParameterInstance();
    return value != nullptr && value->GetParameter() != nullptr ? value->GetParameter()->GetId() : 0;
}

bool IsReferenceId(int32_t id)
{
    for (int32_t reference : kReferenceIds)
        if (reference == id) return true;
    return false;
}
}  // namespace gemvane_table_selection

void GemvaneTableComponent::SetSelection(int column, int row)
{
    // The table box's own row selection stays the mouse's: selecting a row
    // there refreshes every shown cell, and with it the focused name editor.
    m_selectedColumn = column;
    m_selectedRow = row;
}

void GemvaneTableComponent::SelectCell(int column, int row)
{
    // Scrolling comes first because a JUCE list keeps components only for rows on or near the
    // screen; without it the cell of a distant row could have nothing to focus.
    if (row >= 0 && row < m_rowCount) m_box.scrollToEnsureRowIsOnscreen(row);
    // A position past the grid would stay selected while the focus is already
    // on the row above (no focus change follows): select that row instead.
    int selectedRow = row;
    ComponentCell* cell = GetCell(column, row);
    // Steps back one row only. With 3 rows, asking for row 3 selects row 2, which is what
    // DeleteInstance needs after the last row went; asking for row 5 tries row 4, finds no cell
    // and leaves the selection as it was.
    if (cell == nullptr) cell = GetCell(column, selectedRow = row - 1);
    if (cell == nullptr) return;
    // The selection is recorded before the focus moves, so globalFocusChanged finds the position
    // already current and has nothing to change.
    SetSelection(column, selectedRow);
    // A painted cell is selected without a component to focus.
    if (cell->GetComponent() != nullptr) cell->GetComponent()->grabKeyboardFocus();
}

// Wraps at both ends and keeps the column. With 4 rows, row 3 plus 1 gives 4 and becomes 0, while
// row 0 minus 1 becomes 3. A larger step past an end also lands on the first or last row, not on a
// remainder. With fewer than two rows nothing moves and the answer is false.
bool GemvaneTableComponent::MoveRow(int delta)
{
    if (m_rowCount <= 1) return false;
    int row = m_selectedRow + delta;
    if (row >= m_rowCount) row = 0;
    if (row < 0) row = m_rowCount - 1;
    SelectCell(m_selectedColumn, row);
    return true;
}

// Makes the selection follow a click or tab into a cell. The grid is searched for the component
// that has the focus or contains the focused one, as an editor inside a cell may hold it. Focus
// outside the table, or lost altogether, keeps the last selection, so commands issued from
// elsewhere still have a target.
void GemvaneTableComponent::globalFocusChanged(juce::Component* focused)
{
    if (focused == nullptr || !isParentOf(focused)) return;
    for (int row = 0; row < m_rowCount; ++row)
        for (int column = 0; column < m_columnCount; ++column)
        {
            ComponentCell* cell = GetCell(column, row);
            juce::Component* component = cell != nullptr ? cell->GetComponent() : nullptr;
            if (component == nullptr || (component != focused && !component->isParentOf(focused))) continue;
            if (auto* maps = dynamic_cast<Component_MapsToComponentCell*>(component))
            {
                // The component must report the same position as the grid record that holds it; on
                // a mismatch the selection stays. Starting from -1 makes a position that was not
                // filled in count as a mismatch too.
                int32_t c = -1, r = -1;
                maps->GetCellPosition(c, r);
                if (c != column || r != row) return;
            }
            if (column != m_selectedColumn || row != m_selectedRow) SetSelection(column, row);
            return;
        }
}

Gemvane_File_ObjectInstance* GemvaneTableComponent::GetSelectedInstance()
{
    if (m_rowCount <= 0) return nullptr;
    ComponentCell* cell = GetCell(0, m_selectedRow);
    if (cell == nullptr) return nullptr;
    // The name cell's own instance is preferred; the lookup by row serves a record that holds
    // none.
    return cell->GetObjectInstance() != nullptr ? cell->GetObjectInstance() : InstanceAt(m_selectedRow);
}

KxString GemvaneTableComponent::GetSelectedInstanceName()
{
    Gemvane_File_ObjectInstance* instance = GetSelectedInstance();
    return KxString(instance != nullptr ? instance->GetName() : "");
}

Gemvane_File_ParameterInstance* GemvaneTableComponent::GetSelectedParameterInstance()
{
    ComponentCell* cell = GetCell(m_selectedColumn == 0 ? 1 : m_selectedColumn, m_selectedRow);
    return cell != nullptr ? cell->GetParameterInstance() : nullptr;
}

KxString GemvaneTableComponent::GetSelectedParameterName()
{
    Gemvane_File_ParameterInstance* value = GetSelectedParameterInstance();
    const ZnParameterRow* row = value != nullptr ? value->GetRow() : nullptr;
    return KxString(row != nullptr ? row->name : "");
}

// Stops at the first cell showing the value; a value outside the current view matches none and
// nothing happens.
void GemvaneTableComponent::RefreshCellForParameterInstance(Gemvane_File_ParameterInstance* value)
{
    if (value == nullptr) return;
    for (auto& cell : m_grid)
    {
        if (cell->GetColumn() < 1 || cell->GetParameterInstance() != value) continue;
        if (Component_MapsToComponentCell* maps = MapsOf(cell.get()))
            maps->Refresh(false);
        else
            m_box.repaintRow(cell->GetRow());  // a painted value
        return;
    }
}

void GemvaneTableComponent::RefreshReferenceCells()
{
    for (auto& cell : m_grid)
        if (gemvane_table_selection::IsReferenceId(gemvane_table_selection::IdOf(*cell)))
            if (Component_MapsToComponentCell* maps = MapsOf(cell.get())) maps->Refresh(true);
    // The repaint covers cells that have no component and are painted by the table. The model is
    // told last, when the cells already show the new choices.
    m_box.repaint();
    if (m_model != nullptr) m_model->NotifyStructureChanged();
}

void GemvaneTableComponent::RefreshMuteCells()
{
    for (auto& cell : m_grid)
        if (gemvane_table_selection::IdOf(*cell) == gemvane_table_selection::kMuteId)
            if (Component_MapsToComponentCell* maps = MapsOf(cell.get())) maps->Refresh(true);
    m_box.repaint();
}

void GemvaneTableComponent::RefreshValues()
{
    for (auto& cell : m_grid)
    {
        juce::Component* component = cell->GetComponent();
        // The focus test includes child components, so an editor nested in the cell also protects
        // what is being typed.
        if (cell->GetColumn() < 1 || component == nullptr || component->hasKeyboardFocus(true)) continue;
        if (Component_MapsToComponentCell* maps = MapsOf(cell.get())) maps->Refresh(false);
    }
}

// Works in two passes: the first registers the shown values as watches, the second fetches the
// text seen for each. The two vectors are filled together, so index i is both the watch slot
// passed to TakeText and the cell to update; a cell skipped in the first pass must be skipped in
// both.
void GemvaneTableComponent::ShowPublishedTexts(GemvaneRenderPublish& publish)
{
    std::vector<GemvaneRenderPublish::Watch> watches;
    std::vector<ComponentCell*> shown;
    for (auto& cell : m_grid)
    {
        Gemvane_File_ParameterInstance* value = cell->GetParameterInstance();
        if (cell->GetColumn() < 1 || MapsOf(cell.get()) == nullptr || value == nullptr ||
            value->GetParameter() == nullptr)
            continue;
        Gemvane_File_ObjectInstance* instance = value->GetParameter()->GetInstance();
        if (instance == nullptr) continue;
        // The render has a fixed number of slots. Once they are full, the remaining cells in grid
        // order are not watched.
        if (static_cast<int>(watches.size()) == GemvaneRenderPublish::kWatchSlots) break;
        watches.push_back({instance->GetType(), instance, value, value->GetParameter()->GetId()});
        shown.push_back(cell.get());
    }
    // Registered before the early return below, so the watches match the shown cells even while an
    // edit is waiting.
    publish.SetWatches(watches);
    // An edit of this thread not yet taken by the render: what it saw is older.
    if (m_document != nullptr && m_document->HasEditsWaiting()) return;
    std::string published;
    for (size_t i = 0; i < shown.size(); ++i)
    {
        Component_MapsToComponentCell* maps = MapsOf(shown[i]);
        juce::Component* component = maps->GetComponent();
        // The cell being typed into keeps what is typed (the text cells are
        // typed into in a window of their own): its new value waits.
        const bool typed = dynamic_cast<ParameterCell_MultiLineTextEditor*>(component) == nullptr;
        if (component == nullptr || (typed && component->hasKeyboardFocus(true))) continue;
        // Asked for only after the focus test, so the text of a skipped cell is not taken from its
        // slot. False leaves the cell as it is.
        if (!publish.TakeText(static_cast<int>(i), &published)) continue;
        if (!maps->ShowValueText(published.c_str())) component->repaint();
    }
}

void GemvaneTableComponent::RebuildAllCells()
{
    // The flag is up just for updateContent, during which the table box calls
    // refreshComponentForCell for its visible cells. It must be down again before later, ordinary
    // refreshes.
    m_rebuilding = true;
    m_box.updateContent();
    m_rebuilding = false;
    m_box.repaint();
    if (m_model != nullptr) m_model->NotifyStructureChanged();
}

// The shared step of the three default commands. A null value, or one without a table row or
// document, is passed over, so callers may hand in whatever a cell holds. A parameter without a
// default text is set to an empty one. The change goes through the document's undo.
void GemvaneTableComponent::StoreDefault(Gemvane_File_ParameterInstance* value)
{
    const ZnParameterRow* row = value != nullptr ? value->GetRow() : nullptr;
    Gemvane_File* document = value != nullptr ? value->GetChangeListenerHolder() : nullptr;
    if (row == nullptr || document == nullptr) return;
    document->SetParameterValueWithUndo(value, row->defaultText != nullptr ? row->defaultText : "", 0);
    RefreshCellForParameterInstance(value);
}

void GemvaneTableComponent::DefaultSelectedParameter()
{
    StoreDefault(GetSelectedParameterInstance());
}

void GemvaneTableComponent::DefaultSelectedRow()
{
    // Starts at 1 because column 0 holds the instance's name, not a parameter.
    for (int column = 1; column < m_columnCount; ++column)
        if (ComponentCell* cell = GetCell(column, m_selectedRow)) StoreDefault(cell->GetParameterInstance());
}

void GemvaneTableComponent::DefaultSelectedColumn()
{
    for (int row = 0; row < m_rowCount; ++row)
        if (ComponentCell* cell = GetCell(m_selectedColumn, row)) StoreDefault(cell->GetParameterInstance());
}

// Rebuilds the table after the deletion and selects the same position again. Deleting row 1 of 4
// selects the instance that moved up into row 1; deleting row 3 ends on row 2 through the step
// back in SelectCell.
bool GemvaneTableComponent::DeleteInstance(const KxString& typeName, Gemvane_File_ObjectInstance* instance)
{
    if (m_document != nullptr && instance != nullptr) m_document->DeleteObjectInstance(instance);
    // Position and type name are copied before SetObjectType changes the table's state. The name
    // may be the reference to m_typeName that GetObjectTypeName returns, so it gets a string of
    // its own.
    const int column = m_selectedColumn;
    const int row = m_selectedRow;
    const KxString type(typeName.GetText());
    SetObjectType(type, false);
    SelectCell(column, row);
    RefreshReferenceCells();
    return true;
}

void GemvaneTableComponent::ShowNoteFeedback(TKxElementList<NoteEventFeedback>& notes)
{
    if (m_document == nullptr || m_object == nullptr) return;
    TKxElementListIterator<NoteEventFeedback> it(notes);
    while (NoteEventFeedback* note = it.Next())
    {
        Gemvane_File_ObjectInstance* instance = nullptr;
        // The shown object type decides which of the note's instances matters; with another type
        // the instance stays null and the note is skipped.
        switch (m_objectType)
        {
        case 2: instance = note->nextNoteRule; break;
        case 3: instance = note->harmonyRule; break;
        case 4: instance = note->rhythmRule; break;
        case 5: instance = note->scaleRule; break;
        case 7: instance = note->voiceInstance; break;
        default: break;
        }
        // A note of an instance deleted meanwhile reaches no cell.
        if (instance == nullptr || !m_document->ContainsInstance(m_objectType, instance)) continue;
        // The row is the instance's place in the object's list, the order in which the table shows
        // them. An instance beyond the rows the grid was built for is skipped below.
        int row = -1;
        {
            int index = 0;
            TKxElementListIterator<Gemvane_File_ObjectInstance> rows(m_object->GetInstances());
            while (Gemvane_File_ObjectInstance* shown = rows.Next())
            {
                if (shown == instance)
                {
                    row = index;
                    break;
                }
                ++index;
            }
        }
        if (row < 0 || row >= m_rowCount) continue;
        // The first rule cell in the row whose component takes feedback gets the note; without
        // one, the name cell does if it can.
        NoteFeedback_Cell_Listener* target = nullptr;
        for (int column = 1; column < m_columnCount && target == nullptr; ++column)
        {
            ComponentCell* cell = GetCell(column, row);
            if (cell != nullptr && cell->GetParameterKind() == gemvane_table_selection::kRuleKind)
                target = dynamic_cast<NoteFeedback_Cell_Listener*>(cell->GetComponent());
        }
        if (target == nullptr)
            if (ComponentCell* name = GetCell(0, row)) target = dynamic_cast<NoteFeedback_Cell_Listener*>(name->GetComponent());
        if (target != nullptr) target->OnNoteFeedback(note);
    }
}

void GemvaneTableComponent::ClearNoteFeedback()
{
    for (int row = 0; row < m_rowCount; ++row)
    {
        if (ComponentCell* name = GetCell(0, row))
            if (auto* listener = dynamic_cast<NoteFeedback_Cell_Listener*>(name->GetComponent()))
                listener->OnNoteFeedback(nullptr);
        ComponentCell* first = GetCell(1, row);
        if (first != nullptr && first->GetParameterKind() == gemvane_table_selection::kRuleKind)
            if (auto* listener = dynamic_cast<NoteFeedback_Cell_Listener*>(first->GetComponent()))
                listener->OnNoteFeedback(nullptr);
    }
}

void GemvaneTableComponent::SetEnvelopePosition(int percent)
{
    // Cells without a component fail the cast and are skipped.
    for (auto& cell : m_grid)
        if (cell->GetParameterKind() == gemvane_table_selection::kEnvelopeKind)
            if (auto* envelope = dynamic_cast<IGemvaneEnvelopePositionCell*>(cell->GetComponent()))
                envelope->SetPlayPosition(percent);
}
