// The document model and its cells: what they tell the panel when a value or
// a name changes, the undo steps they leave, the voices' mute, and the
// voice-type colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KxContext.h"
#include "composer/document/Gemvane_File.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/document/IGemvaneDocumentModelObserver.h"
#include "editor/document/IGemvaneTableBase.h"
#include "editor/panel/Gemvane_FileAdaptor.h"

namespace
{
// Turns the notifications into words in one list, so a test can compare which calls came and in
// what order. The call for all voices carries the parameter id, as in "all 50".
struct Recorder : IGemvaneDocumentModelObserver
{
    void OnParameterChangedForAllVoices(int32_t id) override { calls.push_back("all " + std::to_string(id)); }
    void OnDocumentChanged() override { calls.push_back("changed"); }
    void OnStructureChanged() override { calls.push_back("structure"); }
    std::vector<std::string> calls;
};

// The smallest table a cell can be set up with: the cell gets its model through it, while moving
// rows and refreshing do nothing.
struct Table : IGemvaneTableBase
{
    explicit Table(GemvaneDocumentModel* m) : model(m) {}
    bool MoveRow(int) override { return false; }
    GemvaneDocumentModel* GetDocumentModel() override { return model; }
    void RefreshReferenceCells() override {}
    GemvaneDocumentModel* model;
};

// The model takes pointers to the context and the recorder, and the table one to the model, so the
// order of the members matters: they are built from top to bottom and destroyed in reverse.
class DocumentModelTest : public ::testing::Test
{
protected:
    DocumentModelTest() : m_model(&m_app, &m_recorder), m_table(&m_model) {}

    Gemvane_File* Document() { return m_model.GetDocument(); }
    // Counts from 1. A new document already holds Voice(1), so a test that adds two instances
    // reaches them as Voice(2) and Voice(3).
    Gemvane_File_ObjectInstance* Voice(int n) { return Document()->GetObjectOfType(7)->GetInstance(n); }
    Gemvane_File_ParameterInstance* Value(Gemvane_File_ObjectInstance* instance, int32_t id)
    {
        return instance->GetParameterInstanceById(id);
    }

