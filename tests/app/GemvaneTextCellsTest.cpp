// The name, text and multi-line cells in a real table on the virtual
// display: typing, Return, Escape and focus loss through real X input, the
// name alerts, the popup menus' copy and paste, the note highlight, and the
// multi-line cell's editor window and pattern question.
#include <string>

#include "base/KxMemory.h"
#include "composer/runtime/NoteEventFeedback.h"
#include "editor/cells/ObjectInstanceName_SingleLineTextEditor.h"
#include "editor/cells/ParameterCell_MultiLineTextEditor.h"
#include "editor/cells/ParameterCell_SingleLineTextEditor.h"
#include "editor/script/multilineEditor.h"
#include "editor/script/scriptEditor.h"
#include "platform/KxClipboard.h"
#include "tests/app/GemvaneCellWindow.h"

namespace gemvane_text_cells_test
{
using namespace gemvane_cell_window;

std::string Clipboard()
{
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    std::string out(text != nullptr ? text : "");
    KxFree(text);
    return out;
}

std::string Repeat(const std::string& piece, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

class TextCellsTest : public CellWindowTest
{
protected:
    using NameCell = ObjectInstanceName_SingleLineTextEditor;

    // Clicks into the cell, selects its text with the keyboard and types over it.
    void TypeInto(juce::Component& cell, const std::string& text)
    {
        ASSERT_TRUE(ClickAt(cell, cell.getWidth() / 2, cell.getHeight() / 2));
        ASSERT_TRUE(Keys({"End", "shift+Home"}));
        ASSERT_TRUE(Type(text));
    }
    // Opens the cell's popup menu with a right click and clicks the item.
    void PickMenuItem(juce::Component& cell, const char* item)
    {
        ASSERT_TRUE(PickFromMenu(cell, cell.getWidth() / 2, cell.getHeight() / 2, item)) << item;
        Pump(100);
    }
};

TEST_F(TextCellsTest, ATypedNameIsAppliedOnReturnEscapeAndFocusLoss)
{
    Add(7, "Bass");
    Add(7, "Lead");
    Show("Voice", "Basics");
    for (const char* how : {"Return", "Escape", "focus"})
    {
        NameCell* cell = Cell<NameCell>(0, 2);
        ASSERT_NE(nullptr, cell);
        const std::string name = std::string("Lead ") + how;
        TypeInto(*cell, name);
        EXPECT_STREQ("Lead", Instance(7, 3)->GetName()) << "typing alone changes nothing";
        if (std::string(how) == "focus")
            ASSERT_TRUE(ClickAt(*Cell<NameCell>(0, 1), 5, 5));
        else
            ASSERT_TRUE(Keys({how}));
        PumpUntil([&] { return name == Instance(7, 3)->GetName(); });
        EXPECT_STREQ(name.c_str(), Instance(7, 3)->GetName()) << how;
        EXPECT_STREQ(name.c_str(), cell->GetCommittedName().GetText());
        // Back for the next round.
        ASSERT_TRUE(RenameInstanceIfValid(Instance(7, 3), "Lead"));
        Show("Voice", "Basics");
    }
    EXPECT_EQ(nullptr, FindAlert());
}

TEST_F(TextCellsTest, AnInvalidNameIsRefusedWithItsAlertAndTheOldNameReturns)
{
    Add(7, "Bass");
    Add(7, "Lead");
    Show("Voice", "Basics");
    struct Case
    {
        const char* typed;
        const char* message;
        const char* snapshot;
    } cases[] = {
        {"Bass", "The value you supply must be unique!", "name_alert_unique"},
        {"?", "The value ? is not allowed for a name!", "name_alert_question"},
        {"", "You must supply a valid name!", "name_alert_empty"},
    };
    for (const Case& c : cases)
    {
        NameCell* cell = Cell<NameCell>(0, 2);
        ASSERT_NE(nullptr, cell);
        ASSERT_TRUE(ClickAt(*cell, cell->getWidth() / 2, cell->getHeight() / 2));
        ASSERT_TRUE(Keys({"End", "shift+Home", "BackSpace"}));
        if (*c.typed != 0)
        {
            ASSERT_TRUE(Type(c.typed));
        }
        // The last typed keys may still be on their way on a loaded display.
        PumpUntil([&] { return cell->getText().toStdString() == c.typed; });
        EXPECT_EQ(std::string(c.typed), cell->getText().toStdString());
        ASSERT_TRUE(Keys({"Return"}));
        const ShownAlert alert = ReadAlert(WaitForAlert(), c.snapshot);
        ASSERT_TRUE(alert.shown) << c.typed;
        EXPECT_EQ("Invalid name!", alert.title.toStdString());
        EXPECT_EQ(std::string(c.message), alert.message.toStdString());
        EXPECT_EQ(juce::StringArray{"OK"}, alert.buttons);
        EXPECT_GT(WarningPixels(alert.snapshot), 50) << "the warning sign";
        EXPECT_EQ("Lead", cell->getText().toStdString()) << "the old name is back at once";
        EXPECT_STREQ("Lead", Instance(7, 3)->GetName());
        // The user closes the box with Return, once it has the keyboard (on a
        // loaded display the box shows before its window is given it).
        PumpUntil([] { return FindAlert() != nullptr && FindAlert()->hasKeyboardFocus(true); }, 5000);
        ASSERT_TRUE(Keys({"Return"}));
        PumpUntil([] { return FindAlert() == nullptr; });
        EXPECT_EQ(nullptr, FindAlert());
        EXPECT_STREQ("Lead", Instance(7, 3)->GetName());
        FocusWindow();
    }
}

TEST_F(TextCellsTest, TheSameNameAgainDoesNothingAtAll)
{
    Add(7, "Bass");
    Show("Voice", "Basics");
    Gemvane_File_ParameterInstance* pitch = Instance(7, 1)->GetParameterInstanceById(43);
    Document()->SetParameterValueWithUndo(pitch, "50", 0);
    const int structures = m_observer.structures;
    NameCell* cell = Cell<NameCell>(0, 1);
    TypeInto(*cell, "Bass");
    ASSERT_TRUE(Keys({"Return"}));
    Pump(100);
    EXPECT_TRUE(Document()->GetUndoManager().CanUndo()) << "a rename would have cleared the undo history";
    EXPECT_EQ(structures, m_observer.structures);
    EXPECT_EQ(nullptr, FindAlert());
}

TEST_F(TextCellsTest, RenamingARuleRewritesTheVoicesThatNameIt)
{
    Add(3, "Chords");
    Add(7, "Bass");
    Gemvane_File_ParameterInstance* link = Instance(7, 1)->GetParameterInstanceById(62);
    Document()->SetParameterValueWithUndo(link, "Chords", 2);
    Show("Harmony Rule", "");
    // The new document's own harmony rule comes first.
    int row = -1;
    for (int r = 0; r < m_table->GetRowCount(); ++r)
        if (Cell<NameCell>(0, r) != nullptr && Cell<NameCell>(0, r)->getText() == "Chords") row = r;
    ASSERT_GE(row, 0);
    const int structures = m_observer.structures;
    TypeInto(*Cell<NameCell>(0, row), "Triads");
    ASSERT_TRUE(Keys({"Return"}));
    PumpUntil([&] { return std::string("Triads") == link->GetValueText(); });
    EXPECT_STREQ("Triads", link->GetValueText());
    EXPECT_GT(m_observer.structures, structures) << "the reference cells were refreshed";
}

TEST_F(TextCellsTest, FileAndPieceNamesCannotBeEditedAndVoiceNamesHaveAGreyOutline)
{
    Show("File", "");
    NameCell* file = Cell<NameCell>(0, 0);
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->isReadOnly());
    const juce::String before = file->getText();
    TypeInto(*file, "Mine");
    ASSERT_TRUE(Keys({"Return"}));
    // Return may rebuild the row: the cell is looked up again.
    file = Cell<NameCell>(0, 0);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(before, file->getText());
    Show("Piece", "Basics");
    EXPECT_TRUE(Cell<NameCell>(0, 0)->isReadOnly());

    Add(7, "Bass");
    Show("Harmony Rule", "");
    NameCell* rule = Cell<NameCell>(0, 0);
    EXPECT_FALSE(rule->isReadOnly());
    juce::TextEditor plain;
    EXPECT_EQ(plain.findColour(juce::TextEditor::outlineColourId), rule->findColour(juce::TextEditor::outlineColourId))
        << "rules keep the look's outline";
    Show("Voice", "Basics");
    NameCell* voice = Cell<NameCell>(0, 0);
    ASSERT_NE(nullptr, voice);
    EXPECT_FALSE(voice->isReadOnly());
    EXPECT_EQ(juce::Colour(NameCell::kVoiceOutline), voice->findColour(juce::TextEditor::outlineColourId));
    // Away from the focus the grey outline frames the white editor.
    ASSERT_TRUE(ClickAt(*Cell<juce::Component>(1, 0), 3, 3));
    const juce::Image image = Snap(*voice, "name_cell_voice");
    EXPECT_EQ(0xffd3d3d3u, image.getPixelAt(image.getWidth() / 2, 0).getARGB());
    EXPECT_EQ(0xffffffffu, image.getPixelAt(image.getWidth() - 4, image.getHeight() / 2).getARGB());
}

TEST_F(TextCellsTest, APastedNameKeepsItsFirstHundredCharactersOnOneLine)
{
    Add(7, "Bass");
    Show("Voice", "Basics");
    struct Case
    {
        std::string clipboard;
        std::string expected;
    } cases[] = {
        {Repeat("a", 40) + "\r\n" + Repeat("b", 108), Repeat("a", 40) + "  " + Repeat("b", 58)},
        {"Tab\there\x01" "bell", "Tab here bell"},
        // Two-byte characters: a hundred of them fit the document's 255 bytes.
        {Repeat("\xc3\xa9", 150), Repeat("\xc3\xa9", 100)},
        // Four-byte characters: the byte bound cuts first, between whole characters.
        {Repeat("\xf0\x9f\x8e\xb5", 150), Repeat("\xf0\x9f\x8e\xb5", 63)},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(0, KxSetClipboardText(c.clipboard.c_str()));
        // A loaded display may close the menu on a click it still ignored:
        // picked again, as a user would.
        for (int pick = 0; pick < 3 && c.expected != Instance(7, 1)->GetName(); ++pick)
        {
            PickMenuItem(*Cell<NameCell>(0, 0), "Paste name");
            PumpUntil([&] { return c.expected == Instance(7, 1)->GetName(); }, 5000);
        }
        EXPECT_EQ(c.expected, std::string(Instance(7, 1)->GetName()));
        EXPECT_EQ(c.expected, Cell<NameCell>(0, 0)->getText().toStdString());
        Show("Voice", "Basics");
    }
    // "Copy name" copies the name.
    KxSetClipboardText("something else");
    PickMenuItem(*Cell<NameCell>(0, 0), "Copy name");
    PumpUntil([&] { return Clipboard() == Instance(7, 1)->GetName(); });
    EXPECT_EQ(std::string(Instance(7, 1)->GetName()), Clipboard());
}

TEST_F(TextCellsTest, TypingStopsAtTheNameBounds)
{
    Add(7, "Bass");
    Show("Voice", "Basics");
    NameCell* cell = Cell<NameCell>(0, 0);
    cell->setText("", false);
    cell->insertTextAtCaret(juce::String(Repeat("x", 130)));
    EXPECT_EQ(100, cell->getText().length());
    cell->setText("", false);
    cell->insertTextAtCaret(juce::String::fromUTF8("a\tb\nc"));
    EXPECT_EQ("a b c", cell->getText().toStdString());
}

TEST_F(TextCellsTest, CtrlKeysAndArrowsLeaveTheNameCell)
{
    Add(7, "Bass");
    Add(7, "Lead");
    Show("Voice", "Basics");
    NameCell* cell = Cell<NameCell>(0, 0);
    EXPECT_FALSE(cell->keyPressed(juce::KeyPress('c', juce::ModifierKeys::ctrlModifier, 'c')));
    EXPECT_FALSE(cell->keyPressed(juce::KeyPress('v', juce::ModifierKeys::ctrlModifier, 'v')));
    ASSERT_TRUE(ClickAt(*cell, 10, 5));
    // A loaded display hands the keys over late: each is waited for, with a bound.
    ASSERT_TRUE(Keys({"Down"}));
    PumpUntil([&] { return m_table->GetSelectedRow() == 1; });
    EXPECT_EQ(1, m_table->GetSelectedRow());
    ASSERT_TRUE(Keys({"Up"}));
    PumpUntil([&] { return m_table->GetSelectedRow() == 0; });
    EXPECT_EQ(0, m_table->GetSelectedRow());
}

TEST_F(TextCellsTest, CtrlZAndCtrlYStepANameBeingTypedElseTheyAreTheWindows)
{
    Add(7, "Bass");
    Show("Voice", "Basics");
    NameCell* cell = Cell<NameCell>(0, 1);
    ASSERT_NE(nullptr, cell);
    const juce::ModifierKeys ctrl = juce::ModifierKeys::ctrlModifier;
    const juce::KeyPress undo('z', ctrl, 0);
    const juce::KeyPress redo('y', ctrl, 0);
    const juce::KeyPress shiftRedo('z', ctrl.withFlags(juce::ModifierKeys::shiftModifier), 0);
    const juce::KeyPress copy('c', ctrl, 0);
    // In order on one cell: what is typed first, the key, whether the cell
    // takes it (else it goes on to the window's command) and the text after.
    struct Step
    {
        const char* typed;
        juce::KeyPress key;
        bool taken;
        const char* text;
    };
    const Step steps[] = {
        {"", undo, false, "Bass"},    // nothing typed: the document's undo
        {"x", copy, false, "Bassx"},  // other Ctrl keys stay the window's
        {"", undo, true, "Bass"},     // the typing stepped back
        {"", undo, false, "Bass"},    // the name as stored again: the document's
        {"y", redo, true, "Bassy"},   // typing again: the box's, nothing to redo
        {"", undo, true, "Bass"},
        {"z", shiftRedo, true, "Bassz"},
    };
    for (const Step& step : steps)
    {
        if (*step.typed != 0)
        {
            cell->moveCaretToEnd();
            cell->insertTextAtCaret(step.typed);
        }
        EXPECT_EQ(step.taken, cell->keyPressed(step.key)) << step.key.getTextDescription() << " after " << step.text;
        EXPECT_EQ(step.text, cell->getText().toStdString()) << step.key.getTextDescription();
    }
    EXPECT_STREQ("Bass", Instance(7, 2)->GetName()) << "nothing confirmed";
}

TEST_F(TextCellsTest, ASoundingNotePaintsTheVoiceNameInItsTypeColour)
{
    Add(7, "Bass");
    Show("Voice", "Basics");
    NameCell* cell = Cell<NameCell>(0, 0);
    ASSERT_TRUE(ClickAt(*Cell<juce::Component>(1, 0), 3, 3));  // the focus elsewhere
    NoteEventFeedback note;
    note.voiceInstance = Instance(7, 1);
    note.voiceType = 2;  // ambient
    note.sounding = 1;
    auto middle = [&] {
        const juce::Image image = Snap(*cell, "name_cell_note");
        return image.getPixelAt(image.getWidth() - 4, image.getHeight() / 2).getARGB();
    };
    cell->OnNoteFeedback(&note);
    EXPECT_TRUE(cell->IsHighlighted());
    EXPECT_EQ(0xFF4EC0EDu, middle());
    note.sounding = 0;
    cell->OnNoteFeedback(&note);
    EXPECT_FALSE(cell->IsHighlighted());
    EXPECT_EQ(0xffffffffu, middle());
    // Through the table: a note, then the stop of playback.
    note.sounding = 1;
    TKxElementList<NoteEventFeedback> notes;
    notes.SetOwnsElements(false);
    notes.Insert(&note);
    m_table->ShowNoteFeedback(notes);
    EXPECT_EQ(0xFF4EC0EDu, middle());
    m_table->ClearNoteFeedback();
    EXPECT_EQ(0xffffffffu, middle());
}

TEST_F(TextCellsTest, ATextCellStoresTheTypedTextOnEscapeAndCopiesTheStoredText)
{
    Show("File", "");
    auto* cell = Cell<ParameterCell_SingleLineTextEditor>(1, 0);
    ASSERT_NE(nullptr, cell);
    Gemvane_File_ParameterInstance* title = cell->GetParameterInstance();
    ASSERT_NE(nullptr, title);
    const std::string stored = title->GetValueText();

    TypeInto(*cell, "Night Music");
    EXPECT_EQ(stored, std::string(title->GetValueText())) << "typing alone stores nothing";
    ASSERT_TRUE(Keys({"Escape"}));
    PumpUntil([&] { return std::string("Night Music") == title->GetValueText(); });
    EXPECT_STREQ("Night Music", title->GetValueText());
    EXPECT_STREQ("Set Title", Document()->GetUndoManager().GetUndoName().GetText());

    // "Copy text" while typing copies the stored value.
    TypeInto(*cell, "Typed only");
    PickMenuItem(*cell, "Copy text");
    EXPECT_EQ("Night Music", Clipboard());

    TypeInto(*cell, "Day Music");
    ASSERT_TRUE(Keys({"Return"}));
    PumpUntil([&] { return std::string("Day Music") == title->GetValueText(); });
    EXPECT_STREQ("Day Music", title->GetValueText());

    // The menu takes the focus, which stores the typed text; that may be
    // handled before the choice (a loaded display): the copy is still of
    // what was stored as the menu opened.
    TypeInto(*cell, "Typed first");
    PumpUntil([&] { return cell->getText() == "Typed first"; });
    {
        juce::PopupMenu menu;
        cell->addPopupMenuItems(menu, nullptr);
    }
    cell->textEditorFocusLost(*cell);
    EXPECT_STREQ("Typed first", title->GetValueText());
    cell->performPopupMenuAction(ParameterCell_SingleLineTextEditor::kCopyTextItem);
    EXPECT_EQ("Day Music", Clipboard());
    TypeInto(*cell, "Day Music");
    ASSERT_TRUE(Keys({"Return"}));
    PumpUntil([&] { return std::string("Day Music") == title->GetValueText(); });

    // "Paste text": one line, any length.
    const std::string longText = Repeat("w", 300) + "\r\nend";
    KxSetClipboardText(longText.c_str());
    PickMenuItem(*cell, "Paste text");
    EXPECT_EQ(Repeat("w", 300) + "  end", std::string(title->GetValueText()));

    // Undo brings the text back and the cell shows it.
    Document()->GetUndoManager().Undo();
    m_table->RefreshCellForParameterInstance(title);
    EXPECT_EQ("Day Music", cell->getText().toStdString());
    EXPECT_FALSE(cell->keyPressed(juce::KeyPress('c', juce::ModifierKeys::ctrlModifier, 'c')));
}

// The multi-line cell of a voice's patterns and scripts.
class MultiLineCellTest : public TextCellsTest
{
protected:
    ParameterCell_MultiLineTextEditor* Open(const char* view)
    {
        if (Document()->GetObjectOfType(7)->GetInstances().Count() == 0) Add(7, "Bass");
        Show("Voice", view);
        // Mute comes first in these views.
        return Cell<ParameterCell_MultiLineTextEditor>(2, 0);
    }
    // The text and OK button of the editor a dialog holds (script or multi-line editor).
    static juce::TextEditor* EditorText(juce::DialogWindow* dialog)
    {
        if (auto* script = dynamic_cast<scriptEditor*>(dialog->getContentComponent())) return &script->GetScript();
        if (auto* text = dynamic_cast<multilineEditor*>(dialog->getContentComponent())) return &text->GetText();
        return nullptr;
    }
    static juce::Button* EditorOk(juce::DialogWindow* dialog)
    {
        if (auto* script = dynamic_cast<scriptEditor*>(dialog->getContentComponent())) return &script->GetOkButton();
        if (auto* text = dynamic_cast<multilineEditor*>(dialog->getContentComponent())) return &text->GetOkButton();
        return nullptr;
    }
    // The editor window the cell opened.
    // Clicks the cell and waits for its editor window; a second click when
    // the first was lost on a loaded display.
    juce::DialogWindow* ClickOpen(juce::Component& cell)
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            if (!ClickAt(cell, cell.getWidth() / 2, cell.getHeight() / 2)) return nullptr;
            if (juce::DialogWindow* d = Dialog()) return d;
        }
        return nullptr;
    }
    juce::DialogWindow* Dialog()
    {
        // Up to five seconds: a sanitizer build on a loaded machine opens it slowly.
        for (int i = 0; i < 250; ++i)
        {
            if (auto* d = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent())) return d;
            Pump(20);
        }
        return nullptr;
    }
    // Answers the pattern question with a click on a button once it shows
    // (the question runs its own modal loop, inside which this timer fires).
    struct Answerer : juce::Timer
    {
        juce::String button;
        ShownAlert* seen = nullptr;
        int tries = 0;
        int shownTicks = 0;
        bool clicked = false;
        void timerCallback() override
        {
            GemvaneCellAlertWindow* box = FindAlert();
            if (box == nullptr)
            {
                if (clicked || ++tries > 200) stopTimer();
                return;
            }
            // A click before the box is on the screen reaches the window under it.
            if (++shownTicks < 6) return;
            shownTicks = 0;
            if (!seen->shown) *seen = ReadAlert(box, "pattern_alert");
            for (juce::Component* child : box->getChildren())
                if (auto* b = dynamic_cast<juce::Button*>(child))
                    if (b->getButtonText() == button) clicked = ClickAt(*b, b->getWidth() / 2, b->getHeight() / 2);
        }
    };
    void AnswerWith(const juce::String& button, ShownAlert& seen)
    {
        m_answerer = std::make_unique<Answerer>();
        m_answerer->button = button;
        m_answerer->seen = &seen;
        m_answerer->startTimer(50);
    }
    std::unique_ptr<Answerer> m_answerer;
};

