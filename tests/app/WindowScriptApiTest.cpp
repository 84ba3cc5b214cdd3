// The window script functions and the script console in a real editor
// window under a virtual display: the functions run in the window's own
// engine (results printed and compared), their bounds on the listing folder,
// the token that binds an engine to its window, saving and closing through a
// script, the sandbox, and the console's run, history, layout and echo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "composer/document/Gemvane_File.h"
#include "composer/script/KxLuaEngine.h"
#include "editor/hosting/GemvaneHostSkins.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/script/GemvaneWindowScriptApi.h"
#include "editor/script/luaConsole.h"
#include "editor/window/GemvaneWindowMessage.h"
#include "editor/window/Gemvane_Window.h"
#include "editor/window/IGemvaneLauncher.h"
#include "sound/VosContext.h"
#include "sound/VosToolkitServices.h"
#include "tests/common/TempFolder.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/skin/SkinBase.h"

namespace window_script_api_test
{
// Runs the JUCE message loop on the calling thread for the given milliseconds. Posted window
// messages, timers and button clicks are delivered only while this loop turns, so a test pumps
// after each of them before it checks the outcome.
void Pump(int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Decodes the bytes as UTF-8. The plain char constructor of juce::String expects ASCII, which a
// temporary folder's path need not be.
juce::String Str(const std::string& s)
{
    return juce::String(juce::CharPointer_UTF8(s.c_str()));
}

// Builds a document with one voice. The name is spliced unescaped into the JSON key, so "Kick"
// gives the key "vKick", and a quote or backslash in it would break the text. The tests read the
// pattern text and the voice's values back, so a change here has to be matched in their expected
// output.
std::string Document(const char* voice)
{
    return std::string("{\"n\":[{\"F\":[]},{\"fJump\":[6,292]},{\"hChord\":[5,293]},{\"rBeat\":[8,294]},"
                       "{\"sMajor\":[7,295]},{\"p\":[10,120,11,0]},{\"v") +
           voice + "\":[46,0,48,137,51,\"<100 B 60 1 60 1 60 1 60 1>\",65,\"0-100%=100\",69,\"Fixed Pattern\"]}]}";
}

using SkinFactory = GemvaneToolkitHostSkinFactory;

// Stands in for the desktop: it records each page address instead of opening it and answers true,
// so the caller sees a success. The window keeps using the pointer it is given, so this object has
// to outlive it.
struct PageLauncher : IGemvaneLauncher
{
    bool OpenWebPage(const std::string& address) override
    {
        pages.push_back(address);
        return true;
    }
    bool OpenFolder(const std::string&) override { return true; }
    bool SendEmail(const std::string&, const std::string&, const std::string&) override { return true; }
    std::vector<std::string> pages;
};

// Closes the next alert box (the save failure's) once its modal loop runs.
class AlertCloser : private juce::Timer
{
public:
    // The 20 ms timer only fires while a message loop runs, and that includes the loop of a modal
    // box. This is how a box can be closed while the code that opened it is still waiting.
    AlertCloser() { startTimer(20); }
    ~AlertCloser() override { stopTimer(); }
    int closed = 0;

private:
    void timerCallback() override
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        // Only alert boxes are dismissed; any other modal component fails the cast and stays open.
        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*>(manager->getModalComponent(i)))
            {
                ++closed;
                box->exitModalState(0);
            }
    }
};

// Output hook for the engine. The context must point to a live std::string; text is appended, so
// the output of several prints in one script adds up.
void Capture(void* context, const char* text)
{
    *static_cast<std::string*>(context) += text;
}

