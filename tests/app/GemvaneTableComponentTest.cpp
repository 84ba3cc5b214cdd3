// The parameter table in a real window under a virtual display: the columns
// of a view, the kind-to-cell map, column widths, selection and the
// navigation keys, reuse and rebuilding of cell components, defaults,
// deletion, note feedback and the painted values. Cell components here are
// small test components that keep the table's contract.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxContext.h"
#include "composer/document/Gemvane_File.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/document/IGemvaneDocumentModelObserver.h"
#include "editor/prefs/GemvaneColumnWidths.h"
#include "editor/table/Component_MapsToComponentCell.h"
#include "editor/table/GemvaneTableCellKind.h"
#include "editor/table/GemvaneTableComponent.h"

namespace gemvane_table_test
{
// Focus changes and table updates can arrive as queued messages, so a test runs the message loop
// for a moment before it looks at their results. 40 ms is the usual wait; steps that need longer
// pass their own time.
void Pump(int ms = 40)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// A cell component as the editor's cells are built: focusable, bound to its
// record, navigation keys through the record.
struct TestCell : juce::Component,
                  Component_MapsToComponentCell,
                  NoteFeedback_Cell_Listener,
                  IGemvaneEnvelopePositionCell
{
    explicit TestCell(GemvaneCellClass c) : cellClass(c) { setWantsKeyboardFocus(true); }
    juce::Component* GetComponent() override { return this; }
    void Refresh(bool rebuild) override { refreshes.push_back(rebuild); }
    // Takes the value from the record at bind time, and a null record drops both. The count lets a
    // test tell a component that was bound again from one left alone.
    void SetCell(ComponentCell* c) override
    {
        cell = c;
        value = c != nullptr ? c->GetParameterInstance() : nullptr;
        ++binds;
    }
    Gemvane_File_ParameterInstance* GetParameterInstance() override { return value; }
    // An unbound cell answers -1, -1, which is no grid position because columns and rows count
    // from 0.
    void GetCellPosition(int32_t& column, int32_t& row) override
    {
        column = cell != nullptr ? cell->GetColumn() : -1;
        row = cell != nullptr ? cell->GetRow() : -1;
    }
    // Null is recorded too: clearing the feedback arrives as a null note, so a cleared cell has
    // nullptr as its last entry.
    void OnNoteFeedback(const NoteEventFeedback* note) override { notes.push_back(note); }
    void SetPlayPosition(int32_t percent) override { position = percent; }
    // The result says whether the record used the key. False lets the key travel on to the parent
    // components.
    bool keyPressed(const juce::KeyPress& key) override { return cell != nullptr && cell->HandleNavigationKey(key); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }

    GemvaneCellClass cellClass;
    ComponentCell* cell = nullptr;
    Gemvane_File_ParameterInstance* value = nullptr;
    int binds = 0;
    int position = -1;
    std::vector<bool> refreshes;
    std::vector<const NoteEventFeedback*> notes;
};

// Gets its record in the constructor and not through SetCell, so a new name cell has a record and
// an instance, but no parameter value and a bind count of 0.
struct NameCell : TestCell
{
    NameCell(ComponentCell& record, Gemvane_File_ObjectInstance* i) : TestCell(GemvaneCellClass::kSingleLineText)
    {
        cell = &record;
        instance = i;
    }
    Gemvane_File_ObjectInstance* instance;
};

// The table with test cells; every component it made is remembered.
class TestTable : public GemvaneTableComponent
{
public:
    using GemvaneTableComponent::GemvaneTableComponent;
    // A SafePointer turns null when its component is deleted, so a test can ask whether an old
    // component is gone without touching freed memory.
    std::vector<juce::Component::SafePointer<juce::Component>> made;
    std::vector<GemvaneCellChoice> choices;
    // When false, both factories return null and the table has to paint the values itself. Set it
    // before Show, since the cells are made then.
    bool withComponents = true;

protected:
    juce::Component* CreateNameComponent(ComponentCell& cell, Gemvane_File_ObjectInstance* instance) override
    {
        if (!withComponents) return nullptr;
        auto* c = new NameCell(cell, instance);
        made.emplace_back(c);
        return c;
    }
    juce::Component* CreateParameterComponent(ComponentCell&, const GemvaneCellChoice& choice) override
    {
        choices.push_back(choice);
        if (!withComponents) return nullptr;
        auto* c = new TestCell(choice.cellClass);
        made.emplace_back(c);
        return c;
    }
};

// Counts the notifications. Tests compare a count taken before an action with the one after it,
// because building the fixture and showing a view may already have raised it.
struct Observer : IGemvaneDocumentModelObserver
{
    void OnParameterChangedForAllVoices(int32_t) override {}
    void OnDocumentChanged() override { ++changes; }
    void OnStructureChanged() override { ++structures; }
    int changes = 0, structures = 0;
};

class TableTest : public ::testing::Test
{
protected:
    // The table gets its model before the document. The window does not own the table, and the
    // true passed with it fits the window to the table's 700 x 300.
    TableTest() : m_model(&m_app, &m_observer)
    {
        m_table = std::make_unique<TestTable>(&m_widths);
        m_table->SetDocumentModel(&m_model);
        m_table->SetDocument(Document());
        m_table->setBounds(0, 0, kWidth, 300);
        m_window.setContentNonOwned(m_table.get(), true);
        m_window.setVisible(true);
        m_window.toFront(true);
        // A cell takes the focus only once the window has it (X11 gives it later).
        for (int i = 0; i < 50 && (m_window.getPeer() == nullptr || !m_window.getPeer()->isFocused()); ++i)
        {
            // Asked for again on each round, with at most 50 rounds of 20 ms, so a display that
            // never gives the focus delays a test by about a second and does not hang it.
            m_window.grabKeyboardFocus();
            Pump(20);
        }
        Pump(100);  // late focus events of the window before
    }
    ~TableTest() override
    {
        // The window lets go of the table before the table is deleted. The model and the width
        // store, which the table was given as pointers, are members declared earlier and so
        // outlive it.
        m_window.clearContentComponent();
        m_table.reset();
    }

