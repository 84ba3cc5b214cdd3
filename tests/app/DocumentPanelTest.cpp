// The document panel in the editor window under a virtual display: its
// layout, the bound document's views and devices, its keys, saving, recorded
// MIDI files, play and stop through the offline audio device and what the
// render and MIDI threads post to the window.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "base/KxStream.h"
#include "composer/document/Gemvane_File.h"
#include "editor/dialogs/GemvaneTransportPanelDialog.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneNetworkView.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneTransportDialog.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/table/GemvaneTableComponent.h"
#include "editor/window/GemvaneWindowMessage.h"
#include "editor/window/Gemvane_Window.h"
#include "platform/KxSafeFile.h"
#include "editor/hosting/GemvaneHostSkins.h"
#include "sound/VosContext.h"
#include "sound/VosToolkitServices.h"
#include "tests/app/NoticeBoxWait.h"
#include "tests/common/TempFolder.h"
#include "tests/editor/playback/FakeMidiDevices.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/skin/SkinBase.h"

namespace gemvane_panel_test
{
// Decodes the bytes as UTF-8 explicitly, because juce::String built straight from a char pointer
// expects plain ASCII.
juce::String Str(const std::string& s)
{
    return juce::String(juce::CharPointer_UTF8(s.c_str()));
}

// A notice box shown meanwhile is modal before the test goes on (as JUCE's
// own box is at once).
void Pump(int ms = 50)
{
    // Runs the message loop on the calling thread for ms milliseconds, so messages posted earlier
    // by the test or by another thread are delivered here and nowhere else in a test.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
    WaitForNoticeBoxes();
}

// Builds a one-voice JSON document. The file text fills an empty list, so it starts without a
// comma; the piece text follows existing numbers, so it must bring its own. Document("",
// ",291,\"No\"") gives "p":[10,120,11,0,291,"No"]. Neither text is escaped, so quotes in a value
// would break the JSON.
std::string Document(const std::string& file = "", const std::string& piece = "")
{
    return "{\"n\":[{\"F\":[" + file + "]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"s\":[7,295]},"
           "{\"p\":[10,120,11,0" + piece + "]},"
           "{\"vKick\":[46,0,48,137,51,\"<100 B 60 1 60 1 60 1 60 1>\",65,\"0-100%=100\",69,\"Fixed Pattern\"]}]}";
}

// A missing file reads as an empty string, so a save that wrote nothing shows up as a text
// mismatch in the caller.
std::string ReadAll(const std::string& path)
{
    return juce::File(Str(path)).loadFileAsString().toStdString();
}

// The toolkit's skin over the built-in description, standing in for the
// mixer's skin that the program registers (the editor's tests cannot link the mixer).
using ToolkitHostSkinFactory = GemvaneToolkitHostSkinFactory;

// The window with the posted messages it received.
class PanelWindow : public Gemvane_Window
{
public:
    using Gemvane_Window::Gemvane_Window;
    // Notes the id before deciding whether to pass the message on, so a test can watch what was
    // posted without the window acting on it. It runs on the message thread, which is also the
    // test's thread, so the list needs no lock.
    void handleMessage(const juce::Message& message) override
    {
        if (const auto* posted = dynamic_cast<const GemvaneWindowMessage*>(&message))
            received.push_back(posted->id);
        if (handle) Gemvane_Window::handleMessage(message);
    }
    // Ids in order of delivery; tests clear it just before the step they check, since opening a
    // document may post messages too.
    std::vector<int> received;
    // False keeps messages from the real window, which would otherwise start or stop a panel in
    // the middle of a check.
    bool handle = true;

protected:
    // Does nothing, so a quit asked for by the window cannot end the message loop that the
    // remaining tests still need.
    void RequestQuit() override {}
};

// Gives each test its own home folder, contexts, toolkit and window. The constructor builds them
// in order of dependence and the destructor takes them down in reverse, because they hold raw
// pointers to one another.
class DocumentPanelTest : public ::testing::Test
{
protected:
    DocumentPanelTest()
    {
        // The environment is redirected before the sound context, toolkit and window are set up,
        // so the paths they look up from here on lead into the temporary folder and not to the
        // real user's files.
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", (m_home / "Documents").c_str());
        m_sound.Init(&m_app);
        // As the application sets up the toolkit and the panels' skin.
        m_services = std::make_unique<VosToolkitServices>(&m_sound);
        // The toolkit gets a raw pointer to the services, so these must outlive the registration;
        // the destructor keeps that order.
        m_registration = KxToolkitSetUp(&m_app, m_services.get());
        m_skins = std::make_unique<GemvaneHostSkins>(&m_app, &m_factory);
        m_window = std::make_unique<PanelWindow>(&m_sound, &m_app, false);
        m_window->setBounds(0, 0, 1280, 720);
    }
    // Open boxes are cancelled first and the loop runs briefly, so their closing callbacks arrive
    // while the window still exists. Then the window goes before the skins, and the registration
    // before the services it was given.
    ~DocumentPanelTest() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        Pump(30);
        m_window.reset();
        m_skins.reset();
        if (m_registration != nullptr) m_registration->Release();
        m_services.reset();
    }

