// The editor window's menus, commands and document operations in a real JUCE
// window under a virtual display: the menu bar and each menu by the window's
// state, texts and states read afresh, the posted messages and what they do
// (new, open, close, save, the exports, folders, pages, column widths).
// Modal boxes are answered by a timer while their loop runs; file choosers
// are answered by the test window.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "composer/document/Gemvane_File.h"
#include "editor/hosting/GemvaneHostSkins.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneNetworkView.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/network/CellDrawData.h"
#include "editor/network/KxGemvaneFxmPanelConstrainerWidget.h"
#include "editor/network/KxWidget_GemvaneNetworkView.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/script/luaConsole.h"
#include "editor/templates/Gemvane_TemplateSelector.h"
#include "editor/window/ContentComp.h"
#include "editor/window/GemvaneCommandIds.h"
#include "editor/window/GemvaneWindowMessage.h"
#include "editor/window/Gemvane_Window.h"
#include "editor/window/IGemvaneLauncher.h"
#include "editor/window/IGemvaneMixEngine.h"
#include "platform/KxClipboard.h"
#include "sound/VosContext.h"
#include "sound/VosToolkitServices.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/HvSynthLimits.h"
#include "tests/app/NoticeBoxWait.h"
#include "tests/base/ZipTestUtil.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/ScopedFileSizeLimit.h"
#include "tests/common/ScopedTmpfs.h"
#include "tests/common/TempFolder.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/skin/SkinBase.h"

namespace editor_commands_test
{
namespace C = GemvaneCommand;
using M = GemvaneWindowMessage;

// Reads the bytes as UTF-8. JUCE's own constructor from a plain char pointer expects ASCII, so a
// home path or a name with other letters would come out garbled without this step.
juce::String Str(const std::string& s)
{
    return juce::String(juce::CharPointer_UTF8(s.c_str()));
}

// A notice box shown meanwhile is modal before the test goes on (as JUCE's
// own box is at once).
void Pump(int ms = 50)
{
    // Commands and messages posted by a test, timers and JUCE's asynchronous updates run only
    // while this loop does, so a test has to pump between an action and the check of its result. A
    // longer time gives the 20 ms answer timers below several ticks.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
    WaitForNoticeBoxes();
}

// The small document most tests open. They rely on its contents: object type 7 holds an instance
// named "Kick", and that instance has a parameter with id 48. A change to either breaks the
// lookups in the undo, paste and save tests.
std::string KickDocument()
{
    return "{\"n\":[{\"F\":[]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"s\":[7,295]},{\"p\":[10,120,11,0]},"
           "{\"vKick\":[46,0,48,137,51,\"<100 B 60 1 60 1 60 1 60 1>\",65,\"0-100%=100\",69,\"Fixed Pattern\"]}]}";
}

std::string ClipboardText()
{
    // The buffer belongs to the caller and goes back through KxFree. The text is copied by the
    // reported size first, and a null result becomes an empty string, so a test can compare
    // without a null check of its own.
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    std::string out = text != nullptr ? std::string(text, static_cast<size_t>(size)) : std::string();
    KxFree(text);
    return out;
}

// The composer document alone as text, without the synth container around it. Two panels count as
// equal when these texts are equal, which is how the reload and import tests compare documents
// whose files may differ in form.
std::string ShareText(Gemvane_FileEditorComponent* panel)
{
    KxString text;
    panel->GetGemvaneFile()->GetShareTextString(&text);
    return text.GetText();
}

using ToolkitHostSkinFactory = GemvaneToolkitHostSkinFactory;

// Stands between the window and the desktop: it notes what would have been opened or mailed and
// reports success, so that the window goes on as if it had worked. The fixture owns it and the
// window gets its address, so it must outlive the window.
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
    bool SendEmail(const std::string& recipient, const std::string& subject, const std::string& body) override
    {
        mails.push_back({recipient, subject, body});
        return true;
    }
    std::vector<std::string> pages, folders;
    // One entry for a mail, in the order recipient, subject, body; the mail tests read them by
    // index 0, 1 and 2.
    std::vector<std::vector<std::string>> mails;
};

// A mix engine standing in for the mixer's: the mix text names the mix and holds the document.
struct FakeMixEngine : IGemvaneMixEngine
{
    // Static because the window gets its engine from a factory, so a test has no engine object to
    // ask. The value stays from one export to the next and is meaningful only after an export has
    // run.
    static inline std::string lastName;
    bool ExportShareTextAsMix(const char* name, const char* shareText, KxString& mixText) override
    {
        lastName = name;
        mixText.Assign(("http://brevlin.org/?bvn4:" + std::string(name) + ":" + shareText).c_str());
        return true;
    }
};

// A click on the selector's item, found by heading and display name (an
// empty name: the heading itself), as the tree delivers it.
inline bool ClickTemplate(Gemvane_TemplateSelector* selector, const std::string& heading, const std::string& name)
{
    // The search goes two levels deep: headings under the root, templates under a heading. A null
    // root or an unknown heading ends in false. True means that an item was clicked, not that a
    // template was chosen, since a click on a heading chooses nothing.
    juce::TreeViewItem* root = selector->GetTreeView().getRootItem();
    for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
    {
        juce::TreeViewItem* h = root->getSubItem(i);
        // A heading is matched by its raw unique name, while the templates below it are matched by
        // the display name made from theirs. So an entry "bad.gemvane" is asked for as "bad".
        if (h->getUniqueName().toStdString() != heading) continue;
        // With an empty name the heading is the target at once, and the inner loop does not run
        // because its condition wants a null target.
        juce::TreeViewItem* target = name.empty() ? h : nullptr;
        for (int j = 0; target == nullptr && j < h->getNumSubItems(); ++j)
            if (GemvaneTemplateDisplayName(h->getSubItem(j)->getUniqueName()).toStdString() == name)
                target = h->getSubItem(j);
        if (target == nullptr) return false;
        // Selects before clicking, as a mouse press on a tree does; the second argument deselects
        // the other items. The click handler is then called directly with a made-up left click at
        // 0,0, because no real mouse event passes through the tree here.
        target->setSelected(true, true);
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {},
                                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, nullptr,
                                 nullptr, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
        target->itemClicked(e);
        return true;
    }
    return false;
}

// The window under test with four of its exits to the user or the system replaced: the template
// dialog, the file chooser, the clipboard write and the quit. Everything else runs the window's
// own code, so what the tests see is its behaviour with scripted answers.
class CommandWindow : public Gemvane_Window
{
public:
    using Gemvane_Window::Gemvane_Window;
    std::vector<juce::File> answers;  // the files the choosers answer, in turn (none: cancelled)
    int choosers = 0;
    bool clipboardRefuses = false;
    int quitRequests = 0;
    // The template dialog: clicked in turn ({heading, name}); none left: closed.
    // With realTemplateDialog the window's own modal dialog runs instead.
    std::vector<std::pair<std::string, std::string>> templateClicks = {{"Built-in", "Simple file"}};
    std::vector<juce::String> templateTitles;
    bool realTemplateDialog = false;

protected:
    void RunTemplateDialog(Gemvane_TemplateSelector* selector, const juce::String& title) override
    {
        // Noted before the branch, so the title is recorded for the scripted answer and for the
        // window's own dialog alike.
        templateTitles.push_back(title);
        if (realTemplateDialog) return Gemvane_Window::RunTemplateDialog(selector, title);
        // Goes on until a click has chosen a template; a click on a heading, or on something that
        // is not there, passes to the next. The list is not used up, so a second New in the same
        // window gets the same answers. If nothing is chosen the dialog counts as closed.
        for (const auto& click : templateClicks)
            if (ClickTemplate(selector, click.first, click.second) && selector->IsChosen()) break;
    }
    juce::File ChooseFile(bool, const juce::String&, const juce::File&, const juce::String&) override
    {
        // Counted before the answer is looked up, so a cancelled chooser counts as well. An empty
        // file stands for the cancel, and an answer is removed once given: with one answer set, a
        // second chooser would be cancelled.
        ++choosers;
        if (answers.empty()) return {};
        const juce::File f = answers.front();
        answers.erase(answers.begin());
        return f;
    }
    int PutOnClipboard(const char* text) override
    {
        // A negative result is the refusal the export messages react to. Otherwise the window's
        // own write runs, so that ClipboardText() reads back what was really put there.
        return clipboardRefuses ? -1 : Gemvane_Window::PutOnClipboard(text);
    }
    // The base is not called, so the test process goes on after Exit and can compare the count.
    void RequestQuit() override { ++quitRequests; }
};

// Presses a button of the next alert box when its modal loop runs.
class ModalAnswer : private juce::Timer
{
public:
    // Create it before the call that opens the box and keep it alive until the box is done. The
    // box runs its own loop inside that call, and this timer, which fires on the message thread
    // within that loop, is what ends it.
    explicit ModalAnswer(int result) : m_result(result) { startTimer(20); }
    ~ModalAnswer() override { stopTimer(); }
    juce::String title, text;

private:
    void timerCallback() override
    {
        // One answer for one object: after the first alert box the timer stops, so a second
        // question stays open for the test to notice. If no box comes, title stays empty, and
        // tests compare it with "" to prove that no question was asked.
        auto* manager = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*>(manager->getModalComponent(i)))
            {
                // Title and text are copied before the box is told to end, since it may be deleted
                // once its modal state is over.
                title = box->getName();
                text = box->getDescription();
                box->exitModalState(m_result);
                stopTimer();
                return;
            }
    }
    int m_result;
};

// Answers every overwrite question while it lives, recording the file each named.
class ReplaceAnswer : private juce::Timer
{
public:
    // Unlike ModalAnswer this one keeps its timer after an answer, so repeated overwrite questions
    // in one save would each be recorded and show up as extra names.
    explicit ReplaceAnswer(int button) : m_button(button) { startTimer(20); }
    ~ReplaceAnswer() override { stopTimer(); }
    std::vector<std::string> named;  // the file names asked about, in turn

private:
    void timerCallback() override
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*>(manager->getModalComponent(i)))
                if (box->getName() == "File already exists")
                {
                    // Cuts the bare name out of the message. "There's already a file called:
                    // /tmp/h/Documents/song.sylbrin" followed by a line break gives
                    // "song.sylbrin". If the wording were different the first step would yield an
                    // empty string, and the comparison in the test would fail.
                    const juce::String text = box->getDescription();
                    named.push_back(text.fromFirstOccurrenceOf("There's already a file called: ", false, false)
                                        .upToFirstOccurrenceOf("\n", false, false)
                                        .fromLastOccurrenceOf("/", false, false)
                                        .toStdString());
                    box->exitModalState(m_button);
                    // One box for a tick; should another be open, the next tick 20 ms later takes
                    // it.
                    return;
                }
    }
    int m_button;
};

// What TakeAlert() found. With no box, shown is false and the strings are empty, so comparing the
// title with "" also states that nothing was shown.
struct ShownAlert
{
    bool shown = false;
    juce::String title, text;
};

// The alert on screen (title and text), closed with the given button.
ShownAlert TakeAlert(int button = 0)
{
    ShownAlert alert;
    // Runs the loop first, because the message that brings up the box is often still in the queue
    // when a test asks for it.
    Pump(20);
    WaitForNoticeBoxes();
    auto* manager = juce::ModalComponentManager::getInstance();
    // Takes the first alert box in the modal list and leaves others open. A second call therefore
    // tells whether one action produced two boxes, which the failed-save tests use.
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*>(manager->getModalComponent(i)))
        {
            alert.shown = true;
            alert.title = box->getName();
            // The box's message sits in a child label as the title, a full stop, a space and the
            // message. "Done!. File exported to clipboard (900 characters)" with the title "Done!"
            // leaves "File exported to clipboard (900 characters)". Without that prefix the result
            // would be empty.
            for (juce::Component* child : box->getChildren())
                if (auto* label = dynamic_cast<juce::Label*>(child)) alert.text = label->getText();
            alert.text = alert.text.fromFirstOccurrenceOf(alert.title + ". ", false, false);
            box->exitModalState(button);
            break;
        }
    // The box reports its button asynchronously. This pump lets the window act on it, for instance
    // empty the stored column widths after OK, before the caller checks the outcome.
    Pump(30);
    return alert;
}

// A menu's items as "text" (inactive: "(text)", ticked: "text*", submenu: "text>", separator: "-").
juce::StringArray Items(const juce::PopupMenu& menu)
{
    // Lists one level; a submenu is marked but not entered. The marks go on in a fixed order, so
    // an inactive submenu reads "(Import>)" and a ticked item "Out 1*", and expected strings must
    // follow the same order.
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator)
        {
            items.add("-");
            continue;
        }
        juce::String text = item.text;
        if (item.subMenu != nullptr) text << ">";
        if (item.isTicked) text << "*";
        if (!item.isEnabled) text = "(" + text + ")";
        items.add(text);
    }
    return items;
}

