// The script editor and the multi-line (pattern) editor over real table
// cells: opening texts, the test run in a fresh engine, OK, Cancel, Default
// and Clear; the presets with a seeded generator, the syncopated bar's
// bounds and OK's pattern check.
#include <cstring>
#include <regex>
#include <string>

#include "composer/document/Gemvane_File.h"
#include "editor/cells/ParameterCell_MultiLineTextEditor.h"
#include "editor/script/multilineEditor.h"
#include "editor/script/scriptEditor.h"
#include "tests/app/GemvaneCellWindow.h"

namespace gemvane_script_editors_test
{
using namespace gemvane_cell_window;

// The editors are built directly over a table cell, without being opened from it, and worked
// through their own buttons. JUCE delivers triggerClick as a message, so each click needs a Pump
// before its effect can be read. What was stored is then read from the cell's parameter instance.
class ScriptEditorsTest : public CellWindowTest
{
protected:
    // The voice's multi-line cell of the parameter with this id in the view.
    ParameterCell_MultiLineTextEditor* CellOf(const char* view, int32_t id)
    {
        // The cells looked for are in row 0, so the table needs at least one voice; one is added
        // only when the document has none.
        if (Document()->GetObjectOfType(7)->GetInstances().Count() == 0) Add(7, "Bass");
        Show("Voice", view);
        // Cell gives null for a column with another kind of cell, and such columns are passed
        // over. The result is null when no column up to 39 has the id.
        for (int column = 1; column < 40; ++column)
            if (auto* cell = Cell<ParameterCell_MultiLineTextEditor>(column, 0))
                if (cell->GetParameterInstance()->GetParameter()->GetId() == id) return cell;
        return nullptr;
    }
    // Writes the parameter past the editor. It has to run before the editor is built, which takes
    // its opening text from the cell.
    void Store(ParameterCell_MultiLineTextEditor* cell, const char* text)
    {
        Document()->SetParameterValueWithUndo(cell->GetParameterInstance(), text, 2);
    }
    static std::string Text(juce::TextEditor& editor) { return editor.getText().toStdString(); }
};

// Parameter ids for CellOf: the first two are looked up in the "Scripts" view, the third in
// "Patterns".
constexpr int32_t kVoiceBar = 316;
constexpr int32_t kVoiceComposed = 322;
constexpr int32_t kPatterns = 51;

TEST_F(ScriptEditorsTest, AnEmptyScriptOpensAsItsSkeletonAndOkUnchangedStoresNothing)
{
    ParameterCell_MultiLineTextEditor* cell = CellOf("Scripts", kVoiceBar);
    ASSERT_NE(nullptr, cell);
    Store(cell, "");
    {
        scriptEditor editor(cell);
        EXPECT_EQ("function zn_trigger_bar(bar)\nend", Text(editor.GetScript()));
        editor.GetOkButton().triggerClick();
        Pump(30);
        // The skeleton exists only in the editor. Storing it would turn an empty script into a
        // non-empty one just by opening the editor and pressing OK.
        EXPECT_STREQ("", cell->GetParameterInstance()->GetValueText());
    }
    Store(cell, "print('x')");
    scriptEditor editor(cell);
    EXPECT_EQ("print('x')", Text(editor.GetScript()));
    editor.GetScript().setText("print('changed')", false);
    editor.GetCancelButton().triggerClick();
    Pump(30);
    EXPECT_STREQ("print('x')", cell->GetParameterInstance()->GetValueText()) << "Cancel keeps the old text";
    // The editor object is still there after Cancel and keeps the changed text, so the same editor
    // can store it now.
    editor.GetOkButton().triggerClick();
    Pump(30);
    EXPECT_STREQ("print('changed')", cell->GetParameterInstance()->GetValueText());
}

TEST_F(ScriptEditorsTest, TestRunsTheTopLevelInAFreshSandboxedEngine)
{
    ParameterCell_MultiLineTextEditor* cell = CellOf("Scripts", kVoiceBar);
    ASSERT_NE(nullptr, cell);
    scriptEditor editor(cell);
    // The first two rows are the same on purpose: in a shared engine the second run would print 2.
    // A function that is only defined prints nothing. The text beginning with \27Lua has the mark
    // of precompiled Lua, which loadstring must refuse; the extra parentheses drop its error
    // message, so exactly three nils are printed. The endless loop must end with an error line.
    struct Case
    {
        const char* script;
        const char* pattern;  // what the results must match
    } cases[] = {
        {"x = (x or 0) + 1 print(x)", "Start test\\.\\.\\.\n1\nTest complete\\.\n"},
        {"x = (x or 0) + 1 print(x)", "Start test\\.\\.\\.\n1\nTest complete\\.\n"},
        {"function zn_trigger_bar(bar) print(bar) end", "Start test\\.\\.\\.\nTest complete\\.\n"},
        {"function (", "Start test\\.\\.\\.\nlua\\[string \"\\?\"\\]:1:[^\n]*\nTest complete\\.\n"},
        {"print(dofile, loadfile, (loadstring('\\27Lua')))", "Start test\\.\\.\\.\nnil\tnil\tnil\nTest complete\\.\n"},
        {"while true do end", "Start test\\.\\.\\.\nlua[^\n]*script stopped[^\n]*\nTest complete\\.\n"},
    };
    for (const Case& c : cases)
    {
        editor.GetClearResultsButton().triggerClick();
        Pump(20);
        EXPECT_EQ("", Text(editor.GetResults()));
        editor.GetScript().setText(c.script, false);
        editor.GetTestButton().triggerClick();
        // The results are read after one short pump, so the test relies on the run having ended by
        // then, even for the endless loop.
        Pump(20);
        const std::string results = Text(editor.GetResults());
        // regex_match has to match the whole text, so any extra line of output fails the row.
        EXPECT_TRUE(std::regex_match(results, std::regex(c.pattern))) << c.script << "\n" << results;
    }
}

TEST_F(ScriptEditorsTest, DefaultAndClearReplaceTheScript)
{
    ParameterCell_MultiLineTextEditor* cell = CellOf("Scripts", kVoiceComposed);
    ASSERT_NE(nullptr, cell);
    // A text unlike the skeleton, so that the check after Default cannot pass on the opening text.
    Store(cell, "print(1)");
    scriptEditor editor(cell);
    editor.GetDefaultButton().triggerClick();
    Pump(20);
    EXPECT_EQ("function zn_trigger_composed(noteon, channel, pitch, velocity)\nend", Text(editor.GetScript()));
    editor.GetClearScriptButton().triggerClick();
    Pump(20);
    // Clear leaves the script empty; the skeleton does not come back until Default or a new
    // opening.
    EXPECT_EQ("", Text(editor.GetScript()));
    EXPECT_EQ(juce::Rectangle<int>(9, 40, 582, 336), editor.GetScript().getBounds());
    Snap(editor, "script_editor_cleared");
}

TEST_F(ScriptEditorsTest, PresetsMakeTheirTexts)
{
    ParameterCell_MultiLineTextEditor* cell = CellOf("Patterns", kPatterns);
    ASSERT_NE(nullptr, cell);
    multilineEditor editor(cell);
    editor.GetRandom().SetSeed(7);
    EXPECT_TRUE(editor.GetPresetsButton().isVisible());
    EXPECT_EQ(17, multilineEditor::BuildPresetMenu().getNumItems());
    // Eight pairs of a length of 30 and a number from 1 to 12. The lengths add up to 240, a full
    // bar, as do 4 x 60, 12 x 20 and 16 x 15 in the other rows. The presets with two bars use it
    // twice.
    const std::string bar8 = "<100 B( 30 ([1-9]|1[0-2])){8}>";
    struct Case
    {
        int id;
        std::string pattern;
    } cases[] = {
        {100, "<100 B( 60 ([1-9]|1[0-2])){4}>"},
        {101, bar8},
        {102, "<100 B( 15 ([1-9]|1[0-2])){16}>"},
        {103, "<100 B( 20 ([1-9]|1[0-2])){12}>"},
        {104, "<100 B( (60|30|20|15|[0-9]+) ([0-9]|1[0-2]))+>"},
        {105, "<100 B 60 1 60 2 60 3 60 4>"},
        {106, "<100 B 60 4 60 3 60 2 60 1>"},
        {107, "<100 R 60 60 60 60>"},
        {108, "<100 B 240 0>"},
        {109, "<100 F48 60 1 60 2 60 3 60 4>"},
        {110, "<100 F48 60 1 60 -1 60 3 60 -1>"},
        {111, bar8 + bar8},
        {112, "<S100 R 1\\.1 2\\.1>" + bar8 + bar8},
        {113, "<S100 R 1\\.2 2\\.2>" + bar8 + bar8},
        {114, "<S100 R 1-1\\.2 1-1\\.2>" + bar8 + bar8},
        {115, "<S100 R 1-1\\.2 1-1\\.2>" + bar8 + bar8},
        {116, "<S100 R 1\\.1 2\\.0>" + bar8 + bar8},
    };
    for (const Case& c : cases)
    {
        // With other text in the editor first, the full match below also shows that a preset
        // replaces the text and does not add to it.
        editor.GetText().setText("old text", false);
        ASSERT_TRUE(editor.ApplyPreset(c.id)) << c.id;
        const std::string text = Text(editor.GetText());
        EXPECT_TRUE(std::regex_match(text, std::regex(c.pattern))) << c.id << ": " << text;
    }
    // The same seed gives the same bars; the generator runs on between presets.
    multilineEditor other(cell);
    other.GetRandom().SetSeed(7);
    // The temporary editor has its own generator, so this call takes no draws from the one seeded
    // above.
    EXPECT_EQ(multilineEditor(cell).MakePreset(108), "<100 B 240 0>");
    juce::String a, b, c;
    other.MakeRandomBarQuavers(a);
    other.MakeRandomBarQuavers(b);
    multilineEditor third(cell);
    third.GetRandom().SetSeed(7);
    third.MakeRandomBarQuavers(c);
    // Both are the first draw after the same seed, while b is the second draw of the same
    // generator.
    EXPECT_EQ(a, c);
    EXPECT_NE(a, b);
}

TEST_F(ScriptEditorsTest, ASyncopatedBarNeverGoesPastTheBar)
{
    // Making a bar needs no cell, so the editor is built over null. The fixed seed gives the same
    // 300 bars in each run.
    multilineEditor editor(nullptr);
    editor.GetRandom().SetSeed(1);
    int rests = 0, entries = 0;
    for (int bar = 0; bar < 300; ++bar)
    {
        juce::String out;
        editor.MakeRandomBarSyncopated(out);
        ASSERT_TRUE(out.startsWith("<100 B ") && out.endsWith(">")) << out;
        // Cuts the 7 characters of "<100 B " and the closing bracket: "<100 B 60 1 30 0>" becomes
        // 60, 1, 30, 0, which are two pairs of length and value.
        const juce::StringArray numbers = juce::StringArray::fromTokens(out.substring(7, out.length() - 1), " ", "");
        // Must stop the test, because the loop reads the value at i + 1 for every length.
        ASSERT_EQ(0, numbers.size() % 2) << out;
        int sum = 0;
        for (int i = 0; i < numbers.size(); i += 2)
        {
            const int length = numbers[i].getIntValue();
            const bool last = i + 2 == numbers.size();
            // Only the last entry may have another length, since it can be shortened to fit what
            // is left of the bar.
            if (!last) { EXPECT_TRUE(length == 60 || length == 30 || length == 20 || length == 15) << out; }
            EXPECT_GT(length, 0) << out;
            sum += length;
            ++entries;
            if (numbers[i + 1] == "0") ++rests;
        }
        EXPECT_LE(sum, 240) << out;
        // Less than 15, the shortest regular length, may stay open at the end: a sum of 230
        // passes, 225 does not.
        EXPECT_GT(sum, 225) << out;
    }
    EXPECT_NEAR(0.2, rests / static_cast<double>(entries), 0.05);
}

TEST_F(ScriptEditorsTest, OkChecksPatternsAndHandsOtherTextsOn)
{
    // Blanks and line breaks around the pattern are allowed, any other character outside the
    // brackets is not. An empty text, a missing end bracket and empty brackets are refused too.
    struct Case
    {
        const char* text;
        bool accepted;
    } cases[] = {
        {" \n\t<100 B 240 0>\r\n  ", true},
        {"<100 B 60 1 60 2>", true},
        {"<100 B 240 0> x", false},
        {"x <100 B 240 0>", false},
        {"", false},
        {"<100 B 240 0", false},
        {"<>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, multilineEditor::IsAcceptablePatternText(c.text)) << "[" << c.text << "]";

    ParameterCell_MultiLineTextEditor* patterns = CellOf("Patterns", kPatterns);
    ASSERT_NE(nullptr, patterns);
    {
        multilineEditor editor(patterns);
        editor.GetText().setText("<100 B 240 0> junk", false);
        EXPECT_FALSE(editor.Accept());
        juce::AlertWindow* box = nullptr;
        for (int i = 0; i < 250 && box == nullptr; ++i)  // a loaded display delivers the click late
        {
            Pump(20);
            box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        }
        ASSERT_NE(nullptr, box);
        EXPECT_EQ("Invalid value", box->getName().toStdString());
        // Closes the box from code. It is modal, so it has to be gone before the editor is used
        // again.
        box->exitModalState(0);
        Pump(50);
        EXPECT_STREQ("<100 B 240 0>", patterns->GetParameterInstance()->GetValueText());
        editor.GetText().setText("\n <100 B 60 3 180 0>\n", false);
        EXPECT_TRUE(editor.Accept());
        // Searches for the pattern inside the stored text, so the check holds whether or not the
        // line breaks around it are stored as well.
        EXPECT_NE(nullptr, std::strstr(patterns->GetParameterInstance()->GetValueText(), "<100 B 60 3 180 0>"));
        editor.GetText().setText("<100 B 240 0>", false);
        // The Accept above has already stored the 60 3 180 0 pattern, so Cancel must write the
        // earlier value back; just leaving the parameter alone would not do.
        editor.GetCancelButton().triggerClick();
        Pump(20);
        EXPECT_STREQ("<100 B 240 0>", patterns->GetParameterInstance()->GetValueText())
            << "Cancel hands back the text the editor opened with";
    }

    ParameterCell_MultiLineTextEditor* notes = nullptr;
    Show("Voice", "Comments");
    // No id is needed here: the first multi-line cell of the view is taken.
    for (int column = 1; column < 40 && notes == nullptr; ++column) notes = Cell<ParameterCell_MultiLineTextEditor>(column, 0);
    ASSERT_NE(nullptr, notes);
    multilineEditor editor(notes);
    EXPECT_FALSE(editor.GetPresetsButton().isVisible());
    editor.GetText().setText("", false);
    // The empty text that a pattern refuses is accepted for a comment, because the pattern check
    // is not applied to it.
    EXPECT_TRUE(editor.Accept());
    EXPECT_STREQ("", notes->GetParameterInstance()->GetValueText());
    Snap(editor, "notes_editor");
}
}  // namespace gemvane_script_editors_test
