// The editor's own dialogs in real JUCE windows under a virtual display: the
// preferences dialog (its controls, OK clamping, Cancel keeping the old
// values, Change and View through the test's seams) and the window message
// that shows it modally; the update check against a server the test starts
// on loopback, with its offer and what OK and Cancel open; the splash screen
// on an injected clock (start, About, closing by click, key, time and
// layout); the MIDI file cooker rendering a short document into files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "editor/dialogs/GemvaneFolderDialogs.h"
#include "editor/dialogs/Gemvane_MIDICooker.h"
#include "editor/hosting/GemvaneHostSkins.h"
#include "editor/look/GemvaneLookAndFeel.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/window/ContentComp.h"
#include "editor/window/GemvaneCommandIds.h"
#include "editor/window/KxSplashScreen_Gemvane.h"
#include "sound/VosToolkitServices.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/skin/SkinBase.h"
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
// Goes through CharPointer_UTF8 because juce::String's plain const char* constructor expects
// ASCII, while a path or a typed text may hold other characters.
juce::String Str(const std::string& s)
{
    return juce::String(juce::CharPointer_UTF8(s.c_str()));
}

// Runs the message loop for the given real milliseconds. The tests depend on it because
// triggerClick() and modal callbacks are delivered as messages: a check made right after a click
// would still see the old state. The splash screens' fake clock does not move while this runs.
void Pump(int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Writes the picture into the working directory for a person to look at. An existing file is
// deleted first because juce::FileOutputStream appends to what is there. A file that cannot be
// opened is passed over silently, since no check depends on the pictures.
void SavePng(const juce::Image& image, const char* name)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
}

using ToolkitHostSkinFactory = GemvaneToolkitHostSkinFactory;

// Stands in for the desktop: pages and folders are noted in the order they were asked for and
// reported as opened, so no browser or file manager starts during a test. E-mails are accepted
// without being noted.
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
    // What the next ChooseFolder() call returns. Left alone it is an empty juce::File, the same as
    // a chooser closed without a choice.
    juce::File answer;
    // The folder the dialog asked the chooser to start in, kept so that a test can compare it with
    // the folder that was shown.
    juce::File askedStart;
    int asked = 0;

protected:
    // Answers at once from the field above, so a click on Change is finished within one Pump() and
    // needs no user.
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
    // A juce::Slider keeps its text box as a private Label, so it has to be found among the
    // children.
    for (juce::Component* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(child))
        {
            // The label has a TextEditor only while it is being edited, so the editor is opened
            // first and then fetched.
            box->showEditor();
            if (juce::TextEditor* editor = box->getCurrentTextEditor())
            {
                editor->setText(text);
                // False means the text is not discarded: the label takes it over and tells the
                // slider, which parses it and brings it into its range.
                box->hideEditor(false);
            }
        }
}

// The splash screens' clock: the window's first tick may open one before a test starts.
int64_t g_now = 1000000;
// A plain function, so that its address can be given to SetClock(). Time stands still until a test
// adds milliseconds to g_now, which makes the closing times exact whatever the speed of the
// machine.
int64_t FakeNow()
{
    return g_now;
}

// Builds a whole editor window for each test, with its home folder in a temporary place. The
// constructor goes from the bottom up (environment, sound, services, toolkit registration, skins,
// window) and the destructor takes the same things down from the top, because the later objects
// are built on pointers to the earlier ones.
class EditorDialogsTest : public ::testing::Test
{
protected:
    EditorDialogsTest()
    {
        // The clock is a global and outlives the fixture, and one test moves it on by a whole day,
        // so it is set back before the window can open a splash.
        g_now = 1000000;
        KxSplashScreen::SetClock(&FakeNow);
        // The environment is set before the toolkit and the window are built, so whatever they
        // look up there leads into the temporary folder and not into the home of the user who runs
        // the tests.
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", (m_home / "Documents").c_str());
        m_sound.Init(&m_app);
        m_services = std::make_unique<VosToolkitServices>(&m_sound);
        // The registration refers to the services object, which is why the destructor releases it
        // before m_services is reset.
        m_registration = KxToolkitSetUp(&m_app, m_services.get());
        m_skins = std::make_unique<GemvaneHostSkins>(&m_app, &m_factory);
        m_window = std::make_unique<Gemvane_Window>(&m_sound, &m_app, false);
        m_window->setBounds(0, 0, 1024, 700);
        m_window->SetLauncher(&m_launcher);
        m_window->setVisible(true);
        Pump();
    }
    ~EditorDialogsTest() override
    {
        // A failed check can leave a dialog or an alert open. It is cancelled while the window
        // still exists, and the short Pump() lets the callbacks of that cancelling run before
        // their targets are destroyed.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        Pump(30);
        // The window goes first, since it was built on m_sound and m_app and was given the address
        // of m_launcher.
        m_window.reset();
        m_skins.reset();
        if (m_registration != nullptr) m_registration->Release();
        m_services.reset();
        // Done after the window is gone, so that a splash still open in it reads the same clock
        // until its end.
        KxSplashScreen::SetClock(nullptr);
    }

    // Declared before m_env and therefore destroyed after it: the variables that hold paths into
    // this folder are dealt with while the folder object still exists.
    TempFolder m_home;
    ScopedEnv m_env;
    KxContext m_app{"Gemvane", false};
    VosContext m_sound;
    std::unique_ptr<VosToolkitServices> m_services;
    // Not a smart pointer because it is given back with Release(), by hand in the destructor, and
    // not with delete. It stays null if the set-up gave nothing.
    KxNda* m_registration = nullptr;
    ToolkitHostSkinFactory m_factory;
    std::unique_ptr<GemvaneHostSkins> m_skins;
    // Has to stay above m_window: the window holds its address, and members are destroyed from the
    // last to the first.
    RecordingLauncher m_launcher;
    std::unique_ptr<Gemvane_Window> m_window;
};