const juce::PopupMenu* SubMenu(const juce::PopupMenu& menu, const juce::String& name)
{
    // The pointer refers to a menu owned by an item of the menu passed in, so the caller must hold
    // that menu in a variable for as long as it uses the result. Null when there is no item of
    // this text or the item has no submenu.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == name && it.getItem().subMenu != nullptr) return it.getItem().subMenu.get();
    return nullptr;
}

// Gives a test its own home folder, environment, sound context, toolkit and launcher, and a window
// once it calls Open(). The clipboard, the mix engine factory and the environment belong to the
// whole process, so they are put into a known state before each test.
class EditorCommandsTest : public ::testing::Test
{
protected:
    EditorCommandsTest()
    {
        // The environment comes before the objects that may read it. With XDG_CONFIG_HOME unset
        // the settings land in .config under the test home, where the column width test looks for
        // them, and documents go to the Documents folder beside it.
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", (m_home / "Documents").c_str());
        // The order follows the dependencies: the services are built on the sound context, the
        // toolkit registration takes the services, and the skins are made last.
        m_sound.Init(&m_app);
        m_services = std::make_unique<VosToolkitServices>(&m_sound);
        m_registration = KxToolkitSetUp(&m_app, m_services.get());
        m_skins = std::make_unique<GemvaneHostSkins>(&m_app, &m_factory);
        // Text that is no document, so that Import starts out inactive whatever the clipboard held
        // before.
        KxSetClipboardText("nothing to see");
        SetGemvaneMixEngineFactory(nullptr);
    }
    ~EditorCommandsTest() override
    {
        // Open boxes are cancelled while the window still exists, and the pump lets their
        // callbacks run against it. After that the parts go in the reverse order of their making:
        // window, skins, registration, services.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        Pump(30);
        m_window.reset();
        m_skins.reset();
        if (m_registration != nullptr) m_registration->Release();
        m_services.reset();
        // The factory is process-wide; left set, it would make the next test's mix export succeed
        // where that test expects a refusal.
        SetGemvaneMixEngineFactory(nullptr);
    }

