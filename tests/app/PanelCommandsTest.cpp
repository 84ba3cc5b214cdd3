// The document panel's editing commands in the editor window under a
// virtual display: add, cut, copy, paste and delete of instances with their
// refusals, parameter copy and paste, defaults, merging other documents in,
// solo and mute, undo and redo, and the panels' modal dialogs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "base/KxUndoManager.h"
#include "composer/document/Gemvane_File.h"
#include "editor/hosting/GemvaneHostSkins.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/panel/IGemvanePanelDialogs.h"
#include "editor/table/GemvaneTableComponent.h"
#include "editor/window/Gemvane_Window.h"
#include "platform/KxClipboard.h"
#include "sound/VosContext.h"
#include "sound/VosToolkitServices.h"
#include "tests/app/NoticeBoxWait.h"
#include "tests/common/TempFolder.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/skin/SkinBase.h"

namespace gemvane_panel_commands_test
{
// Decodes the bytes as UTF-8, since JUCE's plain `const char*` constructor is meant for ASCII and
// paths or names may hold other characters.
juce::String Str(const std::string& s)
{
    return juce::String(juce::CharPointer_UTF8(s.c_str()));
}

// A notice box shown meanwhile is modal before the test goes on (as JUCE's
// own box is at once).
void Pump(int ms = 50)
{
    // The dispatch comes first because a box may be created only while queued messages run; the
    // wait after it then finds that box.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
    WaitForNoticeBoxes();
}

// The text is copied by its reported size before KxFree gets the buffer. With no text the result
// is an empty string.
std::string Clipboard()
{
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    std::string result = text != nullptr ? std::string(text, static_cast<size_t>(size)) : std::string();
    KxFree(text);
    return result;
}

// Two voices, two scale rules, one harmony rule.
std::string TwoVoiceDocument()
{
    // In each entry the key's first letter gives the type and the rest the instance's name, and
    // the list pairs parameter ids with values. "vVoice 1" is thus the voice "Voice 1" with
    // parameter 50 set to "No" and 69 to "Rhythmic". The tests count on these names and on their
    // order.
    return "{\"n\":[{\"F\":[]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"sMajor\":[7,295]},"
           "{\"sMinor\":[7,295]},{\"p\":[10,120,11,0]},"
           "{\"vVoice 1\":[50,\"No\",69,\"Rhythmic\"]},{\"vVoice 2\":[50,\"No\",69,\"Rhythmic\"]}]}";
}

using ToolkitHostSkinFactory = GemvaneToolkitHostSkinFactory;

class CommandsWindow : public Gemvane_Window
{
public:
    using Gemvane_Window::Gemvane_Window;

protected:
    // Does nothing, so a quit request raised while a test closes or cancels something cannot end
    // the test program.
    void RequestQuit() override {}
};

// An undo step whose revert fails.
class FailingUndo : public IKxUndoableAction
{
public:
    // Success here lets Perform put the step on the history, where Undo can later reach it and
    // fail.
    bool Do(bool) override { return true; }
    bool Undo() override { return false; }
};

// What the dialog factory was asked for and how its dialogs looked.
struct DialogRecord
{
    juce::String title;
    juce::Colour background;
    // The three flags start as the reverse of what the template test expects (false, false, true),
    // so a dialog that was never recorded fails its checks instead of passing by default.
    bool resizable = true;
    bool nativeTitleBar = true;  // none under a display without a window manager
    bool closeButton = false;
};

// A component that notes the dialog around it and then closes it.
class ClosingContent : public juce::Component, private juce::Timer
{
public:
    // Keeps a reference to the record, which must therefore outlive the component. In these tests
    // it belongs to FakeDialogs, which outlives the dialogs it makes.
    explicit ClosingContent(DialogRecord& record) : m_record(record)
    {
        setSize(200, 100);
        // Closing works from a timer because the call that shows the dialog blocks the test in a
        // modal loop. Timer callbacks still run there, so the dialog can end itself.
        startTimer(30);
    }

private:
    void timerCallback() override
    {
        auto* dialog = findParentComponentOfClass<juce::DialogWindow>();
        // Not yet placed in a dialog: the timer keeps running and looks again 30 ms later.
        if (dialog == nullptr) return;
        // Stopped before the dialog is read and closed, so a dialog is recorded once and its modal
        // state is not ended twice.
        stopTimer();
        m_record.title = dialog->getName();
        m_record.background = dialog->getBackgroundColour();
        m_record.resizable = dialog->isResizable();
        m_record.nativeTitleBar = dialog->isUsingNativeTitleBar();
        m_record.closeButton = dialog->getCloseButton() != nullptr && dialog->getCloseButton()->isShowing();
        // The result is 1 whether or not a template counts as chosen; that answer comes
        // separately, from WasTemplateChosen.
        if (dialog->isCurrentlyModal()) dialog->exitModalState(1);
    }
    DialogRecord& m_record;
};

// Plays the template chooser without a user. The content is a member, so the pointer from
// GetComponent stays valid only as long as the selector does, and a dialog must not delete it.
class FakeSelector : public IGemvaneTemplateSelector
{
public:
    FakeSelector(DialogRecord& record, bool choose, std::string data)
        : m_content(record), m_choose(choose), m_data(std::move(data))
    {
    }
    juce::Component* GetComponent() override { return &m_content; }
    bool WasTemplateChosen() override { return m_choose; }
    std::unique_ptr<juce::InputStream> TakeTemplateData() override
    {
        // Empty data stands for the choice "Simple file": a template is chosen, yet there is no
        // stream to read.
        if (m_data.empty()) return nullptr;
        // The last argument makes the stream keep its own copy of the bytes, so it may outlive
        // this selector.
        return std::make_unique<juce::MemoryInputStream>(m_data.data(), m_data.size(), true);
    }

private:
    ClosingContent m_content;
    bool m_choose;
    std::string m_data;
};

// Hands out dialogs that close themselves. They share one record, so it describes the latest
// dialog shown. A test sets `choose` and `templateData` before it calls the panel, because each
// selector takes its copy when it is created.
class FakeDialogs : public IGemvanePanelDialogFactory
{
public:
    std::unique_ptr<IGemvaneTemplateSelector> CreateTemplateSelector(juce::Component*) override
    {
        return std::make_unique<FakeSelector>(record, choose, templateData);
    }
    std::unique_ptr<juce::Component> CreateMidiFileCooker(Gemvane_FileEditorComponent& panel) override
    {
        // Kept so that the test can check which panel the cooker was opened for.
        cookerPanel = &panel;
        return std::make_unique<ClosingContent>(record);
    }
    DialogRecord record;
    bool choose = true;
    std::string templateData;
    Gemvane_FileEditorComponent* cookerPanel = nullptr;
};

// Sets up a whole editor window for each test. The tests call the panel's methods directly and
// then check the document, the table and the clipboard, mostly through the static helpers below.
class PanelCommandsTest : public ::testing::Test
{
protected:
    PanelCommandsTest()
    {
        // The folders are redirected before the sound context is initialised and the window is
        // made. The context `m_app` already exists at this point, since members are built before
        // the constructor's body runs.
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", (m_home / "Documents").c_str());
        m_sound.Init(&m_app);
        m_services = std::make_unique<VosToolkitServices>(&m_sound);
        m_registration = KxToolkitSetUp(&m_app, m_services.get());
        m_skins = std::make_unique<GemvaneHostSkins>(&m_app, &m_factory);
        m_window = std::make_unique<CommandsWindow>(&m_sound, &m_app, false);
        m_window->setBounds(0, 0, 1280, 720);
        // A marker text: a command that should copy nothing must leave "before" in place.
        KxSetClipboardText("before");
    }
    ~PanelCommandsTest() override
    {
        // The factory is static and may point at a FakeDialogs local to the test body, which is
        // gone by now. It is cleared before messages run again and before the next test starts.
        Gemvane_FileEditorComponent::SetPanelDialogFactory(nullptr);
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        // Lets the cancelled dialogs finish while the window they belong to still exists.
        Pump(30);
        // Taken down in the reverse order of the set-up: the window before the skins, and the
        // toolkit registration before the services it was given. The sound context and the
        // application context follow as members.
        m_window.reset();
        m_skins.reset();
        if (m_registration != nullptr) m_registration->Release();
        m_services.reset();
    }