TEST_F(EditorDialogsTest, PreferencesShowTheirControlsWithTheWindowsValues)
{
    GemvanePreferenceData& data = m_window->GetPreferenceData();
    // The values are set before the dialog is built, and they are chosen so that the checks below
    // can tell them from the ends of the slider's range, 1 and 10.
    data.SetTimerMs(4);
    data.SetAutoRecordMidi(true);
    data.SetMidiRecordFolder(Str(m_home.MakeFolder("rec")));

    juce::DialogWindow holder(Gemvane_Preferences::kTitle, juce::Colour(0xff99ccff), true, false);
    TestPreferences dialog(*m_window);
    holder.setUsingNativeTitleBar(true);
    // Non-owned, because the dialog lives on this function's stack and the window must not delete
    // it. True lets the window take its size from the dialog.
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
    // The rows follow the order of the child components, which is also the drawing order from back
    // to front. The two groups come first and so lie behind the controls they frame. Moving a
    // control in the dialog's set-up code means moving its row here.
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
    // An ASSERT, not an EXPECT: with fewer children than rows, getChildComponent() in the loop
    // would return null and the next line would follow it.
    ASSERT_EQ(std::size(table), static_cast<size_t>(dialog.getNumChildComponents()));
    for (size_t i = 0; i < std::size(table); ++i)
    {
        juce::Component* child = dialog.getChildComponent(static_cast<int>(i));
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(juce::String(table[i].name), child->getName());
        EXPECT_EQ(table[i].bounds, child->getBounds());
        juce::String text;
        // Each kind of control keeps its text behind a getter of its own, so the child is tried as
        // a group, a label and a button. These classes do not derive from each other, so at most
        // one cast succeeds.
        if (auto* group = dynamic_cast<juce::GroupComponent*>(child)) text = group->getText();
        if (auto* label = dynamic_cast<juce::Label*>(child)) text = label->getText();
        if (auto* button = dynamic_cast<juce::Button*>(child)) text = button->getButtonText();
        EXPECT_EQ(juce::String(table[i].text), text);
    }

    const juce::Image shot = dialog.createComponentSnapshot(dialog.getLocalBounds(), true, 1.0f);
    SavePng(shot, "preferences_dialog.png");
    // The snapshot holds the dialog and its children without the window around it, so this blue is
    // painted by the dialog itself. The two points lie outside both groups, which span x from 16
    // to 360.
    EXPECT_EQ(juce::Colour(0xff99ccff), shot.getPixelAt(5, 5));
    EXPECT_EQ(juce::Colour(0xff99ccff), shot.getPixelAt(370, 300));
    // The field covers x from 32 to 344 and y from 216 to 240, so this point is near its right
    // end, away from where the path starts.
    EXPECT_EQ(juce::Colour(0xffcbc9c9), shot.getPixelAt(340, 228)) << "the folder field's grey";
    // Takes the dialog out of the window before both go out of scope. The dialog is declared later
    // and is destroyed first, so the window would otherwise be left with a content component that
    // no longer exists.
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
    // Values outside the range end at its nearer limit: 25 becomes 10 and -3 becomes 1. A fraction
    // goes to the nearest whole number, so 6.8 is stored as 7 and not cut to 6. Text without a
    // number reads as 0 and is then raised to 1.
    for (const Case& c : {Case{"0", 1}, Case{"25", 10}, Case{"-3", 1}, Case{"7", 7}, Case{"6.8", 7}, Case{"x", 1}})
    {
        SCOPED_TRACE(c.typed);
        // No case expects 5, so an OK that stored nothing would be noticed in each round.
        data.SetTimerMs(5);
        TestPreferences dialog(*m_window);
        TypeIntoSlider(dialog.GetSlider(), c.typed);
        dialog.GetOkButton().triggerClick();
        // The click is a posted message, so it has to be delivered here, before the dialog goes
        // out of scope at the end of the round.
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
        // One click asks once, and the chooser starts in the folder the field was showing, so the
        // user goes on from the current choice.
        EXPECT_EQ(1, dialog.asked);
        EXPECT_EQ(juce::File(oldFolder), dialog.askedStart);
        EXPECT_EQ(newFolder, dialog.GetFolderField().getText()) << "shown, not stored";
        EXPECT_EQ(oldFolder, data.GetMidiRecordFolder());
        dialog.GetCancelButton().triggerClick();
        Pump(20);
    }
    // The dialog showed 9, a ticked toggle and the new folder when Cancel came. The stored values
    // are still 3, off and the old folder.
    EXPECT_EQ(3, data.GetTimerMs());
    EXPECT_FALSE(data.GetAutoRecordMidi());
    EXPECT_EQ(oldFolder, data.GetMidiRecordFolder());

    // OK stores what the dialog shows.
    {
        TestPreferences dialog(*m_window);
        dialog.answer = juce::File(newFolder);
        // Cancel left the stored flag off, so this dialog opens unticked and one click turns it
        // on. That is the value expected after OK.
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
    // Three answers that must not change the field: no choice at all, a path that exists but is a
    // file, and a folder that does not exist.
    for (const juce::File& answer : {juce::File(), juce::File(Str(file)), juce::File(Str(m_home / "missing"))})
    {
        dialog.answer = answer;
        dialog.GetChangeButton().triggerClick();
        Pump(10);
        EXPECT_EQ(folder, dialog.GetFolderField().getText()) << answer.getFullPathName();
    }

    dialog.GetViewButton().triggerClick();
    Pump(10);
    // Asserted before the first entry is read, since indexing an empty vector is undefined.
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
    // Looks for the dialog every 30 ms from a timer. Timer callbacks also run inside a modal loop,
    // so the answer arrives even if showing the dialog keeps its caller waiting until it is
    // closed.
    explicit DialogAnswer(bool ok) : m_ok(ok) { startTimer(30); }
    ~DialogAnswer() override { stopTimer(); }
    // Copied while the dialog is open, because it is gone by the time the test compares. If no
    // dialog appeared the title stays empty and the test's comparison fails.
    juce::String title;
    juce::Rectangle<int> okBounds;

private:
    void timerCallback() override
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        // Other modal components are passed over: it must be a dialog window, and its content must
        // be the preferences.
        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*>(manager->getModalComponent(i)))
                if (auto* dialog = dynamic_cast<Gemvane_Preferences*>(window->getContentComponent()))
                {
                    title = window->getName();
                    okBounds = dialog->GetOkButton().getBounds();
                    (m_ok ? dialog->GetOkButton() : dialog->GetCancelButton()).triggerClick();
                    // The click is delivered later as a message, so the dialog is still open at
                    // this point. A further tick would find it again and click twice.
                    stopTimer();
                    return;
                }
    }
    bool m_ok;
};