    // Writes the text under Documents and opens it through the window, as a user's file would be.
    // The pointer is not the caller's to delete and may be null, so tests assert it before use.
    // The file name matters: the panel's title comes from it.
    Gemvane_FileEditorComponent* Open(const std::string& text, const std::string& name = "doc.gemvane")
    {
        const std::string path = m_home.Write("Documents/" + name, text);
        Gemvane_FileEditorComponent* panel = m_window->OpenPath(Str(path));
        Pump();
        return panel;
    }
    // A missing gadget gives "?", so the comparison fails with a readable text instead of a crash.
    static juce::String Label(KxGadget* label)
    {
        return label != nullptr ? juce::String(juce::CharPointer_UTF8(label->GetText())) : juce::String("?");
    }
    // Lists the visible columns in the order shown. The header looks names up by column id, not by
    // position, hence the step through getColumnIdOfIndex.
    static juce::StringArray Header(Gemvane_FileEditorComponent* panel)
    {
        juce::StringArray names;
        auto& header = panel->GetTable()->GetTableBox().getHeader();
        for (int i = 0; i < header.getNumColumns(true); ++i)
            names.add(header.getColumnName(header.getColumnIdOfIndex(i, true)));
        return names;
    }
    static bool Checked(KxGadget* box) { return box != nullptr && static_cast<KxGadget_Toggle*>(box)->IsChecked(); }

    // Members are destroyed in reverse order after the destructor's body: the sound context before
    // the application context it was initialised with, then the environment, and the folder last.
    // Keep that in mind when adding or moving one.
    TempFolder m_home;
    ScopedEnv m_env;
    KxContext m_app{"Gemvane", false};
    VosContext m_sound;
    ToolkitHostSkinFactory m_factory;
    std::unique_ptr<VosToolkitServices> m_services;
    // Holds one reference, released by hand in the destructor; it may be null.
    KxNda* m_registration = nullptr;
    std::unique_ptr<GemvaneHostSkins> m_skins;
    std::unique_ptr<PanelWindow> m_window;
};