    // Makes the window, hosted (as in a plug-in) or as the desktop program. A window from an
    // earlier call is destroyed only after the new one is built, because the assignment comes
    // last. Tests that need the old one gone first reset m_window themselves.
    CommandWindow& Open(bool hosted = false)
    {
        m_window = std::make_unique<CommandWindow>(&m_sound, &m_app, hosted);
        // A fixed size, so that layout and the cascade of floating windows have the same room in
        // each run.
        m_window->setBounds(0, 0, 1280, 720);
        m_window->SetLauncher(&m_launcher);
        return *m_window;
    }
    ContentComp& Content() { return *m_window->GetContentComp(); }
    // The index is 0 for every menu: the content finds the menu by its name. The menu is built
    // anew at each call, so the result shows the window's state at that moment.
    juce::StringArray Menu(const juce::String& name) { return Items(Content().getMenuForIndex(0, name)); }
    juce::StringArray SubItems(const juce::String& name, const juce::String& sub)
    {
        const juce::PopupMenu menu = Content().getMenuForIndex(0, name);
        const juce::PopupMenu* inner = SubMenu(menu, sub);
        return inner != nullptr ? Items(*inner) : juce::StringArray{"<none>"};
    }
    juce::String Text(int id)
    {
        // Asks the command target directly with a fresh info object, not the command manager's
        // registered copy, so the text reflects the clipboard, the undo list and the playing state
        // of this moment.
        juce::ApplicationCommandInfo info(id);
        Content().getCommandInfo(id, info);
        return info.shortName;
    }
    // Asks about a command. The overload without an argument further down is something else: it
    // returns the active document panel.
    bool Active(int id)
    {
        juce::ApplicationCommandInfo info(id);
        Content().getCommandInfo(id, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }
    // Goes straight to the target, past the command manager and its keys. What the command posts
    // happens later, in the message loop, so a Pump() or a TakeAlert() has to follow before its
    // effect can be seen.
    void Perform(int id) { Content().perform(juce::ApplicationCommandTarget::InvocationInfo(id)); }
    Gemvane_FileEditorComponent* OpenFile(const std::string& name, const std::string& text = KickDocument())
    {
        // Writes the file first, replacing one of the same name, then opens it as a new tab. Two
        // calls with different names give two tabs, of which the later one is active.
        Gemvane_FileEditorComponent* panel = m_window->OpenPath(Str(m_home.Write("Documents/" + name, text)));
        Pump();
        return panel;
    }
    Gemvane_FileEditorComponent* Active() { return Content().GetActivePanel(); }
    // Counts the tabs of the document area, the script console among them: one document plus the
    // console make 2.
    int Documents() { return m_window->GetMultiDocumentPanel()->getNumDocuments(); }

    // Declared first and so destroyed last: the folder outlives the window and the contexts that
    // may still write in it. For the same reason the window is the last member, after the launcher
    // it points to.
    TempFolder m_home;
    ScopedEnv m_env;
    KxContext m_app{"Gemvane", false};
    VosContext m_sound;
    std::unique_ptr<VosToolkitServices> m_services;
    KxNda* m_registration = nullptr;
    ToolkitHostSkinFactory m_factory;
    std::unique_ptr<GemvaneHostSkins> m_skins;
    RecordingLauncher m_launcher;
    std::unique_ptr<CommandWindow> m_window;
};

// ---- The menu model

TEST_F(EditorCommandsTest, CommandsAreRegisteredInTheirOrderWithTheirKeys)
{
    Open();
    juce::Array<juce::CommandID> ids;
    Content().getAllCommands(ids);
    // The sum follows the groups of the list, 64 ids in all. The group starts used below come from
    // it: 14 + 13 = 27 and 27 + 8 = 35. The 9 after that end at index 43, and the last 20 fill 44
    // to 63.
    ASSERT_EQ(ids.size(), 14 + 13 + 8 + 9 + 20);
    // The order is checked as well as the presence: these ids are not sorted, and the list would
    // still have the right length if two were swapped.
    const int head[] = {8202, 8194, 8195, 8196, 8197, 8198, 8200, 8199, 8213, 8201, 8241, 8242, 8245, 8246, 8214};
    for (size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(ids[static_cast<int>(i)], head[i]) << i;
    EXPECT_EQ(ids[27], 8203);
    EXPECT_EQ(ids[35], 8243);
    EXPECT_EQ(ids[43], 8227);
    // The first of the device commands. The last 20 are ten outputs from 8288 on and ten inputs
    // from 8320 on, so the list ends with 8320 + 9 = 8329.
    EXPECT_EQ(ids[44], 8288);
    EXPECT_EQ(ids[63], 8329);
    juce::KeyPressMappingSet* keys = m_window->GetCommandManager()->getKeyMappings();
    const auto ctrl = juce::ModifierKeys::commandModifier;
    struct Key
    {
        int id, key;
        juce::ModifierKeys mods;
    } cases[] = {{C::kNew, 'n', ctrl},        {C::kOpen, 'o', ctrl},  {C::kClose, 'w', ctrl},
                 {C::kSave, 's', ctrl},       {C::kExit, 'q', ctrl},  {C::kUndo, 'z', ctrl},
                 {C::kRedo, 'y', ctrl},       {C::kAdd, 'a', ctrl},   {C::kPaste, 'v', ctrl},
                 {C::kDelete, 'd', ctrl},     {C::kPlay, '.', ctrl},
                 {C::kSaveAs, 's', ctrl | juce::ModifierKeys::shiftModifier},
                 {C::kCopyParameter, 'c', ctrl | juce::ModifierKeys::shiftModifier}};
    // Checks the key, the modifiers and the command together. Save and Save As share the letter
    // and differ by Shift alone.
    for (const Key& k : cases)
        EXPECT_TRUE(keys->containsMapping(k.id, juce::KeyPress(k.key, k.mods, 0))) << k.id;
    EXPECT_TRUE(keys->getKeyPressesAssignedToCommand(C::kImport).isEmpty());
    // An id the content does not handle: perform says false, so that JUCE may offer the command to
    // another target.
    EXPECT_FALSE(Content().perform(juce::ApplicationCommandTarget::InvocationInfo(8230)));
}

TEST_F(EditorCommandsTest, WithNoDocumentTheBarHasFourMenusAndFileHoldsNewOpenImportExit)
{
    Open();
    EXPECT_EQ(Content().getMenuBarNames().joinIntoString(" "), "File Options Tools Help");
    // Import is inactive because the fixture has put plain words on the clipboard. Close, Save and
    // Export are absent here, not greyed out; the next test lists them with a document open.
    EXPECT_EQ(Menu("File").joinIntoString("|"), "New|Open...|(Import)|-|Exit");
    // A menu that is not on the bar is still asked for by name and must come back empty.
    EXPECT_EQ(Menu("Edit").size(), 0);
    EXPECT_EQ(Menu("Control").size(), 0);
    EXPECT_EQ(Menu("Tools").joinIntoString("|"), "Gemvane Script Window|Show Folders>");
    EXPECT_EQ(SubItems("Tools", "Show Folders").joinIntoString("|"),
              "Gemvane MIDI Recordings|Gemvane data folder|Sylbrin TG|Sylbrin FX");
    EXPECT_EQ(Menu("Options").joinIntoString("|"),
              "Check for Update when Gemvane Starts*|-|Preferences...|-|Reset Column Widths|-|Devices>");
    EXPECT_EQ(Menu("Help").joinIntoString("|"), "Online User Guide|Gemvane Forum|About Gemvane|-|More Quenvar Tools>");
    EXPECT_EQ(SubItems("Help", "More Quenvar Tools").joinIntoString("|"),
              "Brevlin - mix generative music live|Chantrow - song lyrics, written for you");
    // The clipboard decides Import each time the menu is built.
    KxSetClipboardText(KickDocument().c_str());
    EXPECT_EQ(Menu("File")[2], "Import");
    KxSetClipboardText("plain words");
    EXPECT_EQ(Menu("File")[2], "(Import)");
    // The window shows the bar.
    ASSERT_NE(m_window->getMenuBarComponent(), nullptr);
    EXPECT_GT(m_window->getMenuBarComponent()->getHeight(), 0);
}

TEST_F(EditorCommandsTest, TheBarAndTheMenusFollowTheObjectTypeShown)
{
    Open();
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    ASSERT_NE(panel, nullptr);
    struct Case
    {
        const char* group;
        const char* bar;
        const char* edit;
        const char* control;
    } cases[] = {
        {"Voice - Basics", "File Edit Control Tools Options Help",
         "Undo|Redo|-|Add Voice|Cut Voice - Kick|Copy Voice - Kick|Copy Parameter: Kick - Mute|Paste|Delete Voice - "
         "Kick|-|Default Parameter|Default Column|Default Row|-|Merge-In Gemvane Data from Template|Merge-In Gemvane "
         "Data from File",
         "Play|-|Solo Voice|Unmute All Voices|Mute All Voices"},
        {"Piece - Basics", "File Edit Control Tools Options Help",
         "Undo|Redo|-|Copy Parameter: Piece - Tempo|Paste|-|Default Parameter|Default Column|Default Row", "Play"},
        {"File", "File Options Tools Help", "", "Play"},
    };
    for (const Case& c : cases)
    {
        // Selecting the text only moves the choice in the group list. ApplyParameterGroupView() is
        // what makes the panel show the group and so changes the object type the menus follow;
        // without it the bar would stay as it was.
        ASSERT_GE(panel->GetGroupHost()->SelectText(c.group), 0) << c.group;
        panel->ApplyParameterGroupView();
        EXPECT_EQ(Content().getMenuBarNames().joinIntoString(" "), c.bar) << c.group;
        // The texts only: which items are active follows the selection.
        juce::StringArray edit = Menu("Edit");
        // "(Undo)" and "Undo" become the same text. The trimming takes any closing bracket at the
        // end of an item, so expected texts here must not end in one.
        for (juce::String& item : edit) item = item.trimCharactersAtStart("(").trimCharactersAtEnd(")");
        const juce::String editText = edit.joinIntoString("|");
        // The parameter named in this item depends on where the selection stands, so for such rows
        // the comparison ends just before it. For the voice row that covers "Undo|Redo|-|Add
        // Voice|Cut Voice - Kick|Copy Voice - Kick|".
        if (juce::String(c.edit).contains("Copy Parameter:"))
            EXPECT_EQ(editText.upToFirstOccurrenceOf("Copy Parameter", false, false),
                      juce::String(c.edit).upToFirstOccurrenceOf("Copy Parameter", false, false))
                << c.group;
        else
            EXPECT_EQ(editText, c.edit) << c.group;
        juce::StringArray control = Menu("Control");
        for (juce::String& item : control) item = item.trimCharactersAtStart("(").trimCharactersAtEnd(")");
        EXPECT_EQ(control.joinIntoString("|"), c.control) << c.group;
    }
    // The File menu of a panel, and its Export submenu for a document held in a synth container.
    ASSERT_TRUE(panel->GetFileAdaptor()->IsInSynthContainer());
    EXPECT_EQ(Menu("File").joinIntoString("|"),
              "New|Open...|Close|Save|Save As...|(Import)|Export...>|-|Recent Files>|-|Exit");
    EXPECT_EQ(SubItems("File", "Export...").joinIntoString("|"),
              "Export With Sylbrin Sounds|Export as Brevlin mix|-|Export Gemvane Rules|-|Save As Gemvane Rules...");
    EXPECT_EQ(Menu("Tools").joinIntoString("|"), "Gemvane Script Window|MIDI File Cooker|Show Folders>");
}

TEST_F(EditorCommandsTest, UndoAndRedoNameTheRecordedEdit)
{
    Open();
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Text(C::kUndo), "Undo");
    EXPECT_FALSE(Active(C::kUndo));
    Gemvane_File_ObjectInstance* kick = panel->GetGemvaneFile()->GetObjectOfType(7)->FindInstance("Kick");
    Gemvane_File_ParameterInstance* value = kick->GetParameterInstanceById(48);
    ASSERT_NE(value, nullptr);
    // Changes the value through the undo list; the command texts then name the edit after the
    // parameter's display name. SetName, which other tests use, is not relied on for that.
    panel->GetGemvaneFile()->SetParameterValueWithUndo(value, "100", 0);
    EXPECT_EQ(Text(C::kUndo), "Undo Set " + juce::String(value->GetDisplayName()));
    EXPECT_EQ(Text(C::kRedo), "Redo");
    EXPECT_FALSE(Active(C::kRedo));
    // One undo moves the edit's name from the Undo item to the Redo item. The manager is called
    // directly, so no message needs pumping before the texts are read.
    panel->GetGemvaneFile()->GetUndoManager().Undo();
    EXPECT_EQ(Text(C::kUndo), "Undo");
    EXPECT_EQ(Text(C::kRedo), "Redo Set " + juce::String(value->GetDisplayName()));
}

TEST_F(EditorCommandsTest, PasteNamesWhatTheClipboardHolds)
{
    Open();
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    ASSERT_NE(panel, nullptr);
    ASSERT_GE(panel->GetGroupHost()->SelectText("Voice - Basics"), 0);
    panel->ApplyParameterGroupView();
    Gemvane_File* document = panel->GetGemvaneFile();
    Gemvane_File_ObjectInstance* kick = document->GetObjectOfType(7)->FindInstance("Kick");
    // The copy writes a text the paste command recognises by its content. The command text is made
    // from the clipboard when asked for, so no refresh is needed between the copy and the check.
    ASSERT_TRUE(document->CopyObjectInstanceToClipboard(kick, nullptr));
    EXPECT_EQ(Text(C::kPaste), "Paste Voice");
    Gemvane_File_ParameterInstance* value = kick->GetParameterInstanceById(48);
    ASSERT_TRUE(document->CopyParameterToClipboard(value, nullptr));
    // Only the start is compared, since the name of the parameter follows it. The full text is
    // printed if the check fails.
    EXPECT_TRUE(Text(C::kPaste).startsWith("Paste Voice Parameter - ")) << Text(C::kPaste);
    KxSetClipboardText("plain words");
    EXPECT_EQ(Text(C::kPaste), "Paste");
    EXPECT_FALSE(Active(C::kPaste));
}

TEST_F(EditorCommandsTest, DevicesListTheFirstTenAndSetTheirOwnSide)
{
    Open();
    // Replaces whatever devices the context listed with made-up names: 12 outputs, more than the
    // menu shows, and 3 inputs, fewer than it has ids for. Both ends of the range are tried that
    // way.
    m_app.GetOutputDeviceNames().Clear();
    m_app.GetInputDeviceNames().Clear();
    for (int i = 0; i < 12; ++i) m_app.GetOutputDeviceNames().Append(KxString(("Out " + std::to_string(i)).c_str()));
    for (int i = 0; i < 3; ++i) m_app.GetInputDeviceNames().Append(KxString(("In " + std::to_string(i)).c_str()));
    m_app.GetOutputDeviceName().Assign("Out 1");
    const juce::PopupMenu options = Content().getMenuForIndex(0, "Options");
    const juce::PopupMenu* devices = SubMenu(options, "Devices");
    ASSERT_NE(devices, nullptr);
    const juce::StringArray outputs = Items(*SubMenu(*devices, "Output"));
    // Twelve names give ten items, "Out 0" to "Out 9". The tick stands at "Out 1" because the
    // context's current output has that name.
    ASSERT_EQ(outputs.size(), 10);
    EXPECT_EQ(outputs[1], "Out 1*");
    EXPECT_EQ(outputs[9], "Out 9");
    EXPECT_EQ(Items(*SubMenu(*devices, "Input")).joinIntoString("|"), "In 0|In 1|In 2");
    // The command id is the first input id plus the index in the list, so + 2 picks "In 2". The
    // output name is checked too, as the two sides share the same kind of item.
    Perform(C::kInputDevice + 2);
    EXPECT_STREQ(m_app.GetInputDeviceName().GetText(), "In 2");
    EXPECT_STREQ(m_app.GetOutputDeviceName().GetText(), "Out 1");
    // Past the list: "Dummy", doing nothing.
    EXPECT_EQ(Text(C::kInputDevice + 3), "Dummy");
    Perform(C::kInputDevice + 3);
    EXPECT_STREQ(m_app.GetInputDeviceName().GetText(), "In 2");
}

TEST_F(EditorCommandsTest, TheDesktopProgramsDevicesAndTheDummyPastThem)
{
    Open();
    // With the context's lists untouched there is one output and one input. The second output id
    // is therefore already past the end and reads "Dummy".
    EXPECT_EQ(Text(8288), "Wave Out");
    EXPECT_EQ(Text(8289), "Dummy");
    EXPECT_EQ(Text(8320), "Wave In");
}

TEST_F(EditorCommandsTest, HostedModeHidesPlayTheDevicesAndExit)
{
    Open(true);
    OpenFile("a.gemvane");
    // In hosted mode the host runs the playing, so the command is inactive although a document is
    // open, and no key is bound to it either.
    EXPECT_FALSE(Active(C::kPlay));
    EXPECT_TRUE(m_window->GetCommandManager()->getKeyMappings()->getKeyPressesAssignedToCommand(C::kPlay).isEmpty());
    const juce::PopupMenu options = Content().getMenuForIndex(0, "Options");
    EXPECT_EQ(SubMenu(options, "Devices"), nullptr);
    EXPECT_TRUE(Menu("File").contains("Hide"));
    EXPECT_FALSE(Menu("File").contains("Exit"));
    EXPECT_FALSE(Menu("Control").contains("Play"));
    // Hide takes the place of Exit: the window goes out of sight but the object stays, so the
    // visibility can still be asked.
    Perform(C::kHide);
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(EditorCommandsTest, TheCheckForUpdateItemTicksAndFlips)
{
    Open();
    // On by default with a fresh home folder. After the flip the same item appears without the
    // tick, which Items() would write as a star.
    EXPECT_TRUE(m_window->GetCheckForUpdateAtStart());
    Perform(C::kCheckForUpdate);
    EXPECT_FALSE(m_window->GetCheckForUpdateAtStart());
    EXPECT_EQ(Menu("Options")[0], "Check for Update when Gemvane Starts");
}

TEST_F(EditorCommandsTest, PlayActsOnTheActivePanelAndItsTextOnTheControlledOne)
{
    Open();
    Gemvane_FileEditorComponent* first = OpenFile("a.gemvane");
    Gemvane_FileEditorComponent* second = OpenFile("b.gemvane");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Content().GetControlledPanel(), first) << "no current panel: the first document";
    // Play goes to the active tab, the second document, although the controlled panel was still
    // the first. Starting it makes the second the controlled one, and from then on the command's
    // text follows its state.
    Perform(C::kPlay);
    Pump();
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_EQ(Content().GetControlledPanel(), second);
    EXPECT_EQ(Text(C::kPlay), "Stop");
    Perform(C::kPlay);
    Pump();
    EXPECT_FALSE(second->IsPlaying());
    EXPECT_EQ(Text(C::kPlay), "Play");
}

TEST_F(EditorCommandsTest, EveryLayoutPassIsCounted)
{
    Open();
    // The counter is static and runs on through all windows of the process, so only the difference
    // to an earlier reading says something.
    const int before = ContentComp::GetLayoutPassCount();
    m_window->setBounds(0, 0, 900, 600);
    EXPECT_GT(ContentComp::GetLayoutPassCount(), before);
    EXPECT_TRUE(m_window->GetLayoutFlag());
    EXPECT_EQ(Content().GetPanel()->getBounds(), Content().getLocalBounds());
}

// ---- Recent files

TEST_F(EditorCommandsTest, RecentFilesOpenAgainAndGoneFilesLeaveTheMenu)
{
    Open();
    const std::string a = m_home.Write("Documents/a.gemvane", KickDocument());
    const std::string b = m_home.Write("Documents/b.gemvane", KickDocument());
    m_window->OpenPath(Str(a));
    m_window->OpenPath(Str(b));
    // The newest comes first: a was opened before b, so b leads.
    EXPECT_EQ(SubItems("File", "Recent Files").joinIntoString("|"), Str(b) + "|" + Str(a));
    // Choosing a: a second panel of the same file; the list holds it once, at the top.
    Content().menuItemSelected(C::kRecentFile + 1, 0);
    Content().menuItemSelected(C::kRecentFile + 7, 0);  // no such entry
    Content().menuItemSelected(5, 0);                   // below the recent ids
    Pump();
    EXPECT_EQ(Documents(), 3);
    EXPECT_EQ(m_window->GetRecentFiles().getNumFiles(), 2);
    EXPECT_EQ(m_window->GetRecentFiles().getFile(0).getFullPathName(), Str(a));
    EXPECT_FALSE(Active()->HasUnsavedChanges());
    EXPECT_TRUE(Active()->IsSavedToFile());
    // The entry is dropped while the menu is built, not when the file goes. The menu is therefore
    // read before the list is counted.
    std::remove(b.c_str());
    EXPECT_EQ(SubItems("File", "Recent Files").joinIntoString("|"), Str(a));
    EXPECT_EQ(m_window->GetRecentFiles().getNumFiles(), 1);
}

TEST_F(EditorCommandsTest, OpenTakesTheChosenFileAndACancelOpensNothing)
{
    CommandWindow& w = Open();
    const std::string a = m_home.Write("Documents/a.gemvane", KickDocument());
    // No answer is set, so the chooser is cancelled: it was shown once and nothing opened.
    Perform(C::kOpen);
    Pump();
    EXPECT_EQ(w.choosers, 1);
    EXPECT_EQ(Documents(), 0);
    w.answers = {juce::File(Str(a))};
    Perform(C::kOpen);
    Pump();
    EXPECT_EQ(Documents(), 1);
    EXPECT_EQ(Active()->getName(), "a");
    EXPECT_EQ(w.GetRecentFiles().getFile(0).getFullPathName(), Str(a));
    // A chosen file that cannot be read (here a link to nothing) is said to
    // be unreadable, not blamed on its form.
    const std::string link = m_home / "Documents/gone.gemvane";
    // A link whose target does not exist. The name is there for the chooser, but reading fails.
    ASSERT_EQ(0, symlink((m_home / "Documents/nowhere").c_str(), link.c_str()));
    w.answers = {juce::File(Str(link))};
    Perform(C::kOpen);
    Pump();
    const ShownAlert alert = TakeAlert();
    EXPECT_EQ(alert.title, "Could not load file");
    EXPECT_TRUE(alert.text.contains("cannot be read")) << alert.text;
    EXPECT_TRUE(alert.text.contains(Str(link))) << alert.text;
    EXPECT_FALSE(alert.text.contains("valid Gemvane file")) << alert.text;
    EXPECT_EQ(Documents(), 1);
}

// ---- New, close, save

TEST_F(EditorCommandsTest, NewMakesAnUntitledSimpleDocumentWhoseFirstSaveAsks)
{
    CommandWindow& w = Open();
    // The scripted dialog picks "Simple file" under "Built-in", the default of templateClicks.
    Perform(C::kNew);
    Pump();
    ASSERT_EQ(Documents(), 1);
    Gemvane_FileEditorComponent* panel = Active();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getName(), "Untitled");
    EXPECT_EQ(panel->getDocumentTitle(), "Untitled");
    EXPECT_FALSE(panel->HasUnsavedChanges());
    EXPECT_FALSE(panel->IsSavedToFile());
    // The simple document is held in a synth container.
    EXPECT_EQ(Str(panel->GetDocumentPath().GetText()), Str(m_home / "Documents/quenvar/gemvane/untitled.sylbrin"));
    EXPECT_NE(panel->GetGemvaneFile()->GetObjectOfType(7)->FindInstance("Default"), nullptr);
    EXPECT_EQ(Content().getMenuBarNames()[1], "Edit");
    // The first Save asks; cancelled, nothing is written.
    Perform(C::kSave);
    Pump();
    EXPECT_EQ(w.choosers, 1);
    EXPECT_FALSE(juce::File(Str(m_home / "Documents/quenvar/gemvane/untitled.sylbrin")).exists());
    // Answered without an extension: the document's own.
    const juce::File target(Str(m_home / "songs/first"));
    // The folder is made beforehand, because a save into a missing folder fails, as the
    // failed-save test shows.
    target.getParentDirectory().createDirectory();
    w.answers = {target};
    Perform(C::kSave);
    Pump();
    const juce::File written = target.withFileExtension(".sylbrin");
    ASSERT_TRUE(written.existsAsFile());
    EXPECT_TRUE(panel->IsSavedToFile());
    EXPECT_EQ(panel->getName(), "first");
    // The next Save writes at once.
    panel->GetGemvaneFile()->GetObjectOfType(7)->FindInstance("Default")->SetName("Lead", 0);
    Perform(C::kSave);
    Pump();
    EXPECT_EQ(w.choosers, 2);
    Gemvane_FileEditorComponent* reloaded = m_window->OpenPath(written.getFullPathName());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded->GetGemvaneFile()->GetObjectOfType(7)->FindInstance("Lead"), nullptr);
}

