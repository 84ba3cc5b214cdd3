// The editor window in a real JUCE window under a virtual display: its
// start-up state, the timer and note feedback through play and stop, closing
// with unsaved documents, the document area's colours and logo, and what the
// application object hands the window from a command line or a second start.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxContext.h"
#include "editor/app/gemvaneApplication.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/window/GemvaneSimpleDocument.h"
#include "platform/KxClipboard.h"
#include "composer/document/Gemvane_File.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/templates/GemvaneTemplateArchives.h"
#include "editor/window/Gemvane_Window.h"
#include "sound/VosContext.h"
#include "tests/app/NoticeBoxWait.h"
#include "tests/common/TempFolder.h"

namespace
{
juce::String Str(const std::string& s)
{
    return juce::String(juce::CharPointer_UTF8(s.c_str()));
}

// Records what the window asks of a document's adaptor.
struct FakeAdaptor : Gemvane_FileAdaptor
{
    explicit FakeAdaptor(KxContext* context) : Gemvane_FileAdaptor(context) {}
    void SetMidiSyncListener(IMidiSyncListener* listener) override { syncListener = listener; }
    void SetMidiRecording(bool record, void*) override { recording = record; }
    bool Play(const char* output, IMomMidiEventObserver*, const char* input, NoteEventFeedbackListener* feedback,
              bool, bool sync, bool suppressed) override
    {
        ++plays;
        lastOutput = juce::String(output);
        lastInput = juce::String(input);
        lastSync = sync;
        lastFeedback = feedback;
        lastSuppressed = suppressed;
        return true;
    }
    void Stop() override { ++stops; }

    IMidiSyncListener* syncListener = nullptr;
    bool lastSuppressed = true;
    bool recording = false;
    int plays = 0, stops = 0;
    juce::String lastOutput, lastInput;
    bool lastSync = false;
    NoteEventFeedbackListener* lastFeedback = nullptr;
};

// A document panel as far as the window sees it.
struct FakePanel : Gemvane_FileEditorComponent
{
    explicit FakePanel(KxContext* context) : Gemvane_FileEditorComponent(context) {}
    Gemvane_FileAdaptor* GetFileAdaptor() override { return adaptor; }
    void UpdateTransportDisplay() override { ++transportUpdates; }
    void ResetTransportDisplay() override { ++transportResets; }
    void PassNoteFeedback(TKxElementList<NoteEventFeedback>& notes) override { notesSeen += notes.Count(); }
    void SetPlayThisFileChecked(bool checked) override { playThisFile = checked ? 1 : 0; }
    void ShowTempo(int tempo) override { shownTempo = tempo; }
    bool HasUnsavedChanges() override { return changed; }
    void ClearUnsavedChanges() override { changed = false; }
    SaveAnswer SaveIfNeededAndUserAgrees() override
    {
        ++questions;
        if (answer == SaveAnswer::kSaved && saves) changed = false;
        return answer;
    }

    Gemvane_FileAdaptor* adaptor = nullptr;
    int transportUpdates = 0, transportResets = 0, notesSeen = 0, playThisFile = -1, shownTempo = 0, questions = 0;
    bool changed = false;
    bool saves = true;  // false: the user discards (JUCE answers saved, the flag stays)
    SaveAnswer answer = SaveAnswer::kSaved;
};

class TestWindow : public Gemvane_Window
{
public:
    TestWindow(VosContext* sound, KxContext* app, bool hosted) : Gemvane_Window(sound, app, hosted) {}
    Gemvane_FileEditorComponent* OpenPath(const juce::String& path) override
    {
        opened.add(path);
        return Gemvane_Window::OpenPath(path);
    }
    int quitRequests = 0;
    juce::StringArray opened;

protected:
    void RequestQuit() override { ++quitRequests; }
};

// Every test gets its own home, contexts and window.
class EditorWindowTest : public ::testing::Test
{
protected:
    EditorWindowTest()
    {
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", (m_home / "Documents").c_str());
        m_sound.Init(&m_app);
    }
    ~EditorWindowTest() override
    {
        DismissAlerts();
        m_window.reset();
        for (auto* note : m_notes) delete note;
    }

