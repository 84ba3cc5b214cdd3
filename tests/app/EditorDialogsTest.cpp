// The editor's own dialogs in real JUCE windows under a virtual display: the
// preferences dialog (its controls, OK clamping, Cancel keeping the old
// values, Change and View through the test's seams) and the window message
// that shows it modally; the update check against a server the test starts
// on loopback, with its offer and what OK and Cancel open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxContext.h"
#include "editor/app/GemvaneUpdateCheck.h"
#include "editor/dialogs/Gemvane_Preferences.h"
#include "editor/prefs/GemvanePreferenceData.h"
#include "editor/window/GemvaneWindowMessage.h"
#include "editor/window/Gemvane_Window.h"
#include "editor/window/IGemvaneLauncher.h"
#include "sound/VosContext.h"
#include "tests/common/LoopbackHttpServer.h"
#include "tests/common/TempFolder.h"

namespace editor_dialogs_test
{
juce::String Str(const std::string& s)
{
    return juce::String(juce::CharPointer_UTF8(s.c_str()));
}

void Pump(int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

void SavePng(const juce::Image& image, const char* name)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
}

struct RecordingLauncher : IGemvaneLauncher
{
    bool OpenWebPage(const std::string& address) override
    {
        pages.push_back(address);
        return true;
    }
    bool OpenFolder(const std::string& path) override
    {
        folders.push_back(path);
        return true;
    }
    bool SendEmail(const std::string&, const std::string&, const std::string&) override { return true; }
    std::vector<std::string> pages, folders;
};

// The preferences dialog with its folder chooser answered by the test.
class TestPreferences : public Gemvane_Preferences
{
public:
    using Gemvane_Preferences::Gemvane_Preferences;
    juce::File answer;
    juce::File askedStart;
    int asked = 0;

protected:
    juce::File ChooseFolder(const juce::File& start) override
    {
        ++asked;
        askedStart = start;
        return answer;
    }
};

// Types a text into a slider's text box as a user would, then Return.
void TypeIntoSlider(juce::Slider& slider, const juce::String& text)
{
    for (juce::Component* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(child))
        {
            box->showEditor();
            if (juce::TextEditor* editor = box->getCurrentTextEditor())
            {
                editor->setText(text);
                box->hideEditor(false);
            }
        }
}

class EditorDialogsTest : public ::testing::Test
{
protected:
    EditorDialogsTest()
    {
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", (m_home / "Documents").c_str());
        m_sound.Init(&m_app);
        m_window = std::make_unique<Gemvane_Window>(&m_sound, &m_app, false);
        m_window->setBounds(0, 0, 1024, 700);
        m_window->SetLauncher(&m_launcher);
        m_window->setVisible(true);
        Pump();
    }
    ~EditorDialogsTest() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        Pump(30);
        m_window.reset();
    }

    TempFolder m_home;
    ScopedEnv m_env;
    KxContext m_app{"Gemvane", false};
    VosContext m_sound;
    RecordingLauncher m_launcher;
    std::unique_ptr<Gemvane_Window> m_window;
};

