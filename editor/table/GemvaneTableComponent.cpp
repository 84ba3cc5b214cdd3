/*
 * Shows one object type as a table, with a row for each instance, its name in the first column and
 * the current view's parameters in the others. SetObjectType looks up the object and view, builds
 * a grid of empty records and has the table box refresh. The refresh calls
 * refreshComponentForCell, which binds each record to a value and a component. Components point at
 * their records, so old records are set aside by RetireGrid and sorted out by ReleaseRetiredCells
 * only after the refresh. Column widths come from the stored preferences or, failing that, from
 * the view and the table's width.
 */
#include "editor/table/GemvaneTableComponent.h"

#include <cstring>

#include "composer/document/Gemvane_File.h"
#include "editor/cells/ObjectInstanceName_SingleLineTextEditor.h"
#include "editor/cells/ParameterCell_ComboBox.h"
#include "editor/cells/ParameterCell_Envelope.h"
#include "editor/cells/ParameterCell_MultiLineTextEditor.h"
#include "editor/cells/ParameterCell_Rule.h"
#include "editor/cells/ParameterCell_SingleLineTextEditor.h"
#include "editor/cells/ParameterCell_Slider.h"
#include "editor/cells/ParameterCell_ToggleButton.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/prefs/IGemvaneTableColumnWidthPreferenceSupplier.h"
#include "editor/table/Component_MapsToComponentCell.h"
#include "editor/views/GemvaneParameterGroupView.h"

namespace gemvane_table
{
constexpr int kHeaderFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                             juce::TableHeaderComponent::draggable |
                             juce::TableHeaderComponent::appearsOnColumnMenu;

// Takes null as an empty text, so names and value texts can be passed unchecked.
juce::String Utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text != nullptr ? text : ""));
}
}  // namespace gemvane_table

GemvaneTableComponent::GemvaneTableComponent(IGemvaneTableColumnWidthPreferenceSupplier* widths)
    : m_widths(widths), m_box("demo table", this)
{
    addAndMakeVisible(m_box);
    m_box.setColour(juce::ListBox::outlineColourId, juce::Colour(kOutlineColour));
    m_box.setOutlineThickness(1);
    // The cells paint black text: on a light ground whatever the look-and-feel's list colour.
    m_box.setColour(juce::ListBox::backgroundColourId, juce::Colours::white);
    AddHeaderColumn("Name", 1, kNameColumnWidth);
    AddHeaderColumn("Parameter", 2, kNameColumnWidth);
    m_box.getHeader().setSortColumnId(1, true);
    m_view = FindParameterGroupView("File", "File");
    m_viewNumber = GetParameterGroupViewNumber(m_view);
    juce::Desktop::getInstance().addFocusChangeListener(this);
    m_box.getHeader().addListener(this);
}

GemvaneTableComponent::~GemvaneTableComponent()
{
    // The header and the desktop hold this object as a bare listener pointer, and the desktop
    // outlives it, so both registrations must end here.
    m_box.getHeader().removeListener(this);
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    // The table box goes first with its cell components, which may still use
    // their records; the records follow with the grid.
    m_box.setModel(nullptr);
}

void GemvaneTableComponent::AddHeaderColumn(const juce::String& text, int id, int width)
{
    m_box.getHeader().addColumn(text, id, width, width, -1, gemvane_table::kHeaderFlags);
}

void GemvaneTableComponent::resized()
{
    m_box.setBounds(getLocalBounds());
}

ComponentCell* GemvaneTableComponent::GetCell(int column, int row)
{
    if (column < 0 || column >= m_columnCount || row < 0 || row >= m_rowCount) return nullptr;
    // The grid lies row after row: with 5 columns, column 2 of row 3 is record 2 + 3 * 5 = 17. The
    // size check below also covers the moment when the counts have changed but the grid is not yet
    // rebuilt.
    const size_t index = static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(m_columnCount);
    return index < m_grid.size() ? m_grid[index].get() : nullptr;
}

Gemvane_File_ObjectInstance* GemvaneTableComponent::InstanceAt(int row)
{
    if (m_object == nullptr || row < 0) return nullptr;
    // Table rows count from 0 and instances from 1, so row 0 asks for instance 1.
    return m_object->GetInstance(row + 1);
}

// Column 0 is the name, so column 1 reads the view's first entry. The answer 0 means no parameter,
// which fits the 0 that ends a view's list.
int GemvaneTableComponent::ViewParameterId(int column) const
{
    if (m_view == nullptr || column < 1 || column > m_parameterCount) return 0;
    return m_view[column - 1];
}