    Gemvane_File* Document() { return m_model.GetDocument(); }
    // A new document already has one voice, so the first call adds table row 1. GetInstance counts
    // from 1, which makes that same voice GetInstance(2).
    Gemvane_File_ObjectInstance* AddVoice()
    {
        Gemvane_File_Object* voices = Document()->GetObjectOfType(7);
        return Document()->ClearUndoAndAddInstance(voices, "Voice", nullptr);
    }
    // The type goes first because view names repeat between types: both Piece and Voice have a
    // "Basics" view. The wait at the end lets the table settle before a test looks up its cells.
    void Show(const char* type, const char* view)
    {
        m_table->SetObjectType(KxString(type), true);
        m_table->SetView(KxString(view));
        Pump();
    }
    // Null when the position is outside the grid, when the cell has no component, or when the
    // component is not a test cell. Fetch it again after a refresh or rebuild, since the old
    // component may be deleted.
    TestCell* At(int column, int row)
    {
        ComponentCell* cell = m_table->GetCell(column, row);
        return cell != nullptr ? dynamic_cast<TestCell*>(cell->GetComponent()) : nullptr;
    }
    // Hands the key straight to the cell, so the cell needs no focus. False means that there is no
    // test cell or that the record did not use the key.
    bool Key(int column, int row, int code, juce::ModifierKeys mods = {})
    {
        TestCell* cell = At(column, row);
        return cell != nullptr && cell->keyPressed(juce::KeyPress(code, mods, 0));
    }
    // Lists the visible columns in the order they are shown, which is what the user reads and not
    // the order of the ids.
    juce::StringArray Header()
    {
        juce::StringArray names;
        auto& header = m_table->GetTableBox().getHeader();
        for (int i = 0; i < header.getNumColumns(true); ++i)
            names.add(header.getColumnName(header.getColumnIdOfIndex(i, true)));
        return names;
    }
    // Takes a header column id, which is the grid column plus 1: the name is id 1 and the first
    // parameter, grid column 1, is id 2.
    int Width(int columnId) { return m_table->GetTableBox().getHeader().getColumnWidth(columnId); }