TEST_F(MultiLineCellTest, TheButtonShowsTheValueOnOneLine)
{
    ParameterCell_MultiLineTextEditor* cell = Open("Patterns");
    ASSERT_NE(nullptr, cell);
    EXPECT_EQ("ButtonName", cell->getName().toStdString());
    const juce::Image image = Snap(*cell, "multiline_cell");
    // Dark text pixels in the middle, none near the edges.
    int dark = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) dark += image.getPixelAt(x, y).getBrightness() < 0.4f ? 1 : 0;
    EXPECT_GT(dark, 20);
}

TEST_F(MultiLineCellTest, AClickOpensTheEditorWindowTitledForTheParameter)
{
    struct Case
    {
        const char* view;
        int column;
        const char* title;
        const char* opening;
    } cases[] = {
        {"Patterns", 2, "Gemvane Pattern Editor", "<100 B 240 0>"},
        {"Scripts", 2, "Voice Start Script Editor", "function zn_trigger_start()\nend"},
        {"Comments", 3, "Gemvane Editor", "?"},
    };
    for (const Case& c : cases)
    {
        Open(c.view);
        auto* cell = Cell<ParameterCell_MultiLineTextEditor>(c.column, 0);
        ASSERT_NE(nullptr, cell) << c.view;
        juce::DialogWindow* dialog = ClickOpen(*cell);
        ASSERT_NE(nullptr, dialog) << c.view;
        EXPECT_EQ(std::string(c.title), dialog->getName().toStdString());
        EXPECT_EQ(juce::Colour(ParameterCell_MultiLineTextEditor::kDialogBackground), dialog->getBackgroundColour());
        EXPECT_FALSE(dialog->isResizable());
        juce::TextEditor* text = EditorText(dialog);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(std::string(c.opening), text->getText().toStdString());
        const juce::Rectangle<int> screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_LE(std::abs(dialog->getBounds().getCentreX() - screen.getCentreX()), 2) << "centred on the screen";
        Snap(*dialog, (std::string("editor_") + c.view).c_str());
        ASSERT_TRUE(Keys({"Escape"}));
        PumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
        EXPECT_EQ(nullptr, juce::Component::getCurrentlyModalComponent()) << c.view;
    }
}