TEST_F(DocumentPanelTest, AnOpenedDocumentShowsItsVoicesInTheLaidOutPanel)
{
    Gemvane_FileEditorComponent* panel = Open(Document());
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(juce::String("doc"), panel->getName());
    EXPECT_EQ(juce::String("doc"), panel->getDocumentTitle());
    EXPECT_FALSE(panel->HasUnsavedChanges());
    ASSERT_NE(nullptr, panel->GetTransport()) << "the transport strip is built from its layout";
    EXPECT_EQ((juce::StringArray{"Name", "Mute", "Patch", "Use Patch?", "MIDI Channel", "Voice Type", "Pitch",
                                 "Pitch Range", "Phrase Length", "Phrase Length Range", "Phrase Gaps",
                                 "Phrase Gaps Range", "Note Rest %"}),
              Header(panel));
    EXPECT_EQ(1, panel->GetTable()->GetRowCount());

    struct Case
    {
        int w, h;
        juce::Rectangle<int> network, table, group, transport;
    };
    // The strip takes the top 96 pixels and the group list the left 184; the network view gets
    // half the panel's height, rounded down. At 800x600 that is 300, so the table starts at 96 +
    // 300 = 396 and its 205 rows end at 601, one past the panel. At height 601 the half is still
    // 300 and the table ends exactly at the edge, while the group list grows from 504 to 505.
    const Case cases[] = {
        {800, 600, {184, 96, 616, 300}, {184, 396, 616, 205}, {0, 96, 184, 504}, {0, 0, 800, 96}},
        {800, 601, {184, 96, 616, 300}, {184, 396, 616, 205}, {0, 96, 184, 505}, {0, 0, 800, 96}},
        {1000, 700, {184, 96, 816, 350}, {184, 446, 816, 255}, {0, 96, 184, 604}, {0, 0, 1000, 96}},
    };
    for (const Case& c : cases)
    {
        // setSize lays the children out before it returns, so the bounds can be read without
        // running the message loop.
        panel->setSize(c.w, c.h);
        EXPECT_EQ(c.network, panel->GetNetworkHost()->GetComponent()->getBounds()) << c.w << "x" << c.h;
        EXPECT_EQ(c.table, panel->GetTable()->getBounds()) << c.w << "x" << c.h;
        EXPECT_EQ(c.group, panel->GetGroupHost()->GetComponent()->getBounds()) << c.w << "x" << c.h;
        EXPECT_EQ(c.transport, panel->GetTransportHost()->GetComponent()->getBounds()) << c.w << "x" << c.h;
    }
    // Back to the first size, because the combo positions and the pixels checked below hold for
    // 800x600 only.
    panel->setSize(800, 600);
    Pump(100);
    // The combo boxes lie over the strip's device lists.
    EXPECT_EQ(juce::Rectangle<int>(430, 13, 192, 20), panel->GetOutputCombo().getBounds());
    EXPECT_EQ(juce::Rectangle<int>(430, 63, 192, 20), panel->GetInputCombo().getBounds());

    const juce::Image image = panel->createComponentSnapshot(panel->getLocalBounds());
    // The picture is left in the working directory for a person to look at; failing to open it
    // does not fail the test.
    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile("document_panel.png"));
    if (out.openedOk())
    {
        // A FileOutputStream opens an existing file at its end, so without the rewind and
        // truncation a second run would append to the old picture.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    // The network view (184, 96) paints its white area in a black frame.
    EXPECT_EQ(juce::Colour(0xFFFFFFFF), image.getPixelAt(500, 250)) << "the network view's background";
    // With the network view at (184, 96), x = 184 is its first column and y = 96 its first row, so
    // these two points lie on the frame, and (500, 250) is well inside it.
    EXPECT_EQ(juce::Colour(0xFF000000), image.getPixelAt(184, 250)) << "its frame's left edge";
    EXPECT_EQ(juce::Colour(0xFF000000), image.getPixelAt(500, 96)) << "its frame's top edge";
}

TEST_F(DocumentPanelTest, WithoutMidiDevicesTheCombosSaySoAndPlayPassesEmptyNames)
{
    // The fake lists are declared before Open, so they are in place while the panel is built, and
    // they last to the end of the test.
    FakeMidiDevices none({}, {});
    Gemvane_FileEditorComponent* panel = Open(Document());
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(0, panel->GetOutputCombo().getNumItems());
    EXPECT_EQ(juce::String("No MIDI Output Devices Detected"), panel->GetOutputCombo().getTextWhenNoChoicesAvailable());
    EXPECT_EQ(juce::String("No MIDI Input Devices Detected"), panel->GetInputCombo().getTextWhenNoChoicesAvailable());
    EXPECT_EQ(juce::String(), panel->GetMidiOutputName());
    EXPECT_EQ(juce::String(), panel->GetMidiInputName());
    // Playing must work with no device at all: the adaptor starts and is handed empty names, not
    // the "No MIDI ... Detected" hint, which is only display text.
    panel->Play();
    EXPECT_TRUE(panel->GetFileAdaptor()->IsPlaying());
    EXPECT_STREQ("", panel->GetFileAdaptor()->GetCurrentOutputName().GetText());
    EXPECT_STREQ("", panel->GetFileAdaptor()->GetCurrentInputName().GetText());
    panel->Stop();
}