TEST_F(EditorDialogsTest, PreferencesShowTheirControlsWithTheWindowsValues)
{
    GemvanePreferenceData& data = m_window->GetPreferenceData();
    data.SetTimerMs(4);
    data.SetAutoRecordMidi(true);
    data.SetMidiRecordFolder(Str(m_home.MakeFolder("rec")));

    juce::DialogWindow holder(Gemvane_Preferences::kTitle, juce::Colour(0xff99ccff), true, false);
    TestPreferences dialog(*m_window);
    holder.setUsingNativeTitleBar(true);
    holder.setContentNonOwned(&dialog, true);
    holder.setVisible(true);
    Pump(100);
    EXPECT_EQ(375, dialog.getWidth());
    EXPECT_EQ(315, dialog.getHeight());
    EXPECT_EQ(4.0, dialog.GetSlider().getValue());
    EXPECT_EQ(1.0, dialog.GetSlider().getMinimum());
    EXPECT_EQ(10.0, dialog.GetSlider().getMaximum());
    EXPECT_TRUE(dialog.GetToggle().getToggleState());
    EXPECT_EQ(Str(m_home / "rec"), dialog.GetFolderField().getText());
    EXPECT_TRUE(dialog.GetFolderField().isReadOnly());

    // The controls at their places, by name and text.
    struct Expected
    {
        const char* name;
        const char* text;
        juce::Rectangle<int> bounds;
    };
    const Expected table[] = {
        {"new group", "Automatic MIDI File Recording", {16, 112, 344, 150}},
        {"new group", "Timer", {16, 16, 344, 72}},
        {"new slider", "", {136, 40, 208, 24}},
        {"new label", "Accuracy (ms)", {32, 40, 88, 24}},
        {"new button", "OK", {168, 280, 88, 24}},
        {"new button", "Cancel", {264, 280, 88, 24}},
        {"new toggle button", "Automatically record to MIDI files?", {32, 144, 248, 24}},
        {"new label", "Record MIDI files to folder:", {32, 184, 150, 24}},
        {"new text editor", "", {32, 216, 312, 24}},
        {"change folder button", "Change", {192, 184, 71, 24}},
        {"view folder button", "View", {272, 184, 71, 24}},
    };
    ASSERT_EQ(std::size(table), static_cast<size_t>(dialog.getNumChildComponents()));
    for (size_t i = 0; i < std::size(table); ++i)
    {
        juce::Component* child = dialog.getChildComponent(static_cast<int>(i));
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(juce::String(table[i].name), child->getName());
        EXPECT_EQ(table[i].bounds, child->getBounds());
        juce::String text;
        if (auto* group = dynamic_cast<juce::GroupComponent*>(child)) text = group->getText();
        if (auto* label = dynamic_cast<juce::Label*>(child)) text = label->getText();
        if (auto* button = dynamic_cast<juce::Button*>(child)) text = button->getButtonText();
        EXPECT_EQ(juce::String(table[i].text), text);
    }

    const juce::Image shot = dialog.createComponentSnapshot(dialog.getLocalBounds(), true, 1.0f);
    SavePng(shot, "preferences_dialog.png");
    EXPECT_EQ(juce::Colour(0xff99ccff), shot.getPixelAt(5, 5));
    EXPECT_EQ(juce::Colour(0xff99ccff), shot.getPixelAt(370, 300));
    EXPECT_EQ(juce::Colour(0xffcbc9c9), shot.getPixelAt(340, 228)) << "the folder field's grey";
    holder.clearContentComponent();
}

TEST_F(EditorDialogsTest, OkStoresAWholeTimerFrom1To10AndCancelKeepsTheOldValues)
{
    GemvanePreferenceData& data = m_window->GetPreferenceData();
    const juce::String oldFolder = Str(m_home.MakeFolder("old"));
    const juce::String newFolder = Str(m_home.MakeFolder("new"));
    struct Case
    {
        const char* typed;
        int stored;
    };
    for (const Case& c : {Case{"0", 1}, Case{"25", 10}, Case{"-3", 1}, Case{"7", 7}, Case{"6.8", 7}, Case{"x", 1}})
    {
        SCOPED_TRACE(c.typed);
        data.SetTimerMs(5);
        TestPreferences dialog(*m_window);
        TypeIntoSlider(dialog.GetSlider(), c.typed);
        dialog.GetOkButton().triggerClick();
        Pump(20);
        EXPECT_EQ(c.stored, data.GetTimerMs());
    }

    // Cancel after toggling and changing the folder keeps both.
    data.SetTimerMs(3);
    data.SetAutoRecordMidi(false);
    data.SetMidiRecordFolder(oldFolder);
    {
        TestPreferences dialog(*m_window);
        dialog.answer = juce::File(newFolder);
        dialog.GetToggle().triggerClick();
        dialog.GetChangeButton().triggerClick();
        TypeIntoSlider(dialog.GetSlider(), "9");
        Pump(20);
        EXPECT_EQ(1, dialog.asked);
        EXPECT_EQ(juce::File(oldFolder), dialog.askedStart);
        EXPECT_EQ(newFolder, dialog.GetFolderField().getText()) << "shown, not stored";
        EXPECT_EQ(oldFolder, data.GetMidiRecordFolder());
        dialog.GetCancelButton().triggerClick();
        Pump(20);
    }
    EXPECT_EQ(3, data.GetTimerMs());
    EXPECT_FALSE(data.GetAutoRecordMidi());
    EXPECT_EQ(oldFolder, data.GetMidiRecordFolder());

    // OK stores what the dialog shows.
    {
        TestPreferences dialog(*m_window);
        dialog.answer = juce::File(newFolder);
        dialog.GetToggle().triggerClick();
        dialog.GetChangeButton().triggerClick();
        dialog.GetOkButton().triggerClick();
        Pump(20);
    }
    EXPECT_TRUE(data.GetAutoRecordMidi());
    EXPECT_EQ(newFolder, data.GetMidiRecordFolder());
}