TEST_F(EditorDialogsTest, WindowMessageShowsThePreferencesModally)
{
    m_window->GetPreferenceData().SetTimerMs(10);
    // Created before the message is posted, so its timer is already running when the dialog opens.
    DialogAnswer answer(true);
    m_window->PostWindowMessage(GemvaneWindowMessage::kPreferences);
    Pump(1500);
    EXPECT_EQ(juce::String("Gemvane Preferences"), answer.title);
    EXPECT_EQ(juce::Rectangle<int>(168, 280, 88, 24), answer.okBounds) << "whatever size the frame gives it";
    // Nothing modal may be left behind, since a forgotten dialog would block the input of the
    // editor window.
    EXPECT_EQ(0, juce::ModalComponentManager::getInstance()->getNumModalComponents());
}
// A copy of what an alert said, which stays readable after the box is closed. With shown false no
// alert was on screen and both texts are empty.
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
            // Cuts off the title that the label repeats. From "Gemvane update is available!.
            // Gemvane 2.0.8 is now..." the part from "Gemvane 2.0.8" on remains. Without that
            // prefix JUCE returns an empty string, so the comparison in the test fails visibly.
            alert.text = alert.text.fromFirstOccurrenceOf(alert.title + ". ", false, false);
            SavePng(box->createComponentSnapshot(box->getLocalBounds(), true, 1.0f), "update_offer.png");
            // Ends the box with the result its button would give. Everything needed was copied
            // above, because the box may be deleted once it has been closed, and the loop stops
            // here because the list of modal components is changing.
            box->exitModalState(button);
            break;
        }
    // The callback that acts on the result runs from the message loop, so a caller can look at the
    // launcher's pages as soon as this returns.
    Pump(30);
    return alert;
}

// Runs one check to its answer (or a few seconds) and takes any offer with the button.
ShownAlert RunCheck(GemvaneUpdateCheck& check, int button)
{
    // Waits at most 200 times 20 ms, about four seconds. The extra Pump() after it gives the offer
    // time to open once the check counts as done.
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
        // Cut to 20 characters, because one body is more than a million characters long.
        SCOPED_TRACE(c.body.substr(0, 20) + " / " + std::to_string(c.status));
        server.Answer(c.status, c.body);
        // The server's counter runs on through the cases, so each one is measured from its own
        // starting number: one check makes exactly one request.
        const int before = server.Requests();
        GemvaneUpdateCheck check(*m_window, address);
        ASSERT_TRUE(check.Start());
        // Button 0 is Cancel. The check after the loop relies on this when it expects that no page
        // was opened.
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
        // The second call comes while the first check is still under way and is turned down, so
        // the same object cannot fetch or offer twice.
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
            // Started just to get a port number and closed at the end of the block. Nothing
            // listens on that port afterwards, so the check below meets a refused connection.
            LoopbackHttpServer gone;
            port = gone.Port();
        }
        GemvaneUpdateCheck check(*m_window, "http://127.0.0.1:" + std::to_string(port) + "/gemvane_version.txt");
        ASSERT_TRUE(check.Start());
        EXPECT_FALSE(RunCheck(check, 0).shown);
        // A failed fetch also counts as done, so a caller that waits for the end does not wait
        // forever.
        EXPECT_TRUE(check.IsDone());
    }

    // The flag off: nothing reaches the server.
    m_window->SetCheckForUpdateAtStart(false);
    const int before = server.Requests();
    {
        GemvaneUpdateCheck check(*m_window, address);
        EXPECT_FALSE(check.Start());
        // Long enough for a request sent by mistake to reach the server and be counted. IsDone()
        // stays false because a refused check never began.
        Pump(300);
        EXPECT_FALSE(check.IsDone());
    }
    EXPECT_EQ(before, server.Requests());
    EXPECT_EQ(1u, m_launcher.pages.size());

    // A check dropped while its fetch runs ends quietly (the program quitting).
    m_window->SetCheckForUpdateAtStart(true);
    {
        GemvaneUpdateCheck check(*m_window, address);
        // The check is destroyed right after its start, while the answer may still be on its way.
        // The Pump() that follows gives a late answer the chance to show itself.
        EXPECT_TRUE(check.Start());
    }
    Pump(300);
    EXPECT_FALSE(TakeAlert(0).shown);
}
// ---- Splash screen