// Null when there is no cell, when its component is gone or when the component does not implement
// the interface.
Component_MapsToComponentCell* GemvaneTableComponent::MapsOf(ComponentCell* cell)
{
    juce::Component* component = cell != nullptr ? cell->GetComponent() : nullptr;
    return dynamic_cast<Component_MapsToComponentCell*>(component);
}

Gemvane_File_ParameterInstance* GemvaneTableComponent::GetParameterInstanceAt(int column, int row)
{
    const int id = ViewParameterId(column);
    if (id == 0) return nullptr;
    Gemvane_File_ObjectInstance* instance = InstanceAt(row);
    return instance != nullptr ? instance->GetParameterInstanceById(id) : nullptr;
}

void GemvaneTableComponent::RetireGrid()
{
    for (auto& cell : m_grid) m_retired.push_back(std::move(cell));
    m_grid.clear();
}

void GemvaneTableComponent::ReleaseRetiredCells()
{
    // A component the table box reused was bound to a new record; one in a
    // row past the end stays in the box unseen: its old record is emptied so
    // an edit from it reaches nothing, and kept while the component lives.
    std::vector<std::unique_ptr<ComponentCell>> kept;
    for (auto& cell : m_retired)
    {
        juce::Component* component = cell->GetComponent();
        // With its component deleted, the record has no user left and goes when m_retired is
        // replaced below.
        if (component == nullptr) continue;
        bool rebound = false;
        for (auto& current : m_grid)
            if (current->GetComponent() == component)
            {
                rebound = true;
                break;
            }
        if (rebound) continue;
        cell->Init(this, -1, -1, nullptr);
        cell->SetObjectInstance(nullptr);
        kept.push_back(std::move(cell));
    }
    // Destroys the records not moved to kept. Those kept are looked at again on the next call, and
    // go once their component is deleted or rebound.
    m_retired = std::move(kept);
}

// Fills the grid in the order GetCell indexes it. Records still in m_grid are destroyed here, so
// RetireGrid must have run while components may point at them. The new ones have a position but no
// value until the table box refreshes their cells.
void GemvaneTableComponent::RebuildGrid()
{
    m_grid.clear();
    m_grid.reserve(static_cast<size_t>(m_columnCount) * static_cast<size_t>(m_rowCount));
    for (int row = 0; row < m_rowCount; ++row)
        for (int column = 0; column < m_columnCount; ++column)
        {
            auto cell = std::make_unique<ComponentCell>();
            cell->Init(this, column, row, nullptr);
            m_grid.push_back(std::move(cell));
        }
}

void GemvaneTableComponent::SetObjectType(const KxString& name, bool resetSelection)
{
    // The names are recorded before the early returns below, so without a document or a matching
    // object they change while the grid stays as it was.
    m_typeName.Assign(name.GetText());
    m_objectType = GemvaneObjectTypeFromName(name.GetText());
    if (resetSelection) m_viewName.Assign("");
    if (name.IsEmpty() || m_document == nullptr) return;

    // The group list names the next-note rule by its label: a type name or a label matches.
    Gemvane_File_Object* found = m_document->FindObjectByName(name.GetText());
    if (found == nullptr) return;

    // The cell components live on until the box refreshes, so their records must survive the new
    // grid's making.
    RetireGrid();
    m_object = found;
    m_view = FindParameterGroupView(m_typeName.GetText(), m_viewName.GetText());
    m_viewNumber = GetParameterGroupViewNumber(m_view);

    juce::TableHeaderComponent& header = m_box.getHeader();
    header.removeAllColumns();
    AddHeaderColumn("Name", 1, kNameColumnWidth);

    // The view's list ends with 0. A list of 50, 51, 70, 0 gives 3 parameters and, with the name,
    // 4 columns.
    m_parameterCount = 0;
    while (m_view[m_parameterCount] != 0) ++m_parameterCount;
    m_rowCount = m_object->GetInstances().Count();
    m_columnCount = m_parameterCount + 1;
    RebuildGrid();

    if (resetSelection)
    {
        m_selectedColumn = 0;
        m_selectedRow = 0;
    }
    else
    {
        // Keeps the selection inside the new grid. With 3 rows, row 5 becomes 2; with no rows, it
        // first becomes -1 and is then raised to 0.
        if (m_selectedColumn >= m_columnCount) m_selectedColumn = m_columnCount - 1;
        if (m_selectedRow >= m_rowCount) m_selectedRow = m_rowCount - 1;
        if (m_selectedColumn <= 0) m_selectedColumn = 0;
        if (m_selectedRow <= 0) m_selectedRow = 0;
    }

    // Column titles come from the first instance's values, so an object without instances shows
    // the name column alone. Ids go on from 2 because the name has 1, and a column's index is its
    // id less 1.
    if (Gemvane_File_ObjectInstance* first = InstanceAt(0))
    {
        int id = 2;
        for (int k = 0; k < m_parameterCount; ++k)
            if (Gemvane_File_ParameterInstance* value = first->GetParameterInstanceById(m_view[k]))
                AddHeaderColumn(gemvane_table::Utf8(value->GetDisplayName()), id++, kParameterColumnWidth);
    }
    m_rowCount = m_object->GetInstances().Count();

    m_box.autoSizeAllColumns();
    // Refreshing comes before the release, which can tell a reused component from a leftover one
    // only once the new records hold their components.
    m_box.updateContent();
    ReleaseRetiredCells();
    m_box.repaint();

    if (m_model != nullptr) m_model->NotifyStructureChanged();
    SelectCell(m_selectedColumn, m_selectedRow);
}