TEST_F(EditorDialogsTest, ChangeKeepsTheFolderUnlessAnExistingFolderWasChosenAndViewOpensOnlyFolders)
{
    GemvanePreferenceData& data = m_window->GetPreferenceData();
    const juce::String folder = Str(m_home.MakeFolder("kept"));
    data.SetMidiRecordFolder(folder);
    TestPreferences dialog(*m_window);
    const std::string file = m_home.Write("a-file.txt", "x");
    for (const juce::File& answer : {juce::File(), juce::File(Str(file)), juce::File(Str(m_home / "missing"))})
    {
        dialog.answer = answer;
        dialog.GetChangeButton().triggerClick();
        Pump(10);
        EXPECT_EQ(folder, dialog.GetFolderField().getText()) << answer.getFullPathName();
    }

    dialog.GetViewButton().triggerClick();
    Pump(10);
    ASSERT_EQ(1u, m_launcher.folders.size());
    EXPECT_EQ(folder.toStdString(), m_launcher.folders[0]);

    // A folder that is gone, or a file, is not handed to the desktop.
    dialog.GetFolderField().setText(Str(m_home / "missing"));
    dialog.GetViewButton().triggerClick();
    dialog.GetFolderField().setText(Str(file));
    dialog.GetViewButton().triggerClick();
    dialog.GetFolderField().setText("relative/path");
    dialog.GetViewButton().triggerClick();
    Pump(10);
    EXPECT_EQ(1u, m_launcher.folders.size());
}

// Closes the first modal dialog window the loop shows with its Cancel or OK button.
class DialogAnswer : private juce::Timer
{
public:
    explicit DialogAnswer(bool ok) : m_ok(ok) { startTimer(30); }
    ~DialogAnswer() override { stopTimer(); }
    juce::String title;
    juce::Rectangle<int> okBounds;

private:
    void timerCallback() override
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*>(manager->getModalComponent(i)))
                if (auto* dialog = dynamic_cast<Gemvane_Preferences*>(window->getContentComponent()))
                {
                    title = window->getName();
                    okBounds = dialog->GetOkButton().getBounds();
                    (m_ok ? dialog->GetOkButton() : dialog->GetCancelButton()).triggerClick();
                    stopTimer();
                    return;
                }
    }
    bool m_ok;
};

TEST_F(EditorDialogsTest, WindowMessageShowsThePreferencesModally)
{
    m_window->GetPreferenceData().SetTimerMs(10);
    DialogAnswer answer(true);
    m_window->PostWindowMessage(GemvaneWindowMessage::kPreferences);
    Pump(1500);
    EXPECT_EQ(juce::String("Gemvane Preferences"), answer.title);
    EXPECT_EQ(juce::Rectangle<int>(168, 280, 88, 24), answer.okBounds) << "whatever size the frame gives it";
    EXPECT_EQ(0, juce::ModalComponentManager::getInstance()->getNumModalComponents());
}
struct ShownAlert
{
    bool shown = false;
    juce::String title, text;
};

// The alert on screen (title and text), closed with the given button (1 = OK).
ShownAlert TakeAlert(int button)
{
    ShownAlert alert;
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*>(manager->getModalComponent(i)))
        {
            alert.shown = true;
            alert.title = box->getName();
            // The box's text is read from its accessible label: "title. text".
            for (juce::Component* child : box->getChildren())
                if (auto* label = dynamic_cast<juce::Label*>(child)) alert.text = label->getText();
            alert.text = alert.text.fromFirstOccurrenceOf(alert.title + ". ", false, false);
            SavePng(box->createComponentSnapshot(box->getLocalBounds(), true, 1.0f), "update_offer.png");
            box->exitModalState(button);
            break;
        }
    Pump(30);
    return alert;
}