// The splash screens shown in the window's content.
int SplashCount(Gemvane_Window& window)
{
    int count = 0;
    // Counts the components themselves and does not ask GetSplash(), which gives one pointer at
    // most. A replaced splash that was left lying in the content would be noticed here alone.
    for (juce::Component* child : window.GetContentComp()->getChildren())
        if (dynamic_cast<KxSplashScreen*>(child) != nullptr) ++count;
    return count;
}

// Whether some pixel of the area is close to the colour (text is antialiased).
bool AreaHasColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    // Right and bottom are exclusive, as in juce::Rectangle. The search stops at the first match,
    // so one pixel is enough.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            // The channels are compared one by one and alpha is ignored. With a tolerance of 12,
            // the grey 0x99 (153) matches values from 141 to 165 in all three.
            if (std::abs(c.getRed() - colour.getRed()) <= tolerance &&
                std::abs(c.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs(c.getBlue() - colour.getBlue()) <= tolerance)
                return true;
        }
    return false;
}

TEST_F(EditorDialogsTest, StartSplashShowsVersionAndLogoForAtLeastThreeSecondsThenTheLogoArea)
{
    m_window->timerCallback();  // the first tick (when the window's own has not come yet)
    Pump(100);
    ASSERT_NE(nullptr, m_window->GetSplash());
    KxSplashScreen* splash = m_window->GetSplash();
    ContentComp* content = m_window->GetContentComp();
    EXPECT_EQ(juce::String("Quenvar Gemvane"), splash->getName());
    EXPECT_EQ(content->getLocalBounds(), splash->getBounds());
    EXPECT_EQ(1, SplashCount(*m_window));
    // The version line belongs to the derived class, so the window's general splash pointer has to
    // be cast first.
    auto* gemvane = dynamic_cast<KxSplashScreen_Gemvane*>(splash);
    ASSERT_NE(nullptr, gemvane);
    EXPECT_EQ(juce::String("2.0.7, 64-bit"), gemvane->GetVersionLine());

    const juce::Image shot = splash->createComponentSnapshot(splash->getLocalBounds(), true, 1.0f);
    SavePng(shot, "splash_start.png");
    const int W = shot.getWidth(), H = shot.getHeight();
    EXPECT_LT(shot.getPixelAt(2, 2).getBrightness(), 0.1f) << "black at the top";
    EXPECT_GT(shot.getPixelAt(2, H - 30).getBlue(), 200) << "light blue at the bottom";
    // Works out the layout again from the size and version line of the splash on screen, so the
    // areas searched below follow the window's size and need no fixed coordinates.
    const KxSplashScreen_Gemvane::Layout layout =
        KxSplashScreen_Gemvane::ComputeLayout(W, H, gemvane->GetVersionLine(), 396, 497);
    EXPECT_TRUE(AreaHasColour(shot, {W - 200, 0, 200, layout.version.y + 4}, juce::Colour(0xff999999), 12))
        << "the grey version text top right";
    // The same strip at the left has no such grey. Without this, a grey in the background could
    // pass for the version text.
    EXPECT_FALSE(AreaHasColour(shot, {0, 0, W / 3, layout.version.y + 4}, juce::Colour(0xff999999), 12));
    // The layout's y marks the foot of the text, so the strip starts one font height above it and
    // ends 4 pixels below, which leaves room for letters that hang down.
    EXPECT_TRUE(AreaHasColour(shot, {0, layout.taglineAt.y - layout.tagline, W, layout.tagline + 4},
                              juce::Colours::white, 10))
        << "the white tagline";
    EXPECT_TRUE(AreaHasColour(shot, {0, H - 10 - layout.legal, W, layout.legal + 4}, juce::Colour(0xffccd6ff), 10))
        << "the legal notice";
    // A quarter of the logo's width is taken off every side, so the match has to come from its
    // middle and not from something beside it.
    EXPECT_TRUE(AreaHasColour(shot, layout.logo.reduced(layout.logo.getWidth() / 4), juce::Colour(0xff4fb0ff), 60))
        << "the gem in the logo box";

    // Open until the minimum time has passed; the timer looks every 200 ms.
    g_now += 2999;
    splash->timerCallback();
    ASSERT_EQ(splash, m_window->GetSplash());
    // Counted from the opening at 1000000, the first look was at 1002999 and this one is at
    // exactly 1003000. The splash is still open because the comparison is strict; it closes at the
    // third look, at 1003200.
    g_now += 1;
    splash->timerCallback();
    ASSERT_EQ(splash, m_window->GetSplash()) << "closes only once the time is later";
    g_now += 200;
    splash->timerCallback();
    // From here on the old splash pointer is not followed again. The window's own pointer must be
    // null and the component must be out of the content.
    EXPECT_EQ(nullptr, m_window->GetSplash());
    EXPECT_EQ(0, SplashCount(*m_window));

    Gemvane_MultiDocumentPanel* area = m_window->GetMultiDocumentPanel();
    EXPECT_TRUE(area->IsLogoMode());
    // Lets the document area draw itself again after the splash has gone, before its picture is
    // taken.
    Pump(50);
    const juce::Image after = area->createComponentSnapshot(area->getLocalBounds(), true, 1.0f);
    SavePng(after, "splash_closed_logo_area.png");
    EXPECT_EQ(juce::Colour(0xfff2f2f2), after.getPixelAt(3, 3));
    const juce::Rectangle<int> logo = Gemvane_MultiDocumentPanel::LogoArea(area->getWidth(), area->getHeight());
    EXPECT_TRUE(AreaHasColour(after, logo, juce::Colour(0xff4fb0ff), 60)) << "the logo in the middle";
}