// Builds the application, sound, toolkit, skins and window for each test on top of a temporary
// home folder. The constructor and destructor mirror each other, because the later parts hold raw
// pointers to the earlier ones.
class WindowScriptApiTest : public ::testing::Test
{
protected:
    WindowScriptApiTest()
    {
        // The environment is redirected before the sound context, toolkit and window are set up,
        // so the home and Documents folders they look up lie inside the temporary folder. The file
        // listing test relies on this.
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", (m_home / "Documents").c_str());
        m_sound.Init(&m_app);
        m_services = std::make_unique<VosToolkitServices>(&m_sound);
        // The registration is given a raw pointer to the services, so it must be released before
        // they are destroyed.
        m_registration = KxToolkitSetUp(&m_app, m_services.get());
        m_skins = std::make_unique<GemvaneHostSkins>(&m_app, &m_factory);
        m_window = std::make_unique<Gemvane_Window>(&m_sound, &m_app, false);
        m_window->setBounds(0, 0, 1280, 720);
        m_window->SetLauncher(&m_launcher);
    }
    ~WindowScriptApiTest() override
    {
        // Boxes that a failed test left open are cancelled first, and the loop then turns briefly
        // so that their closing is handled while the window still exists.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        Pump(30);
        // Teardown runs in the reverse order of the constructor: window, skins, registration,
        // services. The sound and application contexts are plain members and go after this body
        // has ended.
        m_window.reset();
        m_skins.reset();
        if (m_registration != nullptr) m_registration->Release();
        m_services.reset();
    }