// Runs one check to its answer (or a few seconds) and takes any offer with the button.
ShownAlert RunCheck(GemvaneUpdateCheck& check, int button)
{
    for (int i = 0; i < 200 && !check.IsDone(); ++i) Pump(20);
    Pump(50);
    return TakeAlert(button);
}

TEST_F(EditorDialogsTest, UpdateCheckOffersOnlyANewerVersionFromAFoundFile)
{
    LoopbackHttpServer server;
    ASSERT_NE(0, server.Port());
    const std::string address = server.Address(GemvaneUpdateCheck::kVersionFilePath);
    struct Case
    {
        int status;
        std::string body;
        std::string offered;
    };
    const Case cases[] = {
        {200, "2.0.7", ""},         {200, "2.0.7\n", ""}, {200, "2", ""},       {200, "2.0", ""},
        {200, "1.9.9", ""},         {200, "2.0.7.1", ""}, {200, "", ""},        {404, "404 Not Found", ""},
        {404, "2.0.9", ""},         {200, "2.0.8\r\n", "2.0.8"}, {200, "3", "3"}, {200, "2.1", "2.1"},
        {200, "2.0.10", "2.0.10"},  {200, "2.0.8" + std::string(1 << 20, ' '), "2.0.8"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body.substr(0, 20) + " / " + std::to_string(c.status));
        server.Answer(c.status, c.body);
        const int before = server.Requests();
        GemvaneUpdateCheck check(*m_window, address);
        ASSERT_TRUE(check.Start());
        const ShownAlert alert = RunCheck(check, 0);
        EXPECT_TRUE(check.IsDone());
        EXPECT_EQ(before + 1, server.Requests());
        EXPECT_EQ(c.offered, check.GetOfferedVersion());
        EXPECT_EQ(!c.offered.empty(), alert.shown);
        if (alert.shown)
        {
            EXPECT_EQ(juce::String("Gemvane update is available!"), alert.title);
            EXPECT_EQ("Gemvane " + juce::String(c.offered) +
                          " is now available.\nWould you like to visit the Quenvar site to download it?",
                      alert.text);
        }
    }
    EXPECT_EQ(juce::String(GemvaneUpdateCheck::kVersionFilePath), juce::String(server.Paths().back()));
    EXPECT_TRUE(m_launcher.pages.empty()) << "Cancel opens nothing";
}

TEST_F(EditorDialogsTest, UpdateOfferOkOpensTheStartPageAndNoRequestWhileTheFlagIsOff)
{
    LoopbackHttpServer server;
    server.Answer(200, "2.0.8\r\n");
    const std::string address = server.Address(GemvaneUpdateCheck::kVersionFilePath);
    {
        GemvaneUpdateCheck check(*m_window, address);
        ASSERT_TRUE(check.Start());
        EXPECT_FALSE(check.Start()) << "one check per start";
        const ShownAlert alert = RunCheck(check, 1);
        EXPECT_TRUE(alert.shown);
        EXPECT_EQ("2.0.8", check.GetOfferedVersion());
    }
    ASSERT_EQ(1u, m_launcher.pages.size());
    EXPECT_EQ("https://quenvar.org/index.html", m_launcher.pages[0]);

    // No server: silent.
    {
        int port = 0;
        {
            LoopbackHttpServer gone;
            port = gone.Port();
        }
        GemvaneUpdateCheck check(*m_window, "http://127.0.0.1:" + std::to_string(port) + "/gemvane_version.txt");
        ASSERT_TRUE(check.Start());
        EXPECT_FALSE(RunCheck(check, 0).shown);
        EXPECT_TRUE(check.IsDone());
    }

    // The flag off: nothing reaches the server.
    m_window->SetCheckForUpdateAtStart(false);
    const int before = server.Requests();
    {
        GemvaneUpdateCheck check(*m_window, address);
        EXPECT_FALSE(check.Start());
        Pump(300);
        EXPECT_FALSE(check.IsDone());
    }
    EXPECT_EQ(before, server.Requests());
    EXPECT_EQ(1u, m_launcher.pages.size());

    // A check dropped while its fetch runs ends quietly (the program quitting).
    m_window->SetCheckForUpdateAtStart(true);
    {
        GemvaneUpdateCheck check(*m_window, address);
        EXPECT_TRUE(check.Start());
    }
    Pump(300);
    EXPECT_FALSE(TakeAlert(0).shown);
}
}  // namespace editor_dialogs_test