    // Writes the text below the redirected documents folder and opens it as a file. The result may
    // be null, so the tests assert on it before use. A document opens on the group "Voice -
    // Basics".
    Gemvane_FileEditorComponent* Open(const std::string& text, const std::string& name = "doc.gemvane")
    {
        const std::string path = m_home.Write("Documents/" + name, text);
        Gemvane_FileEditorComponent* panel = m_window->OpenPath(Str(path));
        Pump();
        return panel;
    }
    // Selects a group by its visible text and makes the table follow. SelectText gives a negative
    // index when there is no such item. The ASSERT leaves only this helper, not the calling test,
    // which is also why the helper returns void.
    static void ShowGroup(Gemvane_FileEditorComponent* panel, const char* item)
    {
        ASSERT_GE(panel->GetGroupHost()->SelectText(item), 0) << item;
        panel->ApplyParameterGroupView();
        Pump();
    }
    // Lists the names in document order, which is what the tests on insertion compare. Types are
    // given by number: 7 for voices, 5 for scale rules, 3 for harmony rules.
    static std::vector<std::string> Names(Gemvane_File* document, int32_t type)
    {
        std::vector<std::string> names;
        TKxElementListIterator<Gemvane_File_ObjectInstance> it(*document->GetInstanceList(type));
        while (Gemvane_File_ObjectInstance* instance = it.Next()) names.push_back(instance->GetName());
        return names;
    }
    // Finds a value by instance name and parameter id, for example (7, "Voice 1", 50) for the mute
    // of Voice 1. It gives null when no instance has that name; the type itself must exist.
    static Gemvane_File_ParameterInstance* Value(Gemvane_File* document, int32_t type, const char* name, int32_t id)
    {
        Gemvane_File_ObjectInstance* instance = document->GetObjectOfType(type)->FindInstance(name);
        return instance != nullptr ? instance->GetParameterInstanceById(id) : nullptr;
    }
    // The alert on top, its description ("<title>. <message>") and a snapshot.
    static juce::String TakeAlert(const char* snapshotName)
    {
        Pump(100);
        WaitForNoticeBoxes();
        // Index 0 is the frontmost modal component. If that is no alert, the result is an empty
        // string, which no expected text matches.
        auto* alert = dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
        if (alert == nullptr) return {};
        const juce::Image image = alert->createComponentSnapshot(alert->getLocalBounds());
        juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile(snapshotName));
        if (out.openedOk())
        {
            // JUCE opens an existing file for output at its end. Going back to the start and
            // truncating replaces the picture of an earlier run instead of appending to it.
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        // Copied before the box is dismissed, since the box may be deleted during the pump that
        // follows.
        const juce::String description = alert->getDescription();
        alert->exitModalState(0);
        // Gives the dismissed box time to leave the modal list, so that the next look does not
        // find it again.
        Pump(50);
        return description;
    }