TEST_F(DocumentPanelTest, RememberedDevicesAndCheckBoxesComeFromTheFileObject)
{
    FakeMidiDevices devices({"Out A", "Out B"}, {"In A", "In B"});
    Gemvane_FileEditorComponent* panel =
        Open(Document("308,\"Out B\",309,\"In B\",329,\"y\",310,\"Yes\",323,\"Yes\""));
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(juce::String("Out B"), panel->GetOutputCombo().getText());
    EXPECT_EQ(juce::String("Out B"), panel->GetMidiOutputName());
    EXPECT_EQ(juce::String("In B"), panel->GetInputCombo().getText());
    EXPECT_EQ(juce::String("In B"), panel->GetMidiInputName());
    // Only "Yes" itself checks a box ("yes" is stored as the default "Yes" by the document).
    EXPECT_FALSE(panel->IsSylbrinChecked());
    EXPECT_TRUE(panel->GetFileAdaptor() != nullptr);
    EXPECT_TRUE(panel->IsSyncChecked());
    EXPECT_TRUE(panel->IsListenChecked());
    EXPECT_TRUE(panel->GetFileAdaptor()->GetListen());

    // Choosing in a combo box moves the strip's list.
    panel->GetOutputCombo().setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(juce::String("Out A"), panel->GetMidiOutputName());

    // Without remembered devices the first entries are chosen.
    Gemvane_FileEditorComponent* plain = Open(Document(), "plain.gemvane");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(juce::String("None"), plain->GetMidiOutputName()) << "the lists start with None";
    EXPECT_EQ(juce::String("None"), plain->GetMidiInputName());
    // A document that stores no value for this box shows it checked, unlike the "y" above.
    EXPECT_TRUE(plain->IsSylbrinChecked());
}

TEST_F(DocumentPanelTest, ASaveWithoutEditsKeepsTheStoredDeviceNamesInEveryStoredForm)
{
    // Stored names of devices this machine may lack, with no device or other devices present.
    FakeMidiDevices devices({"Out A"}, {"In A"});
    struct Case
    {
        const char* output;
        const char* input;
    };
    // The pairs cover the list's own "None", names that no device has, one present device beside a
    // missing one, and empty names. Each must survive a save unchanged even when the combo cannot
    // show it.
    const Case cases[] = {{"None", "Port 2 (keys)"}, {"?", "?"}, {"Out A", "Gone"}, {"", ""}};
    // Reads what the document itself stores, not what the combos show, since the two may differ
    // for a device that is absent.
    const auto value = [](Gemvane_File* document, const char* name) {
        return std::string(document->GetObjectOfType(1)->GetInstance(1)->GetParameterInstanceByName(name)->GetValueText());
    };
    // Counts the files so that no name repeats: it advances only in the inner loop, giving source0
    // with form0 to form2, then source3 with form3 to form5.
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string json = Document(std::string("308,\"") + c.output + "\",309,\"" + c.input + "\"");
        Gemvane_FileEditorComponent* source = Open(json, "source" + std::to_string(n) + ".gemvane");
        ASSERT_NE(nullptr, source) << c.output;
        Gemvane_File* document = source->GetGemvaneFile();
        // The same document in the three stored forms: JSON, text and share text.
        KxString share;
        ASSERT_TRUE(document->GetShareTextString(&share));
        // The stream is released once its contents are copied out; the copy belongs to the test
        // and is returned with KxFree.
        KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
        ASSERT_NE(nullptr, memory);
        ASSERT_TRUE(document->WriteText(memory, false));
        int32_t length = 0;
        char* text = memory->CopyContents(&length);
        memory->Release();
        ASSERT_NE(nullptr, text);
        // Takes at most length bytes and stops at an earlier zero, so it does not matter whether
        // the copy counts a terminator.
        const std::string forms[] = {json, std::string(text, strnlen(text, static_cast<size_t>(length))), share.GetText()};
        KxFree(text);
        for (const std::string& form : forms)
        {
            const std::string name = "form" + std::to_string(n++) + ".gemvane";
            Gemvane_FileEditorComponent* panel = Open(form, name);
            ASSERT_NE(nullptr, panel) << form.substr(0, 40);
            // Checked before saving too, so that a name lost in reading is not blamed on the save.
            ASSERT_EQ(c.output, value(panel->GetGemvaneFile(), "Midi Output Device")) << "as read";
            // The two false arguments forbid a file chooser and a failure box, so a failed save
            // comes back as a result instead of waiting for a user.
            ASSERT_EQ(juce::FileBasedDocument::savedOk, panel->save(false, false));
            // The written bytes are opened under a new name, so the values come from disk and not
            // from the panel that is still open.
            Gemvane_FileEditorComponent* reopened = Open(ReadAll(m_home / ("Documents/" + name)), "re" + name);
            ASSERT_NE(nullptr, reopened);
            EXPECT_EQ(c.output, value(reopened->GetGemvaneFile(), "Midi Output Device")) << form.substr(0, 40);
            EXPECT_EQ(c.input, value(reopened->GetGemvaneFile(), "Midi Input Device")) << form.substr(0, 40);
        }
    }

    // A device the user chose is what the save writes.
    Gemvane_FileEditorComponent* panel = Open(Document("308,\"Gone\",309,\"Gone\""), "chosen.gemvane");
    ASSERT_NE(nullptr, panel);
    // Only the output is chosen here; the input was never touched and must keep its stored "Gone"
    // although the panel cannot offer it.
    panel->SelectMidiOutput("Out A");
    ASSERT_EQ(juce::FileBasedDocument::savedOk, panel->save(false, false));
    EXPECT_EQ("Out A", value(panel->GetGemvaneFile(), "Midi Output Device"));
    EXPECT_EQ("Gone", value(panel->GetGemvaneFile(), "Midi Input Device"));
}