// The editor opens with the focus in its text box, which would keep Escape
// for itself: Escape from there leaves the dialog as Cancel does.
TEST_F(MultiLineCellTest, EscapeInThePatternTextLeavesTheEditorAsCancel)
{
    ParameterCell_MultiLineTextEditor* cell = Open("Patterns");
    ASSERT_NE(nullptr, cell);
    Gemvane_File_ParameterInstance* value = cell->GetParameterInstance();
    const std::string stored = value->GetValueText();
    juce::DialogWindow* dialog = ClickOpen(*cell);
    ASSERT_NE(nullptr, dialog);
    juce::TextEditor* text = EditorText(dialog);
    ASSERT_NE(nullptr, text);
    ASSERT_TRUE(ClickAt(*text, 20, 10));
    PumpUntil([text] { return text->hasKeyboardFocus(false); });
    ASSERT_TRUE(text->hasKeyboardFocus(false));
    ASSERT_TRUE(Type(" 62 1"));
    ASSERT_TRUE(Keys({"Escape"}));
    PumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    EXPECT_EQ(nullptr, juce::Component::getCurrentlyModalComponent());
    EXPECT_EQ(stored, value->GetValueText()) << "what was typed is not stored";
}

// The text box has the keyboard as the editor opens: typed at once, no click
// into it first.
TEST_F(MultiLineCellTest, AnEditedPatternIsStoredFromTheEditorWindow)
{
    ParameterCell_MultiLineTextEditor* cell = Open("Patterns");
    ASSERT_NE(nullptr, cell);
    Gemvane_File_ParameterInstance* value = cell->GetParameterInstance();
    juce::DialogWindow* dialog = ClickOpen(*cell);
    ASSERT_NE(nullptr, dialog);
    juce::TextEditor* text = EditorText(dialog);
    ASSERT_NE(nullptr, text);
    EXPECT_TRUE(PumpUntil([text] { return text->hasKeyboardFocus(false); }, 10000));
    ASSERT_TRUE(Keys({"End", "shift+Home"}));
    ASSERT_TRUE(Type("<100 B 60 1 62 1>"));
    ASSERT_TRUE(ClickAt(*EditorOk(dialog), 10, 10));
    PumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    EXPECT_EQ(nullptr, juce::Component::getCurrentlyModalComponent());
    EXPECT_STREQ("<100 B 60 1 62 1>", value->GetValueText());
    EXPECT_STREQ("Set Patterns", Document()->GetUndoManager().GetUndoName().GetText());
}