    // Writes a one-voice document into the Documents folder, opens it and lets the loop settle.
    // The returned panel belongs to the window and may be null, so callers check it before use.
    Gemvane_FileEditorComponent* OpenFile(const std::string& name, const char* voice)
    {
        Gemvane_FileEditorComponent* panel = m_window->OpenPath(Str(m_home.Write("Documents/" + name, Document(voice))));
        Pump();
        return panel;
    }
    // Runs a script in the window's engine; what it printed (errors included).
    std::string Run(const std::string& script)
    {
        std::string out;
        KxLuaEngine& engine = m_window->GetScriptEngine();
        // The hook points at the local string, so it has to be taken off again before returning;
        // otherwise a later print would write into a string that no longer exists.
        engine.SetOutputHook(&Capture, &out);
        engine.RunText(script.c_str());
        engine.SetOutputHook(nullptr, nullptr);
        return out;
    }
    // Finds the console among the open documents by its type. Null means that none is open, which
    // the tests also use to see that closing worked.
    luaConsole* Console()
    {
        Gemvane_MultiDocumentPanel* area = m_window->GetMultiDocumentPanel();
        for (int i = 0; i < area->getNumDocuments(); ++i)
            if (auto* console = dynamic_cast<luaConsole*>(area->getDocument(i))) return console;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the temporary folder outlives everything that may
    // still use files in it.
    TempFolder m_home;
    ScopedEnv m_env;
    KxContext m_app{"Gemvane", false};
    VosContext m_sound;
    std::unique_ptr<VosToolkitServices> m_services;
    // A raw pointer that owns one reference; the destructor releases it unless the set-up returned
    // null.
    KxNda* m_registration = nullptr;
    SkinFactory m_factory;
    std::unique_ptr<GemvaneHostSkins> m_skins;
    PageLauncher m_launcher;
    std::unique_ptr<Gemvane_Window> m_window;
};

TEST_F(WindowScriptApiTest, FunctionsAnswerByTheirRules)
{
    Gemvane_FileEditorComponent* first = OpenFile("one.gemvane", "Kick");
    ASSERT_NE(nullptr, OpenFile("two.gemvane", "Snare"));
    // The console opens as a third document in the panel. The first case still expects a count of
    // 2, which shows that the console is not counted as a window for scripts.
    m_window->PostWindowMessage(GemvaneWindowMessage::kScriptWindow);
    Pump(100);
    ASSERT_NE(nullptr, Console());
    ASSERT_NE(nullptr, first);
    // A Lua local lasts for one chunk only, so each script has to fetch the handle again. Without
    // an argument the function answers like index 1, the document opened first, whose voice is
    // Kick.
    const std::string h = "local h = gemvane_Window_GetWindow() ";
    struct Case
    {
        // The exact output: print puts tabs between values and ends with a newline. Where
        // select('#', ...) is used, 0 means that the call returned no value at all, which a plain
        // print could not tell from a nil. Written values are limited to 0 to 127, so 300 reads
        // back as 127 and -5 as 0.
        std::string script, printed;
    } cases[] = {
        {"print(gemvane_Window_GetCount())", "2\n"},
        {h + "print(h ~= 0, h == gemvane_Window_GetWindow(1), h ~= gemvane_Window_GetWindow(2))", "true\ttrue\ttrue\n"},
        {"print(gemvane_Window_GetWindow(0), gemvane_Window_GetWindow(3))", "0\t0\n"},
        {h + "print(gemvane_Window_GetPath(h) == " + "'" + first->GetDocumentPath().GetText() + "')", "true\n"},
        {h + "print(gemvane_Window_GetPath(0), gemvane_Window_GetPath(h + 1000))", "nil\tnil\n"},
        {h + "print(gemvane_Window_GetPath(tostring(h)) == gemvane_Window_GetPath(h))", "true\n"},
        {"print(gemvane_Window_OpenPath('-x'))", "0\n"},
        {h + "print(gemvane_Window_Object_GetCount(h, 'voice'), gemvane_Window_Object_GetCount(h, 'Voice'))", "0\t1\n"},
        {h + "print(gemvane_Window_Object_GetCount(h, 'Next Note Rule'), "
             "gemvane_Window_Object_GetCount(h, 'Frequency Jump Rule'))",
         "1\t1\n"},
        {h + "print(gemvane_Window_Object_GetCount(0, 'Voice'), gemvane_Window_Object_GetCount(h))", "0\t0\n"},
        {h + "print(gemvane_Window_Object_GetName(h, 'Voice', 0), gemvane_Window_Object_GetName(h, 'Voice', 1))",
         "nil\tKick\n"},
        {h + "print(gemvane_Window_Object_Parameter_Get(h, 'Voice', 1, 'patterns'))", "<100 B 60 1 60 1 60 1 60 1>\n"},
        {h + "print(gemvane_Window_Object_Parameter_Get(h, 'Voice', 2, 'Patterns'))", "nil\n"},
        {h + "print(gemvane_Window_GetRuleElement(h, 'Piece', 'Piece', 0))", "-1\n"},
        {h + "print(gemvane_Window_GetRuleElement(h, 'Rhythm Rule', 'beat', 9))", "-1\n"},
        {h + "print(gemvane_Window_GetRuleElement(h, 'Rhythm Rule', 'beat', -1))", "0\n"},
        {h + "print(gemvane_Window_GetRuleElement(h, 'Rhythm Rule', 'nobody', 0))", "-1\n"},
        {h + "print(select('#', gemvane_Window_GetRuleElement(0, 'Rhythm Rule', 'beat', 0)))", "0\n"},
        {h + "gemvane_Window_SetRuleElement(h, 'Harmony Rule', 'Chord', 2, 300) "
             "print(gemvane_Window_GetRuleElement(h, 'Harmony Rule', 'Chord', 2))",
         "127\n"},
        {h + "gemvane_Window_SetRuleElement(h, 'Harmony Rule', 'Chord', 2, -5) "
             "print(gemvane_Window_GetRuleElement(h, 'Harmony Rule', 'Chord', 2))",
         "0\n"},
        {h + "print(gemvane_Window_GetEnvelopePercent(h, 'Voice', 'Kick', 'Velocity', 50))", "100\n"},
        {h + "print(gemvane_Window_GetEnvelopePercent(h, 'Voice', 'Kick', 'Velocity', 101), "
             "gemvane_Window_GetEnvelopePercent(h, 'Voice', 'Kick', 'Velocity', -1))",
         "-1\t-1\n"},
        {h + "print(gemvane_Window_GetEnvelopePercent(h, 'Voice', 'Kick', 'Patterns', 5), "
             "gemvane_Window_GetEnvelopePercent(h, 'Voice', 'Nobody', 'Velocity', 5))",
         "-1\t-1\n"},
        {h + "print(gemvane_Window_GetEnvelopePercent(h, 'Voice', 'Kick'))", "nil\n"},
        {h + "print(gemvane_Window_SetEnvelopePercent(h, 'Voice', 'Kick', 'Velocity', 10, 300), "
             "gemvane_Window_GetEnvelopePercent(h, 'Voice', 'Kick', 'Velocity', 10))",
         "nil\t127\n"},
        {h + "print(select('#', gemvane_Window_SetEnvelopePercent(h, 'Voice', 'Nobody', 'Velocity', 10, 3)))", "0\n"},
        {h + "print(gemvane_Window_SetEnvelopePercent(h, 'Voice', 'Kick', 'Velocity', 101, 3))", "-1\n"},
        {"local ok, e = pcall(gemvane_Window_GetPath, {}) print(ok, (string.find(e, 'bad argument', 1, true)))",
         "false\t1\n"},
        {"local ok, e = pcall(gemvane_Window_GetPath, 'one') print(ok, (string.find(e, 'bad argument', 1, true)))",
         "false\t1\n"},
        // A script that changes the token loses the window; putting it back restores it.
        {"local t = UnsafeGemvaneWindow UnsafeGemvaneWindow = t + 1 print(gemvane_Window_GetCount()) "
         "UnsafeGemvaneWindow = t print(gemvane_Window_GetCount())",
         "0\n2\n"},
    };
    // The cases share one engine and the same two documents and run in this order, so what one of
    // them sets is still there for those after it.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.printed, Run(c.script)) << c.script;
    }
}