    // The message boxes left open, closed, and their deletion let happen.
    static void DismissAlerts()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    }

    TestWindow& Open(bool hosted = false)
    {
        m_window = std::make_unique<TestWindow>(&m_sound, &m_app, hosted);
        return *m_window;
    }

    FakePanel* AddPanel(FakeAdaptor* adaptor = nullptr)
    {
        auto* panel = new FakePanel(&m_app);
        panel->adaptor = adaptor;
        panel->setSize(200, 200);
        m_window->GetMultiDocumentPanel()->addDocument(panel, juce::Colours::white, true);
        return panel;
    }

    // A list of n notes as the playing document reports them.
    static void Report(Gemvane_Window& window, int n)
    {
        TKxElementList<NoteEventFeedback> notes;
        for (int i = 0; i < n; ++i) notes.Insert(new NoteEventFeedback());
        window.OnNoteEventFeedback(&notes);
        EXPECT_EQ(notes.Count(), 0);  // moved, not copied
    }

    TempFolder m_home;
    ScopedEnv m_env;
    KxContext m_app{"Gemvane", false};
    VosContext m_sound;
    std::unique_ptr<TestWindow> m_window;
    std::vector<NoteEventFeedback*> m_notes;
};

TEST_F(EditorWindowTest, StartsBlueWithItsDevicesTimerAndLimits)
{
    TestWindow& w = Open();
    EXPECT_EQ(w.getName(), "Gemvane");
    EXPECT_TRUE(w.isOnDesktop());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Gemvane_Window::GetWindowCount(), 1);
    EXPECT_EQ(Gemvane_FileEditorComponent::GetMainWindow(), &w);
    EXPECT_TRUE(w.isTimerRunning());
    EXPECT_EQ(w.getTimerInterval(), 10);
    ASSERT_NE(w.getConstrainer(), nullptr);
    EXPECT_EQ(w.getConstrainer()->getMinimumWidth(), 500);
    EXPECT_EQ(w.getConstrainer()->getMinimumHeight(), 400);
    EXPECT_EQ(std::string(m_app.GetOutputDeviceName().GetText()), "Wave Out");
    EXPECT_EQ(std::string(m_app.GetInputDeviceName().GetText()), "Wave In");
    ASSERT_EQ(m_app.GetOutputDeviceNames().GetCount(), 1);
    EXPECT_EQ(std::string(m_app.GetOutputDeviceNames().Get(0).GetText()), "Wave Out");
    ASSERT_NE(w.GetMultiDocumentPanel(), nullptr);
    EXPECT_TRUE(w.GetMultiDocumentPanel()->HasLogo());
    // The default folder is made, and with it the recordings folder.
    EXPECT_TRUE(juce::File(Str(m_home / "Documents/quenvar/gemvane/MIDI Recordings")).isDirectory());
    EXPECT_EQ(std::string(w.GetDefaultFolder().GetText()), m_home / "Documents/quenvar/gemvane");
    // The first tick marks the splash as shown; the area stays blue.
    w.timerCallback();
    EXPECT_TRUE(w.IsSplashShown());
    EXPECT_FALSE(w.GetMultiDocumentPanel()->IsLogoMode());
}

TEST_F(EditorWindowTest, HostedModeLeavesTheDeviceNamesToTheShell)
{
    TestWindow& w = Open(true);
    EXPECT_TRUE(w.IsHosted());
    EXPECT_EQ(m_app.GetOutputDeviceNames().GetCount(), 0);
    EXPECT_TRUE(m_app.GetOutputDeviceName().IsEmpty());
}