TEST_F(EditorDialogsTest, SplashClosesAtAClickOrKeyAndAboutStaysUntilThenAndReplacesASplash)
{
    m_window->timerCallback();
    ASSERT_NE(nullptr, m_window->GetSplash());
    // Kept as a number, because the first splash no longer exists when the two closing times are
    // compared.
    const int64_t firstClose = m_window->GetSplash()->GetEarliestCloseTime();

    // About during the start splash replaces it.
    juce::ApplicationCommandTarget::InvocationInfo about(GemvaneCommand::kAbout);
    m_window->GetContentComp()->perform(about);
    Pump(50);
    KxSplashScreen* shown = m_window->GetSplash();
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(1, SplashCount(*m_window));
    // Exact equality is possible because the clock stands still between opening and checking.
    EXPECT_EQ(g_now + ContentComp::kAboutSplashMs, shown->GetEarliestCloseTime()) << "a new splash, About's";
    EXPECT_NE(firstClose, shown->GetEarliestCloseTime());
    // One day, 86,400,000 ms, far beyond the three seconds after which the start splash would have
    // closed.
    g_now += 24LL * 3600 * 1000;
    shown->timerCallback();
    ASSERT_EQ(shown, m_window->GetSplash()) << "About stays until the user closes it";
    SavePng(shown->createComponentSnapshot(shown->getLocalBounds(), true, 1.0f), "splash_about.png");
    // True tells JUCE that the key was used, so it is not passed on to the components behind. The
    // splash is closed within this call, which is why no Pump() is needed before the next check.
    EXPECT_TRUE(shown->keyPressed(juce::KeyPress('x')));
    EXPECT_EQ(nullptr, m_window->GetSplash());
    EXPECT_TRUE(m_window->GetMultiDocumentPanel()->IsLogoMode());

    // A click closes the next one.
    m_window->GetContentComp()->perform(about);
    KxSplashScreen* clicked = m_window->GetSplash();
    ASSERT_NE(nullptr, clicked);
    // A left click at (10, 10) built by hand, with the splash as both the event's component and
    // its origin, so that the test does not depend on a real pointer.
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f},
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, clicked, clicked,
                                 juce::Time::getCurrentTime(), {10.0f, 10.0f}, juce::Time::getCurrentTime(), 1, false);
    clicked->mouseDown(press);
    EXPECT_EQ(nullptr, m_window->GetSplash());
    EXPECT_EQ(0, SplashCount(*m_window));

    // A menu that opened About hands the focus back as it closes: the splash takes it again, so a key closes it.
    m_window->GetContentComp()->perform(about);
    KxSplashScreen* keyed = m_window->GetSplash();
    ASSERT_NE(nullptr, keyed);
    juce::TextEditor elsewhere;
    elsewhere.setBounds(0, 0, 40, 20);
    m_window->GetContentComp()->addAndMakeVisible(elsewhere);
    // Takes the focus away straight after About opened, as a closing menu does. The splash has the
    // following 50 ms to get it back.
    elsewhere.grabKeyboardFocus();
    Pump(50);
    EXPECT_TRUE(keyed->hasKeyboardFocus(false)) << "focus with " << (juce::Component::getCurrentlyFocusedComponent()
                                                                        ? juce::Component::getCurrentlyFocusedComponent()->getName()
                                                                        : juce::String("nobody"));
    // Focus handed elsewhere later (the window activated again): its timer takes it back.
    elsewhere.grabKeyboardFocus();
    // No messages run between the grab and this line, so the splash cannot have reacted yet. It
    // proves that the focus was really gone; without it the next check could pass without the
    // timer doing anything.
    ASSERT_FALSE(keyed->hasKeyboardFocus(false));
    keyed->timerCallback();
    EXPECT_TRUE(keyed->hasKeyboardFocus(false)) << "the timer took the focus back";
    keyed->Close();
    // The text editor leaves the content before the resize part, so that it cannot take the focus
    // or be laid out there.
    m_window->GetContentComp()->removeChildComponent(&elsewhere);

    // A new size of the content closes a splash by layout.
    m_window->GetContentComp()->perform(about);
    ASSERT_NE(nullptr, m_window->GetSplash());
    m_window->setSize(m_window->getWidth() + 60, m_window->getHeight() + 40);
    Pump(50);
    EXPECT_EQ(nullptr, m_window->GetSplash());
    EXPECT_EQ(0, SplashCount(*m_window));
}