TEST_F(DocumentPanelTest, CtrlOneTwoThreeAreThePanelsAndNothingElse)
{
    Gemvane_FileEditorComponent* panel = Open(Document());
    ASSERT_NE(nullptr, panel);
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    for (int key : {'1', '2', '3'})
        EXPECT_TRUE(panel->keyPressed(juce::KeyPress(key, ctrl, 0), panel->GetTable())) << char(key);
    // The panel must answer false for these, so that plain digits go on to whatever else wants
    // them, such as typing in the table.
    for (const juce::KeyPress& key : {juce::KeyPress('4', ctrl, 0), juce::KeyPress('1'), juce::KeyPress('2'),
                                      juce::KeyPress('3')})
        EXPECT_FALSE(panel->keyPressed(key, panel->GetTable())) << key.getTextDescription();
}

TEST_F(DocumentPanelTest, ChoosingAGroupShowsItsObject)
{
    Gemvane_FileEditorComponent* panel = Open(Document());
    ASSERT_NE(nullptr, panel);
    struct Case
    {
        const char* item;
        const char* object;
        int columns;
    };
    // An entry may name one view of an object: "Voice - Chords" shows Voice with all 13 columns of
    // the first test. The order matters, since the steps after the loop rely on the table ending
    // on Voice.
    const Case cases[] = {{"Piece - Tempo", "Piece", 6}, {"Next Note Rule", "Next Note Rule", 2},
                          {"File", "File", 4}, {"Voice - Chords", "Voice", 13}};
    for (const Case& c : cases)
    {
        ASSERT_GE(panel->GetGroupHost()->SelectText(c.item), 0) << c.item;
        panel->OnParameterGroupChosen(KxString(c.item));
        EXPECT_STREQ(c.object, panel->GetTable()->GetObjectTypeName().GetText()) << c.item;
        EXPECT_EQ(c.columns, Header(panel).size()) << c.item;
        EXPECT_EQ(1, panel->GetTable()->GetRowCount()) << c.item;
    }
    // Moves only the list's selection without reporting a choice, so the table still shows Voice
    // while the list says "File". SelectViewForObject then has to bring the list back to the
    // table's object, at its first view and not the last used "Voice - Chords".
    panel->GetGroupHost()->SelectText("File");
    panel->SelectViewForObject();
    EXPECT_STREQ("Voice - Basics", panel->GetGroupHost()->GetSelectedText()) << "the voice's first view";
}

