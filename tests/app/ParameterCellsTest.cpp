// The numeric and choice cells of the parameter table in a real window under
// a virtual display: slider styles and texts, the tick box and its Ctrl-click
// mute of the other voices, the choice, roots, patch, voice-type, instance
// and MIDI controller boxes (showing stores nothing, a choice stores once),
// and the focus frames.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <typeinfo>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxContext.h"
#include "composer/document/Gemvane_File.h"
#include "editor/cells/ParameterCell_ComboBox.h"
#include "editor/cells/ParameterCell_Slider.h"
#include "editor/cells/ParameterCell_ToggleButton.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/document/IGemvaneDocumentModelObserver.h"
#include "editor/look/GemvaneLookAndFeel.h"
#include "editor/table/GemvaneTableComponent.h"
#include "editor/views/GemvaneParameterGroupView.h"

namespace gemvane_parameter_cells_test
{
// Delivers the messages queued so far and any that arrive within the given time. Part of what the
// boxes and the window do happens in posted messages, so a check that depends on it has to come
// after a Pump.
void Pump(int ms = 40)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Links the model back to the table as an application window would, and counts the document's
// change reports so that a test can tell showing a value from storing one. The table pointer
// starts as null because the model takes this observer before the table exists.
struct Observer : IGemvaneDocumentModelObserver
{
    void OnParameterChangedForAllVoices(int32_t id) override
    {
        // Other parameters leave the table alone. The mute refresh is what makes a Ctrl-click on
        // one tick box visible in the boxes of the other voices.
        if (table != nullptr && id == GemvaneDocumentModel::kMute) table->RefreshMuteCells();
    }
    void OnDocumentChanged() override { ++changes; }
    void OnStructureChanged() override {}
    GemvaneTableComponent* table = nullptr;
    int changes = 0;
};

// Builds a single, undragged click: the press and the current position are the same point, five
// pixels into the component. The same event serves for mouseDown and mouseUp, and the modifiers
// carry the Ctrl key.
juce::MouseEvent Click(juce::Component& target, juce::ModifierKeys mods)
{
    const juce::Point<float> at(5.0f, 5.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &target, &target, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(),
                            1, false);
}

// Each test gets a fresh document with its model, a table in a visible window, and at least three
// voices. Cells come either from the table itself, through Show and At, or stand alone through
// Make.
class ParameterCellsTest : public ::testing::Test
{
protected:
    // The model is given the addresses of m_app and m_observer, so both must stay declared before
    // m_model.
    ParameterCellsTest() : m_model(&m_app, &m_observer)
    {
        juce::LookAndFeel::setDefaultLookAndFeel(&m_look);
        m_table = std::make_unique<GemvaneTableComponent>(nullptr);
        // The observer learns of the table before the model is attached, so a mute report arriving
        // from then on finds it.
        m_observer.table = m_table.get();
        m_table->SetDocumentModel(&m_model);
        m_table->SetDocument(Document());
        m_table->setBounds(0, 0, 1000, 200);
        // The window shows the table without owning it and takes its size from it; m_table remains
        // the owner.
        m_window.setContentNonOwned(m_table.get(), true);
        m_window.setVisible(true);
        m_window.toFront(true);
        // Waits up to 50 rounds of 20 ms, about a second, for the window to become active. Running
        // out of rounds is not an error here, so tests that need the focus check for it
        // themselves.
        for (int i = 0; i < 50 && (m_window.getPeer() == nullptr || !m_window.getPeer()->isFocused()); ++i)
        {
            m_window.grabKeyboardFocus();
            Pump(20);
        }
        Pump(100);
        Voices();
    }
    // Member destructors run after this body. The window therefore lets go of the table before it
    // is deleted, and the default look is reset while m_look still exists; otherwise the default
    // would point to a dead object.
    ~ParameterCellsTest() override
    {
        m_window.clearContentComponent();
        m_table.reset();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    Gemvane_File* Document() { return m_model.GetDocument(); }
    // Three voices "Voice 1" to "Voice 3".
    void Voices()
    {
        // Voices are added until there are three. Instances the new document already has are kept
        // and renamed with the rest.
        Gemvane_File_Object* voices = Document()->GetObjectOfType(7);
        while (voices->GetInstances().Count() < 3) Document()->ClearUndoAndAddInstance(voices, "Voice", nullptr);
        // Two passes keep the final names from meeting one still in use. If the second voice were
        // already called "Voice 1", renaming the first directly would give two voices that name;
        // after the first pass they are "tmp 1", "tmp 2" and so on.
        for (const char* prefix : {"tmp ", "Voice "})
        {
            int n = 1;
            TKxElementListIterator<Gemvane_File_ObjectInstance> it(voices->GetInstances());
            while (Gemvane_File_ObjectInstance* voice = it.Next())
                Document()->RenameObjectInstance(voice, (prefix + std::to_string(n++)).c_str());
        }
    }
    // Instances count from 1, while table rows count from 0: voice 2 is n = 2 here and row 1 in
    // At. Nothing is checked for null, so the type, instance and id must exist.
    Gemvane_File_ParameterInstance* Value(int32_t type, int n, int32_t id)
    {
        return Document()->GetObjectOfType(type)->GetInstance(n)->GetParameterInstanceById(id);
    }
    // "instance id=value" of every value of the document.
    std::vector<std::string> Values()
    {
        // A snapshot to compare before and after an action. The order follows the document's own
        // lists, and a parameter without a value is written as "-", so a value that appears or
        // disappears also makes a difference.
        std::vector<std::string> values;
        for (int32_t type = 1; type <= 7; ++type)
        {
            TKxElementListIterator<Gemvane_File_ObjectInstance> instances(Document()->GetObjectOfType(type)->GetInstances());
            while (Gemvane_File_ObjectInstance* instance = instances.Next())
            {
                TKxElementListIterator<Gemvane_File_Parameter> parameters(instance->GetParameters());
                while (Gemvane_File_Parameter* parameter = parameters.Next())
                {
                    Gemvane_File_ParameterInstance* value = instance->GetParameterInstanceById(parameter->GetId());
                    values.push_back(std::string(instance->GetName()) + " " + std::to_string(parameter->GetId()) + "=" +
                                     (value != nullptr ? value->GetValueText() : "-"));
                }
            }
        }
        return values;
    }
    // Prepares a value without leaving an undo step, so the undo counts in the tests come from the
    // cells alone. A cell already showing the value needs a Refresh to pick up the new text.
    void Store(Gemvane_File_ParameterInstance* value, const char* text)
    {
        Document()->SetParameterValueWithUndo(value, text, kGemvaneSetValueNoUndo);
    }
    void Show(const char* type, const char* view)
    {
        m_table->SetObjectType(KxString(type), true);
        m_table->SetView(KxString(view));
        Pump();
    }
    // Null means either that there is no such cell or that its component is of another class, so
    // one ASSERT_NE on the result checks both.
    template <class T>
    T* At(int column, int row)
    {
        ComponentCell* cell = m_table->GetCell(column, row);
        return cell != nullptr ? dynamic_cast<T*>(cell->GetComponent()) : nullptr;
    }
    // A cell of its own for one value, bound to a record of the table.
    template <class T, class... Args>
    std::unique_ptr<T> Make(Gemvane_File_ParameterInstance* value, Args... args)
    {
        // The cell is built from a reference to its record, so the record must outlive it. The
        // vector holds pointers, which keeps a record's address unchanged when later calls make
        // the vector grow, and the fixture keeps the records until after the test's own cells are
        // gone.
        m_records.push_back(std::make_unique<ComponentCell>());
        // Column 1 and row 0 are the same for every such cell, whatever its value; the value
        // pointer decides what it shows.
        m_records.back()->Init(m_table.get(), 1, 0, value);
        return std::make_unique<T>(*m_records.back(), args...);
    }

    KxContext m_app{"Gemvane", false};
    GemvaneLookAndFeel m_look;
    Observer m_observer;
    GemvaneDocumentModel m_model;
    juce::DocumentWindow m_window{"cells", juce::Colours::white, 0};
    std::unique_ptr<GemvaneTableComponent> m_table;
    std::vector<std::unique_ptr<ComponentCell>> m_records;
};

TEST_F(ParameterCellsTest, TheSliderStyleFollowsTheSpan)
{
    struct Case
    {
        int32_t type, id;
        juce::Slider::SliderStyle style;
        double skew;
        double proportionOfZero;  // negative: not checked
    };
    const Case cases[] = {
        {6, 10, juce::Slider::Rotary, 0.5, -1},          // Tempo 1-400
        {7, 44, juce::Slider::IncDecButtons, 1.0, -1},   // Pitch Range 11-127
        {7, 140, juce::Slider::Rotary, 1.0, 0.5},        // Pitch Bend Offset -8192..8191: centred on 0
        {7, 80, juce::Slider::Rotary, 0.5, -1},          // Mutation factor 0-1000
    };
    for (const Case& c : cases)
    {
        // A factor of 1 shows the stored number as it is; the next test uses 10.
        auto slider = Make<ParameterCell_Slider>(Value(c.type, 1, c.id), 1.0);
        EXPECT_EQ(c.style, slider->getSliderStyle()) << c.id;
        EXPECT_NEAR(c.skew, slider->getSkewFactor(), 0.001) << c.id;
        EXPECT_EQ(1.0, slider->getInterval()) << c.id;
        EXPECT_EQ(juce::Slider::TextBoxRight, slider->getTextBoxPosition()) << c.id;
        EXPECT_EQ(40, slider->getTextBoxWidth()) << c.id;
        // For the bend offset, 0 lies at 8192 / 16383 = 0.50003 of the way, hence a tolerance
        // instead of an exact 0.5.
        if (c.proportionOfZero >= 0) EXPECT_NEAR(c.proportionOfZero, slider->valueToProportionOfLength(0), 0.001);
    }
}

TEST_F(ParameterCellsTest, AFactorShowsTheTenthAndStoresTheTypedNumberTimesTen)
{
    Gemvane_File_ParameterInstance* mutation = Value(7, 1, 80);
    Store(mutation, "505");
    auto slider = Make<ParameterCell_Slider>(mutation, 10.0);
    // The slider works in stored units: it holds 505, and the factor applies only when text is
    // made or read.
    EXPECT_EQ(505.0, slider->getValue());
    EXPECT_EQ(juce::String("50.5"), slider->getTextFromValue(slider->getValue()));
    EXPECT_EQ(juce::String("100"), slider->getTextFromValue(1000));

    // Typed text, read the same under a comma locale; a blank or a non-number keeps the value.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // Where this locale is not installed the call returns null and changes nothing. The cases then
    // run in the current locale, and the failure message leaves out the locale's name.
    const bool comma = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
    struct Typed
    {
        const char* text;
        const char* stored;
    };
    // The order matters, since each case starts from the value the last one left. "12.3" becomes
    // 123 and the next three keep it; "999" becomes 9990 and is limited to 1000; "-5" is limited
    // to 0, and "x1", not a number, keeps that 0.
    for (const Typed& t : {Typed{"12.3", "123"}, Typed{"abc", "123"}, Typed{"", "123"}, Typed{" ", "123"},
                           Typed{"999", "1000"}, Typed{"-5", "0"}, Typed{"x1", "0"}})
    {
        // The synchronous notification makes the slider store before setValue returns, so the
        // value can be read at once without a Pump.
        slider->setValue(slider->getValueFromText(t.text), juce::sendNotificationSync);
        EXPECT_STREQ(t.stored, mutation->GetValueText()) << t.text << (comma ? " (de_DE)" : "");
    }
    slider->setValue(505, juce::sendNotificationSync);
    EXPECT_EQ(juce::String("50.5"), slider->getTextFromValue(505)) << "printed with a point in any locale";
    // The locale belongs to the whole process, so it is put back for the tests that run later.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_TRUE(Document()->GetUndoManager().CanUndo()) << "each store an undo step";
}

// The octave is the number divided by 12, less one: 60 gives 5 - 1 = 4 with remainder 0, so C4,
// and 127 gives 10 - 1 = 9 with remainder 7, so G9. Reading "61 - C#4" back takes the number in
// front.
TEST_F(ParameterCellsTest, APitchShowsItsNoteName)
{
    Gemvane_File_ParameterInstance* pitch = Value(7, 1, 43);
    Store(pitch, "60");
    auto slider = Make<ParameterCell_Slider_Pitch>(pitch);
    EXPECT_EQ(60, slider->getTextBoxWidth());
    EXPECT_EQ(juce::Slider::IncDecButtons, slider->getSliderStyle());
    EXPECT_EQ(juce::String("60 - C4"), slider->getTextFromValue(60));
    EXPECT_EQ(juce::String("69 - A4"), slider->getTextFromValue(69));
    EXPECT_EQ(juce::String("0 - C-1"), slider->getTextFromValue(0));
    EXPECT_EQ(juce::String("127 - G9"), slider->getTextFromValue(127));
    EXPECT_EQ(61.0, slider->getValueFromText("61 - C#4"));
    slider->setValue(slider->getValue() + slider->getInterval(), juce::sendNotificationSync);
    EXPECT_STREQ("61", pitch->GetValueText()) << "the buttons step by 1";
    Store(pitch, "50");
    // The slider still holds 61 while the document holds 50. A refresh must carry the value from
    // the document to the slider; in the other direction the text would turn back to 61.
    slider->Refresh(false);
    EXPECT_EQ(50.0, slider->getValue());
    EXPECT_STREQ("50", pitch->GetValueText()) << "a refresh stores nothing";
}

TEST_F(ParameterCellsTest, TheTickBoxStoresYesOrNoAndCtrlClickMutesTheOtherVoices)
{
    Show("Voice", "Basics");
    auto* box = At<ParameterCell_ToggleButton_YesNo>(1, 0);
    ASSERT_NE(nullptr, box);
    box->setToggleState(true, juce::sendNotificationSync);
    EXPECT_STREQ("Yes", Value(7, 1, 50)->GetValueText());
    box->setToggleState(false, juce::sendNotificationSync);
    EXPECT_STREQ("No", Value(7, 1, 50)->GetValueText());

    // The mute values of the three voices in order; "Yes" means muted.
    auto mutes = [&] {
        return std::string(Value(7, 1, 50)->GetValueText()) + "," + Value(7, 2, 50)->GetValueText() + "," +
               Value(7, 3, 50)->GetValueText();
    };
    // Drops the steps of the two toggles above, so the count further down covers the two clicks
    // alone.
    Document()->GetUndoManager().Clear();
    auto* second = At<ParameterCell_ToggleButton_YesNo>(1, 1);
    ASSERT_NE(nullptr, second);
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    second->mouseDown(Click(*second, ctrl));
    second->mouseUp(Click(*second, ctrl));
    Pump();
    // The first Ctrl-click on voice 2 mutes the others and leaves voice 2 sounding. The second
    // finds them muted and frees all three.
    EXPECT_EQ("Yes,No,Yes", mutes());
    EXPECT_FALSE(second->getToggleState()) << "the clicked box did not toggle";
    EXPECT_TRUE(At<ParameterCell_ToggleButton_YesNo>(1, 0)->getToggleState()) << "the mute cells were refreshed";
    second->mouseDown(Click(*second, ctrl));
    second->mouseUp(Click(*second, ctrl));
    Pump();
    EXPECT_EQ("No,No,No", mutes());
    // Two clicks over three voices make 6 steps. The clicked voice is counted too, although its
    // "No" stays the same on the second click.
    EXPECT_EQ(6, Document()->GetUndoManager().Count()) << "one undo step per voice and click";
    // Three undos take back the whole second click and leave the first one standing.
    for (int i = 0; i < 3; ++i) Document()->Undo();
    EXPECT_EQ("Yes,No,Yes", mutes());
}

TEST_F(ParameterCellsTest, ChoiceBoxesShowTheStoredValueAndStoreNothingByShowing)
{
    struct Case
    {
        int32_t type, id;
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {7, 184, "?", "11 - Expression"},  // MIDI controller: the number the composer reads
        {7, 184, "7", "7 - Volume"},
        {7, 184, "3", "3"},
        {7, 184, "200", "200"},  // read as another number: no entry stands for it
        {7, 184, "-3", "-3"},
        {7, 184, "loud", "loud"},
        {7, 48, "D36", "D036-Kick Drum 1"},  // patch
        {7, 48, "98", "098-FX 2 (soundtrack)"},
        {7, 48, "001-Acoustic Grand Piano", "001-Acoustic Grand Piano"},
        {7, 48, "5.1.2", "5.1.2"},  // a bank part stays as typed
        {7, 69, "FixedPattern", "Fixed Pattern"},  // voice type, old spelling
        {7, 69, "Ambient", "Ambient"},
        {7, 69, "Drifting", "Drifting"},
        {7, 185, "2 - LFO (Max-Min-Max)", "2 - LFO (Max-Min-Max)"},  // a choice
        {7, 185, "nonsense", "nonsense"},
        {6, 14, "13:8", "13:8"},  // meters
        {7, 97, "13:8", "13:8"},
        {6, 14, "?", "?"},  // not among the piece's meters
        {7, 97, "?", "?"},
        {7, 97, "6:8", "6:8"},
        {6, 19, "C E G", "C E G"},  // roots: a list typed earlier
        {6, 19, "Ab A Bb B C Db D Eb E F Gb G", "Ab A Bb B C Db D Eb E F Gb G"},
        {7, 303, "C E", "C E"},
        {7, 303, "C", "C"},
        {7, 303, "?", "?"},
        {7, 41, "Voice 3", "Voice 3"},  // voices are found by the exact name
        {7, 41, "voice 3", "voice 3"},
        {7, 41, "Nobody", "Nobody"},
    };
    // Cleared once for the whole loop: Store adds no step and showing must add none, so the list
    // has to stay empty through all cases.
    Document()->GetUndoManager().Clear();
    for (const Case& c : cases)
    {
        // The voice cases use voice 2, because the id 41 box leaves out its own voice; "Voice 3"
        // is thus one of its entries.
        Gemvane_File_ParameterInstance* value = Value(c.type, c.type == 7 ? 2 : 1, c.id);
        Store(value, c.stored);
        // Read after Store, so that only what the box itself does can raise the count.
        const int changes = m_observer.changes;
        std::unique_ptr<GemvaneParameterComboBox> box;
        // Ids not named below, the meters and the plain choice, get the general box. The shared
        // base type lets the same checks run on all of them.
        if (c.id == 184)
            box = Make<ParameterCell_ComboBox_MIDICC>(value);
        else if (c.id == 48)
            box = Make<ParameterCell_ComboBox_Patch>(value);
        else if (c.id == 69)
            box = Make<ParameterCell_ComboBox_VoiceType>(value);
        else if (c.id == 41)
            box = Make<ParameterCell_ComboBox_ObjInst>(value, 7);
        else if (c.id == 19 || c.id == 303)
            box = Make<ParameterCell_ComboBox_Roots>(value);
        else
            box = Make<ParameterCell_ComboBox>(value);
        EXPECT_TRUE(box->getName().isEmpty());
        // The boxes do some of their work in messages, so an unwanted store could come late. The
        // checks wait for it here and again after the refresh.
        Pump();
        EXPECT_EQ(juce::String(c.shown), box->getText()) << c.stored;
        box->Refresh(true);
        Pump();
        EXPECT_EQ(juce::String(c.shown), box->getText()) << c.stored << ", refreshed";
        // A save takes what the box holds first.
        box->TakeTypedValue();
        // The shown text may differ from the stored one: "D36" appears as "D036-Kick Drum 1", and
        // taking the box's value must still leave "D36" in the document.
        EXPECT_STREQ(c.stored, value->GetValueText()) << c.stored;
        EXPECT_EQ(changes, m_observer.changes) << c.stored << ": the document is not marked changed";
        EXPECT_FALSE(Document()->GetUndoManager().CanUndo()) << c.stored << ": no undo step";
    }
    // A controller number with a known name gets "number - name"; 14 has none and stays a bare
    // number.
    EXPECT_EQ(juce::String("16 - General Purpose Controller 1"), ParameterCell_ComboBox_MIDICC::EntryText(16));
    EXPECT_EQ(juce::String("93 - Chorus"), ParameterCell_ComboBox_MIDICC::EntryText(93));
    EXPECT_EQ(juce::String("14"), ParameterCell_ComboBox_MIDICC::EntryText(14));

    // A rule is found by its name in any case: the box shows the rule's entry.
    Gemvane_File_ObjectInstance* scale = Document()->GetObjectOfType(5)->GetInstance(1);
    ASSERT_NE(nullptr, scale);
    const juce::String lower = juce::String::fromUTF8(scale->GetName()).toLowerCase();
    // Unlike the voice names above, which must match exactly, a rule is looked up without regard
    // to case. The stored text keeps its lower case even though the box shows the rule's own
    // spelling.
    Store(Value(6, 1, 27), lower.toRawUTF8());
    auto rules = Make<ParameterCell_ComboBox_ObjInst>(Value(6, 1, 27), 5);
    Pump();
    EXPECT_EQ(juce::String::fromUTF8(scale->GetName()), rules->getText());
    EXPECT_STREQ(lower.toRawUTF8(), Value(6, 1, 27)->GetValueText());
}

TEST_F(ParameterCellsTest, WhatTheUserChoosesOrTypesIsStoredOnceWithItsUndoStep)
{
    struct Case
    {
        int32_t type, id;
        const char* stored;
        const char* chosen;  // set as the box's text, as a choice or typing does
    };
    const Case cases[] = {
        {6, 19, "C E G", "A"},  // roots: an entry
        {6, 19, "Ab A Bb B C Db D Eb E F Gb G", "C E G"},  // a typed list
        {7, 303, "C", "D F# A"},
        {6, 14, "13:8", "3:4"},  // a meter no entry stands for, then one chosen
        {7, 184, "200", "7 - Volume"},
        {7, 184, "7", "10 - Pan"},
    };
    for (const Case& c : cases)
    {
        Gemvane_File_ParameterInstance* value = Value(c.type, 1, c.id);
        Store(value, c.stored);
        // Cleared after the value is prepared and before the box exists, so the single step
        // counted below must come from the choice.
        Document()->GetUndoManager().Clear();
        std::unique_ptr<GemvaneParameterComboBox> box;
        if (c.id == 184)
            box = Make<ParameterCell_ComboBox_MIDICC>(value);
        else if (c.id == 14)
            box = Make<ParameterCell_ComboBox>(value);
        else
            box = Make<ParameterCell_ComboBox_Roots>(value);
        Pump();
        const int changes = m_observer.changes;
        // Changing the text with a notification takes the same path as a choice. The later
        // TakeTypedValue must notice that the text is already stored; a second store would raise
        // both counts to two.
        box->setText(c.chosen, juce::sendNotificationSync);
        Pump();
        box->TakeTypedValue();
        EXPECT_STREQ(c.chosen, value->GetValueText()) << c.stored;
        EXPECT_EQ(changes + 1, m_observer.changes) << c.chosen;
        EXPECT_EQ(1, Document()->GetUndoManager().Count()) << c.chosen;
        Document()->Undo();
        // The box still shows the chosen text after the undo. If refreshing it wrote that text
        // back, the undone value would return with a new undo step.
        box->Refresh(false);
        Pump();
        EXPECT_STREQ(c.stored, value->GetValueText()) << c.chosen << ", undone";
        EXPECT_FALSE(Document()->GetUndoManager().CanUndo()) << c.chosen << ": the refresh stores nothing";
        EXPECT_TRUE(Document()->GetUndoManager().CanRedo()) << c.chosen;
    }
}

TEST_F(ParameterCellsTest, ShowingEveryGroupChangesNoStoredValue)
{
    // These texts are the awkward ones from the cases above: lists, short numbers, old spellings
    // and names in another case. A box that wrote back its own entry would change them.
    Store(Value(6, 1, 19), "C E G");
    Store(Value(6, 1, 14), "13:8");
    Store(Value(7, 1, 97), "13:8");
    Store(Value(7, 1, 303), "C E");
    Store(Value(7, 1, 292), "7");
    Store(Value(7, 1, 294), "200");
    Store(Value(7, 1, 184), "?");
    Store(Value(7, 1, 48), "98");
    Store(Value(7, 1, 69), "FixedPattern");
    Store(Value(7, 1, 41), "voice 2");
    Document()->GetUndoManager().Clear();
    const std::vector<std::string> before = Values();
    const int changes = m_observer.changes;
    for (const char* item : kGemvaneParameterGroupItems)
    {
        const std::string text(item);
        // An item reads "type - view", and the view starts three characters after the separator is
        // found. Without a separator npos makes the first substr take the whole text as the type,
        // and the view is "All Parameters".
        const size_t separator = text.find(" - ");
        Show(text.substr(0, separator).c_str(),
             separator == std::string::npos ? "All Parameters" : text.substr(separator + 3).c_str());
        Pump(60);
    }
    // Coming back to a group shown earlier covers its cells being shown a second time.
    Show("Voice", "Basics");
    Pump(100);
    EXPECT_EQ(before, Values());
    EXPECT_EQ(changes, m_observer.changes) << "the document is not marked changed";
    EXPECT_FALSE(Document()->GetUndoManager().CanUndo());
}

TEST_F(ParameterCellsTest, TheVoiceTypeBoxShowsTheTypeColour)
{
    Store(Value(7, 1, 69), "Ambient");
    auto box = Make<ParameterCell_ComboBox_VoiceType>(Value(7, 1, 69));
    box->setSize(120, 24);
    Pump();
    EXPECT_EQ(juce::Colour(GetVoiceTypeColour(Document()->GetObjectOfType(7)->GetInstance(1))),
              box->findColour(juce::ComboBox::buttonColourId));
    const juce::Image image = box->createComponentSnapshot(box->getLocalBounds());
    // The point lies 20 pixels from the right edge and 6 from the top of the 120 by 24 box.
    EXPECT_EQ(juce::Colour(0xFF4EC0ED), image.getPixelAt(120 - 20, 6)) << "the ambient colour in the arrow's zone";
    box->setText("Follows", juce::sendNotificationSync);
    // No Pump is needed here: the text change is announced synchronously, and both the stored type
    // and the colour must follow at once.
    EXPECT_STREQ("Follows", Value(7, 1, 69)->GetValueText());
    EXPECT_EQ(juce::Colour(0xFFA02BEA), box->findColour(juce::ComboBox::buttonColourId));
}

TEST_F(ParameterCellsTest, FollowNamedVoiceListsTheOtherVoicesAndSetsTheVoiceType)
{
    Show("Voice", "Following");
    auto* follow = At<ParameterCell_ComboBox_ObjInst>(2, 1);  // Voice 2's "Follow Named Voice"
    ASSERT_NE(nullptr, follow);
    Pump();
    juce::StringArray items;
    for (int i = 0; i < follow->getNumItems(); ++i) items.add(follow->getItemText(i));
    EXPECT_EQ(juce::String("?,Voice 1,Voice 3"), items.joinIntoString(",")) << "never its own voice";
    // A type other than "Follows" is set first, so that the automatic change below can be seen, as
    // can its absence for "?".
    Store(Value(7, 2, 69), "Rhythmic");
    follow->setText("?", juce::sendNotificationSync);
    EXPECT_STREQ("Rhythmic", Value(7, 2, 69)->GetValueText()) << "\"?\" leaves the type";
    follow->setText("Voice 3", juce::sendNotificationSync);
    EXPECT_STREQ("Voice 3", Value(7, 2, 41)->GetValueText());
    EXPECT_STREQ("Follows", Value(7, 2, 69)->GetValueText());

    // "Repeat Specific Voice" lists its own voice and sets "Repeat Bar".
    auto repeat = Make<ParameterCell_ComboBox_ObjInst>(Value(7, 2, 138), 7);
    // Four entries are one more than in the box above, because voice 2 may repeat itself.
    EXPECT_EQ(4, repeat->getNumItems());
    Pump();
    repeat->setText("Voice 2", juce::sendNotificationSync);
    EXPECT_STREQ("Voice 2", Value(7, 2, 138)->GetValueText());
    EXPECT_STREQ("Repeat Bar", Value(7, 2, 69)->GetValueText());
}

TEST_F(ParameterCellsTest, ARenamedRuleRefreshesEveryReferenceBoxWithTheNewNameSelected)
{
    Gemvane_File_Object* scales = Document()->GetObjectOfType(5);
    Gemvane_File_ObjectInstance* scale = scales->GetInstance(1);
    ASSERT_NE(nullptr, scale);
    Store(Value(6, 1, 27), scale->GetName());
    Show("Piece", "Rules");
    auto* box = At<ParameterCell_ComboBox_ObjInst>(1, 0);
    ASSERT_NE(nullptr, box);
    Pump();
    ASSERT_EQ(juce::String(scale->GetName()), box->getText());
    ASSERT_TRUE(Document()->RenameObjectInstance(scale, "Pentatonic"));
    // The observer does nothing to the table on a rename, so the test asks for the refresh itself.
    // The same box pointer is read afterwards, which relies on the refresh refilling the box and
    // not replacing it.
    m_table->RefreshReferenceCells();
    Pump();
    EXPECT_EQ(juce::String("Pentatonic"), box->getText());
    EXPECT_STREQ("Pentatonic", Value(6, 1, 27)->GetValueText());
}

TEST_F(ParameterCellsTest, TheCellsShowInTheTableWithTheirFocusFrames)
{
    Store(Value(7, 1, 43), "60");
    Store(Value(7, 1, 48), "98");
    Store(Value(7, 1, 69), "Ambient");
    Store(Value(7, 1, 50), "Yes");
    Show("Voice", "Basics");
    m_table->SelectCell(6, 0);  // Pitch
    Pump(200);
    auto* pitch = At<ParameterCell_Slider_Pitch>(6, 0);
    ASSERT_NE(nullptr, pitch);
    // On a loaded machine the window's own activation can arrive after the
    // selection and take the focus back: select again until the cell holds it.
    for (int attempt = 0; attempt < 20 && !pitch->hasKeyboardFocus(true); ++attempt)
    {
        m_table->SelectCell(6, 0);  // Pitch
        Pump(200);
        // The cell is looked up again after each selection, so the checks use the component the
        // table holds now.
        pitch = At<ParameterCell_Slider_Pitch>(6, 0);
        ASSERT_NE(nullptr, pitch);
    }
    auto* focusedNow = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE(pitch->hasKeyboardFocus(true)) << (focusedNow != nullptr ? typeid(*focusedNow).name() : "none");
    const juce::Image image = m_table->createComponentSnapshot(m_table->getLocalBounds());
    // The picture is written to the working directory for looking at; if the file cannot be opened
    // the test goes on without it.
    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile("parameter_cells.png"));
    if (out.openedOk())
    {
        // A JUCE file stream opens an existing file at its end. Without going back and truncating,
        // the new picture would be appended to one from an earlier run.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    // The picture is of the whole table, so the cell's bounds are converted to table coordinates.
    // The pixel at the left edge, halfway down, lies on the frame.
    const juce::Rectangle<int> focused = m_table->getLocalArea(pitch, pitch->getLocalBounds());
    EXPECT_EQ(juce::Colour(MyBoxedSlider::kFocusFrame), image.getPixelAt(focused.getX(), focused.getCentreY()));
    // The neighbouring slider has no focus and must show the plain frame in the same picture.
    auto* range = At<ParameterCell_Slider>(7, 0);
    ASSERT_NE(nullptr, range);
    const juce::Rectangle<int> plain = m_table->getLocalArea(range, range->getLocalBounds());
    EXPECT_EQ(juce::Colour(MyBoxedSlider::kFrame), image.getPixelAt(plain.getX(), plain.getCentreY()));
    EXPECT_EQ(juce::String("60 - C4"), pitch->getTextFromValue(pitch->getValue()));
    EXPECT_EQ(juce::String("098-FX 2 (soundtrack)"), At<ParameterCell_ComboBox_Patch>(2, 0)->getText());
    EXPECT_TRUE(At<ParameterCell_ToggleButton_YesNo>(1, 0)->getToggleState());

    // Up and down in a slider's text box move the table's selection.
    pitch->showTextBox();
    Pump();
    // The value label is expected as the last child; if something else is there, the loop below
    // takes the first child of that class.
    auto* label = dynamic_cast<MyLabel*>(pitch->getChildComponent(pitch->getNumChildComponents() - 1));
    if (label == nullptr)
        for (auto* child : pitch->getChildren())
            if ((label = dynamic_cast<MyLabel*>(child)) != nullptr) break;
    ASSERT_NE(nullptr, label);
    // True means the label used the key itself: the selection moves from row 0 to row 1. False for
    // the left key passes it on, so the caret can move in the text.
    EXPECT_TRUE(label->keyPressed(juce::KeyPress(juce::KeyPress::downKey), nullptr));
    EXPECT_EQ(1, m_table->GetSelectedRow());
    EXPECT_FALSE(label->keyPressed(juce::KeyPress(juce::KeyPress::leftKey), nullptr)) << "left stays with the editor";
}

// Keys sent to the window as it receives them, one after another with no
// message handled in between (as the window handles keys queued while it was
// busy); "\r" is Return.
void SendKeys(juce::Component& window, const juce::String& keys)
{
    juce::ComponentPeer* peer = window.getPeer();
    ASSERT_NE(nullptr, peer);
    // A character is sent with its text as well as its key code, because an editor inserts the
    // text part.
    for (int i = 0; i < keys.length(); ++i)
        peer->handleKeyPress(keys[i] == '\r' ? juce::KeyPress(juce::KeyPress::returnKey)
                                              : juce::KeyPress(keys[i], 0, keys[i]));
}

TEST_F(ParameterCellsTest, AfterItsBoxsReturnACellKeepsTheKeyboardAndACharacterStartsTheNextValue)
{
    struct Case
    {
        const char* type;
        const char* view;
        int column;
        int32_t objectType, id;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"Piece", "Tempo", 1, 6, 10, "90", "100"},
        {"Voice", "Basics", 6, 7, 43, "45", "50"},  // a pitch
        {"Voice", "Basics", 2, 7, 48, "D038-Snare Drum 1", "D042-Closed High Hat"},  // a typed choice
    };
    for (const Case& c : cases)
    {
        Show(c.type, c.view);
        m_table->SelectCell(c.column, 0);
        Pump(200);
        juce::Component* cell = m_table->GetCell(c.column, 0)->GetComponent();
        ASSERT_NE(nullptr, cell) << c.first;
        // Asking without children means the cell itself must have the focus, not a text editor
        // inside it. Typing has to start from that state.
        for (int attempt = 0; attempt < 20 && !cell->hasKeyboardFocus(false); ++attempt)
        {
            m_table->SelectCell(c.column, 0);
            Pump(200);
        }
        ASSERT_TRUE(cell->hasKeyboardFocus(false)) << c.first;
        Gemvane_File_ParameterInstance* value = Value(c.objectType, 1, c.id);
        const std::string before = value->GetValueText();
        Document()->GetUndoManager().Clear();
        // Both values and their Returns at once: the second starts after the first is taken.
        SendKeys(m_window, juce::String(c.first) + "\r" + c.second + "\r");
        // Checked before any message is handled: Return must give the focus back to the cell at
        // once, or the second value's first character would have gone elsewhere.
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), cell) << c.first << ": the cell keeps the keyboard";
        Pump(100);  // a choice box stores its text from a message
        EXPECT_STREQ(c.second, value->GetValueText());
        // Stops the test on a wrong count, since the two undos below step back from the second
        // value to the first and then to the one before typing.
        ASSERT_EQ(2, Document()->GetUndoManager().Count()) << c.first << ": one undo step a value";
        Document()->Undo();
        EXPECT_STREQ(c.first, value->GetValueText());
        Document()->Undo();
        EXPECT_EQ(before, value->GetValueText());
    }
}
}  // namespace gemvane_parameter_cells_test