    TempFolder m_home;
    ScopedEnv m_env;
    KxContext m_app{"Gemvane", false};
    VosContext m_sound;
    ToolkitHostSkinFactory m_factory;
    std::unique_ptr<VosToolkitServices> m_services;
    KxNda* m_registration = nullptr;
    std::unique_ptr<GemvaneHostSkins> m_skins;
    std::unique_ptr<CommandsWindow> m_window;
};

TEST_F(PanelCommandsTest, AddPlacesTheNewVoiceAfterTheSelectedOneAndSelectsIt)
{
    Gemvane_FileEditorComponent* panel = Open(TwoVoiceDocument());
    ASSERT_NE(nullptr, panel);
    Gemvane_File* document = panel->GetGemvaneFile();
    GemvaneTableComponent* table = panel->GetTable();
    // The arguments are column, then row: this is column 2 of the first voice.
    table->SelectCell(2, 0);
    Pump();
    ASSERT_EQ(std::string("Voice 1"), table->GetSelectedInstance()->GetName());
    EXPECT_TRUE(panel->AddNewInstance());
    Pump();
    // "Voice 1" and "Voice 2" are taken, so the new voice is number 3. It lands between them
    // because row 0 was selected, and the selection moves to row 1 while the column stays at 2.
    EXPECT_EQ((std::vector<std::string>{"Voice 1", "Voice 3", "Voice 2"}), Names(document, 7));
    EXPECT_EQ(3, table->GetRowCount());
    EXPECT_EQ(1, table->GetSelectedRow());
    EXPECT_EQ(2, table->GetSelectedColumn());
    EXPECT_EQ(std::string("Voice 3"), table->GetSelectedInstance()->GetName());
    EXPECT_TRUE(panel->HasUnsavedChanges());

    // These two groups show objects that keep a single instance, so adding is refused and the
    // counts below stay at 1.
    for (const char* item : {"File", "Piece - Basics"})
    {
        ShowGroup(panel, item);
        EXPECT_FALSE(panel->AddNewInstance()) << item;
    }
    EXPECT_EQ(1u, Names(document, 1).size());
    EXPECT_EQ(1u, Names(document, 6).size());

    // A rule's new instance goes after the selected one too.
    ShowGroup(panel, "Scale Rule");
    table->SelectCell(0, 0);
    EXPECT_TRUE(panel->AddNewInstance());
    // The number is the first one free for that name, not a count of the rules: with two rules
    // present it is still "Scale Rule 1".
    EXPECT_EQ((std::vector<std::string>{"Major", "Scale Rule 1", "Minor"}), Names(document, 5));
}

TEST_F(PanelCommandsTest, CutAndDeleteRefuseTheLastInstanceAndLeaveTheClipboard)
{
    Gemvane_FileEditorComponent* panel = Open(TwoVoiceDocument());
    ASSERT_NE(nullptr, panel);
    Gemvane_File* document = panel->GetGemvaneFile();
    ShowGroup(panel, "Harmony Rule");
    ASSERT_EQ(1, panel->GetTable()->GetRowCount());

    // The document has one harmony rule, so both commands must refuse. The description joins title
    // and message with ". ", which is why the title "Sorry..." shows up with four dots.
    EXPECT_FALSE(panel->CutInstance());
    EXPECT_EQ(juce::String("Sorry.... You may not cut the last object of any type. Try copying it instead."),
              TakeAlert("panel_cut_refused.png"));
    EXPECT_EQ("before", Clipboard()) << "a refused cut copies nothing";
    EXPECT_FALSE(panel->DeleteInstance());
    EXPECT_EQ(juce::String("Sorry.... You may not delete the last object of any type"),
              TakeAlert("panel_delete_refused.png"));
    EXPECT_EQ(1u, Names(document, 3).size());

    // With two voices the cut copies the selected one and deletes it.
    ShowGroup(panel, "Voice - Basics");
    // Row 1 is Voice 2, so the cut leaves Voice 1 alone in the table.
    panel->GetTable()->SelectCell(1, 1);
    Pump();
    EXPECT_TRUE(panel->CutInstance());
    EXPECT_NE(std::string::npos, Clipboard().find("Voice 2"));
    EXPECT_EQ((std::vector<std::string>{"Voice 1"}), Names(document, 7));
    EXPECT_EQ(1, panel->GetTable()->GetRowCount());
    EXPECT_EQ(nullptr, juce::ModalComponentManager::getInstance()->getModalComponent(0)) << "no alert";
}

TEST_F(PanelCommandsTest, PastingAnInstanceOfAnotherTypeSwitchesTheTableAndTheGroupList)
{
    Gemvane_FileEditorComponent* panel = Open(TwoVoiceDocument());
    ASSERT_NE(nullptr, panel);
    Gemvane_File* document = panel->GetGemvaneFile();
    ShowGroup(panel, "Scale Rule");
    // Row 1 is "Minor". It stays on the clipboard for both pastes below.
    panel->GetTable()->SelectCell(0, 1);
    ASSERT_TRUE(panel->CopyInstance());

    ShowGroup(panel, "Voice - Basics");
    EXPECT_TRUE(panel->Paste());
    Pump();
    // The table showed voices, so no scale rule was selected and the copy goes to the end. "Minor"
    // is taken, which makes it "Minor 2".
    EXPECT_EQ((std::vector<std::string>{"Major", "Minor", "Minor 2"}), Names(document, 5));
    EXPECT_EQ(5, panel->GetTable()->GetObjectType());
    EXPECT_EQ(3, panel->GetTable()->GetRowCount());
    EXPECT_STREQ("Scale Rule", panel->GetGroupHost()->GetSelectedText());

    // On its own object the pasted instance follows the selected one and is selected.
    panel->GetTable()->SelectCell(0, 0);
    EXPECT_TRUE(panel->Paste());
    Pump();
    // Row 0 was selected, so the copy goes in after "Major"; with "Minor" and "Minor 2" taken it
    // becomes "Minor 3".
    EXPECT_EQ((std::vector<std::string>{"Major", "Minor 3", "Minor", "Minor 2"}), Names(document, 5));
    EXPECT_EQ(1, panel->GetTable()->GetSelectedRow());

    // Text that is no composer clipboard pastes nothing.
    KxSetClipboardText("<gemvaneclipboard><nothing/></gemvaneclipboard>");
    // This text has the clipboard's outer element but nothing known inside it; the next one is not
    // markup at all. Both must be refused without changing the document.
    EXPECT_FALSE(panel->Paste());
    KxSetClipboardText("plain words");
    EXPECT_FALSE(panel->Paste());
    EXPECT_EQ(4u, Names(document, 5).size());
}

TEST_F(PanelCommandsTest, AParameterPastesOnlyOntoTheSameParameterAsAnUndoStep)
{
    Gemvane_FileEditorComponent* panel = Open(TwoVoiceDocument());
    ASSERT_NE(nullptr, panel);
    Gemvane_File* document = panel->GetGemvaneFile();
    ShowGroup(panel, "Piece - Tempo");
    GemvaneTableComponent* table = panel->GetTable();
    // Column 1 holds parameter 10, the tempo, and column 2 parameter 11. The asserts on the ids
    // make sure that the right cells are used.
    table->SelectCell(1, 0);
    ASSERT_EQ(10, table->GetSelectedParameterInstance()->GetParameter()->GetId());
    ASSERT_TRUE(panel->CopyParameter());
    EXPECT_NE(std::string::npos, Clipboard().find("120"));

    // "Tempo" onto "Tempo Range": nothing.
    table->SelectCell(2, 0);
    ASSERT_EQ(11, table->GetSelectedParameterInstance()->GetParameter()->GetId());
    EXPECT_FALSE(panel->Paste());
    EXPECT_STREQ("0", table->GetSelectedParameterInstance()->GetValueText());

    // Onto another tempo: stored, and undone in one step.
    Gemvane_File_ParameterInstance* tempo = table->GetParameterInstanceAt(1, 0);
    document->SetParameterValueWithUndo(tempo, "90", 2);
    // Clears the step that set 90, so a step found after the paste can only come from the paste
    // itself.
    document->GetUndoManager().Clear();
    table->SelectCell(1, 0);
    EXPECT_TRUE(panel->Paste());
    EXPECT_STREQ("120", tempo->GetValueText());
    EXPECT_TRUE(document->GetUndoManager().CanUndo());
    panel->Undo();
    EXPECT_STREQ("90", tempo->GetValueText());
    panel->Redo();
    EXPECT_STREQ("120", tempo->GetValueText());
}

TEST_F(PanelCommandsTest, DefaultsSetTheSelectedValueRowOrColumnBack)
{
    Gemvane_FileEditorComponent* panel = Open(TwoVoiceDocument());
    ASSERT_NE(nullptr, panel);
    Gemvane_File* document = panel->GetGemvaneFile();
    GemvaneTableComponent* table = panel->GetTable();  // Voice - Basics: Mute, Patch, ...
    for (const char* voice : {"Voice 1", "Voice 2"})
    {
        // Moves parameters 50 and 43 of both voices away from their defaults, "No" and "33", so
        // that each command below shows exactly which values it sets back.
        document->SetParameterValueWithUndo(Value(document, 7, voice, 50), "Yes", 2);
        document->SetParameterValueWithUndo(Value(document, 7, voice, 43), "70", 2);
    }
    table->SelectCell(1, 0);
    EXPECT_TRUE(panel->DefaultParameter());
    EXPECT_STREQ("No", Value(document, 7, "Voice 1", 50)->GetValueText());
    // The neighbouring value in the same row must keep its 70: the command covers one cell.
    EXPECT_STREQ("70", Value(document, 7, "Voice 1", 43)->GetValueText());
    table->SelectCell(1, 1);
    EXPECT_TRUE(panel->DefaultRow());
    EXPECT_STREQ("No", Value(document, 7, "Voice 2", 50)->GetValueText());
    EXPECT_STREQ("33", Value(document, 7, "Voice 2", 43)->GetValueText());
    // Voice 1 keeps its 70, which shows that the row command stays within the selected voice.
    EXPECT_STREQ("70", Value(document, 7, "Voice 1", 43)->GetValueText());
    // Column 6 is parameter 43. Voice 2 already has its default there, so Voice 1 is the one whose
    // text changes, from 70 to 33.
    table->SelectCell(6, 0);
    ASSERT_EQ(43, table->GetSelectedParameterInstance()->GetParameter()->GetId());
    EXPECT_TRUE(panel->DefaultColumn());
    EXPECT_STREQ("33", Value(document, 7, "Voice 1", 43)->GetValueText());
    // The column command adds a step per voice, even where the value stays at 33. Undo takes the
    // latest first, so the second call is the one that brings back Voice 1's 70.
    panel->Undo();  // Voice 2's
    panel->Undo();
    EXPECT_STREQ("70", Value(document, 7, "Voice 1", 43)->GetValueText()) << "each default is an undo step";
}

TEST_F(PanelCommandsTest, MergingRenamesVoicesAndSkipsRulesOfTakenNames)
{
    Gemvane_FileEditorComponent* panel = Open(TwoVoiceDocument());
    ASSERT_NE(nullptr, panel);
    Gemvane_File* document = panel->GetGemvaneFile();
    // Starts on another group, so that the checks at the end can show the merge switching the
    // table to the voices.
    ShowGroup(panel, "Scale Rule");

    // The source: voices named like the panel's, one following another, a
    // voice whose numbered name passes the name limit, two scale rules.
    std::unique_ptr<Gemvane_FileAdaptor> source(Gemvane_FileAdaptor::Create(&m_app));
    Gemvane_File* other = source->GetDocument();
    // The source is emptied first, so that it holds just the names added below. GetInstance counts
    // from 1, so each round of the loop deletes the first instance. The document's own delete,
    // unlike the panel's command, lets the last one go.
    Gemvane_File_Object* voices = other->GetObjectOfType(7);
    while (voices->GetInstances().Count() > 0) other->DeleteObjectInstance(voices->GetInstance(1));
    Gemvane_File_Object* scales = other->GetObjectOfType(5);
    while (scales->GetInstances().Count() > 0) other->DeleteObjectInstance(scales->GetInstance(1));
    std::string longName;
    while (longName.size() < 252) longName += "\xc3\xa9";  // two-byte characters up to the limit
    longName.resize(254);
    for (const std::string& name : {std::string("Voice 1"), std::string("Voice 2"), std::string("Bass"), longName})
        voices->AddInstance(name.c_str(), false, true);
    // Parameter 41 refers to another voice by its name. When the merge renames "Voice 1", this
    // text has to change with it or the link would point at the panel's own voice.
    other->SetParameterValueWithUndo(voices->FindInstance("Voice 2")->GetParameterInstanceById(41), "Voice 1", 2);
    // "Major" exists in the panel and "Blues" does not, so one rule is skipped and one comes in.
    scales->AddInstance("Major", false, true);
    scales->AddInstance("Blues", false, true);
    // The long name taken in the panel too.
    document->GetObjectOfType(7)->AddInstance(longName.c_str(), false, true);

    EXPECT_TRUE(panel->MergeIn(other));
    Pump();
    const std::vector<std::string> names = Names(document, 7);
    // The panel's two voices and its long-named one come first, then the four merged ones, which
    // start at index 3.
    ASSERT_EQ(7u, names.size());
    EXPECT_EQ("Voice 1 1", names[3]);
    EXPECT_EQ("Voice 2 1", names[4]);
    EXPECT_EQ("Bass", names[5]);
    EXPECT_LE(names[6].size(), static_cast<size_t>(kGemvaneMaxNameLength));
    // The name is shortened to make room for the number, rather than the number being cut off.
    EXPECT_EQ(" 1", names[6].substr(names[6].size() - 2));
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(names[6].c_str(), static_cast<int>(names[6].size())))
        << "cut on a character boundary";
    EXPECT_STREQ("Voice 1 1", Value(document, 7, "Voice 2 1", 41)->GetValueText()) << "the link follows the rename";
    EXPECT_EQ((std::vector<std::string>{"Major", "Minor", "Blues"}), Names(document, 5));
    EXPECT_EQ(7, panel->GetTable()->GetObjectType()) << "the table shows the voices";
    EXPECT_EQ(7, panel->GetTable()->GetRowCount());
    EXPECT_STREQ("Voice - Basics", panel->GetGroupHost()->GetSelectedText());

