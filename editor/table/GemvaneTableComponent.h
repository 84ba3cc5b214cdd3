#pragma once
// The spreadsheet of a document panel: the instances of one object type of
// the document as rows, the parameters of one parameter-group view as
// columns (column 1 "Name"), an editing component in every shown cell. It
// owns a JUCE TableListBox and is its model; a grid of ComponentCell records
// (column c, row r at c + r x column count) ties each cell to what it edits.
// Column widths are kept per view through the window's column-width store.
// Files: GemvaneTableComponent.cpp (object types, cells, widths, painting),
// GemvaneTableSelection.cpp (selection, focus, refreshes, defaults, note
// feedback). Message thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxElementList.h"
#include "base/KxString.h"
#include "composer/runtime/NoteEventFeedback.h"
#include "editor/document/IGemvaneTableBase.h"
#include "editor/look/GemvaneLookAndFeel.h"
#include "editor/table/ComponentCell.h"
#include "editor/table/GemvaneTableCellKind.h"

class Gemvane_File;
class Gemvane_File_Object;
class Gemvane_File_ObjectInstance;
class Gemvane_File_ParameterInstance;
class GemvaneDocumentModel;
class Component_MapsToComponentCell;
class IGemvaneTableColumnWidthPreferenceSupplier;
class GemvaneRenderPublish;

class GemvaneTableComponent : public juce::Component,
                              public IGemvaneTableBase,
                              public juce::TableListBoxModel,
                              public juce::FocusChangeListener,
                              public juce::TableHeaderComponent::Listener,
                              public GemvaneFocusFrameScope
{
public:
    static constexpr juce::uint32 kSelectedRowColour = 0xffadd8e6;
    static constexpr juce::uint32 kOutlineColour = 0xff808080;
    static constexpr int kNameColumnWidth = 100;
    static constexpr int kParameterColumnWidth = 50;

    // The supplier (the main window) may be null: no widths are stored.
    explicit GemvaneTableComponent(IGemvaneTableColumnWidthPreferenceSupplier* widths);
    ~GemvaneTableComponent() override;

    // The panel's document and model; the document before the first SetObjectType.
    void SetDocument(Gemvane_File* document) { m_document = document; }
    void SetDocumentModel(GemvaneDocumentModel* model) { m_model = model; }

    // Shows the instances of the object type of that name (its first view
    // when the selection is reset); an empty or unknown name changes nothing.
    void SetObjectType(const KxString& name, bool resetSelection);
    // Shows the group of that name of the current object type.
    void SetView(const KxString& name);
    const KxString& GetObjectTypeName() const { return m_typeName; }
    const KxString& GetViewName() const { return m_viewName; }

    // Selects the cell and gives its component the keyboard focus.
    void SelectCell(int column, int row);
    bool MoveRow(int delta) override;
    GemvaneDocumentModel* GetDocumentModel() override { return m_model; }

    Gemvane_File_ObjectInstance* GetSelectedInstance();
    KxString GetSelectedInstanceName();
    // The selected cell's value; with the name column selected, grid column 1's.
    Gemvane_File_ParameterInstance* GetSelectedParameterInstance();
    KxString GetSelectedParameterName();
    // The value shown at grid column k >= 1 of a row; null elsewhere.
    Gemvane_File_ParameterInstance* GetParameterInstanceAt(int column, int row);

    void RefreshCellForParameterInstance(Gemvane_File_ParameterInstance* value);
    // The instance-name choices again, then the structure notification.
    void RefreshReferenceCells() override;
    void RefreshMuteCells();
    // Every shown cell shows its stored value again (values the playing
    // document's scripts set), except the one being typed into.
    void RefreshValues();
    // While the document plays: the shown cells' values are watched by the
    // render, and the cells show the texts it saw change (a script set them).
    void ShowPublishedTexts(GemvaneRenderPublish& publish);
    // Every shown cell gets a new component.
    void RebuildAllCells();

    void DefaultSelectedParameter();
    void DefaultSelectedRow();
    void DefaultSelectedColumn();
    // Deletes the instance (the undo history too) and shows the rest; true.
    bool DeleteInstance(const KxString& typeName, Gemvane_File_ObjectInstance* instance);

    void ShowNoteFeedback(TKxElementList<NoteEventFeedback>& notes);
    void ClearNoteFeedback();
    void SetEnvelopePosition(int percent);

    // State for the panel and for tests.
    int GetSelectedColumn() const { return m_selectedColumn; }
    int GetSelectedRow() const { return m_selectedRow; }
    int GetColumnCount() const { return m_columnCount; }
    int GetRowCount() const { return m_rowCount; }
    int GetParameterCount() const { return m_parameterCount; }
    int GetViewNumber() const { return m_viewNumber; }
    int32_t GetObjectType() const { return m_objectType; }
    // The record at a grid position; null outside the grid.
    ComponentCell* GetCell(int column, int row);
    juce::TableListBox& GetTableBox() { return m_box; }

    // juce::TableListBoxModel
    int getNumRows() override { return m_rowCount; }
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int columnId, bool selected,
                                             juce::Component* existing) override;
    int getColumnAutoSizeWidth(int columnId) override;

    // juce::FocusChangeListener
    void globalFocusChanged(juce::Component* focused) override;

    // juce::TableHeaderComponent::Listener
    void tableColumnsChanged(juce::TableHeaderComponent*) override {}
    void tableColumnsResized(juce::TableHeaderComponent* header) override;
    void tableSortOrderChanged(juce::TableHeaderComponent*) override {}

    void resized() override;

protected:
    // The cell components, by the kind-to-cell map. A kind without a component
    // answers null and the table paints the value in that cell.
    virtual juce::Component* CreateNameComponent(ComponentCell& cell, Gemvane_File_ObjectInstance* instance);
    virtual juce::Component* CreateParameterComponent(ComponentCell& cell, const GemvaneCellChoice& choice);

private:
    void AddHeaderColumn(const juce::String& text, int id, int width);
    void RebuildGrid();
    void DeleteCellComponent(juce::Component* component);
    // Records the table box no longer shows, once no component refers to them.
    void RetireGrid();
    void ReleaseRetiredCells();
    Gemvane_File_ObjectInstance* InstanceAt(int row);
    int ViewParameterId(int column) const;
    Component_MapsToComponentCell* MapsOf(ComponentCell* cell);
    void SetSelection(int column, int row);
    void StoreDefault(Gemvane_File_ParameterInstance* value);

    IGemvaneTableColumnWidthPreferenceSupplier* m_widths;
    KxString m_typeName;
    int32_t m_objectType = 0;
    KxString m_viewName;
    const int32_t* m_view = nullptr;
    int m_viewNumber = 0;
    int m_parameterCount = 0;
    std::vector<std::unique_ptr<ComponentCell>> m_grid;
    std::vector<std::unique_ptr<ComponentCell>> m_retired;
    int m_columnCount = 0;
    int m_rowCount = 0;
    Gemvane_File_Object* m_object = nullptr;
    Gemvane_File* m_document = nullptr;
    int m_selectedColumn = 0;
    int m_selectedRow = 0;
    bool m_rebuilding = false;
    GemvaneDocumentModel* m_model = nullptr;
    juce::TableListBox m_box;
    juce::Font m_cellFont{14.0f, juce::Font::plain};
};