// Answers the window's own modal template dialog: records it, then clicks
// a heading (the dialog must stay) and a template (it must end).
class TemplateDialogAnswer : private juce::Timer
{
public:
    TemplateDialogAnswer(std::string heading, std::string name) : m_heading(std::move(heading)), m_name(std::move(name))
    {
        // Like ModalAnswer it must exist before the command that opens the dialog, whose loop runs
        // until this timer ends it.
        startTimer(20);
    }
    ~TemplateDialogAnswer() override { stopTimer(); }
    juce::String title;
    juce::Colour background;
    bool stayedOpenOnHeading = false;
    juce::Image snapshot;

private:
    void timerCallback() override
    {
        auto* window = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
        // The dialog may not be up yet at the first ticks, or something else may be modal; the
        // timer then simply tries again 20 ms later.
        if (window == nullptr) return;
        auto* selector = dynamic_cast<Gemvane_TemplateSelector*>(window->getContentComponent());
        if (selector == nullptr) return;
        // Stopped before the clicks, so that the sequence below runs once even if one of them runs
        // further messages.
        stopTimer();
        title = window->getName();
        background = window->getBackgroundColour();
        snapshot = window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f);
        // The empty name makes ClickTemplate() hit the heading itself. Whether the dialog is still
        // modal right afterwards is what the test checks later.
        ClickTemplate(selector, "Built-in", "");
        stayedOpenOnHeading = window->isCurrentlyModal();
        if (m_name.empty())
            window->exitModalState(0);  // the close button or Escape
        else
            ClickTemplate(selector, m_heading, m_name);
    }
    std::string m_heading, m_name;
};

TEST_F(EditorCommandsTest, NewShowsTheTemplateDialogAndAStandardTemplateMakesTheDocument)
{
    CommandWindow& w = Open();
    w.realTemplateDialog = true;
    // Created before the command and alive until the end of the test; without it the modal dialog
    // would wait for a user.
    TemplateDialogAnswer answer("Standard Templates", "Piano Solo");
    Perform(C::kNew);
    Pump();
    EXPECT_EQ(answer.title, "Select Template from which to create your new file...");
    EXPECT_EQ(answer.background, juce::Colour(0xff99ccff));
    EXPECT_TRUE(answer.stayedOpenOnHeading) << "a heading chooses nothing";
    ASSERT_EQ(Documents(), 1);
    Gemvane_FileEditorComponent* panel = Active();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getName(), "Untitled");
    EXPECT_FALSE(panel->IsSavedToFile());
    // The template is recognised by two things: the title in the document's file object and a
    // voice that the simple document is not expected to have.
    Gemvane_File_ObjectInstance* file = panel->GetGemvaneFile()->GetObjectOfType(1)->GetInstance(1);
    EXPECT_STREQ(file->GetParameterInstanceByName("Title")->GetValueText(), "Piano Solo");
    EXPECT_NE(panel->GetGemvaneFile()->GetObjectOfType(7)->FindInstance("Right Hand"), nullptr);
}

TEST_F(EditorCommandsTest, ClosingTheTemplateDialogMakesNothing)
{
    CommandWindow& w = Open();
    w.realTemplateDialog = true;
    // An empty template name makes the answer close the dialog instead of choosing, after the
    // heading click that it does in either case.
    TemplateDialogAnswer answer("", "");
    Perform(C::kNew);
    Pump();
    EXPECT_EQ(answer.title, "Select Template from which to create your new file...");
    EXPECT_EQ(Documents(), 0);
}

TEST_F(EditorCommandsTest, NewFromUserTemplates)
{
    // The zip to place in the templates folder with its single entry, then what to click, and the
    // expected number of documents and alert title. An empty archive name means that nothing is
    // written; an empty title means that no box may appear.
    struct Case
    {
        std::string archive, entry, bytes;
        std::pair<std::string, std::string> click;
        int documents;
        std::string alert;
    } cases[] = {
        // A template that does not load warns, then starts from the simple document.
        {"Broken.zip", "bad.gemvane", "not a document", {"Broken", "bad"}, 1, "Template appears invalid!"},
        // A template that is empty cannot be read: nothing is made.
        {"Empty.zip", "void.gemvane", "", {"Empty", "void"}, 0, ""},
        // The seed pack's documents serve as templates too.
        {"", "", "", {"Gemvane Seed", "ambient"}, 1, ""},
    };
    for (const Case& c : cases)
    {
        // A new window for each case, so its documents count from zero. The archive is written
        // after the window is open, which also shows that the templates are looked up when New
        // runs and not at the start.
        CommandWindow& w = Open();
        if (!c.archive.empty())
            m_home.Write("Documents/quenvar/gemvane/templates/" + c.archive, WriteZip({{c.entry, c.bytes}}));
        w.templateClicks = {c.click};
        Perform(C::kNew);
        Pump();
        EXPECT_EQ(Documents(), c.documents) << c.click.second;
        EXPECT_EQ(TakeAlert().title.toStdString(), c.alert) << c.click.second;
    }
}

TEST_F(EditorCommandsTest, SaveAsWritesAFileThatReloadsEqual)
{
    CommandWindow& w = Open();
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    ASSERT_NE(panel, nullptr);
    // A synth document is written as one, whatever extension was typed.
    w.answers = {juce::File(Str(m_home / "Documents/copy.gemvane"))};
    Perform(C::kSaveAs);
    Pump();
    const juce::File target(Str(m_home / "Documents/copy.sylbrin"));
    ASSERT_TRUE(target.existsAsFile());
    EXPECT_EQ(panel->getName(), "copy");
    Gemvane_FileEditorComponent* reloaded = m_window->OpenPath(target.getFullPathName());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(ShareText(reloaded), ShareText(panel));
    // Save As over an existing file warns first; Cancel keeps the file as it was.
    const std::string before = target.loadFileAsString().toStdString();
    // Without a change in the document an unwanted write could leave the same bytes, and the
    // comparison after Cancel would prove nothing.
    panel->GetGemvaneFile()->GetObjectOfType(7)->FindInstance("Kick")->SetName("Snare", 0);
    w.answers = {target};
    {
        // The braces keep the answer alive through the command and the pump and end it before the
        // file is read.
        ModalAnswer cancel(0);
        Perform(C::kSaveAs);
        Pump();
        EXPECT_EQ(cancel.title, "File already exists");
    }
    EXPECT_EQ(target.loadFileAsString().toStdString(), before);
}

TEST_F(EditorCommandsTest, AfterSaveAsRulesAPlainSaveWritesTheWholeDocument)
{
    CommandWindow& w = Open();
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    ASSERT_NE(panel, nullptr);
    // Marks the document changed before the rules are written, so that the test can tell whether
    // that save clears the mark.
    panel->changed();
    const juce::File rules(Str(m_home / "Documents/rules.gemvane"));
    w.answers = {rules};
    Perform(C::kSaveAsRules);
    Pump();
    ASSERT_TRUE(rules.existsAsFile());
    EXPECT_EQ(rules.loadFileAsString().toStdString(), ShareText(panel)) << "the composer document alone";
    // The rules file does not hold the whole document: it stays the document
    // it was, changed, and quitting would ask.
    EXPECT_TRUE(panel->IsSavedToFile());
    EXPECT_TRUE(panel->HasUnsavedChanges());
    EXPECT_EQ(panel->getName(), "a");
    EXPECT_EQ(panel->getFile().getFileName(), "a.gemvane");
    // No Pump() follows here because TakeAlert() runs the loop itself. The refusal shows that the
    // changed mark counts for quitting as well.
    Perform(C::kExit);
    EXPECT_EQ(TakeAlert().title, "You have unsaved changes.");
    EXPECT_EQ(m_window->quitRequests, 0);
    Perform(C::kSave);
    Pump();
    // The one chooser counted is that of the rules save. The plain save writes beside the opened
    // a.gemvane under the container's extension, so the whole document is in a.sylbrin.
    EXPECT_EQ(w.choosers, 1) << "the panel has a file: no question";
    const juce::File whole(Str(m_home / "Documents/a.sylbrin"));
    ASSERT_TRUE(whole.existsAsFile());
    EXPECT_FALSE(panel->HasUnsavedChanges());
    EXPECT_NE(whole.loadFileAsString(), rules.loadFileAsString());
    Gemvane_FileEditorComponent* reloaded = m_window->OpenPath(whole.getFullPathName());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_TRUE(reloaded->GetFileAdaptor()->IsInSynthContainer());
    EXPECT_EQ(ShareText(reloaded), ShareText(panel));
}