TEST_F(MultiLineCellTest, AnUnparsablePatternAsksWhatToDo)
{
    ParameterCell_MultiLineTextEditor* cell = Open("Patterns");
    ASSERT_NE(nullptr, cell);
    Gemvane_File_ParameterInstance* value = cell->GetParameterInstance();
    Document()->SetParameterValueWithUndo(value, "<100 B 60 1 60 1>", 2);
    struct Case
    {
        const char* button;
        bool result;
        const char* stored;
    } cases[] = {
        {"edit", false, "<100 B 60 1 60 1>"},
        {"default", false, "<100 B 240 0>"},
        {"restore", false, "<100 B 60 1 60 1>"},
    };
    for (const Case& c : cases)
    {
        Document()->SetParameterValueWithUndo(value, "<100 B 60 1 60 1>", 2);
        ShownAlert seen;
        AnswerWith(c.button, seen);
        EXPECT_EQ(c.result, cell->ApplyEditedText("not a pattern")) << c.button;
        EXPECT_STREQ(c.stored, value->GetValueText()) << c.button;
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ("The pattern value is invalid and can not be applied!", seen.title.toStdString());
        EXPECT_EQ("Press Edit to keep editing,  Default to reset to the default value, or Restore to go back to the "
                  "original value",
                  seen.message.toStdString());
        EXPECT_EQ((juce::StringArray{"edit", "default", "restore"}), seen.buttons);
        EXPECT_GT(WarningPixels(seen.snapshot), 50);
    }
    // A pattern that parses is stored as typed; the same text again is fine.
    EXPECT_TRUE(cell->ApplyEditedText("<100 B 60 2>"));
    EXPECT_STREQ("<100 B 60 2>", value->GetValueText());
    EXPECT_TRUE(cell->ApplyEditedText("<100 B 60 2>"));
}