    // A second merge of the same names counts on.
    std::unique_ptr<Gemvane_FileAdaptor> again(Gemvane_FileAdaptor::Create(&m_app));
    Gemvane_File_Object* againVoices = again->GetDocument()->GetObjectOfType(7);
    while (againVoices->GetInstances().Count() > 0)
        again->GetDocument()->DeleteObjectInstance(againVoices->GetInstance(1));
    againVoices->AddInstance("Voice 1", false, true);
    EXPECT_TRUE(panel->MergeIn(again->GetDocument()));
    // "Voice 1" and "Voice 1 1" are both taken by now, so the number goes on to 2.
    EXPECT_EQ("Voice 1 2", Names(document, 7).back());
}

TEST_F(PanelCommandsTest, MergingFromAFileAndFromATemplate)
{
    Gemvane_FileEditorComponent* panel = Open(TwoVoiceDocument());
    ASSERT_NE(nullptr, panel);
    Gemvane_File* document = panel->GetGemvaneFile();
    const std::string path = m_home.Write("Documents/other.gemvane", TwoVoiceDocument());
    EXPECT_TRUE(panel->MergeInFromPath(Str(path)));
    // The file holds the same two voices as the panel, so both get a number. Its rules have taken
    // names as well.
    EXPECT_EQ((std::vector<std::string>{"Voice 1", "Voice 2", "Voice 1 1", "Voice 2 1"}), Names(document, 7));
    EXPECT_FALSE(panel->MergeInFromPath(Str(m_home / "Documents/missing.gemvane")));

    // Without a selector nothing happens; with one the chosen template merges.
    EXPECT_FALSE(panel->MergeInFromTemplate());
    FakeDialogs dialogs;
    Gemvane_FileEditorComponent::SetPanelDialogFactory(&dialogs);
    // The dialog is shown and closes itself, but the selector reports that nothing was chosen, so
    // the merge stops there.
    dialogs.choose = false;
    EXPECT_FALSE(panel->MergeInFromTemplate());
    EXPECT_EQ(juce::String("Select Template from which to Merge-in the Gemvane data..."), dialogs.record.title);
    EXPECT_EQ(juce::Colour(0xFF99CCFF), dialogs.record.background);
    EXPECT_FALSE(dialogs.record.resizable);
    EXPECT_FALSE(dialogs.record.nativeTitleBar) << "its own title bar, as New's selector";
    EXPECT_TRUE(dialogs.record.closeButton);
    // "Simple file": chosen, no data. Nothing merges, and the user is told.
    dialogs.choose = true;
    EXPECT_FALSE(panel->MergeInFromTemplate());
    EXPECT_EQ(juce::String("Nothing merged. \"Simple file\" holds no Gemvane data: nothing was merged."),
              TakeAlert("panel_merge_simple_file.png"));
    EXPECT_EQ(4u, Names(document, 7).size());
    dialogs.templateData = TwoVoiceDocument();
    EXPECT_TRUE(panel->MergeInFromTemplate());
    // Two voices join the four. "Voice 2" and "Voice 2 1" are taken, which gives "Voice 2 2".
    EXPECT_EQ(6u, Names(document, 7).size());
    EXPECT_EQ("Voice 2 2", Names(document, 7).back());

    // Each merge-in is one undo step; a value edited on a merged voice stays
    // reachable through undo and redo of the merge.
    Gemvane_File_ParameterInstance* merged = Value(document, 7, "Voice 2 2", 50);
    ASSERT_NE(nullptr, merged);
    // The index before the edit, to prove that the edit added exactly one step.
    const int32_t steps = document->GetUndoManager().GetCurrentIndex();
    document->SetParameterValueWithUndo(merged, "Yes", 0);
    ASSERT_EQ(steps + 1, document->GetUndoManager().GetCurrentIndex()) << merged->GetValueText();
    // The first undo takes back the edit, the second the template merge, which removes the voice
    // that was edited.
    panel->Undo();
    panel->Undo();
    EXPECT_EQ((std::vector<std::string>{"Voice 1", "Voice 2", "Voice 1 1", "Voice 2 1"}), Names(document, 7));
    EXPECT_EQ(4, panel->GetTable()->GetRowCount()) << "the table follows the undone merge";
    // Takes back the merge from the file. This works as the third step only because the refused
    // merges in between left nothing on the history.
    panel->Undo();
    EXPECT_EQ((std::vector<std::string>{"Voice 1", "Voice 2"}), Names(document, 7));
    // Three redos bring back the file merge, the template merge and the edit, in that order. The
    // edit has to find its voice again after the merge was undone and redone.
    panel->Redo();
    panel->Redo();
    panel->Redo();
    EXPECT_EQ(6u, Names(document, 7).size());
    EXPECT_EQ(6, panel->GetTable()->GetRowCount());
    // The value is looked up again by name instead of through `merged`, so the check covers the
    // voice that is now in the document.
    EXPECT_STREQ("Yes", Value(document, 7, "Voice 2 2", 50)->GetValueText()) << "the redone edit";

    // Returns once the dialog has closed itself. The shared record then holds this dialog's title
    // instead of the selector's.
    panel->ShowMidiFileCooker();
    EXPECT_EQ(panel, dialogs.cookerPanel);
    EXPECT_EQ(juce::String("MIDI File Cooker"), dialogs.record.title);
}