TEST_F(EditorWindowTest, PlayTicksEveryQuarterSecondAndStopStopsTheTimer)
{
    TestWindow& w = Open();
    FakeAdaptor adaptor(&m_app);
    FakePanel* panel = AddPanel(&adaptor);
    w.GetPreferenceData().SetAutoRecordMidi(true);
    w.PlayPanel(panel, "Out A", "In B", true);
    EXPECT_TRUE(w.isTimerRunning());
    EXPECT_EQ(w.getTimerInterval(), 250);
    EXPECT_EQ(adaptor.plays, 1);
    EXPECT_EQ(adaptor.lastOutput, "Out A");
    EXPECT_EQ(adaptor.lastInput, "In B");
    EXPECT_TRUE(adaptor.lastSync);
    EXPECT_FALSE(adaptor.lastSuppressed) << "the desktop window lets the MIDI thread run";
    EXPECT_TRUE(adaptor.recording);
    EXPECT_EQ(adaptor.lastFeedback, &w);
    EXPECT_EQ(w.GetPlayingPanel(), panel);
    EXPECT_EQ(w.GetCurrentPanel(), panel);
    // A tick hands the notes to the playing panel and empties the list.
    Report(w, 3);
    w.timerCallback();
    EXPECT_EQ(panel->notesSeen, 3);
    EXPECT_EQ(panel->transportUpdates, 1);
    EXPECT_EQ(w.GetPendingNoteCount(), 0);
    w.StopPanel(panel);
    EXPECT_FALSE(w.isTimerRunning());
    EXPECT_EQ(adaptor.stops, 1);
    EXPECT_EQ(panel->transportResets, 1);
    EXPECT_EQ(w.GetPlayingPanel(), nullptr);
    EXPECT_EQ(w.GetCurrentPanel(), panel);
    // Play again: the quarter-second ticks return.
    w.PlayPanel(panel, "", "", false);
    EXPECT_EQ(w.getTimerInterval(), 250);
    // Stopped before this frame's adaptor goes: a tick in the teardown would reach it.
    w.StopPanel(panel);
}

TEST_F(EditorWindowTest, PanelsWithoutAnAdaptorChangeNothing)
{
    TestWindow& w = Open();
    FakePanel* panel = AddPanel(nullptr);
    w.PlayPanel(panel, "", "", false);
    EXPECT_EQ(w.getTimerInterval(), 10);
    EXPECT_EQ(w.GetPlayingPanel(), nullptr);
    w.StopPanel(panel);
    EXPECT_TRUE(w.isTimerRunning());
}

TEST_F(EditorWindowTest, NotesReportedWhileNothingPlaysWaitForTheNextStart)
{
    TestWindow& w = Open();
    FakeAdaptor adaptor(&m_app);
    FakePanel* panel = AddPanel(&adaptor);
    Report(w, 4);
    w.timerCallback();  // no playing panel: the notes stay
    EXPECT_EQ(w.GetPendingNoteCount(), 4);
    w.PlayPanel(panel, "", "", false);
    EXPECT_EQ(w.GetPendingNoteCount(), 0);
    w.timerCallback();
    EXPECT_EQ(panel->notesSeen, 0);
    // Stopped before this frame's adaptor goes: a tick in the teardown would reach it.
    w.StopPanel(panel);
}

TEST_F(EditorWindowTest, HostedPlayOnlyStartsTheFeedbackAndShowsTheShellsTempo)
{
    TestWindow& w = Open(true);
    FakeAdaptor adaptor(&m_app);
    FakePanel* panel = AddPanel(&adaptor);
    w.PlayPanel(panel, "", "", false);
    EXPECT_EQ(adaptor.plays, 0);
    EXPECT_EQ(w.getTimerInterval(), 250);
    w.SetTempoToShow(133);
    w.timerCallback();
    EXPECT_EQ(panel->shownTempo, 133);
    panel->shownTempo = 0;
    w.timerCallback();  // shown once
    EXPECT_EQ(panel->shownTempo, 0);
    w.StopPanel(panel);
    EXPECT_EQ(adaptor.stops, 0);
    EXPECT_FALSE(w.isTimerRunning());
}

TEST_F(EditorWindowTest, NotesFromAnotherThreadAllArrive)
{
    TestWindow& w = Open();
    std::thread audio([&w] {
        for (int i = 0; i < 200; ++i) Report(w, 5);
    });
    audio.join();
    EXPECT_EQ(w.GetPendingNoteCount(), 1000);
}