TEST_F(WindowScriptApiTest, UndoStepsRenamesAndClosingThroughAScript)
{
    Gemvane_FileEditorComponent* panel = OpenFile("one.gemvane", "Kick");
    ASSERT_NE(nullptr, panel);
    Gemvane_File* document = panel->GetGemvaneFile();
    // Gives the voice a sibling called Snare, so that the rename to that name further down
    // collides.
    document->GetObjectOfType(kZnObjectVoice)->AddInstance("Snare", false, true);
    KxUndoManager& undo = document->GetUndoManager();
    // Empties the history so that the counts below start at 0, whatever the set-up recorded.
    undo.Clear();
    const std::string h = "local h = gemvane_Window_GetWindow() ";

    Run(h + "gemvane_Window_Object_Parameter_Set(h, 'Voice', 1, 'Patterns', '<100 B 240 0>')");
    EXPECT_EQ(0, undo.Count()) << "a parameter set is no undo step";
    EXPECT_FALSE(panel->HasUnsavedChanges());
    EXPECT_EQ("<100 B 240 0>\n", Run(h + "print(gemvane_Window_Object_Parameter_Get(h, 'Voice', 1, 'Patterns'))"));
    // Unlike the parameter set above, changing a rule element is recorded, as exactly one step
    // with a name of its own.
    Run(h + "gemvane_Window_SetRuleElement(h, 'Scale Rule', 'major', 0, 64)");
    EXPECT_EQ(1, undo.Count());
    EXPECT_STREQ("Set Value", undo.GetUndoName().GetText());

    // A sibling's name is refused, yet the document counts as changed.
    Run(h + "gemvane_Window_Object_SetName(h, 'Voice', 1, 'Snare')");
    EXPECT_EQ("Kick\n", Run(h + "print(gemvane_Window_Object_GetName(h, 'Voice', 1))"));
    EXPECT_TRUE(panel->HasUnsavedChanges());
    Run(h + "gemvane_Window_Object_SetName(h, 'Voice', 1, 'Bass')");
    EXPECT_EQ("Bass\n", Run(h + "print(gemvane_Window_Object_GetName(h, 'Voice', 1))"));

    // Closing a changed panel asks nothing; its handle names nothing at once.
    ASSERT_TRUE(panel->HasUnsavedChanges());
    // The path and the count are read in the same chunk as the close, before the message loop can
    // turn. The nil and the 0 therefore show that the handle is dropped immediately and not when
    // the panel is finally removed.
    EXPECT_EQ("nil\t0\n", Run(h + "gemvane_Window_Close(h) print(gemvane_Window_GetPath(h), gemvane_Window_GetCount())"));
    // Gives a deferred close time to finish; a question about saving would show up as a modal
    // component in the next check. The panel pointer must not be used from here on.
    Pump(200);
    EXPECT_EQ(nullptr, juce::Component::getCurrentlyModalComponent());
    EXPECT_EQ(0, m_window->GetMultiDocumentPanel()->getNumDocuments());
}