void GemvaneTableComponent::SetView(const KxString& name)
{
    m_viewName.Assign(name.GetText());
    // A copy, because SetObjectType assigns its argument's text to m_typeName and would otherwise
    // read from the string it is writing.
    const KxString type(m_typeName.GetText());
    SetObjectType(type, false);
}

// Clears the component from current and retired records before deleting it, so code that runs
// during its destruction cannot reach it through them.
void GemvaneTableComponent::DeleteCellComponent(juce::Component* component)
{
    if (component == nullptr) return;
    for (auto& cell : m_grid)
        if (cell->GetComponent() == component) cell->SetComponent(nullptr);
    for (auto& cell : m_retired)
        if (cell->GetComponent() == component) cell->SetComponent(nullptr);
    delete component;
}

// The table box hands over the existing component, which must be either returned or deleted here.
// A returned component belongs to the box. Ids start at 1, so id 1 is column 0.
juce::Component* GemvaneTableComponent::refreshComponentForCell(int row, int columnId, bool, juce::Component* existing)
{
    const int column = columnId - 1;
    ComponentCell* cell = GetCell(column, row);
    if (cell == nullptr)
    {
        DeleteCellComponent(existing);
        return nullptr;
    }

    if (column == 0)
    {
        // The name editor is made anew on every refresh, never reused.
        DeleteCellComponent(existing);
        Gemvane_File_ObjectInstance* instance = InstanceAt(row);
        cell->Init(this, 0, row, nullptr);
        cell->SetObjectInstance(instance);
        juce::Component* created = instance != nullptr ? CreateNameComponent(*cell, instance) : nullptr;
        cell->SetComponent(created);
        return created;
    }

    Gemvane_File_ParameterInstance* value = GetParameterInstanceAt(column, row);
    auto* maps = dynamic_cast<Component_MapsToComponentCell*>(existing);
    // Reuse needs the very same value instance, not just the same position, since a cell may now
    // show another object or view. While m_rebuilding is set, nothing is reused.
    if (existing != nullptr && !m_rebuilding && maps != nullptr && value != nullptr &&
        maps->GetParameterInstance() == value)
    {
        cell->Init(this, column, row, value);
        cell->SetComponent(existing);
        maps->SetCell(cell);
        return existing;
    }

    DeleteCellComponent(existing);
    // The record gets its value before the component is made, because the component's constructor
    // receives the record. SetCell follows once the record knows its component.
    cell->Init(this, column, row, value);
    if (value == nullptr) return nullptr;
    juce::Component* created = CreateParameterComponent(*cell, GemvaneCellChoiceFor(value->GetRow()));
    if (created == nullptr) return nullptr;
    cell->SetComponent(created);
    if (auto* createdMaps = dynamic_cast<Component_MapsToComponentCell*>(created)) createdMaps->SetCell(cell);
    return created;
}

juce::Component* GemvaneTableComponent::CreateNameComponent(ComponentCell& cell, Gemvane_File_ObjectInstance* instance)
{
    return new ObjectInstanceName_SingleLineTextEditor(&cell, this, cell.GetColumn(), cell.GetRow(), instance);
}