TEST_F(DocumentPanelTest, SaveWritesTheShareTextAndAFailedSaveKeepsTheOldFile)
{
    Gemvane_FileEditorComponent* panel = Open(Document());
    ASSERT_NE(nullptr, panel);
    // The composer document alone: its share text under the composer
    // extension. That file does not hold the whole document, so the panel
    // keeps its file, title and changed mark.
    const std::string target = m_home / "Documents/Renamed Piece.gemvane";
    const juce::String title = panel->getDocumentTitle();
    const juce::File own = panel->getFile();
    // Marks the panel as changed beforehand; otherwise the check that the partial save leaves the
    // mark alone would prove nothing.
    panel->changed();
    ASSERT_EQ(juce::FileBasedDocument::savedOk, panel->SaveComposerPart(juce::File(Str(target))));
    // rfind with position 0 can match only at the start, so a result of 0 means the file begins
    // with this prefix.
    EXPECT_EQ(0u, ReadAll(target).rfind("http://gemvane.org/?gmv2", 0)) << ReadAll(target).substr(0, 40);
    EXPECT_EQ(title, panel->getDocumentTitle());
    EXPECT_EQ(own, panel->getFile());
    EXPECT_TRUE(panel->HasUnsavedChanges());
    // The panel's settings went into the File object before writing.
    Gemvane_File_ObjectInstance* file = panel->GetGemvaneFile()->GetObjectOfType(1)->GetInstance(1);
    EXPECT_STREQ("Yes", file->GetParameterInstanceByName("Sylbrin?")->GetValueText());

    // A document in a synth container chosen as a.txt is written as a.sylbrin,
    // and the panel's file, title and recent entry name what was written.
    if (panel->GetFileAdaptor()->IsInSynthContainer())
    {
        const std::string chosen = m_home / "Documents/a.txt";
        // The three false arguments turn off the overwrite question, the file chooser and the
        // failure box, so the call runs through without a user.
        ASSERT_EQ(juce::FileBasedDocument::savedOk, panel->saveAs(juce::File(Str(chosen)), false, false, false));
        const std::string written = m_home / "Documents/a.sylbrin";
        EXPECT_FALSE(juce::File(Str(chosen)).exists());
        EXPECT_TRUE(juce::File(Str(written)).existsAsFile());
        EXPECT_EQ(juce::File(Str(written)), panel->getFile());
        EXPECT_STREQ(written.c_str(), panel->GetDocumentPath().GetText());
        EXPECT_EQ(juce::File(Str(written)), m_window->GetRecentFiles().getFile(0));
        // The user is told where the document went.
        WaitForNoticeBoxes();
        bool told = false;
        auto* modal = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal->getNumModalComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*>(modal->getModalComponent(i)))
                told = told || box->getName() == "Saved as a.sylbrin";
        EXPECT_TRUE(told);
        // The box must be gone before the next part, which expects to find no alert window at all.
        modal->cancelAllModalComponents();
        Pump();
    }

    // A folder where the writer cannot make its temporary file (a name too
    // long for one, so that even the superuser is refused): the old file
    // stays; the writer shows no box of its own (the save's one box names
    // the cause, see the window's commands).
    const std::string longName = std::string(245, 'x') + ".sylbrin";
    const std::string old = m_home.Write("Documents/" + longName, "the old bytes");
    const juce::FileBasedDocument::SaveResult result = panel->saveAs(juce::File(Str(old)), false, false, false);
    EXPECT_EQ(juce::FileBasedDocument::failedToWriteToFile, result);
    EXPECT_EQ("the old bytes", ReadAll(old));
    Pump();
    auto* manager = juce::ModalComponentManager::getInstance();
    // Collects the text of any open alert window, so a failure prints what the unexpected box
    // said.
    juce::StringArray texts;
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*>(manager->getModalComponent(i)))
            for (juce::Component* child : box->getChildren())
                if (auto* label = dynamic_cast<juce::Label*>(child)) texts.add(box->getName() + ": " + label->getText());
    EXPECT_EQ(0, texts.size()) << texts.joinIntoString("\n");
    EXPECT_NE(juce::String(std::string(245, 'x')), panel->getDocumentTitle()) << "the panel keeps the file it has";
    EXPECT_EQ(nullptr, Gemvane_FileEditorComponent::OpenFileForReplace(Str(old)));
    // Called directly because saveAs answers only a result code; the message with the cause and
    // the unchanged file is in this Result.
    const juce::Result direct = panel->saveDocument(juce::File(Str(old)));
    EXPECT_EQ(juce::String(Str(old) + " could not be saved: File name too long.\nThe file on disk is unchanged."),
              direct.getErrorMessage());
}