// Which file each save writes and when it asks first: the document opened
// under one form, the command and the name chosen, the files already there.
TEST_F(EditorCommandsTest, ASaveAsksBeforeItReplacesAFileOfAnotherName)
{
    const std::string other = "another user's file";
    struct Case
    {
        const char* what;
        const char* opened;              // the document's file in Documents/
        int command;                     // Save, Save As or the rules export
        const char* chosen;              // the name answered in the chooser (Save: none)
        std::vector<std::string> there;  // files already there (holding `other`)
        int button;                      // the answer to the overwrite question (1 Overwrite, 0 Cancel)
        const char* asked;               // the file asked about, "" when no question comes
        const char* written;             // the file written, "" when none
    } cases[] = {
        {"opened .gemvane, another .sylbrin there, Cancel", "song.gemvane", C::kSave, "", {"song.sylbrin"}, 0,
         "song.sylbrin", ""},
        {"opened .gemvane, another .sylbrin there, Overwrite", "song.gemvane", C::kSave, "", {"song.sylbrin"}, 1,
         "song.sylbrin", "song.sylbrin"},
        {"opened .gemvane, no .sylbrin", "song.gemvane", C::kSave, "", {}, 1, "", "song.sylbrin"},
        {"opened .sylbrin: its own file", "song.sylbrin", C::kSave, "", {"song.gemvane"}, 0, "", "song.sylbrin"},
        {"Save As .json, its .sylbrin there, Cancel", "song.gemvane", C::kSaveAs, "mysong.json", {"mysong.sylbrin"}, 0,
         "mysong.sylbrin", ""},
        {"Save As .json, its .sylbrin there, Overwrite", "song.gemvane", C::kSaveAs, "mysong.json",
         {"mysong.sylbrin"}, 1, "mysong.sylbrin", "mysong.sylbrin"},
        {"Save As .json, only the .json there", "song.gemvane", C::kSaveAs, "mysong.json", {"mysong.json"}, 0, "",
         "mysong.sylbrin"},
        {"Save As the name written, there, Cancel", "song.gemvane", C::kSaveAs, "copy.sylbrin", {"copy.sylbrin"}, 0,
         "copy.sylbrin", ""},
        {"rules as .sylbrin, its .gemvane there, Cancel", "song.sylbrin", C::kSaveAsRules, "rules.sylbrin",
         {"rules.gemvane"}, 0, "rules.gemvane", ""},
        {"rules as .sylbrin, nothing there", "song.sylbrin", C::kSaveAsRules, "rules.sylbrin", {}, 0, "",
         "rules.gemvane"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The old window goes before its Documents folder is deleted, and the folder goes before
        // the next case, so that the files counted at the end come from this case alone.
        m_window.reset();
        const juce::File docs(Str(m_home / "Documents"));
        docs.deleteRecursively();
        CommandWindow& w = Open();
        // The files of the other user are in place before the document is opened, so that the save
        // meets them as files it has neither read nor written.
        for (const std::string& name : c.there) m_home.Write("Documents/" + name, other);
        Gemvane_FileEditorComponent* panel = OpenFile(c.opened);
        ASSERT_NE(panel, nullptr);
        // Kept to prove later that the opened file is unchanged wherever the save wrote under
        // another name.
        const std::string opened = docs.getChildFile(c.opened).loadFileAsString().toStdString();
        panel->changed();
        // A plain Save gets no answer: were a chooser to come up, it would be cancelled and
        // nothing written.
        if (c.command != C::kSave) w.answers = {docs.getChildFile(c.chosen)};
        std::vector<std::string> asked;
        {
            ReplaceAnswer answer(c.button);
            Perform(c.command);
            // Long enough for several ticks of the answer timer, so a second question within one
            // save would be answered and recorded as well.
            Pump(200);
            asked = answer.named;
        }
        // Builds a list of one name or none: the count is 1 if the expected name has a first
        // character. An extra question makes the list longer and fails the check.
        EXPECT_EQ(asked, std::vector<std::string>(*c.asked ? 1 : 0, c.asked));
        // What a save wrote under another name than the one chosen is told.
        const ShownAlert told = TakeAlert();
        // Save is measured against the opened name, the other commands against the chosen one.
        // Opened song.gemvane and written song.sylbrin counts as renamed; chosen copy.sylbrin and
        // written under that name would not. A case that writes nothing is not renamed either.
        const bool renamed = *c.written && std::string(c.written) != (c.command == C::kSave ? c.opened : c.chosen);
        EXPECT_EQ(renamed, told.title == juce::String("Saved as ") + c.written) << told.title;
        if (renamed) EXPECT_TRUE(told.text.contains(docs.getChildFile(c.written).getFullPathName())) << told.text;
        // Every file but the one written is as it was.
        for (const std::string& name : c.there)
            if (name != c.written)
                EXPECT_EQ(docs.getChildFile(name).loadFileAsString().toStdString(), other) << name;
        if (std::string(c.opened) != c.written)
            EXPECT_EQ(docs.getChildFile(c.opened).loadFileAsString().toStdString(), opened);
        if (*c.written)
        {
            const juce::File written = docs.getChildFile(c.written);
            ASSERT_TRUE(written.existsAsFile());
            EXPECT_NE(written.loadFileAsString().toStdString(), other);
        }
        // Files starting with a dot are left out. Expected are the files placed before, the opened
        // document, and one more if the written name is new. With song.gemvane opened and nothing
        // there that is 0 + 1 + 1 = 2; with mysong.json there it is 1 + 1 + 1 = 3.
        int files = 0;
        for (const auto& entry : juce::RangedDirectoryIterator(docs, false, "*", juce::File::findFiles))
            files += entry.getFile().getFileName().startsWith(".") ? 0 : 1;
        EXPECT_EQ(files, static_cast<int>(c.there.size()) + 1 +
                             (*c.written && std::string(c.written) != c.opened &&
                                      std::find(c.there.begin(), c.there.end(), c.written) == c.there.end()
                                  ? 1
                                  : 0))
            << "no other file is written";
        // Only a save of the whole document clears the changed mark.
        const bool whole = *c.written && c.command != C::kSaveAsRules;
        EXPECT_EQ(!whole, panel->HasUnsavedChanges());
    }
}

TEST_F(EditorCommandsTest, ClosingAChangedPanelAsksAndKeepsOrDiscards)
{
    Open();
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    ASSERT_NE(panel, nullptr);
    const std::string path = m_home / "Documents/a.gemvane";
    const std::string before = juce::File(Str(path)).loadFileAsString().toStdString();
    panel->changed();
    {
        // In this question 0 keeps the tab, 1 saves and 2 discards.
        ModalAnswer cancel(0);
        Perform(C::kClose);
        Pump(200);
        EXPECT_TRUE(cancel.title.isNotEmpty());
    }
    EXPECT_EQ(Documents(), 1);
    // Exit refuses while the change is unsaved.
    Perform(C::kExit);
    const ShownAlert refusal = TakeAlert();
    EXPECT_EQ(refusal.title, "You have unsaved changes.");
    EXPECT_EQ(m_window->quitRequests, 0);
    {
        // Discard closes the tab without writing. The file is compared with its text from before
        // the change, and the bar falls back to the four menus of an empty window.
        ModalAnswer discard(2);
        Perform(C::kClose);
        Pump(200);
    }
    EXPECT_EQ(Documents(), 0);
    EXPECT_EQ(juce::File(Str(path)).loadFileAsString().toStdString(), before);
    EXPECT_EQ(Content().getMenuBarNames().size(), 4);
    // An unchanged panel closes without a question, and Exit quits.
    OpenFile("b.gemvane");
    Perform(C::kClose);
    Pump();
    EXPECT_EQ(Documents(), 0);
    // With no unsaved document left Exit goes through to RequestQuit(), which counts here; the
    // refusal earlier left the count at 0.
    Perform(C::kExit);
    EXPECT_EQ(m_window->quitRequests, 1);
}

TEST_F(EditorCommandsTest, FloatingWindowsCascadeInsideTheArea)
{
    Open();
    Gemvane_MultiDocumentPanel* area = m_window->GetMultiDocumentPanel();
    // In this mode each document sits in a window of its own inside the area, so the places are
    // read from those child windows and not from tabs.
    area->setLayoutMode(juce::MultiDocumentPanel::FloatingWindows);
    for (const char* name : {"a.gemvane", "b.gemvane", "c.gemvane"}) ASSERT_NE(OpenFile(name), nullptr);
    std::vector<juce::Rectangle<int>> placed;
    for (juce::Component* child : area->getChildren())
        if (dynamic_cast<juce::MultiDocumentPanelWindow*>(child) != nullptr) placed.push_back(child->getBounds());
    ASSERT_EQ(placed.size(), 3u);
    for (size_t i = 0; i < placed.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The windows are met in the order they were opened, so the first stands at 0,0, the
        // second one step right and down, the third two.
        const int step = Gemvane_MultiDocumentPanel::kCascadeStep * static_cast<int>(i);
        EXPECT_EQ(placed[i].getPosition(), juce::Point<int>(step, step)) << "each a step from the one before";
        EXPECT_TRUE(area->getLocalBounds().contains(placed[i])) << placed[i].toString();
    }
    // A window closed frees nothing the next one would cover exactly.
    Perform(C::kClose);
    Pump(200);
    ASSERT_NE(OpenFile("d.gemvane"), nullptr);
    std::vector<juce::Point<int>> corners;
    for (juce::Component* child : area->getChildren())
        if (dynamic_cast<juce::MultiDocumentPanelWindow*>(child) != nullptr) corners.push_back(child->getPosition());
    ASSERT_EQ(corners.size(), 3u);
    // The order of the children follows their stacking, which changes with closing and opening, so
    // the corners are put in order of x before neighbours are compared.
    std::sort(corners.begin(), corners.end(), [](auto p, auto q) { return p.x < q.x; });
    EXPECT_TRUE(corners[0] != corners[1] && corners[1] != corners[2]);
}

TEST_F(EditorCommandsTest, CloseClosesTheScriptConsoleAsAnyActiveTab)
{
    Open();
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    ASSERT_NE(panel, nullptr);
    Perform(C::kScriptWindow);
    Pump();
    ASSERT_EQ(Documents(), 2);
    // The console is a tab of the same area but no document panel. Close must therefore work on
    // the active tab and not on the active document.
    ASSERT_EQ(nullptr, dynamic_cast<Gemvane_FileEditorComponent*>(m_window->GetMultiDocumentPanel()->getActiveDocument()))
        << "the console is the active tab";
    EXPECT_TRUE(Menu("File").contains("Close")) << Menu("File").joinIntoString("|");
    EXPECT_TRUE(Active(C::kClose));
    Perform(C::kClose);
    Pump(200);
    EXPECT_EQ(Documents(), 1);
    EXPECT_EQ(panel, m_window->GetMultiDocumentPanel()->getActiveDocument()) << "the document panel stays";
}

TEST_F(EditorCommandsTest, ANetworkMarkerRefusedForItsSizeIsToldInTheOpenConsoleOnce)
{
    Open();
    Perform(C::kScriptWindow);
    Pump();
    // The area holds plain components; the cast finds out that the active one is really the
    // console whose history is read.
    auto* console = dynamic_cast<luaConsole*>(m_window->GetMultiDocumentPanel()->getActiveDocument());
    ASSERT_NE(console, nullptr);
    // Refusals wait in a list shared by the process until a window tells them. Emptied first, it
    // cannot add old lines to the text compared below.
    m_window->TellRefusedMarkers();  // what earlier tests of this process left
    const juce::String before = console->GetHistory().getText();
    // A render meets a network marker over its bound.
    HvSynthEngine engine(nullptr);
    // The two tags are 9 and 10 characters long, so the text exceeds the bound by 19 bytes.
    const std::string text = "<effects>" + std::string(kHvSynthMaxMarkerBytes, ' ') + "</effects>";
    // FF 06 is the marker event of MIDI files; here the text follows directly, without a length.
    std::vector<uint8_t> marker = {0xFF, 0x06};
    marker.insert(marker.end(), text.begin(), text.end());
    engine.HandleConfigMessage(marker.data(), static_cast<int32_t>(marker.size()));
    // The engine only notes the refusal; the console gets its line when the window passes it on.
    // The second call further down must add nothing, as the first has taken the note away.
    m_window->TellRefusedMarkers();
    // Cuts off the history from before, so that just the new lines are compared.
    const juce::String told = console->GetHistory().getText().substring(before.length());
    EXPECT_TRUE(told.contains("network marker of 257 KB was not applied")) << told;
    m_window->TellRefusedMarkers();
    EXPECT_EQ(console->GetHistory().getText().substring(before.length()), told) << "told once";
}

TEST_F(EditorCommandsTest, EachTabsCloseButtonClosesItsTabAsCloseDoes)
{
    Open();
    Gemvane_FileEditorComponent* a = OpenFile("a.gemvane");
    Gemvane_FileEditorComponent* b = OpenFile("b.gemvane");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Perform(C::kScriptWindow);
    Pump();
    Gemvane_MultiDocumentPanel* area = m_window->GetMultiDocumentPanel();
    ASSERT_EQ(Documents(), 3);
    juce::Component* console = area->getActiveDocument();
    for (juce::Component* tab : {static_cast<juce::Component*>(a), static_cast<juce::Component*>(b), console})
    {
        juce::Button* close = area->GetTabCloseButton(tab);
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->isShowing());
    }
    // The console's button closes the console; the active document is not asked.
    area->GetTabCloseButton(console)->triggerClick();
    Pump(200);
    ASSERT_EQ(Documents(), 2);
    EXPECT_EQ(area->GetTabCloseButton(console), nullptr);
    // A changed document that is not the active tab: its button asks; Cancel keeps it.
    a->changed();
    // Makes sure that the button pressed belongs to a tab in the background; otherwise the test
    // would not tell closing this tab from closing the active one.
    ASSERT_NE(area->getActiveDocument(), a);
    {
        ModalAnswer cancel(0);
        area->GetTabCloseButton(a)->triggerClick();
        Pump(200);
        EXPECT_TRUE(cancel.title.isNotEmpty()) << "the save question";
    }
    EXPECT_EQ(Documents(), 2);
    {
        ModalAnswer discard(2);
        area->GetTabCloseButton(a)->triggerClick();
        Pump(200);
    }
    ASSERT_EQ(Documents(), 1);
    EXPECT_EQ(area->getDocument(0), b);
    // An unchanged one closes without a question.
    area->GetTabCloseButton(b)->triggerClick();
    Pump(200);
    EXPECT_EQ(Documents(), 0);
}