    static constexpr int kWidth = 700;
    // The order of these members matters. The model is built from the context and the observer, so
    // both come before it, and the table comes last because it points at the model and the widths.
    KxContext m_app{"Gemvane", false};
    Observer m_observer;
    GemvaneDocumentModel m_model;
    GemvaneColumnWidths m_widths;
    juce::DocumentWindow m_window{"table", juce::Colours::white, 0};
    std::unique_ptr<TestTable> m_table;
};

TEST(TableCellKind, EachKindGetsItsCell)
{
    struct Case
    {
        int32_t id;
        GemvaneCellClass cell;
        int32_t factor, referenced;
    };
    // Each line holds a parameter id, its cell class, the display factor and the referenced object
    // type. The factor is 1 except for id 80, which has 10, and the type is 0 unless the cell
    // lists instances of another object.
    const Case cases[] = {
        {3, GemvaneCellClass::kSingleLineText, 1, 0},    // Title
        {10, GemvaneCellClass::kSlider, 1, 0},           // Tempo
        {80, GemvaneCellClass::kSliderFactor, 10, 0},    // Mutation factor
        {43, GemvaneCellClass::kSliderPitch, 1, 0},      // Pitch
        {50, GemvaneCellClass::kToggleYesNo, 1, 0},      // Mute: a choice of 1 to 2
        {324, GemvaneCellClass::kComboBox, 1, 0},        // Length Units: another choice
        {48, GemvaneCellClass::kComboPatch, 1, 0},       // Patch
        {19, GemvaneCellClass::kComboRoots, 1, 0},       // Piece Roots
        {292, GemvaneCellClass::kComboMidiCC, 1, 0},     // User Envelope 1 MIDI CC
        {5, GemvaneCellClass::kRule, 1, 0},              // a harmony rule's value
        {72, GemvaneCellClass::kEnvelope, 1, 0},         // Tempo Envelope
        {26, GemvaneCellClass::kComboInstance, 1, 3},    // the piece's Harmony Rules
        {27, GemvaneCellClass::kComboInstance, 1, 5},    // Scale Rules
        {25, GemvaneCellClass::kComboInstance, 1, 2},    // Next Note Rules
        {63, GemvaneCellClass::kComboInstance, 1, 4},    // Rhythm Rules
        {41, GemvaneCellClass::kComboInstance, 1, 7},    // Follow Named Voice
        {69, GemvaneCellClass::kComboVoiceType, 1, 0},   // Voice Type
        {311, GemvaneCellClass::kMultiLineText, 1, 0},   // Notes
        {51, GemvaneCellClass::kMultiLineText, 1, 0},    // Patterns
        {313, GemvaneCellClass::kMultiLineText, 1, 0},   // Script_Start
    };
    for (const Case& c : cases)
    {
        const GemvaneCellChoice choice = GemvaneCellChoiceFor(ZnFindParameterRow(c.id));
        EXPECT_EQ(c.cell, choice.cellClass) << c.id;
        EXPECT_EQ(c.factor, choice.displayFactor) << c.id;
        EXPECT_EQ(c.referenced, choice.referencedType) << c.id;
    }
    // An invented row whose kind is changed below, so the mapping is tested with kinds that have
    // no cell of their own. These must fall back to the single-line text cell.
    ZnParameterRow odd{7, 9999, "odd", "", 0, 0, 0, false, nullptr};
    for (int32_t kind : {0, 1, 21, 99})
    {
        odd.kind = kind;
        EXPECT_EQ(GemvaneCellClass::kSingleLineText, GemvaneCellChoiceFor(&odd).cellClass) << kind;
    }
    // A choice from 1 to 2, like Mute above, gets the yes/no toggle. The same sort of choice from
    // 1 to 3 has one value too many for it and gets a combo box.
    odd.kind = 5;
    odd.minimum = 1;
    odd.maximum = 3;
    EXPECT_EQ(GemvaneCellClass::kComboBox, GemvaneCellChoiceFor(&odd).cellClass);
}

TEST_F(TableTest, AViewShowsTheNameAndTheShortLabelsOfItsParameters)
{
    EXPECT_EQ(0, m_table->GetRowCount()) << "no rows before a type is shown";
    // Two placeholder columns stand in the header until a type is chosen.
    EXPECT_EQ((juce::StringArray{"Name", "Parameter"}), Header());
    AddVoice();
    Show("Voice", "Basics");
    EXPECT_EQ((juce::StringArray{"Name", "Mute", "Patch", "Use Patch?", "MIDI Channel", "Voice Type", "Pitch",
                                 "Pitch Range", "Phrase Length", "Phrase Length Range", "Phrase Gaps",
                                 "Phrase Gaps Range", "Note Rest %"}),
              Header());
    EXPECT_EQ(7, m_table->GetObjectType());
    // This number is also the key under which the width store keeps the columns of this view.
    EXPECT_EQ(9, m_table->GetViewNumber());
    EXPECT_EQ(2, m_table->GetRowCount());
    // The name and twelve parameters make 13 columns, so 12 is the last valid column and 13 the
    // first one outside. With two voices, row 2 is outside in the same way.
    EXPECT_EQ(13, m_table->GetColumnCount());
    EXPECT_EQ(nullptr, m_table->GetCell(13, 0)) << "outside the grid";
    EXPECT_EQ(nullptr, m_table->GetCell(0, 2));

    // The piece's tempo view uses the short label "Envelope".
    Show("Piece", "Tempo");
    EXPECT_EQ((juce::StringArray{"Name", "Tempo", "Range", "Change?", "Envelope", "Envelope Range"}),
              Header());

    // An empty or unknown name changes nothing.
    m_table->SetObjectType(KxString(""), false);
    // The six columns and the single row of the Piece view must still be there after both calls.
    m_table->SetObjectType(KxString("Chord"), false);
    EXPECT_EQ(6, Header().size());
    EXPECT_EQ(1, m_table->GetRowCount());
}

TEST_F(TableTest, ColumnWidthsComeFromTheStoreThenFromTheRule)
{
    Show("Harmony Rule", "");
    // 700 - 120 = 580: the name column takes 100 and another 20 stay free.
    EXPECT_EQ(kWidth - 120, Width(2)) << "a single-parameter view";
    Show("Piece", "Basics");
    EXPECT_EQ(100, Width(1));
    // The same 580 shared by seven gives 82, as the integer division drops the rest.
    EXPECT_EQ((kWidth - 120) / 7, Width(2)) << "seven parameters share the width";
    Show("Voice", "Basics");
    EXPECT_EQ(50, Width(2)) << "Mute";
    // With twelve parameters the width is no longer shared out: Mute has its own 50 and this
    // column a fixed 100, so the columns together may be wider than the table.
    EXPECT_EQ(100, Width(3)) << "more than seven parameters";
    Show("Voice", "User Env 1 - Volume");
    EXPECT_EQ(100, Width(3)) << "User Envelope 1 MIDI CC in its view";
    // 700 - 400 - 20 = 280, what is left after four columns of 100 and the free 20.
    EXPECT_EQ(kWidth - 100 * 4 - 20, Width(5)) << "Volume takes the rest";

    // A stored width wins; the header's widths are stored for the view.
    m_widths.Clear();
    // The store counts parameters from 1 without the name column, so its column 3 is header id 4,
    // which is checked below.
    m_widths.SetColumnWidth(9, 3, 77);
    Show("Voice", "Basics");
    EXPECT_EQ(77, Width(4));
    Pump(100);
    // Nobody set this one: the rule gave Mute 50, and the table stored it along with the other
    // widths of the view.
    EXPECT_EQ(50, m_widths.GetColumnWidth(9, 1));
    // Header id 3 is column 2 in the store. The longer wait after it gives the table time to store
    // the new width.
    m_table->GetTableBox().getHeader().setColumnWidth(3, 140);
    Pump(100);
    EXPECT_EQ(140, m_widths.GetColumnWidth(9, 2));
    // The text form writes each width as view, column, width and a closing colon.
    EXPECT_NE(std::string::npos, m_widths.Format().find("9,2,140:"));
}

TEST_F(TableTest, UpAndDownWrapAroundAndCtrlKeysPassOn)
{
    Show("Voice", "Basics");
    // With a single voice the next row would be the same one, so the move reports false and the
    // key is left for others.
    EXPECT_FALSE(m_table->MoveRow(1)) << "one instance does not move";
    EXPECT_FALSE(Key(2, 0, juce::KeyPress::downKey));

    AddVoice();
    AddVoice();
    Show("Voice", "Basics");
    // Three voices give rows 0 to 2, so row 2 is the last.
    ASSERT_NE(nullptr, At(2, 2));
    m_table->SelectCell(2, 2);
    Pump();
    ASSERT_TRUE(At(2, 2)->hasKeyboardFocus(false)) << "the selected cell's component has the focus";
    // From row 2 the selection wraps to row 0, and the column stays at 2.
    EXPECT_TRUE(Key(2, 2, juce::KeyPress::downKey));
    Pump();
    EXPECT_EQ(0, m_table->GetSelectedRow()) << "Down on the last row selects the first";
    EXPECT_EQ(2, m_table->GetSelectedColumn());
    EXPECT_TRUE(At(2, 0)->hasKeyboardFocus(false));
    EXPECT_TRUE(Key(2, 0, juce::KeyPress::upKey));
    Pump();
    EXPECT_EQ(2, m_table->GetSelectedRow()) << "Up on the first row selects the last";
    // Neither Ctrl with an arrow nor a plain Left is used by the cell, and neither may move the
    // selection.
    EXPECT_FALSE(Key(2, 2, juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier)) << "Ctrl keys are never a cell's";
    EXPECT_FALSE(Key(2, 2, juce::KeyPress::leftKey));
    EXPECT_EQ(2, m_table->GetSelectedRow());

    // Clicking (focusing) another cell selects it.
    At(5, 1)->grabKeyboardFocus();
    Pump();
    EXPECT_EQ(5, m_table->GetSelectedColumn());
    EXPECT_EQ(1, m_table->GetSelectedRow());
    // Row 1 is the second voice, as instances count from 1.
    EXPECT_EQ(Document()->GetObjectOfType(7)->GetInstance(2), m_table->GetSelectedInstance());
    EXPECT_STREQ("Voice Type", m_table->GetSelectedParameterName().GetText());
}

TEST_F(TableTest, ComponentsAreReusedForTheSameValueAndNeverAfterARebuild)
{
    AddVoice();
    Show("Voice", "Basics");
    TestCell* patch = At(2, 1);
    ASSERT_NE(nullptr, patch);
    EXPECT_EQ(GemvaneCellClass::kComboPatch, patch->cellClass);
    // Showing the view may bind a cell more than once, so only the difference from this count is
    // checked.
    const int binds = patch->binds;
    // Held through a SafePointer, since this component is expected to be deleted by the update
    // below.
    juce::Component::SafePointer<juce::Component> name(At(0, 1));
    ASSERT_NE(nullptr, name.getComponent());

    m_table->GetTableBox().updateContent();
    EXPECT_EQ(patch, At(2, 1)) << "a cell that still shows the same value keeps its component";
    EXPECT_EQ(binds + 1, patch->binds) << "and is bound to its record again";
    EXPECT_EQ(nullptr, name.getComponent()) << "the name editor is made anew on every refresh";
    ASSERT_NE(nullptr, At(0, 1));

    // A copy, because the rebuild adds its new components to the same list and those must stay
    // alive.
    std::vector<juce::Component::SafePointer<juce::Component>> before = m_table->made;
    const int structures = m_observer.structures;
    m_table->RebuildAllCells();
    for (auto& old : before) EXPECT_EQ(nullptr, old.getComponent()) << "no component survives a rebuild";
    EXPECT_NE(nullptr, At(2, 1));
    // A whole rebuild sends one structure notification, not one for each cell.
    EXPECT_EQ(structures + 1, m_observer.structures);
}

TEST_F(TableTest, DefaultsResetValuesAndTheNameColumnMeansTheFirstParameter)
{
    Gemvane_File_ObjectInstance* second = AddVoice();
    Show("Voice", "Basics");
    Gemvane_File_ParameterInstance* mute = second->GetParameterInstanceById(50);
    Gemvane_File_ParameterInstance* pitch = second->GetParameterInstanceById(43);
    mute->SetValue("Yes");
    pitch->SetValue("70");
    // Emptied here so that the undo step found below can only come from resetting the parameter.
    Document()->GetUndoManager().Clear();

    At(0, 1)->grabKeyboardFocus();
    Pump();
    ASSERT_EQ(0, m_table->GetSelectedColumn());
    ASSERT_EQ(1, m_table->GetSelectedRow());
    // The name column has no parameter of its own, so commands act on grid column 1, here Mute.
    EXPECT_EQ(mute, m_table->GetSelectedParameterInstance()) << "grid column 1 of the selected row";
    m_table->DefaultSelectedParameter();
    EXPECT_STREQ("No", mute->GetValueText());
    EXPECT_STREQ("70", pitch->GetValueText());
    EXPECT_TRUE(Document()->GetUndoManager().CanUndo());
    // One entry, false: the cell was refreshed once and was not asked to rebuild its choices.
    EXPECT_EQ((std::vector<bool>{false}), At(1, 1)->refreshes) << "the cell shows the default";

    mute->SetValue("Yes");
    // Resets the whole row: Mute goes back to "No" and Pitch from 70 to 33, though the name column
    // is still selected.
    m_table->DefaultSelectedRow();
    EXPECT_STREQ("No", mute->GetValueText());
    EXPECT_STREQ("33", pitch->GetValueText());

    pitch->SetValue("70");
    // Column 6 is Pitch. The focus is on row 0 while the changed value is in row 1, so the check
    // below shows that the reset covers the column and not just the selected row.
    At(6, 0)->grabKeyboardFocus();
    Pump();
    m_table->DefaultSelectedColumn();
    EXPECT_STREQ("33", pitch->GetValueText());
}

TEST_F(TableTest, DeletingTheLastRowSelectsTheNewLastRow)
{
    AddVoice();
    Gemvane_File_ObjectInstance* third = AddVoice();
    Show("Voice", "Basics");
    At(3, 2)->grabKeyboardFocus();
    Pump();
    ASSERT_EQ(2, m_table->GetSelectedRow());
    const int structures = m_observer.structures;
    EXPECT_TRUE(m_table->DeleteInstance(KxString("Voice"), third));
    Pump();
    EXPECT_EQ(2, m_table->GetRowCount());
    // Rows 0 and 1 remain, so the selection moves from the deleted row 2 to row 1 and keeps its
    // column.
    EXPECT_EQ(1, m_table->GetSelectedRow());
    EXPECT_EQ(3, m_table->GetSelectedColumn());
    // Only a rise is required, since deleting may notify more than once.
    EXPECT_GT(m_observer.structures, structures);
    EXPECT_EQ(2, Document()->GetObjectOfType(7)->GetInstances().Count());
}

TEST_F(TableTest, NotesReachTheRowOfTheirInstanceOnly)
{
    Gemvane_File_ObjectInstance* second = AddVoice();
    Show("Voice", "Basics");
    NoteEventFeedback played;
    played.voiceInstance = second;
    TKxElementList<NoteEventFeedback> notes;
    // The events are local variables, so the list must not delete them.
    notes.SetOwnsElements(false);
    notes.Insert(&played);
    m_table->ShowNoteFeedback(notes);
    EXPECT_TRUE(At(0, 0)->notes.empty());
    ASSERT_EQ(1u, At(0, 1)->notes.size()) << "the voice's name cell lights";
    EXPECT_EQ(&played, At(0, 1)->notes[0]);

    // A note of a voice deleted meanwhile changes no cell.
    Gemvane_File_ObjectInstance* gone = AddVoice();
    Show("Voice", "Basics");
    NoteEventFeedback late;
    late.voiceInstance = gone;
    // Deleted in the document directly and not through the table's DeleteInstance, so the table
    // meets a note whose voice is gone.
    Document()->DeleteObjectInstance(gone);
    notes.Clear();
    notes.Insert(&late);
    m_table->ShowNoteFeedback(notes);
    for (int row = 0; row < m_table->GetRowCount(); ++row)
        for (int column = 0; column < m_table->GetColumnCount(); ++column)
        {
            TestCell* cell = At(column, row);
            // This includes the name cell of row 1 that took the first note: showing the view
            // again made new name cells, whose lists start empty.
            EXPECT_TRUE(cell == nullptr || cell->notes.empty()) << column << "," << row;
        }

    // On a rule view the rule cell takes the note; clearing reaches names and rules.
    Show("Harmony Rule", "");
    Gemvane_File_ObjectInstance* rule = Document()->GetObjectOfType(3)->GetInstance(1);
    NoteEventFeedback chord;
    chord.harmonyRule = rule;
    notes.Clear();
    notes.Insert(&chord);
    m_table->ShowNoteFeedback(notes);
    ASSERT_EQ(1u, At(1, 0)->notes.size());
    EXPECT_TRUE(At(0, 0)->notes.empty());
    // Unlike a note, which goes to one row's cell, clearing sends null to the name cell as well as
    // the rule cell.
    m_table->ClearNoteFeedback();
    EXPECT_EQ(nullptr, At(1, 0)->notes.back());
    EXPECT_EQ(nullptr, At(0, 0)->notes.back());
    // Emptied before the last events it points at go out of scope.
    notes.Clear();
}

TEST_F(TableTest, EnvelopeCellsGetThePlayPosition)
{
    Show("Piece", "Tempo");
    // Column 4 of the tempo view is the envelope, after the name, Tempo, Range and Change?.
    TestCell* envelope = At(4, 0);
    ASSERT_NE(nullptr, envelope);
    EXPECT_EQ(GemvaneCellClass::kEnvelope, envelope->cellClass);
    m_table->SetEnvelopePosition(42);
    EXPECT_EQ(42, envelope->position);
    // -1 is the test cell's starting value, so the position was never passed to it.
    EXPECT_EQ(-1, At(1, 0)->position) << "only envelope cells";
}

TEST_F(TableTest, ReferenceAndMuteCellsRebuildTheirChoices)
{
    Show("Voice", "Rules");
    const int structures = m_observer.structures;
    m_table->RefreshReferenceCells();
    // One entry, true: the cell was asked to rebuild its list of choices, not just to show its
    // value again.
    EXPECT_EQ((std::vector<bool>{true}), At(2, 0)->refreshes) << "Harmony Rules";
    EXPECT_TRUE(At(7, 0)->refreshes.empty()) << "Voice Root lists no instances";
    EXPECT_EQ(structures + 1, m_observer.structures);
    m_table->RefreshMuteCells();
    // A single entry also shows that refreshing the reference cells left the Mute cell alone.
    EXPECT_EQ((std::vector<bool>{true}), At(1, 0)->refreshes);
}

TEST_F(TableTest, WithoutCellComponentsTheValuesArePainted)
{
    // Has to come before Show, which creates the cells.
    m_table->withComponents = false;
    Gemvane_File_ObjectInstance* voice = Document()->GetObjectOfType(7)->GetInstance(1);
    voice->GetParameterInstanceById(50)->SetValue("Yes");
    Show("Voice", "Basics");
    m_table->GetTableBox().selectRow(0);
    Pump();
    const juce::Image image = m_table->createComponentSnapshot(m_table->getLocalBounds());
    juce::PNGImageFormat png;
    // The picture is kept for looking at by eye. If the file cannot be opened, the checks below
    // still run on the image in memory.
    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile("table_painted.png"));
    if (out.openedOk())
    {
        // JUCE opens an existing file at its end, so without going back and truncating, a second
        // run would append its picture to the old one.
        out.setPosition(0);
        out.truncate();
        png.writeImageToStream(image, out);
    }
    // The selected row's background, and dark text pixels in the name and Mute cells.
    const int rowY = m_table->GetTableBox().getHeader().getHeight() + 2;
    // x = 95 is near the right edge of the 100-wide name column, past the short name, so the pixel
    // shows plain background.
    EXPECT_EQ(juce::Colour(0xffadd8e6), image.getPixelAt(95, rowY));
    // There is only one voice, so 40 pixels further down lies below the last row.
    EXPECT_EQ(juce::Colours::white, image.getPixelAt(300, rowY + 40)) << "a light ground under the rows";
    // One dark pixel in the strip is enough. This shows that text was drawn there, without
    // depending on the font.
    auto darkIn = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = rowY; y < rowY + 18; ++y)
                if (image.getPixelAt(x, y).getBrightness() < 0.3f) return true;
        return false;
    };
    EXPECT_TRUE(darkIn(3, 60)) << "the instance name";
    // The Mute column starts at x = 100, after the name column, so its text is looked for from
    // 102.
    EXPECT_TRUE(darkIn(102, 130)) << "\"Yes\" in the Mute column";
    EXPECT_EQ(nullptr, m_table->GetCell(1, 0)->GetComponent());
    EXPECT_EQ(voice->GetParameterInstanceById(50), m_table->GetCell(1, 0)->GetParameterInstance())
        << "the record carries its value for the commands";
}
}  // namespace gemvane_table_test