TEST_F(EditorWindowTest, ClosingAsksPerChangedDocumentAndQuitsOnlyWhenAllAreSettled)
{
    struct Case
    {
        const char* what;
        Gemvane_FileEditorComponent::SaveAnswer answer;
        bool saves;
        int quitRequests;
        bool changedAfter;
    };
    const Case cases[] = {
        {"saved", Gemvane_FileEditorComponent::SaveAnswer::kSaved, true, 1, false},
        {"discarded", Gemvane_FileEditorComponent::SaveAnswer::kSaved, false, 1, false},
        {"cancelled", Gemvane_FileEditorComponent::SaveAnswer::kCancelled, false, 0, true},
        {"save failed", Gemvane_FileEditorComponent::SaveAnswer::kFailed, false, 0, true},
    };
    for (const Case& c : cases)
    {
        TestWindow& w = Open();
        FakePanel* clean = AddPanel();
        FakePanel* changed = AddPanel();
        changed->changed = true;
        changed->answer = c.answer;
        changed->saves = c.saves;
        w.closeButtonPressed();
        EXPECT_EQ(clean->questions, 0) << c.what;
        EXPECT_EQ(changed->questions, 1) << c.what;
        EXPECT_EQ(w.quitRequests, c.quitRequests) << c.what;
        EXPECT_EQ(changed->changed, c.changedAfter) << c.what;
        EXPECT_EQ(w.QuitCheck(), !c.changedAfter) << c.what;
        // The refusal's message box closes again.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::AlertWindow*>(juce::Desktop::getInstance().getComponent(i)))
            {
                EXPECT_EQ(box->getName(), "You have unsaved changes.");
                box->exitModalState(0);
                delete box;
            }
        m_window.reset();
    }
}

TEST_F(EditorWindowTest, HostedCloseOnlyHides)
{
    TestWindow& w = Open(true);
    FakePanel* changed = AddPanel();
    changed->changed = true;
    w.closeButtonPressed();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(changed->questions, 0);
    EXPECT_EQ(w.quitRequests, 0);
}

TEST_F(EditorWindowTest, PlayThisFileIsSetOnlyForASingleDocument)
{
    TestWindow& w = Open();
    FakePanel* first = AddPanel();
    w.UpdatePlayThisFile(first);
    EXPECT_EQ(first->playThisFile, 1);
    FakePanel* second = AddPanel();
    first->playThisFile = second->playThisFile = -1;
    w.UpdatePlayThisFile(second);
    EXPECT_EQ(first->playThisFile, -1);
    EXPECT_EQ(second->playThisFile, -1);
}

TEST_F(EditorWindowTest, TheDefaultFolderFollowsTheMostRecentFile)
{
    TestWindow& w = Open();
    const std::string song = m_home.Write("songs/a.gemvane", "x");
    const std::string boxed = m_home.Write("Containers/org.sylbrin.sylbrin/Data/b.gemvane", "x");
    w.GetRecentFiles().addFile(juce::File(Str(song)));
    EXPECT_EQ(std::string(w.GetDefaultFolder().GetText()), m_home / "songs");
    w.GetRecentFiles().addFile(juce::File(Str(boxed)));
    EXPECT_EQ(std::string(w.GetDefaultFolder().GetText()), m_home / "Documents/quenvar/gemvane");
    // A recent file that went is dropped first.
    std::remove(boxed.c_str());
    EXPECT_EQ(std::string(w.GetDefaultFolder().GetText()), m_home / "songs");
    EXPECT_EQ(w.GetRecentFiles().getNumFiles(), 1);
}

TEST_F(EditorWindowTest, PathsThatAreSwitchesOrMissingOpenNothing)
{
    TestWindow& w = Open();
    const std::string file = m_home.Write("a.gemvane", "x");
    for (const juce::String& path : {juce::String("-psn_0"), juce::String("-") + Str(file),
                                     Str(m_home / "missing.gemvane"), juce::String("a.gemvane"), juce::String()})
        EXPECT_EQ(w.OpenPath(path), nullptr) << path;
}