TEST_F(DocumentPanelTest, ARecordingIsWrittenOnTheMessageThreadUnderItsName)
{
    Gemvane_FileEditorComponent* panel = Open(Document(), "Drift.gemvane");
    ASSERT_NE(nullptr, panel);
    const juce::File folder(Str(m_home / "recordings"));
    ASSERT_TRUE(folder.createDirectory());
    m_window->GetPreferenceData().SetMidiRecordFolder(folder.getFullPathName());
    // A bare 14-byte MIDI header chunk with no track after it; the test compares only the size of
    // what is written.
    const std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96};
    // Stands in for the render thread. The join ensures the hand-over has returned before the
    // folder is checked, and keeps the captured bytes alive for as long as the thread uses them.
    std::thread render([&] { OnMidiRecorded(panel, midi.data(), midi.size()); });
    render.join();
    EXPECT_EQ(0, folder.getNumberOfChildFiles(juce::File::findFiles)) << "nothing written off the message thread";
    Pump();
    juce::Array<juce::File> files = folder.findChildFiles(juce::File::findFiles, false);
    ASSERT_EQ(1, files.size());
    const std::string name = files[0].getFileName().toStdString();
    // The name is the document's title, a date, a time and a closing number.
    EXPECT_TRUE(std::regex_match(name, std::regex("Drift_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_\\d+\\.mid"))) << name;
    juce::MemoryBlock bytes;
    files[0].loadFileAsData(bytes);
    EXPECT_EQ(midi.size(), bytes.getSize());

    // The hand-over is bounded: more than it holds is dropped and counted.
    std::thread flood([&] {
        // The message thread is blocked in join meanwhile and takes nothing out, so the count is
        // exact: of 20 recordings 8 are held and 12 dropped.
        for (int i = 0; i < 20; ++i) OnMidiRecorded(panel, midi.data(), midi.size());
    });
    flood.join();
    EXPECT_EQ(12, panel->GetDroppedRecordings());
    Pump(200);
    // A loose bound: the earlier file and at least one from the flood.
    EXPECT_GE(folder.getNumberOfChildFiles(juce::File::findFiles), 2);
}

TEST_F(DocumentPanelTest, PlayAndStopDriveTheTransportDisplay)
{
    Gemvane_FileEditorComponent* panel = Open(Document());
    ASSERT_NE(nullptr, panel);
    GemvaneTransportPanelDialog* transport = panel->GetTransport();
    ASSERT_NE(nullptr, transport);
    EXPECT_EQ(juce::String("Elapsed: 1:01:000"), Label(transport->GetTimeLabel()));
    EXPECT_EQ(juce::String("Percent: 0"), Label(transport->GetPercentLabel()));
    EXPECT_FALSE(transport->GetPlayThisFileCheckbox()->IsVisible()) << "outside hosted mode";

    panel->OnTransportButton("playbutton");
    EXPECT_TRUE(panel->IsPlaying());
    EXPECT_EQ(panel, m_window->GetPlayingPanel());
    // 1000 ms / 250 ms = 4 updates a second.
    EXPECT_EQ(250, m_window->getTimerInterval()) << "the display updates four times a second";
    EXPECT_FALSE(transport->GetPlayButton()->IsVisible());
    EXPECT_TRUE(transport->GetStopButton()->IsVisible());
    EXPECT_EQ(juce::String("Tempo: 120"), Label(transport->GetTempoLabel()));

    // A label is rewritten only when its value changes.
    panel->UpdateTransportDisplay();
    // The update just before brings the labels up to date, so writes counted from here come only
    // from values that changed since.
    const int writes = panel->GetLabelWrites();
    panel->UpdateTransportDisplay();
    panel->FollowTempo();
    panel->FollowTempo();
    // Playback goes on between the calls, so time, percent and tempo may each have moved once;
    // more than three writes would mean a label is rewritten with the same text.
    EXPECT_LE(panel->GetLabelWrites(), writes + 3) << "at most time, percent and tempo once each";
    const int settled = panel->GetLabelWrites();
    panel->FollowTempo();
    EXPECT_EQ(settled, panel->GetLabelWrites());

    panel->OnTransportButton("stopbutton");
    EXPECT_FALSE(panel->IsPlaying());
    EXPECT_FALSE(panel->GetFileAdaptor()->IsPlaying());
    // The display timer must not outlive playback, and the labels return to their starting values.
    EXPECT_FALSE(m_window->isTimerRunning());
    EXPECT_TRUE(transport->GetPlayButton()->IsVisible());
    EXPECT_EQ(juce::String("Elapsed: 1:01:000"), Label(transport->GetTimeLabel()));
    EXPECT_EQ(juce::String("Percent: 0"), Label(transport->GetPercentLabel()));
}