TEST_F(EditorDialogsTest, SplashFontsStayAtLeastTenPixelsAndTheNoticeFitsTheWidth)
{
    struct Size
    {
        int w, h;
    };
    // From a tall and a wide ordinary size down to 60 by 40, where text scaled with the window
    // would be unreadable, and up to 2000 by 1500.
    for (const Size size : {Size{640, 920}, Size{1280, 720}, Size{120, 90}, Size{60, 40}, Size{2000, 1500}})
    {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        const auto layout = KxSplashScreen_Gemvane::ComputeLayout(size.w, size.h, "2.0.7, 64-bit", 396, 497);
        EXPECT_GE(layout.small, 10);
        EXPECT_GE(layout.tagline, 10);
        EXPECT_GE(layout.tagline, layout.small);
        // The legal notice alone may go below ten pixels. It is one long line that has to fit the
        // width, so it shrinks as far as it must, down to one pixel.
        EXPECT_LE(layout.legal, layout.small);
        EXPECT_GE(layout.legal, 1);
        const int legalWidth =
            juce::Font(static_cast<float>(layout.legal)).getStringWidth(KxSplashScreen_Gemvane::kLegalNotice);
        // The notice may take nine tenths of the width: 576 pixels at 640, 54 at 60. When even a
        // one-pixel font is too wide, the shrinking ends there and the line may run over.
        EXPECT_TRUE(legalWidth <= size.w * 9 / 10 || layout.legal == 1);
        // The logo keeps its proportions inside the middle box.
        EXPECT_NEAR(396.0 / 497.0, layout.logo.getWidth() / double(std::max(1, layout.logo.getHeight())), 0.05);
        EXPECT_EQ(size.h - 10, layout.legalAt.y);
    }
    const auto design = KxSplashScreen_Gemvane::ComputeLayout(640, 920, "2.0.7, 64-bit", 396, 497);
    // The exact numbers at 640 by 920: the tagline is twice the small font, the version's foot is
    // 5 pixels lower than its font height (18 + 5 = 23), and the tagline's foot is at 806.
    EXPECT_EQ(18, design.small);
    EXPECT_EQ(36, design.tagline);
    EXPECT_EQ(23, design.version.y);
    EXPECT_EQ(36 + 770, design.taglineAt.y);
    // The version text is aligned to the right: its start plus its measured width ends 5 pixels
    // before the edge, at 635.
    EXPECT_EQ(640 - 5, design.version.x +
                           juce::Font(18.0f).getStringWidth("2.0.7, 64-bit"));

    // Shown on a tiny window it paints without trouble.
    m_window->setSize(500, 400);
    // Sets the content's size directly, so it becomes smaller than the window around it and the
    // splash has to draw itself in 80 by 60 pixels.
    m_window->GetContentComp()->setSize(80, 60);
    KxSplashScreen::SetClock(&FakeNow);
    juce::ApplicationCommandTarget::InvocationInfo about(GemvaneCommand::kAbout);
    m_window->GetContentComp()->perform(about);
    ASSERT_NE(nullptr, m_window->GetSplash());
    const juce::Image tiny =
        m_window->GetSplash()->createComponentSnapshot(m_window->GetSplash()->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(80, tiny.getWidth());
}

// ---- Folder fields

TEST(FolderFieldTest, APathShrinksToFitThenShowsItsStartInDarkText)
{
    // A field on its own is enough here, with no window or fixture: the font and the text can be
    // read without showing it.
    juce::TextEditor field;
    GemvaneFolderDialogs::StyleFolderField(field);
    field.setBounds(0, 0, 312, 24);
    const juce::String deep = "/home/user/Documents/quenvar/gemvane/MIDI Recordings/";
    // One path for each outcome: it fits with the normal font, it fits after shrinking, or it is
    // too long even for the smallest font.
    const struct
    {
        juce::String path;
        bool fitsAtFullSize;
        bool fitsAtAll;
    } cases[] = {
        {"/home/user/rec", true, true},
        {deep + "2026", false, true},
        {deep + deep + deep + "far too long to fit", false, false},
    };
    for (const auto& c : cases)
    {
        GemvaneFolderDialogs::ShowFolderPath(field, c.path);
        // Fitting changes the font and not the text. The preferences tests compare this text with
        // the folder, so a shortened path would count as a different folder.
        EXPECT_EQ(c.path, field.getText());
        const float width = field.getFont().getStringWidthFloat(c.path);
        EXPECT_EQ(c.fitsAtFullSize, field.getFont().getHeight() >= 15.0f) << c.path;
        // A path that can fit must be no wider than the field's 312 pixels. One that cannot is
        // left running over at the smallest font instead of shrinking until nobody can read it.
        if (c.fitsAtAll)
            EXPECT_LE(width, 312.0f) << c.path;
        else
            EXPECT_EQ(GemvaneFolderDialogs::kFolderFieldMinFont, field.getFont().getHeight()) << c.path;
        EXPECT_EQ(0, field.getCaretPosition()) << "the start in view";
    }
    EXPECT_EQ(juce::Colours::black, field.findColour(juce::TextEditor::textColourId)) << "dark on the grey";
}

// ---- Alerts

TEST_F(EditorDialogsTest, AlertIconsSitLeftOfTheirTitlesWithoutCoveringThem)
{
    GemvaneLookAndFeel look;
    for (juce::MessageBoxIconType type : {juce::MessageBoxIconType::QuestionIcon, juce::MessageBoxIconType::WarningIcon})
    {
        juce::AlertWindow alert("Closing document...", "Do you want to save the changes to \"two\"?", type);
        alert.setLookAndFeel(&look);
        alert.addButton("Save", 1);
        alert.addButton("Cancel", 0);
        alert.setSize(468, 200);
        const juce::Image shot = alert.createComponentSnapshot(alert.getLocalBounds(), true, 1.0f);
        SavePng(shot, type == juce::MessageBoxIconType::WarningIcon ? "alert_warning.png" : "alert_question.png");
        const juce::Colour ground = alert.findColour(juce::AlertWindow::backgroundColourId);
        // The icon is centred in its column, so its right edge is at half of column plus size.
        // With a column of 100 and an icon of 60, say, it would run from 20 to 80.
        const int iconRight = (GemvaneLookAndFeel::kAlertIconColumn + GemvaneLookAndFeel::kAlertIconSize) / 2;
        // Half an icon back from the right edge is the middle of the icon, so this point is on its
        // drawing and not on its rim.
        EXPECT_NE(ground, shot.getPixelAt(iconRight - GemvaneLookAndFeel::kAlertIconSize / 2, 30 + 44))
            << "the icon in its column";
        // Between the icon and the text column nothing is drawn; the title starts in the text column.
        int between = 0, title = 0;
        for (int y = 28; y < 56; ++y)
        {
            // Starts 3 pixels past the icon to leave out its soft edge. The comparison gives 0 or
            // 1, so the sum is the number of pixels that differ from the background.
            for (int x = iconRight + 3; x < GemvaneLookAndFeel::kAlertIconColumn; ++x) between += shot.getPixelAt(x, y) != ground;
            for (int x = GemvaneLookAndFeel::kAlertIconColumn; x < 300; ++x) title += shot.getPixelAt(x, y) != ground;
        }
        EXPECT_EQ(0, between);
        EXPECT_GT(title, 50);
        // The alert lets go of the look before it is destroyed, as JUCE wants for a look and feel
        // that was set on a component by hand.
        alert.setLookAndFeel(nullptr);
    }
}

// ---- MIDI file cooker

// A document of one kick voice whose piece lasts two seconds.
std::string ShortDocument()
{
    // In "15,2," the 2 is the length of the piece in seconds. The test that closes a running
    // cooker searches for exactly these characters to make the piece longer, so a change here has
    // to be made there as well.
    return "{\"n\":[{\"F\":[]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"s\":[7,295]},"
           "{\"p\":[10,120,11,0,15,2,16,0]},"
           "{\"vKick\":[46,0,48,137,51,\"<100 B 60 1 60 1 60 1 60 1>\",65,\"0-100%=100\",69,\"Fixed Pattern\"]}]}";
}

class TestCooker : public Gemvane_MIDICooker
{
public:
    using Gemvane_MIDICooker::Gemvane_MIDICooker;
    // The failures in the order they came. An empty list after a run means that the cooker had
    // nothing to report.
    std::vector<Failure> reported;

protected:
    // Collects the failure instead of telling a user, so the tests can compare its kind and no
    // message waits for an answer.
    void ReportFailure(Failure failure) override { reported.push_back(failure); }
};

// The note-ons of a Standard MIDI File; -1 when it does not read as one.
int NoteOnsInMidiFile(const juce::File& file)
{
    juce::FileInputStream in(file);
    juce::MidiFile midi;
    int type = -1;
    // A file that does not open, does not parse or has no tracks gives -1. A valid file without
    // notes gives 0, so callers can tell the two apart.
    if (!in.openedOk() || !midi.readFrom(in, true, &type) || midi.getNumTracks() == 0) return -1;
    int notes = 0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const juce::MidiMessageSequence::MidiEventHolder* event : *midi.getTrack(t))
            if (event->message.isNoteOn()) ++notes;
    return notes;
}