TEST_F(EditorWindowTest, ThePreferencesAreWrittenWhenTheWindowGoes)
{
    TestWindow& w = Open();
    w.SetColumnWidth(3, 1, 250);
    w.SetColumnWidth(60, 1, 100);
    w.GetPreferenceData().SetTimerMs(4);
    m_window.reset();
    const auto root = juce::XmlDocument::parse(juce::File(Str(m_home / ".config/gemvane/gemvane.dat")));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildByName("colwidths")->getStringAttribute("value"), "3,1,250:");
    EXPECT_EQ(root->getChildByName("timerms")->getStringAttribute("value"), "4");
    EXPECT_EQ(Gemvane_Window::GetWindowCount(), 0);
}

// ---- The document area

juce::Colour At(const juce::Image& image, float fx, float fy)
{
    return image.getPixelAt(static_cast<int>(fx * image.getWidth()), static_cast<int>(fy * image.getHeight()));
}

TEST_F(EditorWindowTest, TheDocumentAreaIsBlueThenGreyWithTheLogoInTheMiddleFifth)
{
    TestWindow& w = Open();
    w.setBounds(0, 0, 1280, 720);
    Gemvane_MultiDocumentPanel* panel = w.GetMultiDocumentPanel();
    ASSERT_NE(panel, nullptr);
    const juce::Image before = panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f);
    for (float f : {0.05f, 0.5f, 0.95f}) EXPECT_EQ(At(before, f, f).getARGB(), 0xff3399ffu) << f;

    w.OnSplashClosed();
    EXPECT_TRUE(panel->IsLogoMode());
    const juce::Image after = panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f);
    // Left for looking at.
    {
        juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile("editor_logo_mode.png"));
        if (out.openedOk())
        {
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(after, out);
        }
    }
    const juce::Rectangle<int> logo = Gemvane_MultiDocumentPanel::LogoArea(after.getWidth(), after.getHeight());
    EXPECT_EQ(logo, juce::Rectangle<int>(after.getWidth() * 2 / 5, after.getHeight() * 2 / 5, after.getWidth() / 5,
                                         after.getHeight() / 5));
    // Grey everywhere outside the logo's rectangle.
    for (float f : {0.05f, 0.3f, 0.7f, 0.95f})
    {
        EXPECT_EQ(At(after, f, 0.5f).getARGB(), 0xfff2f2f2u) << f;
        EXPECT_EQ(At(after, 0.5f, f).getARGB(), 0xfff2f2f2u) << f;
    }
    int logoPixels = 0;
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            if (after.getPixelAt(x, y).getARGB() != 0xfff2f2f2u)
            {
                ++logoPixels;
                ASSERT_TRUE(logo.contains(x, y)) << x << "," << y;
            }
    // The logo fills most of the rectangle's height (it is nearly square).
    EXPECT_GT(logoPixels, logo.getHeight() * logo.getHeight() / 2);
    // Its blue gem spans most of the middle row.
    int blue = 0;
    for (int x = logo.getX(); x < logo.getRight(); ++x)
    {
        const juce::Colour c = after.getPixelAt(x, logo.getCentreY());
        blue += c.getBlue() > c.getRed() + 60 ? 1 : 0;
    }
    EXPECT_GT(blue, logo.getHeight() / 2);
}

// ---- Loading documents, and the alerts of what does not load

// The message box on screen: its title, its text, and its picture (left for looking at).
struct LoadShownAlert
{
    bool shown = false;
    juce::String title, text;
    juce::Image snapshot;
};

LoadShownAlert TakeAlert(const char* snapshotName)
{
    LoadShownAlert alert;
    WaitForNoticeBoxes();
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*>(manager->getModalComponent(i)))
        {
            alert.shown = true;
            alert.title = box->getName();
            for (juce::Component* child : box->getChildren())
                if (auto* label = dynamic_cast<juce::Label*>(child)) alert.text = label->getText();
            alert.snapshot = box->createComponentSnapshot(box->getLocalBounds(), true, 1.0f);
            juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile(snapshotName));
            if (out.openedOk())
            {
                out.setPosition(0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream(alert.snapshot, out);
            }
            box->exitModalState(0);
        }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    return alert;
}