TEST_F(PanelCommandsTest, SoloMuteAndUnmuteSetEveryVoiceAsUndoSteps)
{
    Gemvane_FileEditorComponent* panel = Open(TwoVoiceDocument());
    ASSERT_NE(nullptr, panel);
    Gemvane_File* document = panel->GetGemvaneFile();
    // Both mute values as one text, Voice 1 first: "Yes,No" means that Voice 1 is muted.
    auto mutes = [&] {
        return std::string(Value(document, 7, "Voice 1", 50)->GetValueText()) + "," +
               Value(document, 7, "Voice 2", 50)->GetValueText();
    };
    ShowGroup(panel, "Scale Rule");
    panel->SoloVoice();
    EXPECT_EQ("No,No", mutes()) << "no voice selected";
    ShowGroup(panel, "Voice - Basics");
    panel->GetTable()->SelectCell(1, 1);
    panel->SoloVoice();
    // Voice 2 is selected, so soloing it mutes the other voice.
    EXPECT_EQ("Yes,No", mutes());
    panel->UnmuteAllVoices();
    EXPECT_EQ("No,No", mutes());
    panel->MuteAllVoices();
    EXPECT_EQ("Yes,Yes", mutes());
    // Each command adds one step per voice, so two undos take back MuteAllVoices.
    panel->Undo();
    panel->Undo();
    EXPECT_EQ("No,No", mutes());
    // Two more take back UnmuteAllVoices. Voice 2 was already at "No" there, yet its step counts
    // too; without it the second undo would reach into the solo and give "No,No".
    panel->Undo();
    panel->Undo();
    EXPECT_EQ("Yes,No", mutes());
}

