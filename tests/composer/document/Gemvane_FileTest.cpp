/*
 * Drives a document in memory through its own calls: building, looking up, adding, renaming,
 * undoing, removing and locking. DocumentTest gives a test a fresh document that already has one
 * instance of the seven types, so the helpers can reach the piece and the first voice at once.
 * UndoTest adds a listener that records which values undo and redo report. A setter on a value
 * changes it directly, while the document's WithUndo calls also leave an entry in the undo
 * manager. A value's stored text and its parsed elements can differ after an edit, so tests read
 * both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/KxMutex.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/IGemvaneUndoManagerChangeListener.h"

namespace gemvane_file_test
{

namespace {

// The names come in list order, so comparing the result checks position as well as content.
std::vector<std::string> Names(Gemvane_File_Object* object)
{
    std::vector<std::string> names;
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(object->GetInstances());
    while (Gemvane_File_ObjectInstance* instance = it.Next())
        names.push_back(instance->GetName());
    return names;
}

int RowsOfType(int32_t type)
{
    int n = 0;
    for (const ZnParameterRow* row = ZnObjectParameterTable(); row->name; ++row)
        n += row->objectType == type;
    return n;
}

class DocumentTest : public ::testing::Test
{
protected:
    // The test framework makes a new fixture object for every test, so edits never carry over from
    // one test to the next.
    Gemvane_File doc{nullptr};

    Gemvane_File_Object* Obj(int32_t type) { return doc.GetObjectOfType(type); }
    Gemvane_File_ObjectInstance* Add(int32_t type, const char* name)
    {
        // The flags ask for no forced number and for default values; the null position appends. A
        // name already taken in that type is still changed to a free one.
        return Obj(type)->AddInstance(name, false, true, nullptr);
    }
    // GetInstance counts from 1, not from 0.
    Gemvane_File_ObjectInstance* Piece() { return Obj(kZnObjectPiece)->GetInstance(1); }
    Gemvane_File_ObjectInstance* FirstVoice() { return Obj(kZnObjectVoice)->GetInstance(1); }
    // The parameter is used without a null check, so the id must belong to the instance's type and
    // its values must have been filled in.
    static const char* Value(Gemvane_File_ObjectInstance* instance, int32_t id)
    {
        return instance->GetParameterInstanceById(id)->GetValueText();
    }
};

} // namespace

TEST(GemvaneDocument, BuildsCompleteFromNoBytes)
{
    struct Case { const char* bytes; int32_t length; };
    // Null, empty and three-byte inputs count as no document at all and load with result 0. Longer
    // bytes that cannot be read give -1 instead.
    const Case cases[] = {{nullptr, 0}, {"", 0}, {"abc", 3}};
    for (const Case& c : cases)
    {
        Gemvane_File doc(nullptr, c.bytes, c.length);
        EXPECT_EQ(doc.GetLoadResult(), 0);
        EXPECT_EQ(doc.GetPulsesPerBeat(), 960);
        EXPECT_FALSE(doc.IsPlaying());
        const char* expected[] = {"File", "Default", "Default", "Default", "Default", "Piece", "Default"};
        int32_t type = 0;
        TKxElementListIterator<Gemvane_File_Object> objects(doc.GetObjects());
        while (Gemvane_File_Object* object = objects.Next())
        {
            // The objects must come in type order 1 to 7, which is also what makes the index into
            // the expected names correct.
            EXPECT_EQ(object->GetType(), ++type);
            ASSERT_EQ(Names(object), std::vector<std::string>{expected[type - 1]});
            Gemvane_File_ObjectInstance* instance = object->GetInstance(1);
            EXPECT_EQ(instance->GetParameters().Count(), RowsOfType(type));
            TKxElementListIterator<Gemvane_File_Parameter> parameters(instance->GetParameters());
            const ZnParameterRow* previous = nullptr;
            while (Gemvane_File_Parameter* parameter = parameters.Next())
            {
                ASSERT_EQ(parameter->GetValueCount(), 1);
                // This compares addresses, not characters: a fresh value points at the table's
                // default text and holds no copy of it.
                EXPECT_EQ(parameter->GetFirstValue()->GetValueText(), parameter->GetRow()->defaultText);
                // Both pointers lead into the same table, so a rising address means the parameters
                // follow table order.
                EXPECT_LT(previous, parameter->GetRow()) << "table order";
                previous = parameter->GetRow();
            }
        }
        EXPECT_EQ(type, 7);
    }
    // Every document gets a new id.
    Gemvane_File a(nullptr), b(nullptr);
    EXPECT_NE(a.GetId(), b.GetId());
}

TEST(GemvaneDocument, DamagedBytesStillGiveACompleteDocument)
{
    const char bytes[] = "not a composer document";
    // The length leaves out the closing zero of the array, so the document gets the 23 visible
    // bytes.
    Gemvane_File doc(nullptr, bytes, sizeof bytes - 1);
    EXPECT_EQ(doc.GetLoadResult(), -1);
    EXPECT_STREQ(doc.GetObjectOfType(kZnObjectVoice)->GetInstance(1)->GetName(), "Default");
}

TEST_F(DocumentTest, DefaultTextIsSharedIgnoringCase)
{
    Gemvane_File_ParameterInstance* harmonize = FirstVoice()->GetParameterInstanceById(46);
    ASSERT_STREQ(harmonize->GetRow()->defaultText, "Yes");
    harmonize->SetValue("YES");
    // Again an address compare. Setting "YES" does not store those letters: the value goes back to
    // the table's text and from then on reads "Yes".
    EXPECT_EQ(harmonize->GetValueText(), harmonize->GetRow()->defaultText);
    EXPECT_TRUE(harmonize->IsDefaultText());
    harmonize->SetValue("No");
    EXPECT_STREQ(harmonize->GetValueText(), "No");
    EXPECT_FALSE(harmonize->IsDefaultText());
    // A value set from its own text survives the old copy being freed.
    harmonize->SetValue("Maybe");
    harmonize->SetValue(harmonize->GetValueText());
    EXPECT_STREQ(harmonize->GetValueText(), "Maybe");
    // Null is accepted and stored as an empty text, so readers of the value do not get null.
    harmonize->SetValue(nullptr);
    EXPECT_STREQ(harmonize->GetValueText(), "");
}

TEST_F(DocumentTest, ValueTextWithBufferFormatsOnlyListsAndEnvelopes)
{
    char buffer[kZnValueTextBufferSize];
    struct Case { int32_t id; const char* set; const char* formatted; };
    // List weights are divided by the largest and filled with zeros, so "2 1" becomes 1 and .5
    // followed by seven zeros. Envelope levels stop at 127, so 200 is written as 127, and they are
    // cut to whole numbers, so 3.9 is written as 3. Points not mentioned in "0%=3.9" are 0.
    // Parameter 43 is neither kind and comes back as it was set.
    const Case cases[] = {
        {5, "1 0 .5", "1 0 .5 0 0 0 0 0 0 0 0 0"},
        {8, "2 1", "1 .5 0 0 0 0 0 0 0"},
        {65, "0-49%=10 50-100%=200", "0-49%=10 50-100%=127"},
        {72, "0%=3.9", "0%=3 1-100%=0"},
        {43, "60", "60"},
    };
    for (const Case& c : cases)
    {
        const ZnParameterRow* row = ZnFindParameterRow(c.id);
        Gemvane_File_ObjectInstance* instance = Obj(row->objectType)->GetInstance(1);
        Gemvane_File_ParameterInstance* value = instance->GetParameterInstanceById(c.id);
        value->SetValue(c.set);
        // A known text in the buffer shows afterwards whether the call wrote to it. For other
        // kinds the stored text is returned directly and the buffer stays as it was.
        strcpy(buffer, "untouched");
        const char* text = value->GetValueText(buffer, sizeof buffer);
        EXPECT_STREQ(text, c.formatted) << c.id;
        EXPECT_STREQ(value->GetValueText(), c.set) << "stored text " << c.id;
        if (row->kind != kZnKindValueList && row->kind != kZnKindEnvelope)
        {
            EXPECT_STREQ(buffer, "untouched");
        }
    }
}

TEST_F(DocumentTest, RuleElementsAndEnvelopePointsStayInBounds)
{
    Gemvane_File_ParameterInstance* rule = Obj(kZnObjectHarmonyRule)->GetInstance(1)->GetParameterInstanceById(5);
    ASSERT_EQ(rule->GetElementCount(), 12);
    EXPECT_DOUBLE_EQ(rule->GetRuleElement(5), 1.0);   // .127 of the default, normalised
    // Twelve elements have the indexes 0 to 11. Reading outside them gives 0.0, which cannot be
    // told from a real weight of zero.
    EXPECT_DOUBLE_EQ(rule->GetRuleElement(12), 0.0);
    EXPECT_DOUBLE_EQ(rule->GetRuleElement(-1), 0.0);
    const std::string before = rule->GetValueText();
    rule->SetRuleWeight(0, 0.25);
    // Writes below, just past and far past the end must be ignored without touching memory beside
    // the elements.
    for (int32_t index : {-1, 12, 1 << 30})
        rule->SetRuleWeight(index, 9.0);
    EXPECT_DOUBLE_EQ(rule->GetRuleElement(0), 0.25);
    EXPECT_EQ(before, rule->GetValueText()) << "the stored text is not changed";

    Gemvane_File_ParameterInstance* rhythm = Obj(kZnObjectRhythmRule)->GetInstance(1)->GetParameterInstanceById(8);
    EXPECT_EQ(rhythm->GetElementCount(), 9);
    // Fourteen numbers go into nine elements: the ninth is still set and the rest are dropped.
    rhythm->SetValue("1 1 1 1 1 1 1 1 1 1 1 1 1 1");
    EXPECT_DOUBLE_EQ(rhythm->GetRuleElement(8), 1.0);
    EXPECT_DOUBLE_EQ(rhythm->GetRuleElement(9), 0.0);

    Gemvane_File_ParameterInstance* volume = FirstVoice()->GetParameterInstanceById(70);
    ASSERT_NE(volume->GetEnvelope(), nullptr);
    // An envelope has 101 points, one for each percent from 0 to 100, so 101 is the first index
    // outside.
    EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(100), 127.0);
    volume->SetEnvelopePoint(50, 10.75);
    for (int32_t index : {-1, 101, INT32_MIN})
        volume->SetEnvelopePoint(index, 1.0);
    EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(50), 10.75);
    EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(101), 0.0);
    char buffer[kGemvaneValueBufferSize];
    // The buffer form is made from the points, so it shows the edit. Only the text is cut to 10;
    // the point keeps 10.75. A run of one point is written without a range.
    EXPECT_STREQ(volume->GetValueText(buffer, sizeof buffer), "0-49%=127 50%=10 51-100%=127");

    Gemvane_File_ParameterInstance* pitch = FirstVoice()->GetParameterInstanceById(43);
    // A plain value has neither points nor elements. Both arrays are null, setters do nothing and
    // getters give 0.0, so callers need not test the kind first.
    EXPECT_EQ(pitch->GetEnvelope(), nullptr);
    EXPECT_EQ(pitch->GetElements(), nullptr);
    pitch->SetEnvelopePoint(0, 5.0);
    pitch->SetRuleWeight(0, 5.0);
    EXPECT_DOUBLE_EQ(pitch->GetEnvelopePoint(0), 0.0);
    EXPECT_DOUBLE_EQ(pitch->GetRuleElement(0), 0.0);
}

TEST_F(DocumentTest, Lookups)
{
    // The object for type 2 is found under both labels, in exact letter case only. The form
    // without spaces belongs to the XML lookup.
    EXPECT_EQ(doc.FindObjectByName("Next Note Rule"), Obj(2));
    EXPECT_EQ(doc.FindObjectByName("Frequency Jump Rule"), Obj(2));
    EXPECT_EQ(doc.FindObjectByName("FrequencyJumpRule"), nullptr);
    EXPECT_EQ(doc.FindObjectByName("voice"), nullptr);
    int32_t type = -5;
    // Ignoring case helps with the object's main label only: "harmony RULE" is found, but the
    // second label of type 2 is not.
    EXPECT_EQ(doc.FindObjectByNameNoCase("next note rule", &type), nullptr);
    EXPECT_EQ(type, -5) << "type written only when found";
    EXPECT_EQ(doc.FindObjectByNameNoCase("harmony RULE", &type), Obj(3));
    EXPECT_EQ(type, 3);
    EXPECT_EQ(doc.FindObjectByXmlNameNoCase("scalerule", &type), Obj(5));
    EXPECT_EQ(type, 5);
    EXPECT_EQ(doc.GetObjectOfType(8), nullptr);
    EXPECT_EQ(doc.GetInstanceList(0), nullptr);

    Gemvane_File_ObjectInstance* lead = Add(kZnObjectVoice, "Lead");
    // Positions are counted from 1, so 2 is Lead and 0 is nothing. GetInstanceIndex counts from 0
    // and gives 1 for the same instance.
    EXPECT_EQ(Obj(7)->GetInstance(2), lead);
    EXPECT_EQ(Obj(7)->GetInstance(3), nullptr);
    EXPECT_EQ(Obj(7)->GetInstance(0), nullptr);
    // FindInstance ignores case, GetInstanceIndex does not. The two can therefore disagree about
    // whether a name exists.
    EXPECT_EQ(Obj(7)->FindInstance("LEAD"), lead);
    EXPECT_EQ(Obj(7)->GetInstanceIndex("LEAD"), -1);
    EXPECT_EQ(doc.GetInstanceIndex(7, "Lead"), 1);
    EXPECT_TRUE(doc.ContainsInstance(7, lead));
    EXPECT_FALSE(doc.ContainsInstance(6, lead));
    EXPECT_EQ(lead->GetType(), 7);
    EXPECT_EQ(lead->GetDocument(), &doc);
    EXPECT_EQ(lead->FindParameterByName("pitch range")->GetId(), 44);
    // Parameter 5 belongs to the harmony rule and Tempo to the piece. A lookup on a voice sees
    // only the voice's own parameters.
    EXPECT_EQ(lead->FindParameterById(5), nullptr);
    EXPECT_EQ(lead->GetParameterInstanceByName("TEMPO"), nullptr);
    // A value reports changes through the document it lives in, which is why undo can reach the
    // document's listener.
    EXPECT_EQ(lead->GetParameterInstanceById(43)->GetChangeListenerHolder(), &doc);
    // This lookup compares exactly, so "lead" does not match "Lead". Without permission to add it
    // gives null; with it, a second voice is made that the next call finds again.
    EXPECT_EQ(doc.FindOrAddInstance(7, "lead", false), nullptr);
    Gemvane_File_ObjectInstance* added = doc.FindOrAddInstance(7, "lead", true);
    EXPECT_STREQ(added->GetName(), "lead");
    EXPECT_EQ(doc.FindOrAddInstance(7, "lead", true), added);
}

TEST_F(DocumentTest, AddInstanceNamesAndPositions)
{
    Gemvane_File_Object* voices = Obj(kZnObjectVoice);
    Add(7, "Lead");
    Add(7, "Lead 1");
    Add(7, "Lead 2");
    // Lead, Lead 1 and Lead 2 exist, yet the new name gets 4, so the number is not simply the
    // lowest free one.
    EXPECT_STREQ(voices->AddInstance("Lead", true, true)->GetName(), "Lead 4");
    EXPECT_STREQ(voices->AddInstance("Lead", false, true)->GetName(), "Lead 5") << "taken names are made unique";

    Gemvane_File_Object* rules = Obj(kZnObjectScaleRule);
    // Names have to be unique within a type only, so a scale rule may be called Lead beside the
    // voice.
    EXPECT_STREQ(rules->AddInstance("Lead", false, true)->GetName(), "Lead");
    // File and Piece instances are named by their label whatever the caller says.
    EXPECT_STREQ(Obj(kZnObjectPiece)->AddInstance("Intro", false, true)->GetName(), "Piece");

    Gemvane_File_ObjectInstance* first = voices->GetInstance(1);
    // The last argument is the instance to insert behind: after position 1 the new voice stands at
    // 2.
    Gemvane_File_ObjectInstance* inserted = voices->AddInstance("Bass", false, true, first);
    EXPECT_EQ(voices->GetInstance(2), inserted);
    Gemvane_File other(nullptr);
    Gemvane_File_ObjectInstance* foreign = other.GetObjectOfType(7)->GetInstance(1);
    // An instance of another document has no position in this list, so the new voice goes to the
    // end instead.
    Gemvane_File_ObjectInstance* appended = voices->AddInstance("Pad", false, true, foreign);
    EXPECT_EQ(voices->GetInstance(voices->GetInstances().Count()), appended);

    // Without defaults the readers fill the values.
    Gemvane_File_ObjectInstance* bare = voices->AddInstance("Bare", false, false);
    // Until the missing values are filled in, asking for one gives null. The Value helper may be
    // used on this voice only after the next step.
    EXPECT_EQ(bare->GetParameterInstanceById(43), nullptr);
    doc.EnsureAllParameterValues();
    EXPECT_STREQ(Value(bare, 43), "33");
}

TEST_F(DocumentTest, NamesAreCutToTheLimit)
{
    const std::string longName(300, 'x');
    Gemvane_File_ObjectInstance* a = Add(7, longName.c_str());
    // AddInstance shortens a name of 300 bytes to 255 and does not refuse it.
    EXPECT_EQ(strlen(a->GetName()), 255u);
    Gemvane_File_ObjectInstance* b = Add(7, longName.c_str());
    // The shortened name is now taken. The number that makes the second one unique has to fit
    // within the same 255 bytes.
    EXPECT_LE(strlen(b->GetName()), 255u);
    EXPECT_STRNE(a->GetName(), b->GetName());
    // A cut never splits a character: 127 two-byte characters and one more.
    std::string accents;
    for (int i = 0; i < 128; ++i)
        accents += "\xC3\xA9";
    Gemvane_File_ObjectInstance* c = Add(7, accents.c_str());
    // 128 characters of two bytes make 256. Cutting at 255 would leave half a character, so the
    // name ends after 127 of them, at 254 bytes.
    EXPECT_EQ(strlen(c->GetName()), 254u);
    // Unlike adding, renaming does not shorten: 256 bytes are refused and 255 accepted.
    EXPECT_FALSE(a->SetName(std::string(256, 'y').c_str(), 1));
    EXPECT_TRUE(a->SetName(std::string(255, 'y').c_str(), 1));
}

TEST_F(DocumentTest, RenameRewritesEveryReference)
{
    Gemvane_File_ObjectInstance* calm = Add(kZnObjectHarmonyRule, "Calm");
    Gemvane_File_ObjectInstance* voice = FirstVoice();
    Gemvane_File_ObjectInstance* other = Add(kZnObjectVoice, "Other");
    Piece()->GetParameterInstanceById(26)->SetValue("Calm");
    voice->GetParameterInstanceById(62)->SetValue("Calm");
    voice->GetParameterInstanceById(41)->SetValue("Calm");   // kinds are not compared
    other->GetParameterInstanceById(62)->SetValue("calm");   // exact compare only
    other->FindParameterById(64)->GetFirstValue()->SetValue("?");
    // The first value of this parameter is "?", so the name stands in the second value only, which
    // the rename does not look at.
    Gemvane_File_ParameterInstance* second = other->FindParameterById(64)->AddValue("Calm");
    other->GetParameterInstanceById(235)->SetValue("Calm");  // not a link parameter

    // References are plain texts, not pointers. A rename that missed one would leave it naming an
    // instance that no longer exists.
    ASSERT_TRUE(doc.RenameObjectInstance(calm, "Bright"));
    EXPECT_STREQ(calm->GetName(), "Bright");
    EXPECT_STREQ(Value(Piece(), 26), "Bright");
    EXPECT_STREQ(Value(voice, 62), "Bright");
    EXPECT_STREQ(Value(voice, 41), "Bright");
    EXPECT_STREQ(Value(other, 62), "calm");
    EXPECT_STREQ(second->GetValueText(), "Calm") << "only first values are renamed";
    EXPECT_STREQ(Value(other, 235), "Calm");

    // Renaming a voice rewrites the follow and repeat links of other voices.
    other->GetParameterInstanceById(41)->SetValue("Default");
    other->GetParameterInstanceById(138)->SetValue("Default");
    ASSERT_TRUE(doc.RenameObjectInstance(voice, "Melody"));
    EXPECT_STREQ(Value(other, 41), "Melody");
    EXPECT_STREQ(Value(other, 138), "Melody");
}

TEST_F(DocumentTest, RenameRefusals)
{
    Gemvane_File_ObjectInstance* calm = Add(kZnObjectHarmonyRule, "Calm");
    Add(kZnObjectHarmonyRule, "Taken");
    Piece()->GetParameterInstanceById(26)->SetValue("Calm");
    // An empty name, "?", a name in use, the instance's present name and null are refused. "?" is
    // also what a link holds when it names no instance, so it may not become a name.
    const char* refused[] = {"", "?", "Taken", "Calm", nullptr};
    for (const char* name : refused)
    {
        EXPECT_FALSE(doc.RenameObjectInstance(calm, name)) << (name ? name : "(null)");
        // A refusal has to come before anything is written: neither the name nor the reference in
        // the piece may change.
        EXPECT_STREQ(calm->GetName(), "Calm");
        EXPECT_STREQ(Value(Piece(), 26), "Calm");
    }
    EXPECT_TRUE(doc.RenameObjectInstance(calm, "taken")) << "uniqueness compares bytes exactly";
    EXPECT_FALSE(doc.RenameObjectInstance(nullptr, "Other"));
}

namespace {

// Keeps the reported values in call order, so a test can check how often it was called and for
// which value.
struct RecordingListener : IGemvaneUndoManagerChangeListener
{
    std::vector<Gemvane_File_ParameterInstance*> calls;
    void OnUndoManagerChange(Gemvane_File_ParameterInstance* value) override { calls.push_back(value); }
};

class UndoTest : public DocumentTest
{
protected:
    RecordingListener listener;
    // Set here because the document belongs to the base fixture and is already built, while the
    // listener is a member of this one.
    void SetUp() override { doc.SetUndoChangeListener(&listener); }
    KxUndoManager& Undo() { return doc.GetUndoManager(); }
};

} // namespace

TEST_F(UndoTest, RenameDeleteAndClipboardAddClearTheHistory)
{
    Gemvane_File_ParameterInstance* tempo = Piece()->GetParameterInstanceById(10);
    Gemvane_File_ObjectInstance* lead = Add(7, "Lead");
    struct Case { const char* what; void (*edit)(Gemvane_File&, Gemvane_File_ObjectInstance*); };
    // The edits run in this order on the same voice. The copy is placed behind it, and the delete
    // has to be last because the voice is gone afterwards.
    const Case cases[] = {
        {"rename", [](Gemvane_File& d, Gemvane_File_ObjectInstance* i) { d.RenameObjectInstance(i, "New Name"); }},
        {"refused rename", [](Gemvane_File& d, Gemvane_File_ObjectInstance* i) { d.RenameObjectInstance(i, "?"); }},
        {"add", [](Gemvane_File& d, Gemvane_File_ObjectInstance* i) {
             d.ClearUndoAndAddInstance(i->GetObject(), "Copy", i); }},
        {"delete", [](Gemvane_File& d, Gemvane_File_ObjectInstance* i) { d.DeleteObjectInstance(i); }},
    };
    for (const Case& c : cases)
    {
        // Every round needs a new entry, or there would be nothing to clear. From the second round
        // on the tempo already is "90", so setting an equal text makes an entry too.
        ASSERT_TRUE(doc.SetParameterValueWithUndo(tempo, "90", 0));
        ASSERT_TRUE(Undo().CanUndo());
        // A refused rename empties the history as well, so callers cannot count on undo after a
        // failed attempt.
        c.edit(doc, lead);
        EXPECT_FALSE(Undo().CanUndo()) << c.what;
        EXPECT_FALSE(Undo().CanRedo()) << c.what;
    }
    EXPECT_EQ(doc.GetInstanceIndex(7, "New Name"), -1);
    // The list was Default, New Name, Copy 1. Deleting the middle one moves the copy from index 2
    // to 1.
    EXPECT_EQ(doc.GetInstanceIndex(7, "Copy 1"), 1) << "clipboard adds are always made unique";
}

TEST_F(UndoTest, SetValueUndoRedoWithListenerCalls)
{
    Gemvane_File_ParameterInstance* tempo = Piece()->GetParameterInstanceById(10);
    ASSERT_TRUE(doc.SetParameterValueWithUndo(tempo, "90", 0));
    EXPECT_STREQ(tempo->GetValueText(), "90");
    EXPECT_TRUE(listener.calls.empty()) << "the first run does not notify";
    // The entry is named after the value's label, so a menu can show what would be undone.
    EXPECT_STREQ(Undo().GetUndoName().GetText(), "Set Tempo");
    Undo().Undo();
    EXPECT_STREQ(tempo->GetValueText(), "40");
    // Undo brings back the state of being default, not just the same characters.
    EXPECT_TRUE(tempo->IsDefaultText());
    // Undo reports the value once, and redo below adds a second call. The caller of the first edit
    // knows about it already.
    ASSERT_EQ(listener.calls, std::vector<Gemvane_File_ParameterInstance*>{tempo});
    Undo().Redo();
    EXPECT_STREQ(tempo->GetValueText(), "90");
    EXPECT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[1], tempo);

    // Mode 2 sets directly without an entry.
    EXPECT_TRUE(doc.SetParameterValueWithUndo(tempo, "100", kGemvaneSetValueNoUndo));
    EXPECT_STREQ(tempo->GetValueText(), "100");
    EXPECT_EQ(Undo().Count(), 1);
    EXPECT_FALSE(doc.SetParameterValueWithUndo(nullptr, "1", 0));
}

TEST_F(UndoTest, EntryNamesUseTheShortLabel)
{
    struct Case { int32_t id; const char* name; };
    // Parameter 34 is called "Ambient Gap Min" in its row, but the entry uses the short label "Gap
    // Minimum". Parameter 11 becomes "Range" in the same way.
    const Case cases[] = {{34, "Set Gap Minimum"}, {43, "Set Pitch"}, {59, "Set Envelope"}, {11, "Set Range"}};
    for (const Case& c : cases)
    {
        const ZnParameterRow* row = ZnFindParameterRow(c.id);
        Gemvane_File_ParameterInstance* value = Obj(row->objectType)->GetInstance(1)->GetParameterInstanceById(c.id);
        doc.SetParameterValueWithUndo(value, "1", 0);
        EXPECT_STREQ(Undo().GetUndoName().GetText(), c.name);
    }
}

// Point and element edits: performed silently, undone exactly, redone with a call each.
TEST_F(UndoTest, PointAndElementActions)
{
    struct Case
    {
        const char* what;
        int32_t id;
        int32_t index;
        double newValue;
        // Pointers to the member functions let one loop run the same steps for envelope points and
        // for rule elements.
        void (Gemvane_File::*edit)(Gemvane_File_ParameterInstance*, int32_t, double);
        double (Gemvane_File_ParameterInstance::*read)(int32_t) const;
    };
    // The third case edits element 40 of a rule with twelve. No weight changes, but an entry is
    // still made, and its undo and redo still notify.
    const Case cases[] = {
        {"envelope point", 70, 30, 12.3456, &Gemvane_File::SetEnvelopePointWithUndo,
         &Gemvane_File_ParameterInstance::GetEnvelopePoint},
        {"rule element", 7, 2, 0.75, &Gemvane_File::SetRuleElementWithUndo,
         &Gemvane_File_ParameterInstance::GetRuleElement},
        {"index outside", 7, 40, 0.75, &Gemvane_File::SetRuleElementWithUndo,
         &Gemvane_File_ParameterInstance::GetRuleElement},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        listener.calls.clear();
        const ZnParameterRow* row = ZnFindParameterRow(c.id);
        Gemvane_File_ParameterInstance* value = Obj(row->objectType)->GetInstance(1)->GetParameterInstanceById(c.id);
        // 100 / 3 is 33.33..., which the text form would cut to 33. If undo went through text, the
        // exact compare below would fail.
        if (row->kind == kZnKindEnvelope)
            value->SetEnvelopePoint(c.index, 100.0 / 3.0);   // a level that only a double keeps
        const double before = (value->*c.read)(c.index);
        const std::string text = value->GetValueText();
        (doc.*c.edit)(value, c.index, c.newValue);
        EXPECT_TRUE(listener.calls.empty());
        const double after = (value->*c.read)(c.index);
        // The edit must have changed something, except for the index outside the rule, where the
        // reading is 0.0 before and after.
        if (c.index < 12 || row->kind == kZnKindEnvelope)
        {
            EXPECT_NE(after, before);
        }
        EXPECT_EQ(text, value->GetValueText()) << "point and element edits leave the text";
        Undo().Undo();
        EXPECT_EQ((value->*c.read)(c.index), before);
        Undo().Redo();
        EXPECT_EQ((value->*c.read)(c.index), after);
        // Two calls, one from undo and one from redo, both for the edited value.
        EXPECT_EQ(listener.calls, (std::vector<Gemvane_File_ParameterInstance*>{value, value}));
    }
}

TEST_F(UndoTest, SetValueCapturesPointsAsFormattedText)
{
    Gemvane_File_ParameterInstance* volume = FirstVoice()->GetParameterInstanceById(70);
    // This moves the point to 20.5 but leaves the stored text alone, so the old text no longer
    // describes the envelope.
    doc.SetEnvelopePointWithUndo(volume, 0, 20.5);
    doc.SetParameterValueWithUndo(volume, "0-100%=5", 0);
    EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(0), 5.0);
    // The set before this saved the envelope as "0%=20 1-100%=127", not as the outdated stored
    // text. Undo therefore keeps the point edit but loses its half. A second undo would be needed
    // to take the point edit back.
    Undo().Undo();
    EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(0), 20.0) << "restored as an integer level";
    EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(1), 127.0);
    // The stored text is now the formatted one, so text and points agree again.
    EXPECT_STREQ(volume->GetValueText(), "0%=20 1-100%=127");
}

TEST_F(UndoTest, NoListenerNoCall)
{
    // Null takes the listener away; undo and redo must then work without calling anyone.
    doc.SetUndoChangeListener(nullptr);
    Gemvane_File_ParameterInstance* tempo = Piece()->GetParameterInstanceById(10);
    doc.SetParameterValueWithUndo(tempo, "90", 0);
    Undo().Undo();
    Undo().Redo();
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_STREQ(tempo->GetValueText(), "90");
}

TEST_F(DocumentTest, HostedSetters)
{
    Gemvane_File_ObjectInstance* d = FirstVoice();
    Gemvane_File_ObjectInstance* q = Add(7, "Follower");
    // The first voice gets a root of its own, while the second keeps "?". Only that difference
    // decides what the next call does to them.
    d->GetParameterInstanceById(303)->SetValue("D");
    // Sets the piece's parameter 19 and replaces the roots of voices that have one. "?" in the
    // second voice stays, so it still has no root of its own.
    GemvaneDocSetParamAll(&doc, "C");
    EXPECT_STREQ(Value(Piece(), 19), "C");
    EXPECT_STREQ(Value(d, 303), "C");
    EXPECT_STREQ(Value(q, 303), "?");
    // The number goes into parameter 10 as text, and parameter 11 becomes "0" in place of its
    // default "40", so the tempo has no range around it.
    GemvaneDocSetTwoParams(&doc, 120);
    EXPECT_STREQ(Value(Piece(), 10), "120");
    EXPECT_STREQ(Value(Piece(), 11), "0");
    // Both calls must return quietly when there is no document.
    GemvaneDocSetTwoParams(nullptr, 1);
    GemvaneDocSetParamAll(nullptr, "C");
}

TEST_F(DocumentTest, LiveRules)
{
    // Switching on adds a second harmony rule to the list and puts the text into its parameter 5.
    // The rule is an ordinary instance, so counts and lists include it.
    doc.SetLiveHarmonyRule(true, "1 0 .5");
    EXPECT_TRUE(doc.IsLiveHarmonyRuleOn());
    Gemvane_File_Object* harmony = Obj(kZnObjectHarmonyRule);
    ASSERT_EQ(harmony->GetInstances().Count(), 2);
    Gemvane_File_ObjectInstance* live = harmony->GetInstance(2);
    // The name ends in a byte of value 1, which is not a printable character, so a name typed by a
    // user is unlikely to match it.
    EXPECT_STREQ(live->GetName(), "FR\x01");
    EXPECT_STREQ(Value(live, 5), "1 0 .5");
    // Switching on again reuses the same instance and only replaces its text, so repeated calls do
    // not fill the list.
    doc.SetLiveHarmonyRule(true, "1 1");
    EXPECT_EQ(harmony->GetInstances().Count(), 2);
    EXPECT_STREQ(Value(live, 5), "1 1");
    // Switching off clears the flag but leaves the instance and its last text. The text passed
    // along is not used.
    doc.SetLiveHarmonyRule(false, "ignored");
    EXPECT_FALSE(doc.IsLiveHarmonyRuleOn());
    EXPECT_STREQ(Value(live, 5), "1 1");
    EXPECT_STREQ(Value(FirstVoice(), 62), "?") << "voices keep their own links";

    // Once blocked, switching on has no effect: the flag stays off and no instance is added.
    doc.BlockLiveScaleRule();
    doc.SetLiveScaleRule(true, "1");
    EXPECT_FALSE(doc.IsLiveScaleRuleOn());
    EXPECT_EQ(Obj(kZnObjectScaleRule)->GetInstances().Count(), 1);
}

TEST_F(DocumentTest, RemoveOnlyDeletesOwnInstances)
{
    Gemvane_File other(nullptr);
    Gemvane_File_ObjectInstance* foreign = other.GetObjectOfType(7)->GetInstance(1);
    // The document deletes only what stands in its own lists. Deleting an instance of another
    // document would leave that one holding a dead pointer.
    doc.RemoveInstance(foreign);
    doc.DeleteObjectInstance(nullptr);
    EXPECT_STREQ(foreign->GetName(), "Default");   // still alive (ASan would say otherwise)
    Gemvane_File_ObjectInstance* lead = Add(7, "Lead");
    doc.DeleteObjectInstance(lead);
    EXPECT_EQ(Obj(7)->GetInstances().Count(), 1);
    // Deleting may empty a type, so code that runs after it cannot assume that GetInstance(1)
    // gives a voice.
    doc.DeleteObjectInstance(FirstVoice());
    EXPECT_EQ(Obj(7)->GetInstances().Count(), 0) << "the last instance may go";
}

namespace {

// depth returns to 0 when calls are balanced; locks only rises, so it shows how often the hook was
// used.
struct CountingLock : IGemvaneDocumentLock
{
    int depth = 0;
    int locks = 0;
    void Lock() override { ++depth; ++locks; }
    void Unlock() override { --depth; }
};

// Never run in this test; only its address matters, as the callback that is set and then dropped.
void RecordingDone(void*, const uint8_t*, size_t) {}

} // namespace

TEST_F(DocumentTest, LockHookAndSettings)
{
    doc.Lock();
    doc.Lock();   // the stand-in is re-entrant
    doc.Unlock();
    doc.Unlock();
    CountingLock lock;
    // From here on the document locks through the hook: one Lock call reaches it once, and Unlock
    // takes the depth back to 0.
    doc.SetLock(&lock);
    doc.Lock();
    EXPECT_EQ(lock.depth, 1);
    doc.Unlock();
    EXPECT_EQ(lock.depth, 0);
    EXPECT_EQ(lock.locks, 1);

    int data = 0;
    doc.SetMidiRecording(true, RecordingDone, &data);
    EXPECT_TRUE(doc.IsMidiRecording());
    EXPECT_EQ(doc.GetRecordingData(), &data);
    // Switching off drops the callback and its data even though both are passed again.
    doc.SetMidiRecording(false, RecordingDone, &data);
    EXPECT_EQ(doc.GetRecordingCallback(), nullptr);
    EXPECT_EQ(doc.GetRecordingData(), nullptr);

    EXPECT_TRUE(doc.GetHarmonizeWithOthers());
    EXPECT_TRUE(doc.GetOthersHarmonizeWithMe());
    EXPECT_EQ(doc.GetPublishOffset(), 0);
    EXPECT_EQ(doc.GetLineBufferSize(), 2);
    EXPECT_TRUE(doc.GrowLineBuffer(100));
    EXPECT_EQ(doc.GetLineBufferSize(), 100);
    // A smaller size is not an error. The call reports success because the buffer is already large
    // enough.
    EXPECT_TRUE(doc.GrowLineBuffer(10));
    EXPECT_EQ(doc.GetLineBufferSize(), 100) << "only grows";
}

// A swap of the lock hook waits for a thread holding the document, which
// then unlocks the lock it locked, not the one swapped in.
TEST_F(DocumentTest, ALockSwapWaitsForTheHolderWhoUnlocksWhatItLocked)
{
    struct MutexLock : IGemvaneDocumentLock
    {
        KxMutex mutex;
        // Atomic because the test thread reads it while other threads may lock. It goes up after
        // the mutex is taken and down before it is given back.
        std::atomic<int> depth{0};
        void Lock() override
        {
            mutex.Lock();
            ++depth;
        }
        void Unlock() override
        {
            --depth;
            mutex.Unlock();
        }
    } sound;
    doc.SetLock(&sound);
    // The flags put the threads in order: the holder has the document, the swap is tried, the
    // holder lets go.
    std::atomic<bool> held{false}, release{false}, swapped{false};
    std::thread holder([&] {
        doc.Lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        doc.Unlock();
    });
    // Starting the swap before the lock is held would let it finish at once, and the test would
    // show nothing.
    while (!held)
        std::this_thread::yield();
    std::thread swapper([&] {
        // Null puts the document's own lock back in place of the hook.
        doc.SetLock(nullptr);
        swapped = true;
    });
    // Gives the swapper time to finish if nothing makes it wait; without the pause the next check
    // could pass just because that thread had not started.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(swapped) << "the swap waits for the holder";
    release = true;
    // Both threads have to end before the depth is read, and before the lock and flags they use go
    // out of scope. A holder that unlocked the new lock instead would leave the depth at 1.
    holder.join();
    swapper.join();
    EXPECT_EQ(sound.depth, 0) << "the holder unlocked the lock it locked";
    doc.Lock();
    // The document is locked at this point, yet the old hook counts nothing, so it is no longer
    // used.
    EXPECT_EQ(sound.depth, 0) << "the stand-in guards now";
    doc.Unlock();
}

}  // namespace gemvane_file_test