TEST_F(WindowScriptApiTest, SavingClearsTheChangedMarkOnlyWhenItWorked)
{
    Gemvane_FileEditorComponent* panel = OpenFile("one.gemvane", "Kick");
    ASSERT_NE(nullptr, panel);
    // Marks the document as changed, so that the checks can tell a mark that was kept from one
    // that was cleared.
    panel->changed();
    {
        // Created before the script runs, because the failure box may open and wait inside the
        // save call itself.
        AlertCloser closer;
        Run("gemvane_Window_SaveToPath(gemvane_Window_GetWindow(), '" + (m_home / "missing/folder/x.gemvane") + "')");
        // If the box was not already closed during the call, this waits up to 20 rounds of 20 ms,
        // about 400 ms, for it to appear and be dismissed.
        for (int i = 0; i < 20 && closer.closed == 0; ++i) Pump(20);
        EXPECT_GE(closer.closed, 1) << "the failure is shown";
    }
    EXPECT_TRUE(panel->HasUnsavedChanges()) << "a failed save keeps the document marked";
    const std::string target = m_home / "Documents/saved.gemvane";
    Run("gemvane_Window_SaveToPath(gemvane_Window_GetWindow(), '" + target + "')");
    EXPECT_FALSE(panel->HasUnsavedChanges());
    // The panel writes its own kind of file beside the name it was given.
    const juce::File written(Str(panel->GetDocumentPath().GetText()));
    EXPECT_TRUE(written.existsAsFile());
    // Only the stem is compared, because the extension of the written file may differ from the one
    // asked for.
    EXPECT_EQ("saved", written.getFileNameWithoutExtension().toStdString());
}

TEST_F(WindowScriptApiTest, FileListingStaysUnderTheDocumentsFolder)
{
    const std::string root = "Documents/quenvar/gemvane/";
    // The upper-case extension is expected in the listing, while the .xml file and the one in the
    // inner folder are not: extensions match regardless of case, and subfolders are not searched.
    m_home.Write(root + "sub/A.GEMVANE", "x");
    m_home.Write(root + "sub/b.txt", "x");
    m_home.Write(root + "sub/c.xml", "x");
    m_home.Write(root + "sub/inner/d.txt", "x");
    m_home.Write(root + "top.gemvane", "x");
    // Lies one level above the listing folder. A '..' or 'sub/../..' that was followed would find
    // this file and print a count of 1 instead of 0.
    m_home.Write("Documents/quenvar/outside.txt", "x");
    // Sorting makes the output independent of the order in which the folder is read. The greedy
    // pattern cuts everything up to the last slash, and the extra parentheses drop the second
    // result of gsub, its replacement count.
    const std::string list = "local t = gemvane_Window_FindFilePaths(%s) table.sort(t) "
                             "for i = 1, #t do print((string.gsub(t[i], '^.*/', ''))) end print(#t)";
    struct Case
    {
        // Pasted between the call's parentheses, so an empty text means a call without arguments.
        // A leading nil is skipped, and two names are joined: 'sub', 'inner' lists sub/inner.
        const char* arguments;
        const char* printed;
    } cases[] = {
        {"nil, 'sub'", "A.GEMVANE\nb.txt\n2\n"},
        {"'sub'", "A.GEMVANE\nb.txt\n2\n"},
        {"", "top.gemvane\n1\n"},
        {"'sub', 'inner'", "d.txt\n1\n"},
        {"'..'", "0\n"},
        {"'sub/../..'", "0\n"},
        {"nil, '..'", "0\n"},
        {"'/etc'", "0\n"},
        {"'missing'", "0\n"},
    };
    for (const Case& c : cases)
    {
        std::string script = list;
        script.replace(script.find("%s"), 2, c.arguments);
        EXPECT_EQ(c.printed, Run(script)) << c.arguments;
    }
    const std::string full = Run("print(gemvane_Window_FindFilePaths()[1])");
    EXPECT_EQ((m_home / root) + "top.gemvane\n", full);
}

TEST_F(WindowScriptApiTest, TheWindowEngineIsSandboxed)
{
    // The Lua escape \27 is the ESC byte that starts a precompiled chunk, so the last value shows
    // that loadstring refuses bytecode. Its parentheses keep only the first result and leave out
    // the error message.
    EXPECT_EQ("nil\tnil\tnil\n", Run("print(dofile, loadfile, (loadstring('\\27Lua')))"));
    // This returns only because the engine stops the script by itself; if that limit were lost,
    // the test would hang here instead of failing.
    const std::string endless = Run("while true do end");
    EXPECT_EQ(0u, endless.find("lua")) << endless;
    EXPECT_NE(std::string::npos, endless.find("script stopped")) << endless;
    // The trigger functions come along, bound to no document.
    EXPECT_EQ("function\n", Run("print(type(gemvane_GetRandom))"));
}