TEST_F(PanelCommandsTest, UndoWithNothingDoesNothingAndAFailedRevertEmptiesTheHistory)
{
    Gemvane_FileEditorComponent* panel = Open(TwoVoiceDocument());
    ASSERT_NE(nullptr, panel);
    Gemvane_File* document = panel->GetGemvaneFile();
    KxUndoManager& undo = document->GetUndoManager();
    undo.Clear();
    panel->Undo();
    panel->Redo();
    // An empty history has -1 as its current index.
    EXPECT_EQ(-1, undo.GetCurrentIndex());
    EXPECT_FALSE(panel->HasUnsavedChanges()) << "nothing was undone";

    Gemvane_File_ParameterInstance* pitch = Value(document, 7, "Voice 1", 43);
    document->SetParameterValueWithUndo(pitch, "50", 0);
    ASSERT_TRUE(undo.Perform(new FailingUndo, "broken"));
    document->SetParameterValueWithUndo(pitch, "60", 0);
    // The steps are now 50, the failing one and 60. The first undo takes back 60, and the second
    // meets the failing step.
    EXPECT_EQ(3, undo.Count());
    panel->Undo();
    EXPECT_STREQ("50", pitch->GetValueText());
    panel->Undo();
    EXPECT_EQ(0, undo.Count()) << "the failed revert emptied the history";
    EXPECT_EQ(-1, undo.GetCurrentIndex());
    panel->Undo();
    // With the history emptied, the step that set 50 can no longer be taken back, so the value
    // stays at 50.
    EXPECT_STREQ("50", pitch->GetValueText());
    EXPECT_TRUE(panel->HasUnsavedChanges());
}

TEST_F(PanelCommandsTest, ResetColumnWidthsForgetsTheStoredWidths)
{
    Gemvane_FileEditorComponent* panel = Open(TwoVoiceDocument());
    ASSERT_NE(nullptr, panel);
    auto& header = panel->GetTable()->GetTableBox().getHeader();
    // The header takes a column id here, not a position. This first width is the one that the
    // reset must restore.
    const int before = header.getColumnWidth(2);
    header.setColumnWidth(2, before + 77);
    // Lets the table react to the new width before it is read back and reset.
    Pump();
    EXPECT_EQ(before + 77, header.getColumnWidth(2));
    m_window->ResetColumnWidths();
    // Checked without a pump in between: the reset has to change the open table's header at once.
    EXPECT_EQ(before, header.getColumnWidth(2));
}
}  // namespace gemvane_panel_commands_test