// Makes the component for a choice; the caller passes it on to the table box, which then owns it.
// Both integer and factor sliders use one class and differ only in the display factor, 1 or 10.
juce::Component* GemvaneTableComponent::CreateParameterComponent(ComponentCell& cell, const GemvaneCellChoice& choice)
{
    switch (choice.cellClass)
    {
    case GemvaneCellClass::kSlider:
    case GemvaneCellClass::kSliderFactor: return new ParameterCell_Slider(cell, choice.displayFactor);
    case GemvaneCellClass::kSliderPitch: return new ParameterCell_Slider_Pitch(cell);
    case GemvaneCellClass::kToggleYesNo: return new ParameterCell_ToggleButton_YesNo(cell);
    case GemvaneCellClass::kComboBox: return new ParameterCell_ComboBox(cell);
    case GemvaneCellClass::kComboRoots: return new ParameterCell_ComboBox_Roots(cell);
    case GemvaneCellClass::kComboPatch: return new ParameterCell_ComboBox_Patch(cell);
    case GemvaneCellClass::kComboVoiceType: return new ParameterCell_ComboBox_VoiceType(cell);
    case GemvaneCellClass::kComboInstance: return new ParameterCell_ComboBox_ObjInst(cell, choice.referencedType);
    case GemvaneCellClass::kComboMidiCC: return new ParameterCell_ComboBox_MIDICC(cell);
    case GemvaneCellClass::kSingleLineText: return new ParameterCell_SingleLineTextEditor(&cell);
    case GemvaneCellClass::kMultiLineText: return new ParameterCell_MultiLineTextEditor(&cell);
    case GemvaneCellClass::kRule: return new ParameterCell_Rule(&cell);
    case GemvaneCellClass::kEnvelope: return new ParameterCell_Envelope(&cell);
    default: return nullptr;
    }
}

int GemvaneTableComponent::getColumnAutoSizeWidth(int columnId)
{
    if (m_widths != nullptr)
    {
        // A stored width above 0 wins over every rule below. Widths are kept per view number, with
        // the name column at index 0.
        const int stored = m_widths->GetColumnWidth(m_viewNumber, columnId - 1);
        if (stored > 0) return stored;
    }
    const int w = getWidth();
    const int p = m_parameterCount;
    if (columnId == 1) return kNameColumnWidth;
    // A lone parameter takes the remaining width, even if its id is among the narrow ones below.
    if (p <= 1) return w - 120;
    switch (ViewParameterId(columnId - 1))
    {
    case 50:   // Mute
    case 90:   // the two MIDI file settings
    case 91:
    case 109:  // Damper Release
    case 236:  // Recordable?
    case 247:  // Mute Lock ?
        return 50;
    case 51:  // Patterns
    case 59:  // Pan (10)
    case 70:  // Volume
        // These columns take what is left when each parameter is allowed 100. With w 900 and p 5
        // that is 900 - 500 - 20 = 380. With w 600 it is 80, too narrow, so the general rule gives
        // (600 - 120) / 5 = 96.
        if (w - 100 * p - 20 >= 100) return w - 100 * p - 20;
        break;
    case 294: return 100;
    default: break;
    }
    // Views are compared by address, which works because m_view came from the same lookup.
    if (m_view == FindParameterGroupView("Voice", "User Env 1 - Volume") ||
        m_view == FindParameterGroupView("Voice", "User Env 2 - Pan"))
        return 100;
    // Up to 7 parameters share the width evenly; from 8 on each gets 100.
    return p <= 7 ? (w - 120) / p : 100;
}

void GemvaneTableComponent::tableColumnsResized(juce::TableHeaderComponent* header)
{
    if (m_view == nullptr || m_widths == nullptr || header == nullptr) return;
    // The callback does not say which column changed, so all are stored, hidden ones included.
    for (int i = 0; i < header->getNumColumns(false); ++i)
        m_widths->SetColumnWidth(m_viewNumber, i, header->getColumnWidth(header->getColumnIdOfIndex(i, false)));
}

void GemvaneTableComponent::paintRowBackground(juce::Graphics& g, int, int, int, bool selected)
{
    // Unselected rows paint nothing and show the white ground set in the constructor.
    if (selected) g.fillAll(juce::Colour(kSelectedRowColour));
}

void GemvaneTableComponent::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    juce::String text;
    if (columnId == 1)
    {
        if (Gemvane_File_ObjectInstance* instance = InstanceAt(row)) text = gemvane_table::Utf8(instance->GetName());
    }
    else if (Gemvane_File_ParameterInstance* value = GetParameterInstanceAt(columnId - 1, row))
    {
        text = gemvane_table::Utf8(value->GetValueText());
    }
    // A cell without an instance or value has an empty text but still gets its dividing line, one
    // pixel wide at the right edge. The text keeps 2 pixels free on either side.
    g.setColour(juce::Colours::black);
    g.setFont(m_cellFont);
    g.drawText(text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
    g.setColour(juce::Colours::black.withAlpha(0.2f));
    g.fillRect(width - 1, 0, 1, height);
}