TEST_F(EditorCommandsTest, MessagesForAPanelThatWentDoNothing)
{
    Open();
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    // A message may arrive after its panel was closed. The pointer it carries must then be looked
    // up among the open documents before it is used: null finds none, and 0x1234 would crash if it
    // were followed.
    for (int id : {M::kSave, M::kSaveAs, M::kExportSynth, M::kSaveAsRules, M::kExportRules, M::kExportMix, M::kMailMix})
    {
        m_window->PostWindowMessage(id, nullptr);
        m_window->PostWindowMessage(id, reinterpret_cast<void*>(0x1234));
    }
    Pump();
    EXPECT_EQ(m_window->choosers, 0);
    EXPECT_FALSE(TakeAlert().shown);
    EXPECT_EQ(m_window->FindDocumentPanel(panel), panel);
    // The window itself is a valid object but no document, so the lookup must compare with the
    // open panels and not merely test for null.
    EXPECT_EQ(m_window->FindDocumentPanel(m_window.get()), nullptr);
}

// ---- Clipboard exports and import

TEST_F(EditorCommandsTest, ExportWithSoundsPutsTheDocumentOnTheClipboardAndImportMakesItAgain)
{
    CommandWindow& w = Open();
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    ASSERT_NE(panel, nullptr);
    Perform(C::kExportSynth);
    Pump();
    const ShownAlert done = TakeAlert();
    const std::string text = ClipboardText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(done.title, "Done!");
    // The number in the message is the length of the clipboard text in bytes, as std::string
    // counts it. The text is read back first, so message and clipboard are checked against each
    // other.
    EXPECT_EQ(done.text, "File exported to clipboard (" + juce::String(static_cast<int>(text.size())) + " characters)");
    EXPECT_TRUE(Active(C::kImport));
    // Makes a new untitled document from the clipboard and leaves the first one open, hence two
    // documents. It becomes the active one.
    Perform(C::kImport);
    Pump();
    ASSERT_EQ(Documents(), 2);
    Gemvane_FileEditorComponent* imported = Active();
    EXPECT_EQ(imported->getName(), "Untitled");
    EXPECT_EQ(ShareText(imported), ShareText(panel));
    // A clipboard that refuses.
    w.clipboardRefuses = true;
    Perform(C::kExportSynth);
    Pump();
    const ShownAlert failed = TakeAlert();
    EXPECT_EQ(failed.title, "Failed!");
    EXPECT_EQ(failed.text, "File could not be exported to clipboard");
}

TEST_F(EditorCommandsTest, ExportRulesPutsTheComposerDocumentAlone)
{
    CommandWindow& w = Open();
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    ASSERT_NE(panel, nullptr);
    Perform(C::kExportRules);
    Pump();
    const ShownAlert done = TakeAlert();
    EXPECT_EQ(done.title, "Done!");
    // The clipboard holds the same text as the document's own share text, so nothing of the synth
    // container is in it.
    EXPECT_EQ(ClipboardText(), ShareText(panel));
    EXPECT_EQ(done.text, "Gemvane file exported to clipboard (" + juce::String(static_cast<int>(ShareText(panel).size())) +
                             " characters)");
    w.clipboardRefuses = true;
    Perform(C::kExportRules);
    Pump();
    EXPECT_EQ(TakeAlert().text, "Gemvane file could not be exported to clipboard");
}

TEST_F(EditorCommandsTest, MixExportsGoThroughTheRegisteredEngine)
{
    CommandWindow& w = Open();
    Perform(C::kNew);
    Pump();
    ASSERT_NE(Active(), nullptr);
    // No mixer registered: both refuse with their own texts.
    Perform(C::kExportMix);
    Pump();
    ShownAlert alert = TakeAlert();
    EXPECT_EQ(alert.title, "Failed!");
    EXPECT_EQ(alert.text, "File could not be exported to clipboard");
    Perform(C::kMailMix);
    Pump();
    EXPECT_EQ(TakeAlert().text, "File could not be exported");
    EXPECT_TRUE(m_launcher.mails.empty());

    // The factory is a plain function without captures and hands over a new engine with its
    // ownership. The fixture's destructor clears it again.
    SetGemvaneMixEngineFactory([](VosContext*) -> std::unique_ptr<IGemvaneMixEngine> {
        return std::make_unique<FakeMixEngine>();
    });
    Perform(C::kExportMix);
    Pump();
    alert = TakeAlert();
    const std::string mix = ClipboardText();
    EXPECT_EQ(FakeMixEngine::lastName, "Untitled");
    // A search backwards from position 0 can only match at the start, so this asks whether the
    // text begins with the prefix, without searching the rest.
    EXPECT_EQ(mix.rfind("http://brevlin.org/?bvn4:Untitled:", 0), 0u) << mix.substr(0, 60);
    EXPECT_EQ(alert.text, "File exported to clipboard (" + juce::String(static_cast<int>(mix.size())) + " characters)");

    Perform(C::kMailMix);
    Pump();
    EXPECT_FALSE(TakeAlert().shown) << "no message follows a mail";
    ASSERT_EQ(m_launcher.mails.size(), 1u);
    EXPECT_EQ(m_launcher.mails[0][0], "");
    EXPECT_EQ(m_launcher.mails[0][1], "Gemvane - generative music");
    const std::string& body = m_launcher.mails[0][2];
    EXPECT_EQ(body.rfind("'Untitled'\n\nHere is a generative music mix made with Brevlin.", 0), 0u) << body.substr(0, 80);
    // Guards the subtraction in the next check: with a body shorter than the mix the unsigned
    // difference would wrap to a huge value. The mix must be the end of the body, complete.
    ASSERT_GE(body.size(), mix.size());
    EXPECT_EQ(body.substr(body.size() - mix.size()), mix);
    (void)w;
}

TEST_F(EditorCommandsTest, AMailBodyOverOneArgumentIsRefusedNotCut)
{
    Open();
    SetGemvaneMixEngineFactory([](VosContext*) -> std::unique_ptr<IGemvaneMixEngine> {
        struct Huge : IGemvaneMixEngine
        {
            bool ExportShareTextAsMix(const char*, const char*, KxString& out) override
            {
                // 200 * 1024 is 204800 characters. Linux takes at most 131072 bytes in a single
                // program argument with the usual page size, so a mail of this length cannot be
                // handed to a mail program in one piece.
                out.Assign(std::string(200 * 1024, 'x').c_str());
                return true;
            }
        };
        return std::make_unique<Huge>();
    });
    Perform(C::kNew);
    Pump();
    Perform(C::kMailMix);
    Pump();
    const ShownAlert alert = TakeAlert();
    EXPECT_EQ(alert.title, "Failed!");
    EXPECT_EQ(alert.text, "File could not be exported");
    EXPECT_TRUE(m_launcher.mails.empty());
}

// ---- Column widths, folders, pages

TEST_F(EditorCommandsTest, ResetColumnWidthsAsksAndOkEmptiesTheStoredWidths)
{
    Open();
    m_window->SetColumnWidth(3, 1, 250);
    Perform(C::kResetColumnWidths);
    Pump();
    // The box is answered with Cancel first, and the width set above must still be there. The same
    // command is then run again and confirmed.
    ShownAlert alert = TakeAlert(0);  // Cancel
    EXPECT_EQ(alert.title, "Are you sure?");
    EXPECT_EQ(alert.text, "This will reset all column widths to their default values!");
    EXPECT_EQ(m_window->GetColumnWidth(3, 1), 250);
    Perform(C::kResetColumnWidths);
    Pump();
    TakeAlert(1);  // OK
    // The window is destroyed before the file is read, so that its settings are on disk. The
    // attribute is expected to be there but empty.
    m_window.reset();
    const auto root = juce::XmlDocument::parse(juce::File(Str(m_home / ".config/gemvane/gemvane.dat")));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildByName("colwidths")->getStringAttribute("value"), "");
}

TEST_F(EditorCommandsTest, FoldersAreMadeAndOpenedAndTheRecordingFolderOnlyWhenItExists)
{
    CommandWindow& w = Open();
    const std::string docs = m_home / "Documents";
    struct Case
    {
        int command;
        std::string folder;
    } cases[] = {
        {C::kDataFolder, docs + "/quenvar"},
        {C::kSynthTgFolder, docs + "/quenvar/brevlin/tg"},
        {C::kSynthFxFolder, docs + "/quenvar/brevlin/fx"},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so that exactly one opened folder can be required. The folder
        // must also exist by then, though the test has not made it.
        m_launcher.folders.clear();
        Perform(c.command);
        Pump();
        ASSERT_EQ(m_launcher.folders.size(), 1u) << c.folder;
        EXPECT_EQ(m_launcher.folders[0], c.folder);
        EXPECT_TRUE(juce::File(Str(c.folder)).isDirectory()) << c.folder;
    }
    m_launcher.folders.clear();
    const std::string recordings = m_home / "recordings";
    // The folder is a user setting and points to a place that is not there yet. The same command
    // is tried before and after the test makes it.
    w.GetPreferenceData().SetMidiRecordFolder(Str(recordings));
    Perform(C::kMidiRecordings);
    Pump();
    EXPECT_TRUE(m_launcher.folders.empty()) << "missing: not made, not opened";
    EXPECT_FALSE(juce::File(Str(recordings)).exists());
    juce::File(Str(recordings)).createDirectory();
    Perform(C::kMidiRecordings);
    Pump();
    ASSERT_EQ(m_launcher.folders.size(), 1u);
    EXPECT_EQ(m_launcher.folders[0], recordings);
}

TEST_F(EditorCommandsTest, HelpPagesOpenOverHttpsOnTheWebHostSetting)
{
    CommandWindow& w = Open();
    // No pump is needed here: the launcher is called while the command runs.
    for (int id : {C::kUserGuide, C::kForum, C::kLyricGeneratorPage, C::kMixerPage}) Perform(id);
    const std::vector<std::string> expected = {"https://quenvar.org/tools/gemvane/doc/index.html",
                                               "https://quenvar.org/forum/redirs/gemvane.html",
                                               "https://quenvar.org/tools/chantrow/index.html",
                                               "https://quenvar.org/tools/brevlin/index.html"};
    EXPECT_EQ(m_launcher.pages, expected);
    // Another host is used as set; one that is no host name opens nothing.
    m_launcher.pages.clear();
    w.GetPreferenceData().SetWebHost("example.net");
    Perform(C::kForum);
    // None of these adds to the list, so the page of example.net stays the single entry. Spaces, a
    // user part, a port, a path with a query and an empty setting are covered.
    for (const char* bad : {"evil.org/x?", "a b", "user@host", "host:99", ""})
    {
        w.GetPreferenceData().SetWebHost(bad);
        Perform(C::kForum);
    }
    EXPECT_EQ(m_launcher.pages, std::vector<std::string>{"https://example.net/forum/redirs/gemvane.html"});
}

TEST(GemvaneWebPageAddress, OnlyHostNamesMakeAddresses)
{
    // Host and path are joined with https in front. For a host with a character that would end or
    // split the host part of an address the result is an empty string instead of an address.
    EXPECT_EQ(GemvaneWebPageAddress("quenvar.org", "/a.html"), "https://quenvar.org/a.html");
    for (const char* host : {"", "a/b", "a?b", "a#b", "a@b", "a:1", "a b", "a\"b", "a;b"})
        EXPECT_EQ(GemvaneWebPageAddress(host, "/a.html"), "") << host;
}

// ---- Messages from the panels and the plug-in shell

TEST_F(EditorCommandsTest, MidiStartPlaysWithoutWaitingForTheClock)
{
    Open();
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    ASSERT_NE(panel, nullptr);
    Gemvane_FileAdaptor* adaptor = panel->GetFileAdaptor();
    // Played and halted once before the message, so that the start which follows meets an adaptor
    // with earlier play settings.
    ASSERT_TRUE(adaptor->Play("None", nullptr, "None", nullptr, false, true, false));
    adaptor->Halt();
    // The start is delivered through the message loop, as the pump after it shows. What matters
    // below is both that it plays and that it does not wait for clock ticks.
    m_window->PostMidiSync(panel, true);
    Pump(100);
    EXPECT_TRUE(adaptor->IsPlaying());
    EXPECT_FALSE(adaptor->IsSyncedToMidiClock()) << "the internal player runs without the sync";
    m_window->PostMidiSync(panel, false);
    Pump(100);
    EXPECT_FALSE(adaptor->IsPlaying());
}

TEST_F(EditorCommandsTest, TheHostsStartAndStopDriveTheFeedback)
{
    Open(true);
    Gemvane_FileEditorComponent* panel = OpenFile("a.gemvane");
    m_window->PostWindowMessage(M::kHostStarted, panel);
    Pump();
    EXPECT_EQ(m_window->GetPlayingPanel(), panel);
    // The window's timer drives the feedback during play, four times a second.
    EXPECT_EQ(m_window->getTimerInterval(), 250);
    // The stop names no panel: the window knows which one is playing and clears it.
    m_window->PostWindowMessage(M::kHostStopped, nullptr);
    Pump();
    EXPECT_EQ(m_window->GetPlayingPanel(), nullptr);
}