    KxContext m_app{"Gemvane", false};
    Recorder m_recorder;
    GemvaneDocumentModel m_model;
    Table m_table;
};

TEST_F(DocumentModelTest, AVoiceTypeRespelledTellsNobodyAndAnyOtherChangeTellsTheStructure)
{
    ASSERT_NE(nullptr, Document()) << "the model starts with an empty adaptor's document";
    KxComponentCell cell;
    cell.Init(&m_table, 3, 0, Value(Voice(1), 69));
    EXPECT_EQ(&m_model, cell.GetModel());
    EXPECT_EQ(16, cell.GetParameterKind()) << "the voice type's kind";
    // Puts the spelling without the space in place with no undo step, so the next SetValue changes
    // nothing but the spelling.
    ASSERT_TRUE(cell.SetValueWithoutUndo("FixedPattern"));
    EXPECT_TRUE(m_recorder.calls.empty()) << "a direct set tells nobody";
    EXPECT_FALSE(Document()->GetUndoManager().CanUndo());

    // The new spelling is stored and can be undone, yet no notification goes out. A panel that
    // waits for one will not hear of this edit.
    ASSERT_TRUE(cell.SetValue("Fixed Pattern"));
    EXPECT_TRUE(m_recorder.calls.empty());
    EXPECT_STREQ("Fixed Pattern", cell.GetTextPointer());
    EXPECT_TRUE(Document()->GetUndoManager().CanUndo());

    // A real change of type tells the observer twice, first about the document and then about the
    // structure.
    ASSERT_TRUE(cell.SetValue("Ambient"));
    EXPECT_EQ((std::vector<std::string>{"changed", "structure"}), m_recorder.calls);
    EXPECT_EQ(std::string("Set Voice Type"), Document()->GetUndoManager().GetUndoName().GetText());
    KxString text;
    cell.GetText(text);
    EXPECT_STREQ("Ambient", text.GetText());
}

TEST_F(DocumentModelTest, APatchSetToItsOwnTextOnlyTellsTheStructure)
{
    KxComponentCell cell;
    cell.Init(&m_table, 1, 0, Value(Voice(1), 48));
    // Copied, so the text given back to SetValue does not depend on a pointer into what is being
    // set.
    const std::string stored = cell.GetTextPointer();
    ASSERT_TRUE(cell.SetValue(stored.c_str()));
    // The structure call comes even though the text stays the same; only "changed" is left out.
    EXPECT_EQ((std::vector<std::string>{"structure"}), m_recorder.calls);
    m_recorder.calls.clear();
    ASSERT_TRUE(cell.SetValue("12"));
    EXPECT_EQ((std::vector<std::string>{"changed", "structure"}), m_recorder.calls) << "a patch is a structure change";
    m_recorder.calls.clear();
    KxComponentCell pitch;
    pitch.Init(&m_table, 2, 0, Value(Voice(1), 43));
    ASSERT_TRUE(pitch.SetValueAndMarkChanged("72"));
    EXPECT_EQ((std::vector<std::string>{"changed"}), m_recorder.calls);
}

TEST_F(DocumentModelTest, ACellWithoutAValueIgnoresWritesAndReadsEmpty)
{
    KxComponentCell cell;
    cell.Init(&m_table, 0, 0, nullptr);
    EXPECT_EQ(0, cell.GetParameterKind());
    EXPECT_FALSE(cell.SetValue("x"));
    EXPECT_FALSE(cell.SetValueAndMarkChanged("x"));
    EXPECT_FALSE(cell.SetValueWithoutUndo("x"));
    cell.SetEnvelopePoint(3, 50);
    EXPECT_EQ(nullptr, cell.GetTextPointer());
    // Starts with a text in it, so the check below can tell a string that was emptied from one
    // left alone.
    KxString text("old");
    cell.GetText(text);
    EXPECT_STREQ("", text.GetText());
    EXPECT_TRUE(m_recorder.calls.empty());
}

// Rename answers true both when the name is already the voice's own and when it really changes, so
// its result does not say whether the undo history survived. The value set to 70 first gives that
// history something to lose.
TEST_F(DocumentModelTest, RenamingToTheSameNameKeepsTheUndoHistory)
{
    KxComponentCell cell;
    cell.Init(&m_table, 2, 0, Value(Voice(1), 43));
    ASSERT_TRUE(cell.SetValue("70"));
    ASSERT_TRUE(Document()->GetUndoManager().CanUndo());
    m_recorder.calls.clear();
    ObjectNameCell name(&m_model, Voice(1));
    EXPECT_TRUE(name.Rename("Default"));
    EXPECT_TRUE(Document()->GetUndoManager().CanUndo());
    EXPECT_TRUE(m_recorder.calls.empty());
    EXPECT_TRUE(name.Rename("Lead"));
    EXPECT_EQ((std::vector<std::string>{"changed", "structure"}), m_recorder.calls);
    EXPECT_FALSE(Document()->GetUndoManager().CanUndo()) << "a rename clears the history";
    KxString out;
    name.GetName(out);
    EXPECT_STREQ("Lead", out.GetText());
    // A refused name answers false and leaves the name from the last successful rename in place.
    EXPECT_FALSE(name.Rename("?")) << "a name the document refuses";
    EXPECT_STREQ("Lead", Voice(1)->GetName());
}

TEST_F(DocumentModelTest, MuteGoesToEveryVoiceAndIsReportedOnce)
{
    Gemvane_File_Object* voices = Document()->GetObjectOfType(7);
    // Two voices join the one the document starts with, which makes the three checked below.
    Document()->ClearUndoAndAddInstance(voices, "Bass", nullptr);
    Document()->ClearUndoAndAddInstance(voices, "Lead", nullptr);
    ASSERT_EQ(3, voices->GetInstances().Count());
    // The first text is for the given voice and the second for the others: with voice 2, "No" and
    // "Yes", the three voices end as Yes, No, Yes. The observer hears of the parameter once, not
    // once per voice.
    m_model.SetVoicesMute(Voice(2), "No", "Yes");
    EXPECT_STREQ("Yes", Value(Voice(1), 50)->GetValueText());
    EXPECT_STREQ("No", Value(Voice(2), 50)->GetValueText());
    EXPECT_STREQ("Yes", Value(Voice(3), 50)->GetValueText());
    EXPECT_EQ((std::vector<std::string>{"all 50"}), m_recorder.calls);
    EXPECT_EQ(std::string("Set Mute"), Document()->GetUndoManager().GetUndoName().GetText());

    // A voice of another document is none of these: all get the others' value.
    GemvaneDocumentModel other(&m_app, nullptr);
    m_recorder.calls.clear();
    m_model.SetVoicesMute(other.GetDocument()->GetObjectOfType(7)->GetInstance(1), "Yes", "No");
    for (int n = 1; n <= 3; ++n) EXPECT_STREQ("No", Value(Voice(n), 50)->GetValueText()) << n;
    EXPECT_EQ((std::vector<std::string>{"all 50"}), m_recorder.calls);

    // Without a document nothing happens.
    m_model.SetAdaptor(nullptr);
    m_recorder.calls.clear();
    m_model.SetVoicesMute(nullptr, "Yes", "Yes");
    EXPECT_TRUE(m_recorder.calls.empty());
    EXPECT_EQ(nullptr, m_model.GetDocument());
}

// The answer is 0 for the ids that also report a structure change (41, 69 and 138) and the id
// itself for the others. Patch, id 48, is among the others: MarkChanged sends one call for it,
// although SetValue on a patch reports the structure too.
TEST_F(DocumentModelTest, MarkChangedAnswersTheIdOrZeroForTheLinks)
{
    const struct
    {
        int32_t id;
        int32_t answer;
        bool structure;
    } cases[] = {{41, 0, true}, {69, 0, true}, {138, 0, true}, {43, 43, false}, {48, 48, false}};
    for (const auto& c : cases)
    {
        m_recorder.calls.clear();
        EXPECT_EQ(c.answer, m_model.MarkChanged(Value(Voice(1), c.id))) << c.id;
        EXPECT_EQ(c.structure ? 2u : 1u, m_recorder.calls.size()) << c.id;
    }
    m_recorder.calls.clear();
    // Null also answers 0 but sends only "changed", so a caller cannot take 0 alone as a sign of a
    // structure change.
    EXPECT_EQ(0, m_model.MarkChanged(nullptr));
    EXPECT_EQ((std::vector<std::string>{"changed"}), m_recorder.calls);
    // A model built without an observer must still work out the answer.
    GemvaneDocumentModel quiet(&m_app, nullptr);
    EXPECT_EQ(43, quiet.MarkChanged(quiet.GetDocument()->GetObjectOfType(7)->GetInstance(1)->GetParameterInstanceById(43)));
}

// The colour can be looked up from the voice's stored text or from a code, and both ways must
// agree. Names are matched with their spaces: "FixedPattern" gets the colour of code 5, not that
// of "Fixed Pattern", code 1.
TEST_F(DocumentModelTest, VoiceTypeColoursShareOnePalette)
{
    const struct
    {
        const char* type;
        uint32_t colour;
        int32_t code;
    } cases[] = {{"Rhythmic", 0xFFF8721D, 0},     {"Fixed Pattern", 0xFFED4EAD, 1}, {"Ambient", 0xFF4EC0ED, 2},
                 {"Follows", 0xFFA02BEA, 3},      {"Repeat Bar", 0xFFF7F942, 4},    {"Listening", 0xFF41EA2C, 5},
                 {"FixedPattern", 0xFF41EA2C, 5}, {"RepeatBar", 0xFF41EA2C, 5}};
    KxComponentCell cell;
    cell.Init(&m_table, 0, 0, Value(Voice(1), 69));
    for (const auto& c : cases)
    {
        ASSERT_TRUE(cell.SetValueWithoutUndo(c.type));
        EXPECT_EQ(c.colour, GetVoiceTypeColour(Voice(1))) << c.type;
        EXPECT_EQ(c.colour, GetVoiceTypeCodeColour(c.code)) << c.type;
    }
    EXPECT_EQ(0xFFF8721Du, GetVoiceTypeCodeColour(0));
    // The two fallbacks differ: an unknown code takes the colour of code 0, while an unmatched
    // type name or a null voice takes the colour of code 5.
    EXPECT_EQ(0xFFF8721Du, GetVoiceTypeCodeColour(99));
    EXPECT_EQ(0xFF41EA2Cu, GetVoiceTypeColour(nullptr));
}
}  // namespace