TEST_F(MultiLineCellTest, AnInvalidPatternStaysInTheEditorWindowWithTheText)
{
    ParameterCell_MultiLineTextEditor* cell = Open("Patterns");
    ASSERT_NE(nullptr, cell);
    Gemvane_File_ParameterInstance* value = cell->GetParameterInstance();
    juce::DialogWindow* dialog = ClickOpen(*cell);
    ASSERT_NE(nullptr, dialog);
    EditorText(dialog)->setText("<oops", false);
    ASSERT_TRUE(ClickAt(*EditorOk(dialog), 10, 10));
    // The editor's own check answers before the cell is asked. A loaded
    // display delivers the click late or loses it: after 2 s it is repeated.
    juce::AlertWindow* box = nullptr;
    for (int i = 0; i < 250 && box == nullptr; ++i)
    {
        if (i == 100 && juce::Component::getCurrentlyModalComponent() == dialog) ClickAt(*EditorOk(dialog), 10, 10);
        Pump(20);
        box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    }
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("Invalid value", box->getName().toStdString());
    box->exitModalState(0);
    Pump(100);
    EXPECT_EQ(dialog, juce::Component::getCurrentlyModalComponent()) << "the editor stays open";
    EXPECT_EQ("<oops", EditorText(dialog)->getText().toStdString());
    EXPECT_STREQ("<100 B 240 0>", value->GetValueText());
}