// A second tab of one file: each tab's save over the file asks when the other
// wrote it since this tab read or wrote it; Cancel leaves the other's bytes.
TEST_F(EditorCommandsTest, TwoTabsOfOneFileTheSecondSaveAsksAndCancelKeepsTheFirst)
{
    Open();
    Gemvane_FileEditorComponent* first = OpenFile("song.sylbrin");
    ASSERT_NE(first, nullptr);
    const juce::File file = first->getFile();
    Gemvane_FileEditorComponent* second = m_window->OpenPath(file.getFullPathName());
    Pump();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    // Gives the document a new name in one place and marks it changed, so that the bytes of two
    // saves can be told apart.
    auto rename = [](Gemvane_FileEditorComponent* panel, const char* name) {
        panel->GetGemvaneFile()->GetObjectOfType(7)->GetInstance(1)->SetName(name, 0);
        panel->changed();
    };
    // Calls Save directly to get its result, which the command would not return. The button counts
    // only if a question comes; otherwise asked ends up empty, and a cancel value of 0 then proves
    // that the save went through without one.
    auto save = [this](Gemvane_FileEditorComponent* panel, int button, juce::String& asked) {
        ModalAnswer answer(button);
        const juce::FileBasedDocument::SaveResult result = m_window->Save(panel);
        Pump(100);
        asked = answer.title;
        return result;
    };
    juce::String asked;
    rename(first, "Snare");
    EXPECT_EQ(save(first, 0, asked), juce::FileBasedDocument::savedOk);
    EXPECT_EQ(asked, "") << "no other writer came: no question";
    const juce::String firstSave = file.loadFileAsString();

    // The second tab read the file before the first one saved, so what it knows of the file is out
    // of date.
    rename(second, "Clap");
    EXPECT_EQ(save(second, 0, asked), juce::FileBasedDocument::userCancelledSave);
    EXPECT_EQ(asked, "File changed on disk");
    EXPECT_EQ(file.loadFileAsString(), firstSave) << "Cancel leaves the first save's bytes";
    EXPECT_TRUE(second->HasUnsavedChanges());

    // The same save again, now answered with Overwrite. From here on the second tab is the last
    // writer and the first one is out of date.
    EXPECT_EQ(save(second, 1, asked), juce::FileBasedDocument::savedOk);
    EXPECT_EQ(asked, "File changed on disk");
    EXPECT_NE(file.loadFileAsString(), firstSave) << "Overwrite writes";
    // Now the first tab is the one behind.
    rename(first, "Tom");
    EXPECT_EQ(save(first, 0, asked), juce::FileBasedDocument::userCancelledSave);
    EXPECT_EQ(asked, "File changed on disk");
    rename(second, "Hat");
    // The first tab's attempt was cancelled and wrote nothing, so the file is still as this tab
    // left it.
    EXPECT_EQ(save(second, 0, asked), juce::FileBasedDocument::savedOk);
    EXPECT_EQ(asked, "") << "its own last write: no question";
}

// A save that fails shows one box naming the system's cause, and the old
// file stays byte for byte.
TEST_F(EditorCommandsTest, AFailedSaveShowsOneBoxWithItsCauseAndKeepsTheOldFile)
{
    // Permission bits do not stop the superuser. Run as root, the read-only cases therefore use a
    // small file system mounted read-only, and the expected cause changes with it.
    const bool root = geteuid() == 0;
    struct Case
    {
        const char* what;
        const char* folder;  // under the home; a small tmpfs for the disk cases
        bool tmpfs;
        bool fill;           // the tmpfs is filled up before the save
        bool readOnly;       // the folder is made read-only before the save
        rlim_t sizeLimit;    // a file-size limit during the save (0: none)
        const char* saveAs;  // a name chosen under the folder (a folder that is not there) instead of Save
        std::vector<std::string> causes;  // one of these is named
    } cases[] = {
        {"a file-size limit", "limited", false, false, false, 64, "", {"File too large"}},
        {"a full disk", "disk", true, true, false, 0, "", {"No space left on device"}},
        {"a read-only folder", "ro", root, false, true, 0, "", {root ? "Read-only file system" : "Permission denied"}},
        {"a read-only home", "rohome", root, false, true, 0, "Documents/new.sylbrin",
         {"rohome/Documents does not exist", root ? "Read-only file system" : "Permission denied"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Resets first, so that the previous case's window is gone before the next one is built;
        // the other reset at the end of the pass lets go of the panel before the mounted disk
        // goes.
        m_window.reset();
        CommandWindow& w = Open();
        const std::string folder = m_home / c.folder;
        ASSERT_TRUE(juce::File(Str(folder)).createDirectory());
        std::unique_ptr<ScopedTmpfs> disk;
        if (c.tmpfs)
        {
            disk = std::make_unique<ScopedTmpfs>(folder, 256 * 1024);
            // Mounting needs rights a test run may lack. Such a case is reported as skipped and
            // the rest still run.
            if (!disk->IsMounted())
            {
                std::printf("skipped %s: no right to mount a tmpfs here\n", c.what);
                continue;
            }
        }
        const std::string path = folder + "/song.sylbrin";
        ASSERT_TRUE(juce::File(Str(path)).replaceWithText(Str(KickDocument())));
        Gemvane_FileEditorComponent* panel = m_window->OpenPath(Str(path));
        Pump();
        ASSERT_NE(panel, nullptr);
        // Read after opening and before the change: the state the file must still have once the
        // save has failed.
        const std::string old = juce::File(Str(path)).loadFileAsString().toStdString();
        panel->GetGemvaneFile()->GetObjectOfType(7)->GetInstance(1)->SetName("Snare", 0);
        panel->changed();
        if (c.fill)
        {
            // Everything the disk has left, in one file.
            std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
            ASSERT_NE(filler, nullptr);
            const std::vector<char> block(4096, 'f');
            // Writes 4096-byte blocks until one does not fit. The flush in the condition pushes
            // each block to the disk at once; otherwise it could sit in the buffer and the full
            // disk would be noticed too late.
            while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {}
            std::fclose(filler);
        }
        if (c.readOnly)
        {
            if (disk != nullptr)
                ASSERT_TRUE(disk->MakeReadOnly());
            else
                ASSERT_TRUE(juce::File(Str(folder)).setReadOnly(true, false));
        }
        {
            // The limit holds for the save and its pump and ends with the braces, so that reading
            // the result and later cases are not affected.
            ScopedFileSizeLimit limit(c.sizeLimit);
            if (*c.saveAs != 0)
            {
                w.answers = {juce::File(Str(folder + "/" + c.saveAs))};
                Perform(C::kSaveAs);
            }
            else
            {
                Perform(C::kSave);
            }
            Pump(100);
        }
        const ShownAlert shown = TakeAlert();
        EXPECT_EQ(shown.title, "Error writing to file...");
        // Every listed cause must be in the message. For the read-only home that means two: the
        // folder that is not there and the system's reason why it could not be made.
        for (const std::string& cause : c.causes) EXPECT_TRUE(shown.text.contains(Str(cause))) << shown.text;
        EXPECT_FALSE(TakeAlert().shown) << "one box for one save";
        EXPECT_EQ(juce::File(Str(path)).loadFileAsString().toStdString(), old) << "the old file stays";
        if (*c.saveAs != 0) EXPECT_FALSE(juce::File(Str(folder + "/" + c.saveAs)).exists());
        EXPECT_TRUE(panel->HasUnsavedChanges());
        // Gives the write permission back, since a folder without it cannot be emptied when the
        // test home is removed.
        if (!c.tmpfs && c.readOnly) juce::File(Str(folder)).setReadOnly(false, false);
        m_window.reset();
    }
}
// A sound editor of the network view edits the document's sounds live: a save
// while it is open says that it includes what the editor has not confirmed,
// and the editor cancelled afterwards leaves the document marked changed.
class OpenSoundEditor : public IGemvaneEditor
{
public:
    OpenSoundEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host) : m_view(view), m_host(host)
    {
        // Holds a reference to the panel widget it sits in for as long as it lives, paired with
        // the release in the destructor. The view is not owned and must still exist when the
        // editor is deleted, because the destructor calls it.
        m_host->AddRef();
    }
    ~OpenSoundEditor() override
    {
        m_host->Release();
        // False reports a cancel. The view learns of it here, so deleting the editor is all a test
        // needs to play the user pressing Cancel.
        m_view->EditorClosed(this, false);  // cancelled: its units as they were when it opened
    }

private:
    IGemvaneEditorObserver* m_view;
    KxGemvaneFxmPanelConstrainerWidget* m_host;
};

// The mixer's node buttons stand in plain (a node without one takes no press).
KxGadget_Button* MakePlainNodeButton(KxWidget* view, CellDrawData* cell)
{
    // A new gadget starts with one reference held by its maker. If Init fails that reference is
    // released and the node stays without a button; otherwise the button is handed to the cell and
    // returned.
    auto* button = new KxGadget_Button(view->GetSurface());
    KxGadgetParams_Button params;
    params.parent = view;
    params.text = "Node";
    // The cell's measures are converted to whole pixels by cutting off the fraction.
    params.x = static_cast<int32_t>(cell->x);
    params.y = static_cast<int32_t>(cell->y);
    params.width = static_cast<int32_t>(cell->width);
    params.height = static_cast<int32_t>(cell->height);
    if (!button->Init(params))
    {
        button->Release();
        return nullptr;
    }
    // The button lets the mouse through, so that the view below it gets the presses the tests
    // send.
    button->SetWantsMouse(false);
    cell->enabled = 1;
    cell->SetButton(button);
    return button;
}

IGemvaneEditor* MakeOpenSoundEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                    Gemvane_FileAdaptor*, const char*, int32_t)
{
    // Matches the maker signature; the document and the node's data are not needed, since this
    // editor edits nothing itself.
    return new OpenSoundEditor(view, host);
}

// A press on the view's first synth node with the maker registered: the
// editor it opened, or null.
IGemvaneEditor* PressFirstSynthNode(KxWidget_GemvaneNetworkView* view, GemvaneEditorMaker maker)
{
    if (view == nullptr) return nullptr;
    KxMouseEvent press;
    // A place outside all nodes: this first press and release are there for the layout and open
    // nothing. The list of nodes is read only after them.
    press.x = press.localX = press.y = press.localY = -1;
    press.kind = KxMouseEvent::kDown;
    view->OnMouseDown(&press);  // a press lays the graph out first
    press.kind = KxMouseEvent::kUp;
    view->OnMouseUp(&press);
    if (view->GetSynthNodes().empty()) return nullptr;
    // The maker is process-wide, so it is set just for the press that opens the editor and cleared
    // before the return.
    SetGemvaneEditorMaker(maker);
    const CellDrawData* node = view->GetSynthNodes()[0].get();
    // Aims at the middle of the node: with x 40 and width 60 that is 70, well inside even after
    // the fraction is cut off.
    press.x = press.localX = static_cast<int32_t>(node->x + node->width / 2);
    press.y = press.localY = static_cast<int32_t>(node->y + node->height / 2);
    press.kind = KxMouseEvent::kDown;
    view->OnMouseDown(&press);
    press.kind = KxMouseEvent::kUp;
    view->OnMouseUp(&press);
    SetGemvaneEditorMaker(nullptr);
    return view->GetOpenEditor();
}

TEST_F(EditorCommandsTest, ASaveWithASoundEditorOpenSaysWhatItIncludes)
{
    Open();
    // The button factory must be in place before the document is opened and its nodes get their
    // buttons. It is process-wide and is cleared once the editor is open.
    SetCellButtonFactory(&MakePlainNodeButton);
    Gemvane_FileEditorComponent* panel = OpenFile("song.sylbrin");
    ASSERT_NE(panel, nullptr);
    KxWidget_GemvaneNetworkView* view = panel->GetNetworkHost()->GetHosted();
    IGemvaneEditor* editor = PressFirstSynthNode(view, &MakeOpenSoundEditor);
    SetCellButtonFactory(nullptr);
    ASSERT_NE(editor, nullptr);

    const juce::File file = panel->getFile();
    const juce::String before = file.loadFileAsString();
    panel->GetGemvaneFile()->GetObjectOfType(7)->GetInstance(1)->SetName("Snare", 0);
    panel->changed();
    juce::String asked;
    {
        // Save is called directly and runs the question in its own loop. The timer answers it
        // there, so no pump is needed before the result is checked.
        ModalAnswer cancel(0);
        EXPECT_EQ(m_window->Save(panel), juce::FileBasedDocument::userCancelledSave);
        asked = cancel.title;
    }
    EXPECT_EQ(asked, "A sound editor is open");
    EXPECT_EQ(file.loadFileAsString(), before) << "Cancel writes nothing";
    {
        ModalAnswer save(1);
        EXPECT_EQ(m_window->Save(panel), juce::FileBasedDocument::savedOk);
        asked = save.title;
    }
    EXPECT_EQ(asked, "A sound editor is open");
    EXPECT_NE(file.loadFileAsString(), before);
    EXPECT_FALSE(panel->HasUnsavedChanges());
    // The save has cleared the changed mark, but the file now holds edits that the cancel takes
    // out of the document. File and document differ again, so the mark must come back.
    delete editor;  // the editor's Cancel
    Pump();
    EXPECT_TRUE(panel->HasUnsavedChanges()) << "the file holds what the user cancelled: the document is changed";
}
// A sound editor whose edits the test sets: they are in the document live
// and go with the tab unless saved.
class EditingSoundEditor : public OpenSoundEditor
{
public:
    using OpenSoundEditor::OpenSoundEditor;
    // The panel takes this into its own HasUnsavedChanges(), so setting the flag is enough to make
    // closing and quitting ask. A save calls TakeAsSaved(), which clears it.
    bool HasUnsavedChange() override { return edited; }
    void TakeAsSaved() override { edited = false; }
    bool edited = false;
};