TEST_F(WindowScriptApiTest, TheConsoleRunsCommandsAndKeepsItsHistory)
{
    ASSERT_NE(nullptr, OpenFile("one.gemvane", "Kick"));
    m_window->PostWindowMessage(GemvaneWindowMessage::kScriptWindow);
    Pump(100);
    luaConsole* console = Console();
    ASSERT_NE(nullptr, console);
    EXPECT_EQ("Gemvane Scripting", console->getName().toStdString());
    EXPECT_TRUE(GetScriptEchoEnabled());
    // Asking again while the console is open must not add another: the document and one console
    // make 2.
    m_window->PostWindowMessage(GemvaneWindowMessage::kScriptWindow);
    Pump(100);
    EXPECT_EQ(2, m_window->GetMultiDocumentPanel()->getNumDocuments()) << "one console at a time";

    console->GetCommandEditor().setText("print(1,2)", false);
    // triggerClick only posts the click, so the command runs during the pump that follows.
    // RunCommand, used further down, does the work before it returns.
    console->GetRunButton().triggerClick();
    Pump(50);
    EXPECT_EQ("1\t2\n", console->GetHistory().getText().toStdString());
    EXPECT_EQ("print(1,2)", console->GetCommandEditor().getText().toStdString()) << "the command stays";
    console->GetClearButton().triggerClick();
    Pump(50);
    // The first run finds kept unset and stores 0 + 1, the second adds 1 to that, so the lines
    // start with 1 and 2. The second column stays at 1 because only the document is counted.
    console->GetCommandEditor().setText("kept = (kept or 0) + 1 print(kept, gemvane_Window_GetCount())", false);
    console->RunCommand();
    console->RunCommand();
    EXPECT_EQ("1\t1\n2\t1\n", console->GetHistory().getText().toStdString()) << "globals persist";
    console->GetHistory().setText({}, false);
    console->GetCommandEditor().setText("error('boom')", false);
    console->RunCommand();
    const std::string error = console->GetHistory().getText().toStdString();
    EXPECT_EQ(0u, error.find("lua")) << error;
    EXPECT_NE(std::string::npos, error.find("boom")) << error;
    // The help page goes through the window's launcher, so the address ends up in the recorded
    // list and no browser starts.
    console->GetHelpButton().triggerClick();
    Pump(50);
    ASSERT_EQ(1u, m_launcher.pages.size());
    EXPECT_NE(std::string::npos, m_launcher.pages[0].find("/tools/gemvane/doc/gemvaneUG_scripting_1.html"));

    console->setSize(1200, 300);
    // Pins the layout at one size: the editor starts at 20 and is 1164 wide, so it ends at 1184
    // and leaves 16 of the 1200 pixels on the right.
    EXPECT_EQ(juce::Rectangle<int>(20, 20, 1164, 168), console->GetCommandEditor().getBounds());
    console->setSize(600, 600);
    console->GetCommandEditor().setText("print('hello')", false);
    console->GetHistory().setText({}, false);
    console->RunCommand();
    // The snapshot is taken on every run, so the console's painting is exercised even when no
    // image is written.
    const juce::Image image = console->createComponentSnapshot(console->getLocalBounds());
    // The picture is saved for viewing only if the variable names a folder; unset or empty skips
    // it.
    if (const char* dir = std::getenv("GEMVANE_SNAPSHOT_DIR"))
        if (*dir != 0)
        {
            juce::FileOutputStream out(juce::File(dir).getChildFile("script_console.png"));
            if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
        }

    // The console pointer must not be used after this; the pump lets the close finish before the
    // panel is searched again.
    m_window->Close(console);
    Pump(200);
    EXPECT_EQ(nullptr, Console());
    EXPECT_FALSE(GetScriptEchoEnabled()) << "closing switches the echo off";
}
}  // namespace window_script_api_test