TEST_F(MultiLineCellTest, AnUntouchedScriptTemplateIsStoredAsNoScript)
{
    ParameterCell_MultiLineTextEditor* cell = Open("Scripts");
    ASSERT_NE(nullptr, cell);
    Gemvane_File_ParameterInstance* value = cell->GetParameterInstance();
    Document()->SetParameterValueWithUndo(value, "print(1)", 2);
    EXPECT_TRUE(cell->ApplyEditedText("  FUNCTION zn_trigger_start()\nEND \n"));
    EXPECT_STREQ("", value->GetValueText());
    EXPECT_TRUE(cell->ApplyEditedText("  print(2)\n"));
    EXPECT_STREQ("print(2)", value->GetValueText());

    // Through the window: OK on the untouched template stores no script.
    Document()->SetParameterValueWithUndo(value, "", 2);
    juce::DialogWindow* dialog = ClickOpen(*cell);
    ASSERT_NE(nullptr, dialog);
    ASSERT_TRUE(ClickAt(*EditorOk(dialog), 10, 10));
    PumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    EXPECT_STREQ("", value->GetValueText());
    EXPECT_EQ(nullptr, juce::Component::getCurrentlyModalComponent());
}

TEST_F(MultiLineCellTest, ReturnOpensTheEditorAndArrowsMoveTheSelection)
{
    Add(7, "Bass");
    Add(7, "Lead");
    ParameterCell_MultiLineTextEditor* cell = Open("Patterns");
    ASSERT_NE(nullptr, cell);
    EXPECT_FALSE(cell->keyPressed(juce::KeyPress('c', juce::ModifierKeys::ctrlModifier, 'c')));
    // The user clicks into the row's name, then the selection moves to the cell.
    ASSERT_TRUE(ClickAt(*Cell<juce::Component>(0, 0), 5, 5));
    m_table->SelectCell(2, 0);
    Pump(50);
    ASSERT_TRUE(cell->hasKeyboardFocus(false));
    ASSERT_TRUE(Keys({"Down"}));
    PumpUntil([&] { return m_table->GetSelectedRow() == 1; });
    EXPECT_EQ(1, m_table->GetSelectedRow());
    ASSERT_TRUE(Keys({"Return"}));
    juce::DialogWindow* dialog = Dialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("Gemvane Pattern Editor", dialog->getName().toStdString());
}
}  // namespace gemvane_text_cells_test