IGemvaneEditor* MakeEditingSoundEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                       Gemvane_FileAdaptor*, const char*, int32_t)
{
    return new EditingSoundEditor(view, host);
}

// Closing a tab whose sound editor holds an unconfirmed change asks as for a
// changed document; a save takes the change, a discard loses it.
TEST_F(EditorCommandsTest, ClosingWithASoundEditorsUnconfirmedChangeAsks)
{
    Open();
    SetCellButtonFactory(&MakePlainNodeButton);
    Gemvane_FileEditorComponent* panel = OpenFile("song.sylbrin");
    ASSERT_NE(panel, nullptr);
    // The cast gives access to the edited flag. It yields null if no editor opened or another kind
    // did, and the assertion below ends the test in both cases.
    auto* editor = dynamic_cast<EditingSoundEditor*>(
        PressFirstSynthNode(panel->GetNetworkHost()->GetHosted(), &MakeEditingSoundEditor));
    SetCellButtonFactory(nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(panel->HasUnsavedChanges()) << "an editor opened and not used is no change";
    juce::File file = panel->getFile();
    // A save makes a new file (its own inode), whatever bytes it holds.
    auto inode = [&file] {
        struct stat st;
        return stat(file.getFullPathName().toRawUTF8(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t before = inode();

    editor->edited = true;
    EXPECT_TRUE(panel->HasUnsavedChanges());
    juce::String asked;
    {
        ModalAnswer cancel(0);
        Perform(C::kClose);
        Pump(200);
        asked = cancel.title;
    }
    EXPECT_EQ(asked, "Closing document...");
    EXPECT_EQ(Documents(), 1) << "Cancel keeps the tab";
    // The quit refuses too.
    Perform(C::kExit);
    EXPECT_EQ(TakeAlert().title, "You have unsaved changes.");
    EXPECT_EQ(m_window->quitRequests, 0);

    // Save from the close question: one question, the file written, the tab closed.
    {
        ModalAnswer save(1);
        // The close question covers the editor's change too. A further "A sound editor is open"
        // box would be the second question the next check rules out.
        Perform(C::kClose);
        Pump(200);
        asked = save.title;
    }
    EXPECT_EQ(asked, "Closing document...");
    EXPECT_FALSE(TakeAlert().shown) << "the close question told of the editor: its save asks no more";
    EXPECT_EQ(Documents(), 0);
    EXPECT_NE(inode(), before) << "saved";

    // Discard closes and writes nothing.
    SetCellButtonFactory(&MakePlainNodeButton);
    panel = OpenFile("other.sylbrin");
    ASSERT_NE(panel, nullptr);
    // The first editor went with its tab, so the old pointer is replaced by that of the editor
    // opened in the new document.
    editor = dynamic_cast<EditingSoundEditor*>(
        PressFirstSynthNode(panel->GetNetworkHost()->GetHosted(), &MakeEditingSoundEditor));
    SetCellButtonFactory(nullptr);
    ASSERT_NE(editor, nullptr);
    editor->edited = true;
    file = panel->getFile();
    const ino_t saved = inode();
    {
        ModalAnswer discard(2);
        Perform(C::kClose);
        Pump(200);
        asked = discard.title;
    }
    EXPECT_EQ(asked, "Closing document...");
    EXPECT_EQ(Documents(), 0);
    EXPECT_EQ(inode(), saved) << "nothing written";
}

// A document opened through a link is saved into the file the link names and
// the link stays; a link that names nothing or loops is told, not replaced. A
// file the user made read-only asks first, and Cancel keeps it.
TEST_F(EditorCommandsTest, SavingThroughLinksAndOverReadOnlyFiles)
{
    // Each row gives the way the file is opened, what happens to the real file before the save,
    // its permissions, the answer, and then the box and the outcome expected.
    struct Case
    {
        const char* what;
        bool link;             // opened through Documents/link.sylbrin
        const char* breakAs;   // before the save the real file becomes: "" kept, "gone", "loop"
        mode_t mode;           // of the real file
        int answer;            // to a question (0 Cancel, 1 Overwrite)
        const char* box;      // the title of the box shown ("" none)
        const char* says;     // in its text
        bool written;
    } cases[] = {
        {"a link", true, "", 0644, 0, "", "", true},
        {"a link to a read-only file", true, "", 0444, 1, "File is read-only", "real/song.sylbrin", true},
        {"a read-only file, Cancel", false, "", 0444, 0, "File is read-only", "is read-only", false},
        {"a read-only file, Overwrite", false, "", 0444, 1, "File is read-only", "is read-only", true},
        {"a link that names nothing", true, "gone", 0644, 0, "Error writing to file...", "which does not exist", false},
        {"a link in a loop", true, "loop", 0644, 0, "Error writing to file...", "loop", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_window.reset();
        Open();
        const std::string real = m_home.Write("Documents/real/song.sylbrin", KickDocument());
        const std::string link = m_home / "Documents/link.sylbrin";
        ::unlink(link.c_str());
        // The target is relative and is resolved from the link's own folder, Documents. The same
        // text is read back at the end to show that the save did not rewrite the link.
        if (c.link) ASSERT_EQ(0, symlink("real/song.sylbrin", link.c_str()));
        // Set after the file has been written, since a read-only file could not be filled.
        ASSERT_EQ(0, chmod(real.c_str(), c.mode));
        const std::string opened = c.link ? link : real;
        Gemvane_FileEditorComponent* panel = m_window->OpenPath(Str(opened));
        Pump();
        ASSERT_NE(panel, nullptr);
        const juce::String before = juce::File(Str(real)).loadFileAsString();
        panel->GetGemvaneFile()->GetObjectOfType(7)->GetInstance(1)->SetName("Snare", 0);
        panel->changed();
        if (std::string(c.breakAs) == "gone") ASSERT_EQ(0, ::unlink(real.c_str()));
        if (std::string(c.breakAs) == "loop")
        {
            ASSERT_EQ(0, ::unlink(real.c_str()));
            // The real file becomes a link back to the first one, so link.sylbrin leads to
            // real/song.sylbrin and that leads to link.sylbrin again. The document was read before
            // this, so only the save meets the loop.
            ASSERT_EQ(0, symlink("../link.sylbrin", real.c_str()));
        }
        juce::String asked, told;
        juce::FileBasedDocument::SaveResult result;
        const bool failure = std::string(c.box) == "Error writing to file...";
        if (failure)
        {
            // The failure box comes after the save returned.
            result = m_window->Save(panel);
            ShownAlert shown;
            // Asks up to 250 times; a try without a box pumps for at least 50 ms, which allows
            // more than 12 seconds. It ends as soon as a box was shown. The questions of the other
            // branch come during the save and need the timer instead.
            for (int i = 0; i < 250 && !shown.shown; ++i) shown = TakeAlert();
            asked = shown.title;
            told = shown.text;
        }
        else
        {
            ModalAnswer answer(c.answer);
            result = m_window->Save(panel);
            Pump(100);
            asked = answer.title;
            told = answer.text;
        }
        EXPECT_EQ(asked, c.box);
        EXPECT_TRUE(told.contains(c.says)) << told;
        Pump(100);
        EXPECT_FALSE(TakeAlert().shown) << "one box";
        EXPECT_EQ(result == juce::FileBasedDocument::savedOk, c.written);
        EXPECT_EQ(panel->HasUnsavedChanges(), !c.written);
        struct stat st;
        if (c.link)
        {
            // lstat looks at the link itself; stat would follow it and report on the real file.
            ASSERT_EQ(0, lstat(link.c_str(), &st));
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
            // readlink adds no terminating zero. The array starts out zeroed and its last byte is
            // kept back from the call, so the result can be compared as a string.
            char named[64] = {};
            EXPECT_GT(readlink(link.c_str(), named, sizeof named - 1), 0);
            EXPECT_STREQ(named, "real/song.sylbrin");
        }
        if (*c.breakAs == 0)
        {
            const juce::String now = juce::File(Str(real)).loadFileAsString();
            EXPECT_EQ(now != before, c.written) << "the linked file holds the new bytes, or stays byte for byte";
            ASSERT_EQ(0, stat(real.c_str(), &st));
            // The mask drops the file type and keeps the permission bits. A save that makes a new
            // file has to carry them over, or 0444 would turn into the default of a new file.
            EXPECT_EQ(st.st_mode & 07777, c.mode) << "the permissions stay";
            // A save that writes to a temporary file first must not leave it behind, in success or
            // after Cancel.
            EXPECT_FALSE(juce::File(Str(m_home / "Documents/real")).findChildFiles(juce::File::findFiles, false,
                                                                                   "*saving*").size() > 0);
        }
        else
        {
            EXPECT_FALSE(juce::File(Str(real)).existsAsFile()) << "nothing made in place of the broken link";
        }
        m_window.reset();
        // A looping link is removed before the chmod, which would follow it. The permissions are
        // then restored and the file removed, so that the next case writes a fresh one.
        if (*c.breakAs != 0) ::unlink(real.c_str());
        ::chmod(real.c_str(), 0644);
        ::unlink(real.c_str());
    }
}

// A path the user named (command line, second start, recent file) that is
// missing or cannot be read is told, as File > Open tells it.
TEST_F(EditorCommandsTest, ANamedFileThatCannotBeReadIsTold)
{
    Open();
    const std::string folder = m_home / "Documents/folder.gemvane";
    ASSERT_TRUE(juce::File(Str(folder)).createDirectory());
    const std::string pipe = m_home / "Documents/pipe.gemvane";
    // Opening a pipe for reading waits until someone opens it for writing, and nobody does here.
    // The open must therefore see that it is no file before trying to read it, or the window would
    // hang.
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    const std::string locked = m_home.Write("Documents/locked.gemvane", KickDocument());
    // Takes the read permission from everyone. The superuser can still read the file, which is why
    // the expectation for it depends on who runs the test.
    ASSERT_EQ(0, chmod(locked.c_str(), 0));
    struct Case
    {
        std::string path;
        const char* cause;  // in the message; null: it opens
    } cases[] = {
        {m_home / "Documents/missing.gemvane", "No such file or directory"},
        {"relative.gemvane", "No such file or directory"},
        {folder, "it is not a file"},
        {pipe, "it is not a file"},
        // The superuser reads it anyway.
        {locked, geteuid() == 0 ? nullptr : "do you have permission to read it?"},
        {m_home.Write("Documents/fine.gemvane", KickDocument()), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const int before = Documents();
        Gemvane_FileEditorComponent* panel = nullptr;
        // Runs the open under a watch on the pipe, which counts the times an open had to wait for
        // it; none may.
        const PipeWatch::Result watched = PipeWatch::Run({pipe}, [&] { panel = m_window->OpenNamedPath(Str(c.path)); });
        EXPECT_EQ(0, watched.waitedOn) << "an open waited on the pipe";
        const ShownAlert told = TakeAlert();
        // A null cause in the table means that the file opens. The panel returned, the number of
        // documents and the box must then all agree: a panel, one more tab and no box, or no
        // panel, the same count and one box.
        EXPECT_EQ(panel != nullptr, c.cause == nullptr);
        EXPECT_EQ(Documents(), before + (c.cause == nullptr ? 1 : 0));
        if (c.cause == nullptr)
        {
            EXPECT_FALSE(told.shown) << told.text;
            continue;
        }
        EXPECT_EQ(told.title, Gemvane_Window::kLoadAlertTitle);
        EXPECT_TRUE(told.text.contains(Str(c.cause))) << told.text;
        EXPECT_FALSE(TakeAlert().shown) << "one box";
    }
    // The permissions are given back before the test home is removed.
    chmod(locked.c_str(), 0600);
}
}  // namespace editor_commands_test