TEST_F(DocumentPanelTest, TheEndOfAPieceAndMidiClockPostToTheWindow)
{
    struct Case
    {
        std::string piece;
        int expected;
    };
    // Only the exact "No" ends the piece; "no" restarts it just as "Yes" does.
    const Case cases[] = {{",291,\"No\"", GemvaneWindowMessage::kEnded},
                          {",291,\"Yes\"", GemvaneWindowMessage::kRestart},
                          {",291,\"no\"", GemvaneWindowMessage::kRestart}};
    // The window only records here; if it acted on kRestart it would begin playing and could post
    // further messages.
    m_window->handle = false;
    int n = 0;
    for (const Case& c : cases)
    {
        Gemvane_FileEditorComponent* panel = Open(Document("", c.piece), "p" + std::to_string(n++) + ".gemvane");
        ASSERT_NE(nullptr, panel);
        m_window->received.clear();
        // Called from another thread, as at the end of a rendered stream. The list is still empty
        // after the join, because a posted message waits until Pump runs the loop.
        std::thread render([&] { panel->OnStreamEnded(); });
        render.join();
        EXPECT_TRUE(m_window->received.empty()) << "posted, not called";
        Pump();
        EXPECT_EQ(std::vector<int>{c.expected}, m_window->received) << c.piece;
    }
    // Falls back to the active document when the window reports no current panel.
    Gemvane_FileEditorComponent* panel = m_window->GetCurrentPanel() != nullptr
                                             ? m_window->GetCurrentPanel()
                                             : dynamic_cast<Gemvane_FileEditorComponent*>(
                                                   m_window->GetMultiDocumentPanel()->getActiveDocument());
    ASSERT_NE(nullptr, panel);
    m_window->received.clear();
    std::thread midi([&] {
        panel->OnMidiStart();
        panel->OnMidiStop();
    });
    midi.join();
    Pump();
    // Comparing whole lists checks the order as well, and that nothing else was posted.
    EXPECT_EQ((std::vector<int>{GemvaneWindowMessage::kMidiStart, GemvaneWindowMessage::kMidiStop}),
              m_window->received);

    // The window plays a restarted panel again and stops an ended one.
    m_window->handle = true;
    panel->Play();
    ASSERT_TRUE(panel->IsPlaying());
    // The last document opened above holds ",291,\"no\"", so its end posts kRestart and the panel
    // must be playing after the window has handled it.
    panel->OnStreamEnded();  // this panel's piece: "no" restarts
    Pump();
    EXPECT_TRUE(panel->IsPlaying());
    // Posted by hand, because this panel's own piece restarts and would not send kEnded. The
    // message queue takes ownership of the new object.
    m_window->postMessage(new GemvaneWindowMessage(GemvaneWindowMessage::kEnded, panel));
    Pump();
    EXPECT_FALSE(panel->IsPlaying());
}
}  // namespace gemvane_panel_test