TEST_F(EditorDialogsTest, CookerRendersOneFileAndReturnsToStart)
{
    const juce::String folder = Str(m_home.MakeFolder("cooked"));
    // Set before the cooker is built, because its folder field is expected to show this value from
    // the start.
    m_window->GetPreferenceData().SetMidiRecordFolder(folder);
    const std::string path = m_home.Write("Documents/seed.gemvane", ShortDocument());
    Gemvane_FileEditorComponent* panel = m_window->OpenPath(Str(path));
    ASSERT_NE(nullptr, panel);
    Pump();

    TestCooker cooker(*panel);
    cooker.SetPauseMs(1);
    EXPECT_EQ(345, cooker.getWidth());
    EXPECT_EQ(230, cooker.getHeight());
    EXPECT_EQ(folder, cooker.GetFolderField().getText());
    EXPECT_EQ(1.0, cooker.GetSlider().getValue());
    SavePng(cooker.createComponentSnapshot(cooker.getLocalBounds(), true, 1.0f), "midi_cooker.png");
    cooker.GetStartButton().triggerClick();
    // Delivers the click. Until then the button still says Start and IsRendering() is false.
    Pump(10);
    EXPECT_EQ(juce::String("Stop"), cooker.GetStartButton().getButtonText());
    // Waits up to 1500 times 20 ms, about 30 seconds, and keeps the message loop running
    // meanwhile. It ends as soon as the rendering does, so the limit matters only when something
    // hangs.
    for (int i = 0; i < 1500 && cooker.IsRendering(); ++i) Pump(20);
    EXPECT_FALSE(cooker.IsRendering());
    EXPECT_EQ(juce::String("Start"), cooker.GetStartButton().getButtonText());
    EXPECT_EQ(juce::String("Recorded Files:1"), cooker.GetFilesLabel().getText());
    EXPECT_TRUE(cooker.reported.empty());

    const juce::Array<juce::File> files = juce::File(folder).findChildFiles(juce::File::findFiles, false, "*.mid");
    ASSERT_EQ(1, files.size());
    EXPECT_TRUE(files[0].getFileName().startsWith("seed_")) << files[0].getFileName();
    EXPECT_GT(NoteOnsInMidiFile(files[0]), 0) << "the kicks of the piece";
    EXPECT_EQ(1, cooker.GetWrittenFiles().size());
    // The label is compared with the real size on disk: bytes divided by 1024, with one decimal. A
    // file of 1536 bytes would read "Recorded: 1.5 KB".
    EXPECT_EQ(juce::String::formatted("Recorded: %0.1f KB", static_cast<double>(files[0].getSize()) / 1024.0),
              cooker.GetBytesLabel().getText())
        << "the size of what was written";
}