// Pixels of the snapshot that are its light words, and that are the warning sign's red.
int WordPixels(const juce::Image& image)
{
    int light = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) light += image.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
    return light;
}

int LoadWarningPixels(const juce::Image& image)
{
    int red = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            red += c.getRed() > 100 && c.getRed() > 2 * c.getGreen() && c.getRed() > 2 * c.getBlue() ? 1 : 0;
        }
    return red;
}

std::string KickDocumentText()
{
    return "{\"n\":[{\"F\":[]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"s\":[7,295]},{\"p\":[10,120,11,0]},"
           "{\"vKick\":[46,0,48,137,51,\"<100 B 60 1 60 1 60 1 60 1>\",65,\"0-100%=100\",69,\"Fixed Pattern\"]}]}";
}

TEST_F(EditorWindowTest, WhatDoesNotLoadSaysSoAndWhatCannotBeReadStaysSilent)
{
    TestWindow& w = Open();
    const std::string words = m_home.Write("notes.gemvane", "These are my notes, not a piece.");
    const std::string empty = m_home.Write("empty.gemvane", "");
    struct Case
    {
        std::function<Gemvane_FileAdaptor*()> load;
        const char* title;  // null: no message
        const char* text;
        const char* snapshot;
    } cases[] = {
        {[&] { return w.LoadFile(Str(words)); }, "Could not load file", "Was the selected file a valid Gemvane file?",
         "editor_alert_load.png"},
        {[&] { return w.LoadFile(Str(empty)); }, "Could not load file", "Was the selected file a valid Gemvane file?",
         "editor_alert_load_empty.png"},
        {[&] { return w.LoadFile(Str(m_home / "missing.gemvane")); }, nullptr, nullptr, ""},
        {[&] { return w.LoadFile(Str(m_home.Path())); }, nullptr, nullptr, ""},
        {[&] {
             juce::MemoryInputStream in("not a template", 14, false);
             return w.NewFromTemplate(&in);
         },
         "Template appears invalid!", "The template file could not be used - creating a blank file instead.",
         "editor_alert_template.png"},
        {[&] {
             juce::MemoryInputStream in("", 0, false);
             return w.NewFromTemplate(&in);
         },
         nullptr, nullptr, ""},
        {[&] { return w.NewFromTemplate(nullptr); }, nullptr, nullptr, ""},
        {[&] {
             KxSetClipboardText("plain words on the clipboard");
             return w.ImportFromClipboard();
         },
         "Not found", "There is no Gemvane or Sylbrin file data currently in the clipboard.",
         "editor_alert_clipboard.png"},
        {[&] {
             KxSetClipboardText("http://gemvane.org/?gmv2UEsDBBQAAAAIAAAAIQ");
             return w.ImportFromClipboard();
         },
         "Import Failed", "Import of Gemvane data from clipboard failed.", "editor_alert_import.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title ? c.title : "silent");
        EXPECT_EQ(nullptr, c.load());
        const LoadShownAlert alert = TakeAlert(c.snapshot);
        ASSERT_EQ(c.title != nullptr, alert.shown);
        if (!c.title) continue;
        EXPECT_EQ(juce::String(c.title), alert.title);
        // The box's accessible text holds the title and the message.
        EXPECT_EQ(juce::String(c.title) + ". " + c.text, alert.text);
        // A box with the warning sign and its words written on it, not an empty frame.
        EXPECT_GT(alert.snapshot.getWidth(), 200);
        EXPECT_GT(WordPixels(alert.snapshot), 300);
        EXPECT_GT(LoadWarningPixels(alert.snapshot), 1000) << "the red warning triangle";
    }
}

TEST_F(EditorWindowTest, DocumentsLoadFromEverySourceAndPlay)
{
    TestWindow& w = Open();
    const std::string kick = m_home.Write("kick.gemvane", KickDocumentText());
    std::vector<std::unique_ptr<Gemvane_FileAdaptor>> loaded;
    loaded.emplace_back(w.LoadFile(Str(kick)));
    {
        const std::string text = KickDocumentText();
        juce::MemoryInputStream in(text.data(), text.size(), false);
        loaded.emplace_back(w.NewFromTemplate(&in));
    }
    KxSetClipboardText(std::string(kGemvaneSimpleDocument, kGemvaneSimpleDocumentLength).c_str());
    loaded.emplace_back(w.ImportFromClipboard());
    loaded.emplace_back(w.NewSimpleFile());
    EXPECT_FALSE(TakeAlert("").shown);
    for (auto& adaptor : loaded)
    {
        ASSERT_NE(nullptr, adaptor) << &adaptor - &loaded[0];
        ASSERT_NE(nullptr, adaptor->GetDocument());
        EXPECT_EQ(7, adaptor->GetDocument()->GetObjects().Count());
        EXPECT_TRUE(adaptor->Play("None", nullptr, "None", nullptr, false, false, false));
        EXPECT_TRUE(adaptor->IsPlaying());
        adaptor->Stop();
    }
    EXPECT_NE(nullptr, loaded[0]->GetDocument()->GetObjectOfType(7)->FindInstance("Kick"));
    EXPECT_NE(nullptr, loaded[3]->GetDocument()->GetObjectOfType(7)->FindInstance("Default"));
}

// Every template of the fifteen built-in content packs that New offers opens
// as a new document with its voice and plays.
TEST_F(EditorWindowTest, EveryBuiltInPackTemplateOpensAsANewDocumentAndPlays)
{
    TestWindow& w = Open();
    int packs = 0;
    for (const GemvaneBuiltInTemplateArchive& archive : GemvaneBuiltInTemplateArchives())
    {
        if (archive.folder.isEmpty()) continue;  // "Standard Templates" and the seed pack
        ++packs;
        juce::ZipFile zip(new juce::MemoryInputStream(archive.data, archive.size, false), true);
        const std::vector<GemvaneTemplateEntry> entries = GemvaneListTemplateEntries(zip, archive.folder);
        EXPECT_FALSE(entries.empty()) << archive.heading;
        for (const GemvaneTemplateEntry& entry : entries)
        {
            SCOPED_TRACE(entry.entryName.toStdString());
            GemvaneOpenTemplate chosen;
            ASSERT_TRUE(chosen.OpenFromBytes(archive.data, archive.size, entry.entryName));
            std::unique_ptr<Gemvane_FileAdaptor> adaptor(w.NewFromTemplate(chosen.GetStream()));
            EXPECT_FALSE(TakeAlert("").shown);
            ASSERT_NE(nullptr, adaptor);
            ASSERT_NE(nullptr, adaptor->GetDocument());
            EXPECT_NE(nullptr, adaptor->GetDocument()->GetObjectOfType(7)) << "a voice";
            EXPECT_TRUE(adaptor->Play("None", nullptr, "None", nullptr, false, false, false));
            adaptor->Stop();
        }
    }
    EXPECT_EQ(15, packs);
}

TEST_F(EditorWindowTest, AnOpenedFileGetsAPanelThatPlaysAndStops)
{
    TestWindow& w = Open();
    w.setBounds(0, 0, 1280, 720);
    const std::string kick = m_home.Write("kick.gemvane", KickDocumentText());
    Gemvane_FileEditorComponent* panel = w.OpenPath(Str(kick));
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(1, w.GetMultiDocumentPanel()->getNumDocuments());
    EXPECT_EQ(juce::File(Str(kick)), w.GetRecentFiles().getFile(0));
    EXPECT_EQ(1, w.GetRecentFiles().getNumFiles());
    EXPECT_FALSE(panel->HasUnsavedChanges());
    panel->OnTransportButton("playbutton");
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(panel->IsPlaying());
    EXPECT_TRUE(panel->GetFileAdaptor()->IsPlaying());
    EXPECT_EQ(panel, w.GetPlayingPanel());
    EXPECT_EQ(250, w.getTimerInterval());
    panel->OnTransportButton("stopbutton");
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_FALSE(panel->GetFileAdaptor()->IsPlaying());
    EXPECT_FALSE(w.isTimerRunning());
    // A file that is no document opens no panel.
    const std::string words = m_home.Write("words.gemvane", "words");
    EXPECT_EQ(nullptr, w.OpenPath(Str(words)));
    EXPECT_TRUE(TakeAlert("").shown);
    EXPECT_EQ(1, w.GetMultiDocumentPanel()->getNumDocuments());
}

// ---- The application object

class TestApplication : public gemvaneApplication
{
protected:
    Gemvane_Window* CreateWindow(VosContext* sound, KxContext* app) override
    {
        return new TestWindow(sound, app, false);
    }
};

TEST_F(EditorWindowTest, CommandLinesAndSecondStartsReachOpenPath)
{
    struct Case
    {
        const char* what;
        juce::String firstStart;  // empty: the text comes from a second start
        juce::String secondStart;
        juce::String opened;      // empty: nothing opened
    };
    const Case cases[] = {
        {"a quoted path with spaces", "\"/tmp/my songs/a.gemvane\"", "", "/tmp/my songs/a.gemvane"},
        {"two file names are one path", "/tmp/a.gemvane /tmp/b.gemvane", "", "/tmp/a.gemvane /tmp/b.gemvane"},
        {"white space only", "   ", "", ""},
        {"a switch reaches OpenPath, which refuses it", "-psn_0", "", "-psn_0"},
        {"a second start, double quotes", "", "  \"/tmp/x y.gemvane\" ", "/tmp/x y.gemvane"},
        {"a second start, single quotes", "", "'/tmp/x y.gemvane'", "/tmp/x y.gemvane"},
        {"an empty second start", "", "  ", ""},
    };
    for (const Case& c : cases)
    {
        TestApplication app;
        app.initialise(c.firstStart);
        auto* window = dynamic_cast<TestWindow*>(app.GetWindow());
        ASSERT_NE(window, nullptr);
        if (c.secondStart.isNotEmpty()) app.anotherInstanceStarted(c.secondStart);
        if (c.opened.isEmpty())
            EXPECT_TRUE(window->opened.isEmpty()) << c.what;
        else
            EXPECT_EQ(window->opened.joinIntoString("|"), c.opened) << c.what;
        // Links of another scheme are ignored; ours go through HandleLink.
        window->opened.clear();
        app.OnUrl("file:///tmp/a.gemvane");
        EXPECT_TRUE(window->opened.isEmpty()) << c.what;
        app.shutdown();
        EXPECT_EQ(app.GetWindow(), nullptr);
    }
}

TEST_F(EditorWindowTest, TheApplicationSizesTheWindowOnThePrimaryDisplay)
{
    TestApplication app;
    app.initialise("");
    const juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ(app.GetWindow()->getBounds(), Gemvane_Window::DefaultBounds(area));
    EXPECT_EQ(app.getApplicationName(), "Gemvane");
    EXPECT_EQ(app.getApplicationVersion(), "1.0");
    // One instance per user is the socket's job (the program check starts a second one);
    // the framework's machine-wide lock would end a start beside another user's instance.
    EXPECT_TRUE(app.moreThanOneInstanceAllowed());
    app.shutdown();
}

TEST(EditorWindowBounds, TwoThirdsOfTheUserAreaCentred)
{
    struct Case
    {
        juce::Rectangle<int> area, expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {320, 180, 1280, 720}},
        {{0, 0, 1920, 1040}, {320, 174, 1280, 693}},
        {{1920, 40, 1280, 1024}, {2134, 211, 853, 682}},
    };
    for (const Case& c : cases) EXPECT_EQ(Gemvane_Window::DefaultBounds(c.area), c.expected) << c.area.toString();
}
}  // namespace