// A recording folder that cannot take the files is named with why.
TEST_F(EditorDialogsTest, CookerNamesWhyItsFilesCouldNotBeWritten)
{
    const std::string path = m_home.Write("Documents/seed.gemvane", ShortDocument());
    Gemvane_FileEditorComponent* panel = m_window->OpenPath(Str(path));
    ASSERT_NE(nullptr, panel);
    Pump();
    struct Case
    {
        std::string folder;
        const char* cause;
    } cases[] = {
        {m_home.Write("plain", "not a folder"), "it is a file, not a folder"},
        {m_home / "missing", "it does not exist"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        m_window->GetPreferenceData().SetMidiRecordFolder(Str(c.folder));
        TestCooker cooker(*panel);
        cooker.SetPauseMs(1);
        cooker.GetStartButton().triggerClick();
        // Needed before the loop below: until the click has been delivered IsRendering() is false,
        // and the loop would end before the rendering had begun.
        Pump(30);
        for (int i = 0; i < 1500 && cooker.IsRendering(); ++i) Pump(20);
        EXPECT_FALSE(cooker.IsRendering());
        ASSERT_FALSE(cooker.reported.empty());
        EXPECT_EQ(Gemvane_MIDICooker::Failure::kNotWritten, cooker.reported[0]);
        // The text is asked for directly, since TestCooker keeps the report from being shown. It
        // has to name both the folder and the actual cause, and must not blame write protection in
        // these two cases.
        const juce::String text = cooker.GetFailureText(cooker.reported[0]);
        EXPECT_TRUE(text.contains(Str(c.folder))) << text;
        EXPECT_TRUE(text.contains(c.cause)) << text;
        EXPECT_FALSE(text.contains("write protected")) << text;
    }
}

TEST_F(EditorDialogsTest, CookerClosedWhileRenderingStopsTheThreadFirst)
{
    const juce::String folder = Str(m_home.MakeFolder("cooked"));
    m_window->GetPreferenceData().SetMidiRecordFolder(folder);
    std::string document = ShortDocument();
    // Swaps the five characters "15,2," for "15,600,", so the piece cannot end by itself during
    // the test. If the text were not found, replace() would throw, and the test would not quietly
    // run with the short piece.
    document.replace(document.find("15,2,"), 5, "15,600,");  // ten minutes
    const std::string path = m_home.Write("Documents/long.gemvane", document);
    Gemvane_FileEditorComponent* panel = m_window->OpenPath(Str(path));
    ASSERT_NE(nullptr, panel);
    Pump();

    auto cooker = std::make_unique<TestCooker>(*panel);
    cooker->SetPauseMs(1);
    // Three files are asked for but one is expected at the end: closing stops the first piece, and
    // the other two are not started.
    cooker->GetSlider().setValue(3);
    cooker->GetStartButton().triggerClick();
    // Lets the piece run for about 400 ms, so that the cooker is closed in the middle of it.
    for (int i = 0; i < 20; ++i) Pump(20);
    EXPECT_TRUE(cooker->IsRendering());
    cooker.reset();  // the destructor stops the piece: its recording is written before it returns
    const juce::Array<juce::File> files = juce::File(folder).findChildFiles(juce::File::findFiles, false, "*.mid");
    ASSERT_EQ(1, files.size());
    // Zero notes are allowed, because the piece may be stopped before its first kick. What counts
    // is that the file was finished properly and can be read, since -1 would mean a broken one.
    EXPECT_GE(NoteOnsInMidiFile(files[0]), 0);
}

// A cooker whose document text is given by the test.
class TextCooker : public TestCooker
{
public:
    TextCooker(Gemvane_FileEditorComponent& panel, std::string text) : TestCooker(panel), m_text(std::move(text)) {}

protected:
    // Replaces the panel's text with the given one, so the cooker can be fed text that the editor
    // itself need not be able to open.
    std::string ReadDocumentText() override { return m_text; }

private:
    std::string m_text;
};

TEST_F(EditorDialogsTest, CookerReportsAnUnplayableDocumentAndReturnsToStart)
{
    // The panel gets a playable document, so a failure below can come only from the text that
    // TextCooker hands over.
    const std::string path = m_home.Write("Documents/seed.gemvane", ShortDocument());
    Gemvane_FileEditorComponent* panel = m_window->OpenPath(Str(path));
    ASSERT_NE(nullptr, panel);
    struct Case
    {
        std::string text;
        Gemvane_MIDICooker::Failure failure;
    };
    const Case cases[] = {
        {"", Gemvane_MIDICooker::Failure::kNoDocumentText},
        {"http://gemvane.org/?gmv2 %%% not a document", Gemvane_MIDICooker::Failure::kNoPlayer},
        {std::string(64, '\0'), Gemvane_MIDICooker::Failure::kNoPlayer},
    };
    for (const Case& c : cases)
    {
        // Names the case by its length, because one of the texts consists of null bytes and would
        // not be readable in the output.
        SCOPED_TRACE(c.text.size());
        TextCooker cooker(*panel, c.text);
        cooker.GetStartButton().triggerClick();
        Pump(30);  // the click arrives as a message
        for (int i = 0; i < 200 && cooker.IsRendering(); ++i) Pump(20);
        EXPECT_FALSE(cooker.IsRendering());
        EXPECT_EQ(juce::String("Start"), cooker.GetStartButton().getButtonText());
        // Exactly one report: the cooker must stop at the first failure and not repeat it. The
        // ASSERT also protects the index on the next line.
        ASSERT_EQ(1u, cooker.reported.size());
        EXPECT_EQ(c.failure, cooker.reported[0]);
    }
}
}  // namespace editor_dialogs_test
