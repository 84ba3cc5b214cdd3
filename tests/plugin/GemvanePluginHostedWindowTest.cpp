// The editor window in hosted mode as the plug-in's window, under a private
// display: the processor reads the document panels' play flags and MIDI
// choices, plays the ticked panel's document, tells the window what plays,
// takes a piece's end as its transport request, takes over the adaptor of a
// playing panel that closes; the state lists the panels; the window hides
// instead of quitting; and opened through the effect's dispatcher in a test
// parent window it shows the document panel.
#include "plugin/GemvanePluginHostedWindow.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/app/GemvaneUpdateCheck.h"
#include "editor/dialogs/Gemvane_MIDICooker.h"
#include "editor/hosting/GemvaneHostSkins.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneNetworkView.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/network/KxWidget_GemvaneNetworkView.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/PlayingFile.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/window/ContentComp.h"
#include "editor/window/GemvaneCommandIds.h"
#include "editor/window/GemvaneWindowMessage.h"
#include "mixer/skin/BrevlinSkin.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "platform/KxClipboard.h"
#include "platform/KxVst2.h"
#include "sound/modules/VosMomVrd.h"
#include "sound_dialogs/adapters/KxGemvaneEditors.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "toolkit/core/KxGuiEvent.h"
#include "plugin/GemvanePluginDocumentFile.h"
#include "plugin/GemvanePluginDocuments.h"
#include "plugin/GemvanePluginRestore.h"
#include "plugin/GemvanePluginState.h"
#include "plugin/GemvaneVst2Effect.h"
#include "plugin/Gemvane_EditorComponent.h"
#include "plugin/Gemvane_JuceFilter.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/LoopbackHttpServer.h"
#include "tests/app/NoticeBoxWait.h"
#include "tests/common/TempFolder.h"
#include "tests/editor/playback/FakeMidiDevices.h"
#include "tests/toolkit/juce/XvfbDisplay.h"

namespace gemvane_hosted_window_test
{
namespace
{

const std::string kSeed =
    std::string(GEMVANE_SOURCE_DIR) + "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/";

void Pump(int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Hides the window once its start (a timer that shows it) has run, so that
// it stays hidden however late that timer comes on a loaded machine.
bool HideAfterItsStart(GemvanePluginHostedWindow* window)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!window->IsSplashShown() && std::chrono::steady_clock::now() < until) Pump(10);
    window->setVisible(false);
    return window->IsSplashShown();
}

// Pumps the message thread until the window's restore has opened all it will,
// within a bound that holds under the sanitizers on a loaded machine.
bool WaitWhileRestoring(GemvanePluginHostedWindow* window)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (window->IsRestoring() && std::chrono::steady_clock::now() < until) Pump(20);
    return !window->IsRestoring();
}

juce::XmlElement State(const std::vector<std::string>& paths, const char* root = "gemvanePluginSettings")
{
    juce::XmlElement state(root);
    state.setAttribute("pluginVersion", 1);
    for (const std::string& path : paths)
    {
        juce::XmlElement* file = state.createNewChildElement("file");
        GemvanePluginSetEntryPath(*file, path);
        file->setAttribute("play", 0);
    }
    return state;
}

struct PlayHead : juce::AudioPlayHead
{
    juce::AudioPlayHead::PositionInfo info;
    juce::Optional<PositionInfo> getPosition() const override { return info; }
};

double Peak(const juce::AudioBuffer<float>& buffer)
{
    double peak = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max(peak, static_cast<double>(buffer.getMagnitude(c, 0, buffer.getNumSamples())));
    return peak;
}

juce::StringArray MenuItems(const juce::PopupMenu& menu)
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (!it.getItem().isSeparator) items.add(it.getItem().text);
    return items;
}

// A processor of the deliverable's kind: the hosted window's factory, a
// relocated home, a play head the test moves.
class HostedWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureTestDisplay());
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", (m_home / "Documents").c_str());
        // No update check against the real site from a test.
        WritePreferences(false, "127.0.0.1");
        GemvaneSetPluginEditorFactory(&m_factory);
        m_processor.reset(Gemvane_JuceFilter::Create());
        m_processor->setPlayHead(&m_head);
        m_processor->setRateAndBufferSizeDetails(44100.0, 512);
        m_processor->prepareToPlay(44100.0, 512);
        m_processor->CreateEngine();
        GemvaneSetPluginEditorFactory(nullptr);
        m_window = dynamic_cast<GemvanePluginHostedWindow*>(m_processor->GetWindow());
        ASSERT_NE(m_window, nullptr) << "with a display the deliverable's factory makes the hosted window";
        Pump();
    }
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        m_processor.reset();
        Pump();
    }

    void WritePreferences(bool checkForUpdate, const char* webHost, const juce::String& extra = {})
    {
        const juce::File file = juce::File(juce::String(m_home.Path())).getChildFile(".config/gemvane/gemvane.dat");
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(juce::String("<gemvane><checkforupdateatstart value=\"") +
                                         (checkForUpdate ? "1" : "0") + "\"/><webhost value=\"" + webHost +
                                         "\"/>" + extra + "</gemvane>"));
    }

    // One host block of 512 frames; the position moves on while playing.
    double Block(bool playing, juce::MidiBuffer* midi = nullptr, double bpm = 120.0)
    {
        m_head.info.setBpm(bpm);
        m_head.info.setPpqPosition(m_ppq);
        m_head.info.setIsPlaying(playing);
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        juce::MidiBuffer own;
        m_processor->processBlock(buffer, midi != nullptr ? *midi : own);
        if (playing) m_ppq += 512.0 / 44100.0 * bpm / 60.0;
        return Peak(buffer);
    }
    void Sync()
    {
        m_processor->RunMessageThreadWork();
        Pump(10);
    }
    juce::Array<Gemvane_FileEditorComponent*> Restore(const std::vector<std::string>& paths)
    {
        m_window->RestorePluginState(State(paths));
        Pump();
        return m_window->GetPanels();
    }
    // The saved state's files as "name:play" in order.
    juce::StringArray Saved()
    {
        juce::StringArray files;
        std::unique_ptr<juce::XmlElement> state = m_window->SavePluginState();
        for (juce::XmlElement* file : state->getChildWithTagNameIterator("file"))
            files.add(juce::File(file->getStringAttribute("path")).getFileName() + ":" +
                      file->getStringAttribute("play"));
        return files;
    }

    TempFolder m_home;
    ScopedEnv m_env;
    GemvanePluginWindowFactory m_factory;
    PlayHead m_head;
    double m_ppq = 0.0;
    std::unique_ptr<Gemvane_JuceFilter> m_processor;
    GemvanePluginHostedWindow* m_window = nullptr;
};

// Closes the alert box or dialog window on top when its loop runs; counts them.
class CloseWhatOpens : private juce::Timer
{
public:
    CloseWhatOpens() { startTimer(20); }
    ~CloseWhatOpens() override { stopTimer(); }
    int closed = 0;

private:
    void timerCallback() override
    {
        juce::Component* modal = juce::Component::getCurrentlyModalComponent();
        if (dynamic_cast<juce::AlertWindow*>(modal) == nullptr && dynamic_cast<juce::DialogWindow*>(modal) == nullptr)
            return;
        modal->exitModalState(0);
        ++closed;
    }
};

TEST_F(HostedWindowTest, TheEditorKeepsOneWindowWhileDialogsOpenAndClose)
{
    m_window->ShowHosted();
    Pump(100);
    ASSERT_TRUE(m_window->isOnDesktop());
    void* const handle = m_window->getWindowHandle();
    ASSERT_NE(handle, nullptr);
    CloseWhatOpens closer;
    // An information box, the column widths question and New's template dialog.
    const std::vector<std::function<void()>> dialogs = {
        [&] { m_window->ShowInformation("Done!", "one"); },
        [&] { m_window->ConfirmResetColumnWidths(); },
        [&] { m_window->GetContentComp()->perform(juce::ApplicationCommandTarget::InvocationInfo(GemvaneCommand::kNew)); },
    };
    for (size_t i = 0; i < dialogs.size(); ++i)
    {
        SCOPED_TRACE(i);
        dialogs[i]();
        for (int wait = 0; wait < 100 && closer.closed <= static_cast<int>(i); ++wait) Pump(20);
        Pump(100);
        EXPECT_EQ(closer.closed, static_cast<int>(i) + 1) << "the dialog opened and closed";
        EXPECT_EQ(m_window->getWindowHandle(), handle) << "the same X window";
        EXPECT_TRUE(m_window->isAlwaysOnTop());
        EXPECT_TRUE(m_window->isVisible());
    }
}

TEST_F(HostedWindowTest, TheWindowOffersHideAndHidesWhereTheDesktopOneWouldQuit)
{
    EXPECT_TRUE(m_window->IsHosted());
    const juce::StringArray file = MenuItems(m_window->GetContentComp()->getMenuForIndex(0, "File"));
    EXPECT_TRUE(file.contains("Hide"));
    EXPECT_FALSE(file.contains("Exit"));
    m_window->ShowHosted();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->isAlwaysOnTop());
    m_window->closeButtonPressed();
    EXPECT_FALSE(m_window->isVisible()) << "the close button hides";
    m_window->ShowHosted();
    m_window->GetContentComp()->perform(juce::ApplicationCommandTarget::InvocationInfo(GemvaneCommand::kHide));
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(m_processor->GetWindow(), m_window) << "hiding keeps the window";
}

TEST_F(HostedWindowTest, RestoredDocumentsOpenTheTickedOneFirstAndAClickMovesTheTick)
{
    const auto panels = Restore({kSeed + "rhythmic.gemvane", kSeed + "ambient.gemvane"});
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(Saved(), (juce::StringArray{"rhythmic.gemvane:1", "ambient.gemvane:0"}));

    // The panel's own box, as a click switches it, either way.
    auto click = [](Gemvane_FileEditorComponent* panel) {
        panel->OnTransportCheckbox("playthisfilecheckbox", !panel->IsPlayThisFileChecked());
    };
    click(panels[1]);
    EXPECT_EQ(Saved(), (juce::StringArray{"rhythmic.gemvane:0", "ambient.gemvane:1"}));
    click(panels[1]);
    EXPECT_EQ(Saved(), (juce::StringArray{"rhythmic.gemvane:0", "ambient.gemvane:1"}))
        << "clearing the ticked box ticks it again";

    // Restored into an empty window, the saved state opens the same documents, the ticked one first and ticked.
    std::unique_ptr<juce::XmlElement> saved = m_window->SavePluginState();
    std::unique_ptr<Gemvane_JuceFilter> other(Gemvane_JuceFilter::Create());
    GemvaneSetPluginEditorFactory(&m_factory);
    juce::MemoryBlock block;
    m_processor->getStateInformation(block);
    other->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    GemvaneSetPluginEditorFactory(nullptr);
    auto* second = dynamic_cast<GemvanePluginHostedWindow*>(other->GetWindow());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetPanels().size(), 2) << "open before setStateInformation returns";
    EXPECT_EQ(second->GetPanels()[0]->getDocumentTitle(), "ambient");
    EXPECT_TRUE(second->GetPanels()[0]->IsPlayThisFileChecked());
    EXPECT_FALSE(second->GetPanels()[1]->IsPlayThisFileChecked());
    juce::MemoryBlock again;
    other->getStateInformation(again);
    EXPECT_EQ(again, block) << "saved back in the state's order, with its tick";
    other.reset();
    Pump();
}

// Two instances in one process: each window's panels report to their own
// window, whichever was made last, and still do after the other one is gone.
TEST_F(HostedWindowTest, TwoInstancesPanelsReportToTheirOwnWindow)
{
    std::unique_ptr<Gemvane_JuceFilter> other(Gemvane_JuceFilter::Create());
    GemvaneSetPluginEditorFactory(&m_factory);
    other->CreateEngine();
    GemvaneSetPluginEditorFactory(nullptr);
    auto* second = dynamic_cast<GemvanePluginHostedWindow*>(other->GetWindow());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(static_cast<Gemvane_Window*>(second), static_cast<Gemvane_Window*>(m_window));

    // Opened after the second window was made.
    const auto panels = Restore({kSeed + "rhythmic.gemvane", kSeed + "ambient.gemvane"});
    ASSERT_EQ(panels.size(), 2);
    second->RestorePluginState(State({kSeed + "ambient.gemvane"}));
    Pump();
    ASSERT_EQ(second->GetPanels().size(), 1);
    // Told apart on the screen: the second window offset, each titled with its documents.
    EXPECT_EQ(second->getPosition(), m_window->getPosition() + juce::Point<int>(40, 40));
    EXPECT_EQ(m_window->getName(), "Gemvane - rhythmic, ambient");
    EXPECT_EQ(second->getName(), "Gemvane - ambient");
    for (Gemvane_FileEditorComponent* panel : panels)
        EXPECT_EQ(panel->GetWindow(), static_cast<Gemvane_Window*>(m_window));
    EXPECT_EQ(second->GetPanels()[0]->GetWindow(), static_cast<Gemvane_Window*>(second));

    auto click = [](Gemvane_FileEditorComponent* panel) {
        panel->OnTransportCheckbox("playthisfilecheckbox", !panel->IsPlayThisFileChecked());
    };
    click(panels[1]);
    EXPECT_EQ(Saved(), (juce::StringArray{"rhythmic.gemvane:0", "ambient.gemvane:1"}))
        << "the tick rule of the panel's own window";
    EXPECT_TRUE(second->GetPanels()[0]->IsPlayThisFileChecked()) << "the other window's panel keeps its tick";

    other.reset();
    Pump();
    click(panels[0]);
    EXPECT_EQ(Saved(), (juce::StringArray{"rhythmic.gemvane:1", "ambient.gemvane:0"}))
        << "with the other instance gone";
    // This instance still plays its ticked panel.
    Block(true);
    Sync();
    EXPECT_GT(Block(true), 0.0) << "the remaining instance renders";
}

TEST_F(HostedWindowTest, TheWindowsUpdateCheckStartsAtCreationOnlyWithItsPreference)
{
    EXPECT_EQ(m_window->GetUpdateCheck(), nullptr) << "preference off";

    // Preference on: the check starts with the window (its site here is a local address that refuses).
    WritePreferences(true, "127.0.0.1");
    std::unique_ptr<Gemvane_JuceFilter> other(Gemvane_JuceFilter::Create());
    GemvaneSetPluginEditorFactory(&m_factory);
    other->CreateEngine();
    GemvaneSetPluginEditorFactory(nullptr);
    auto* second = dynamic_cast<GemvanePluginHostedWindow*>(other->GetWindow());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetUpdateCheck(), nullptr);
    for (int i = 0; i < 250 && !second->GetUpdateCheck()->IsDone(); ++i) Pump(20);
    EXPECT_TRUE(second->GetUpdateCheck()->IsDone());
    EXPECT_EQ(second->GetUpdateCheck()->GetOfferedVersion(), "") << "a failed fetch offers nothing";
    EXPECT_FALSE(second->StartUpdateCheck("http://127.0.0.1:1/gemvane_version.txt")) << "one check per window";
    other.reset();
    Pump();

    // A hosted window's check reads the version file and offers a newer version.
    LoopbackHttpServer server;
    server.Answer(200, "99.0\n");
    m_window->SetCheckForUpdateAtStart(true);
    ASSERT_TRUE(m_window->StartUpdateCheck(server.Address(GemvaneUpdateCheck::kVersionFilePath)));
    for (int i = 0; i < 250 && !m_window->GetUpdateCheck()->IsDone(); ++i) Pump(20);
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(m_window->GetUpdateCheck()->GetOfferedVersion(), "99.0");
}

TEST_F(HostedWindowTest, TheHostsTempoChangesReachTheInternalSynthesizersRecording)
{
    TempFolder records;
    WritePreferences(false, "127.0.0.1",
                     "<autorecordmidi value=\"1\"/><midirecordfolder value=\"" + juce::String(records.Path()) + "\"/>");
    std::unique_ptr<Gemvane_JuceFilter> other(Gemvane_JuceFilter::Create());
    juce::AudioPlayHead::PositionInfo& info = m_head.info;
    other->setPlayHead(&m_head);
    other->setRateAndBufferSizeDetails(44100.0, 512);
    other->prepareToPlay(44100.0, 512);
    GemvaneSetPluginEditorFactory(&m_factory);
    other->CreateEngine();
    GemvaneSetPluginEditorFactory(nullptr);
    auto* window = dynamic_cast<GemvanePluginHostedWindow*>(other->GetWindow());
    ASSERT_NE(window, nullptr);
    m_processor.swap(other);
    other.reset();
    m_window = window;
    const auto panels = Restore({kSeed + "rhythmic.gemvane"});
    ASSERT_EQ(panels.size(), 1);
    GemvanePluginSelection selection;
    m_window->DescribePlayingEditor(&selection);
    ASSERT_STREQ(selection.midiOutputName, "None") << "the internal synthesizer plays";
    ASSERT_TRUE(selection.autoRecordMidi);

    Sync();
    for (int i = 0; i < 100; ++i) Block(true, nullptr, 120.0);
    for (int i = 0; i < 100; ++i) Block(true, nullptr, 100.0);
    info.setIsPlaying(false);
    Block(false);
    Sync();
    juce::Array<juce::File> files;
    for (int i = 0; i < 100 && files.isEmpty(); ++i)
    {
        Pump(20);
        files = juce::File(juce::String(records.Path())).findChildFiles(juce::File::findFiles, false, "*.mid");
    }
    ASSERT_EQ(files.size(), 1);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(files[0].loadFileAsData(bytes));
    const std::string data(static_cast<const char*>(bytes.getData()), bytes.getSize());
    EXPECT_NE(data.find(std::string("\xFF\x51\x03\x07\xA1\x20", 6)), std::string::npos) << "120 bpm";
    EXPECT_NE(data.find(std::string("\xFF\x51\x03\x09\x27\xC0", 6)), std::string::npos) << "the change to 100 bpm";
}

TEST_F(HostedWindowTest, TheNetworkViewHasTheDesktopProgramsSkinAndNodeButtons)
{
    const auto panels = Restore({kSeed + "rhythmic.gemvane"});
    ASSERT_EQ(panels.size(), 1);
    panels[0]->setSize(900, 600);
    Pump(100);
    KxWidgetJuceComponentAdaptor_GemvaneNetworkView* host = panels[0]->GetNetworkHost();
    ASSERT_NE(host, nullptr);
    juce::Component* component = host->GetComponent();
    ASSERT_GT(component->getWidth(), 0);
    const juce::Image shot = component->createComponentSnapshot(component->getLocalBounds());
    if (const char* out = std::getenv("GEMVANE_SNAPSHOT_DIR"))
    {
        juce::FileOutputStream stream(juce::File(out).getChildFile("plugin_network_view.png"));
        juce::PNGImageFormat().writeImageToStream(shot, stream);
    }
    GemvaneHostSkins* skins = GemvaneHostSkins::Find(m_window->GetAppContext());
    ASSERT_NE(skins, nullptr);
    EXPECT_NE(dynamic_cast<BrevlinSkin*>(skins->GetSkin()), nullptr) << "the mixer's skin, as in the desktop program";
    const KxWidget_GemvaneNetworkView* view = host->GetHosted();
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->GetVoices().empty());
    for (const auto& voice : view->GetVoices())
        EXPECT_NE(voice->button, nullptr) << "every voice node has its button";

    // "Export as mix" through the registered mixer; the window keeps its skin afterwards.
    KxSetClipboardText("nothing yet");
    m_window->GetContentComp()->perform(juce::ApplicationCommandTarget::InvocationInfo(GemvaneCommand::kExportMix));
    Pump(50);
    WaitForNoticeBoxes();
    juce::String title;
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*>(manager->getModalComponent(i))) title = box->getName();
    manager->cancelAllModalComponents();
    Pump(30);
    EXPECT_EQ(title, "Done!");
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    const std::string link = text != nullptr ? std::string(text, static_cast<size_t>(size)) : std::string();
    KxFree(text);
    EXPECT_EQ(link.rfind("http://brevlin.org/?bvn", 0), 0u) << link.substr(0, 40);
    EXPECT_EQ(GemvaneHostSkins::Find(m_window->GetAppContext()), skins);
    panels[0]->setSize(901, 600);
    Pump(100);
    component->createComponentSnapshot(component->getLocalBounds());
    ASSERT_FALSE(view->GetVoices().empty());
    EXPECT_NE(view->GetVoices()[0]->button, nullptr) << "the network view after the export";
}

// The hosted editor's effects node opens on the network a restored synth
// document holds, through the desktop program's adapters.
TEST_F(HostedWindowTest, AnEffectsNodeOpensOnTheNetworkItsDocumentHolds)
{
    const std::string xml = "<?xml version=\"1.0\"?>\n<syl>\n<midi file=\"file.gemvane\"/>\n<effects a=\"1\">"
                            "<fxline line=\"2\"><fxm><unit t=\"reverb\"/></fxm></fxline></effects>\n</syl>";
    const std::string json = "{\"n\":[{\"F\":[]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"s\":[7,295]},"
                             "{\"p\":[10,120,11,0]},{\"vKick\":[49,\"3\",69,\"Fixed Pattern\"]}]}";
    VosMomVrdMembers members;
    members.Add("file.xml", reinterpret_cast<const uint8_t*>(xml.data()), int32_t(xml.size()));
    members.Add("file.gemvane", reinterpret_cast<const uint8_t*>(json.data()), int32_t(json.size()));
    KxStream_ReadWrite_Memory* out = KxCreateMemoryStream(0);
    ASSERT_TRUE(VosMomVrdWrite(out, members, nullptr, 1, m_window->GetAppContext()));
    int32_t length = 0;
    char* written = out->CopyContents(&length);
    out->Release();
    const juce::File file = juce::File(juce::String(m_home.Path())).getChildFile("fx.sylbrin");
    ASSERT_TRUE(file.replaceWithData(written, static_cast<size_t>(length)));
    KxFree(written);

    const auto panels = Restore({file.getFullPathName().toStdString()});
    ASSERT_EQ(panels.size(), 1);
    panels[0]->setSize(900, 600);
    Pump(100);
    KxWidgetJuceComponentAdaptor_GemvaneNetworkView* host = panels[0]->GetNetworkHost();
    ASSERT_NE(host, nullptr);
    host->GetComponent()->createComponentSnapshot(host->GetComponent()->getLocalBounds());  // lays the nodes out
    KxWidget_GemvaneNetworkView* view = host->GetHosted();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetEffectsNodes().size(), 16u);
    const CellDrawData* node = view->GetEffectsNodes()[2].get();
    EXPECT_TRUE(node->enabled) << "channel 3 has effects";
    KxMouseEvent press;
    press.kind = KxMouseEvent::kDown;
    press.x = press.localX = static_cast<int32_t>(node->x + node->width / 2);
    press.y = press.localY = static_cast<int32_t>(node->y + node->height / 2);
    view->OnMouseDown(&press);
    Pump(50);
    auto* adapter = dynamic_cast<KxEffectEditor*>(view->GetOpenEditor());
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->GetLine(), 2);
    auto* editor = dynamic_cast<VosAppSylbrinDialog_Fxm*>(adapter->GetPanel());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetUnitCount(), 1);
    EXPECT_EQ(editor->GetUnit(0)->kind, "reverb");
    editor->OkAction();
    Pump(100);
    EXPECT_EQ(view->GetOpenEditor(), nullptr);
    EXPECT_FALSE(panels[0]->HasUnsavedChanges()) << "opened and closed unchanged";
}

TEST_F(HostedWindowTest, WithoutAnyMidiDeviceThePanelsInputIsTheHostsPipeline)
{
    FakeMidiDevices none({}, {});
    const auto panels = Restore({kSeed + "ambient.gemvane"});
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0]->GetInputCombo().getNumItems(), 1);
    EXPECT_EQ(panels[0]->GetInputCombo().getText(), "Sequencer MIDI pipeline");
    panels[0]->SetListenChecked(true);
    GemvanePluginSelection s;
    m_window->DescribePlayingEditor(&s);
    EXPECT_STREQ(s.midiInputName, "Sequencer MIDI pipeline") << "the host's pipeline needs no device";
    EXPECT_TRUE(s.listen);
    Sync();
    Block(true);
    EXPECT_EQ(m_processor->GetInputMode(), 1) << "the host's MIDI goes to the listening document";
}

// A listening voice with a note trigger takes the host's notes on its channel
// through the host's pipeline; other notes and other messages pass on.
TEST_F(HostedWindowTest, AListeningVoiceTakesTheHostsNotesOnItsChannel)
{
    FakeMidiDevices none({}, {});
    const auto panels = Restore({std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/listening.json"});
    ASSERT_EQ(panels.size(), 1);
    panels[0]->SetListenChecked(true);
    panels[0]->SelectMidiOutput("Sequencer MIDI pipeline");
    Sync();
    Block(true);
    ASSERT_EQ(m_processor->GetInputMode(), 1);
    Gemvane_File* document = panels[0]->GetDocumentAdaptor()->GetDocument();
    ASSERT_TRUE(document != nullptr && document->IsPlaying());
    int channel = -1;
    for (int c = 0; c < 16 && channel < 0; ++c)
        if (document->GetPlayingFile()->HasListeningEmitter(c)) channel = c;
    ASSERT_GE(channel, 0) << "the listening voice emits on its channel";
    const int other = (channel + 1) % 16;

    juce::MidiBuffer midi;
    const uint8_t on[3] = {static_cast<uint8_t>(0x90 | channel), 60, 100},
                  off[3] = {static_cast<uint8_t>(0x80 | channel), 60, 0},
                  cc[3] = {static_cast<uint8_t>(0xB0 | channel), 1, 64},
                  elsewhere[3] = {static_cast<uint8_t>(0x90 | other), 62, 90};
    midi.addEvent(on, 3, 10);
    midi.addEvent(cc, 3, 20);
    midi.addEvent(off, 3, 30);
    midi.addEvent(elsewhere, 3, 40);
    const int queued = document->GetMidiInputQueue().GetCount();
    Block(true, &midi);
    std::vector<int> passed;
    for (const auto m : midi)
        passed.push_back(m.data[0]);
    EXPECT_EQ(passed, (std::vector<int>{0xB0 | channel, 0x90 | other}));
    EXPECT_EQ(document->GetMidiInputQueue().GetCount(), queued + 2);

    // The voice holds the first key it hears (silently, as the piece's own
    // input) and plays a second key held with it back to the host.
    juce::MidiBuffer key;
    const uint8_t held[3] = {static_cast<uint8_t>(0x90 | channel), 60, 100},
                  second[3] = {static_cast<uint8_t>(0x90 | channel), 64, 100};
    key.addEvent(held, 3, 0);
    Block(true, &key);
    key.clear();
    key.addEvent(second, 3, 0);
    bool echoed = false;
    for (int i = 0; i < 40 && !echoed; ++i)
    {
        Block(true, &key);
        for (const auto m : key)
            if (m.data[0] == (0x90 | channel) && m.data[1] == 64 && m.data[2] > 0) echoed = true;
        key.clear();
    }
    EXPECT_TRUE(echoed) << "the second key reaches the host through the listening voice";

    // Unticked, the same notes pass untouched.
    panels[0]->SetListenChecked(false);
    Sync();
    juce::MidiBuffer again;
    again.addEvent(on, 3, 10);
    Block(true, &again);
    EXPECT_EQ(again.getNumEvents(), 1);
}

TEST_F(HostedWindowTest, AStateThatNamesNothingOpenableOpensNothingAndKeepsAbsolutePaths)
{
    TempFolder scratch;
    const std::string notADocument = scratch.Write("notes.gemvane", "plain text, not a document");
    const std::string pipe = scratch / "song.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case
    {
        const char* what;
        juce::XmlElement state;
        size_t kept;      // saved back, unplayed: a path that did not open
        std::string why;  // the start of why, as the note says it
    };
    const Case cases[] = {
        {"another root", State({kSeed + "rhythmic.gemvane"}, "otherSettings"), 0, ""},
        {"an empty path", State({""}), 0, ""},
        {"a relative path", State({"rhythmic.gemvane"}), 1, "not an absolute path"},
        {"a missing file", State({scratch / "gone.gemvane"}), 1, kGemvanePluginFileMissing},
        {"a folder", State({scratch.Path()}), 1, kGemvanePluginFileFolder},
        {"a FIFO", State({pipe}), 1, kGemvanePluginFilePipe},
        {"a switch", State({"-rhythmic.gemvane"}), 1, "not an absolute path"},
        {"not a document", State({notADocument}), 1, kGemvanePluginFileNoForm},
        {"a name in Latin-1", State({scratch / "caf\xE9.gemvane"}), 1, kGemvanePluginFileMissing},
        {"a path of 5000 bytes", State({"/" + std::string(4999, 'p')}), 1, "its path is longer than the plug-in opens"},
    };
    for (const Case& c : cases)
    {
        m_window->RestorePluginState(State({}));
        m_window->RestorePluginState(c.state);
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        Pump();
        EXPECT_EQ(m_window->GetPanels().size(), 0) << c.what;
        EXPECT_EQ(m_window->GetMissingPaths().size(), c.kept) << c.what;
        // The user is told each entry that did not open, and why.
        const auto unopened = m_window->GetUnopenedEntries();
        ASSERT_EQ(unopened.size(), c.kept) << c.what;
        for (const auto& entry : unopened)
        {
            EXPECT_EQ(entry.second.compare(0, c.why.size(), c.why), 0) << c.what << ": " << entry.second;
            const juce::String note = m_window->GetPendingNote();
            EXPECT_TRUE(note.contains(GemvanePluginPathText(entry.first).substring(0, 60))) << c.what << ": " << note;
            EXPECT_TRUE(note.contains(juce::String(entry.second))) << c.what << ": " << note;
        }
    }
}

// A project from elsewhere: a pipe, a damaged document, a missing one ticked,
// a relative path. The host's thread never blocks and sees no box; the user
// sees the warning when the window opens; the entries go back in the state's order.
TEST_F(HostedWindowTest, AHostileStateLoadsAtOnceWithoutBoxesAndSavesBackInItsOrder)
{
    TempFolder scratch;
    const std::string pipe = scratch / "song.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string damaged = scratch.Write("damaged.gemvane", "{\"n\":[{\"F\":[3,");
    juce::XmlElement state = State({pipe, damaged, "/media/absent/song.gemvane", kSeed + "rhythmic.gemvane",
                                    "elsewhere/b.gemvane", kSeed + "ambient.gemvane"});
    state.getChildElement(2)->setAttribute("play", 1);
    // Should the window wait on the pipe, the watch frees it, so the test fails and ends however slow the restore.
    const PipeWatch::Result watched = PipeWatch::Run({pipe}, [&] { m_window->RestorePluginState(state); });
    EXPECT_EQ(0, watched.waitedOn) << "a pipe is never opened as a document";
    Pump();
    WaitForNoticeBoxes();
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "no box while the host loads";
    ASSERT_EQ(m_window->GetPanels().size(), 2);
    // The first panel plays in the stead of the ticked entry, which keeps the tick until the user ticks a panel.
    EXPECT_EQ(Saved(), (juce::StringArray{"song.fifo:0", "damaged.gemvane:0", "song.gemvane:1", "rhythmic.gemvane:0",
                                          "b.gemvane:0", "ambient.gemvane:0"}));
    Gemvane_FileEditorComponent* playing = nullptr;
    m_window->FindPlayingEditor(&playing);
    EXPECT_EQ(playing, m_window->GetPanels()[0]);
    EXPECT_TRUE(playing->IsPlayThisFileChecked()) << "the box shows what plays";
    playing->OnTransportCheckbox("playthisfilecheckbox", false);
    EXPECT_EQ(Saved(), (juce::StringArray{"song.fifo:0", "damaged.gemvane:0", "song.gemvane:0", "rhythmic.gemvane:1",
                                          "b.gemvane:0", "ambient.gemvane:0"}))
        << "a click on the box makes the tick the user's";
    // The user opens the window: now the damaged document's warning shows.
    m_window->ShowHosted();
    Pump();
    WaitForNoticeBoxes();
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    Pump();

    // The same documents in another order: saved back in that order.
    const auto panels = m_window->GetPanels();
    Restore({kSeed + "ambient.gemvane", kSeed + "rhythmic.gemvane"});
    ASSERT_EQ(m_window->GetPanels().size(), 2);
    EXPECT_EQ(Saved(), (juce::StringArray{"ambient.gemvane:0", "rhythmic.gemvane:1"}));

    // A relative path an open document's path ends in names it: it stays open.
    Restore({"KX_Gemvane_Seed/rhythmic.gemvane"});
    ASSERT_EQ(m_window->GetPanels().size(), 1);
    EXPECT_EQ(m_window->GetPanels()[0], panels[0]);
    EXPECT_EQ(Saved(), (juce::StringArray{"rhythmic.gemvane:1"}));
}

// A restore's failures are told by its note alone, naming each file and why:
// no load alert naming no file when the host shows the window while documents
// still open after its call, nor when it shows the window again later.
TEST_F(HostedWindowTest, ARestoreIsToldByItsNoteAloneNeverByLoadAlerts)
{
    TempFolder scratch;
    const std::string damaged = scratch.Write("damaged.gemvane", "{\"n\":[{\"F\":[3,");
    const std::string words = scratch.Write("words.gemvane", "plain words");
    // Documents that take a while to open keep the restore going after the failing ones.
    juce::String heavy = juce::File(std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json").loadFileAsString();
    const int voice = heavy.indexOf("{\"vTone\":[");
    const int end = voice < 0 ? -1 : heavy.indexOf(voice, "]}");
    ASSERT_GE(end, 0);
    juce::String voices;
    for (int i = 0; i < 200; ++i) voices += ",{\"v" + juce::String(i) + "\":[]}";
    heavy = heavy.replaceSection(end + 2, 0, voices);
    std::vector<std::string> paths = {damaged, words};
    for (int i = 0; i < 10; ++i) paths.push_back(scratch.Write("heavy" + std::to_string(i) + ".json", heavy.toStdString()));
    paths.push_back(scratch / "gone.gemvane");
    auto boxes = [] {
        juce::StringArray titles;
        auto* manager = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*>(manager->getModalComponent(i))) titles.add(box->getName());
        return titles;
    };
    // The host's call tries the failing files first and leaves most documents to open after it.
    m_window->RestorePluginState(State(paths), std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    ASSERT_EQ(m_window->GetUnopenedEntries().size(), 2u);
    ASSERT_TRUE(m_window->IsRestoring()) << "the heavy documents are still to open";
    // The host shows the window meanwhile: once the documents opened, the note is its one box.
    m_window->ShowHosted();
    ASSERT_TRUE(WaitWhileRestoring(m_window));
    Pump();
    WaitForNoticeBoxes();
    EXPECT_EQ(boxes(), juce::StringArray{"Files not opened"});
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    Pump();
    m_window->ShowHosted();
    Pump();
    WaitForNoticeBoxes();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().joinIntoString(", ");
    const auto unopened = m_window->GetUnopenedEntries();
    ASSERT_EQ(unopened.size(), 3u);
    EXPECT_EQ(unopened[0].second, kGemvanePluginDamaged);
    EXPECT_EQ(unopened[1].second, kGemvanePluginFileNoForm);
    EXPECT_EQ(unopened[2].second, kGemvanePluginFileMissing);
    // The desktop editor's File > Open of the same file still alerts.
    EXPECT_EQ(m_window->OpenPath(juce::String(damaged)), nullptr);
    Pump();
    WaitForNoticeBoxes();
    EXPECT_EQ(boxes(), juce::StringArray{Gemvane_Window::kLoadAlertTitle});
}

// 253 distinct files of random bytes before the document a state ticks: the
// ticked one opens first (in the host's call) and plays, the others that can
// open open after it, and the failing ones cost no whole read.
TEST_F(HostedWindowTest, TheTickedDocumentOpensFirstWhateverFailingFilesComeBeforeIt)
{
    TempFolder scratch;
    std::string noise(64 * 1024, '\0');
    uint32_t seed = 7;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    noise[0] = 'x';
    const std::string random = scratch.Write("random.bin", noise);
    std::vector<std::string> paths = {kSeed + "ambient.gemvane"};
    for (int i = 0; i < 253; ++i)
    {
        paths.push_back(scratch / ("random" + std::to_string(i) + ".gemvane"));
        ASSERT_EQ(link(random.c_str(), paths.back().c_str()), 0);
    }
    paths.push_back(kSeed + "rhythmic.gemvane");
    paths.push_back(kSeed + "follows.gemvane");
    juce::XmlElement state = State(paths);
    state.getChildElement(254)->setAttribute("play", 1);
    juce::MemoryBlock block;
    GemvaneWritePluginState(state, block);
    // Its note waits for the user to open the window, however long the documents take to open.
    ASSERT_TRUE(HideAfterItsStart(m_window));
    EXPECT_TRUE(m_processor->ApplyState(block.getData(), static_cast<int>(block.getSize()),
                                        GemvanePluginRestoreDeadline(std::chrono::steady_clock::now())));
    const auto opened = m_window->GetPanels();
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(opened[0]->getDocumentTitle(), "rhythmic") << "the ticked document opened first";
    ASSERT_TRUE(WaitWhileRestoring(m_window));
    const auto panels = m_window->GetPanels();
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[0]->getDocumentTitle(), "rhythmic");
    EXPECT_TRUE(panels[0]->IsPlayThisFileChecked());
    EXPECT_FALSE(panels[1]->IsPlayThisFileChecked());
    EXPECT_FALSE(panels[2]->IsPlayThisFileChecked());
    Sync();
    double peak = 0.0;
    for (int i = 0; i < 200 && peak == 0.0; ++i) peak = Block(true);
    EXPECT_GT(peak, 0.0) << "the ticked document plays";
    const auto unopened = m_window->GetUnopenedEntries();
    ASSERT_EQ(unopened.size(), 253u);
    for (const auto& entry : unopened) EXPECT_EQ(entry.second, kGemvanePluginFileNoForm);
    EXPECT_TRUE(m_window->GetPendingNote().contains("... and 241 more.")) << m_window->GetPendingNote();
    juce::MemoryBlock back;
    m_processor->getStateInformation(back);
    EXPECT_EQ(back, block) << "saved back in the state's order";

    // Another instance closed while its documents open after its call: nothing of it runs on.
    GemvaneSetPluginEditorFactory(&m_factory);
    std::unique_ptr<Gemvane_JuceFilter> other(Gemvane_JuceFilter::Create());
    other->ApplyState(block.getData(), static_cast<int>(block.getSize()),
                      std::chrono::steady_clock::now() - std::chrono::milliseconds(1));
    GemvaneSetPluginEditorFactory(nullptr);
    auto* closing = dynamic_cast<GemvanePluginHostedWindow*>(other->GetWindow());
    ASSERT_NE(closing, nullptr);
    EXPECT_TRUE(closing->IsRestoring());
    Pump(20);
    other.reset();
    Pump(100);
}

// A state lists more entries than it opens: with a window as without, every
// one comes back byte for byte, and the entry it ticks opens wherever it stands.
TEST_F(HostedWindowTest, AStateOf300EntriesComesBackWholeAndItsTickedEntryOpens)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) paths.push_back("/media/absent/" + std::to_string(i) + ".gemvane");
    paths[2] = kSeed + "rhythmic.gemvane";
    paths[280] = kSeed + "follows.gemvane";
    paths[299] = kSeed + "ambient.gemvane";
    juce::XmlElement state = State(paths);
    state.getChildElement(299)->setAttribute("play", 1);
    juce::MemoryBlock block;
    GemvaneWritePluginState(state, block);
    EXPECT_TRUE(m_processor->ApplyState(block.getData(), static_cast<int>(block.getSize())));
    const auto panels = m_window->GetPanels();
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0]->getDocumentTitle(), "ambient");
    EXPECT_TRUE(panels[0]->IsPlayThisFileChecked());
    EXPECT_EQ(panels[1]->getDocumentTitle(), "rhythmic");
    const auto unopened = m_window->GetUnopenedEntries();
    ASSERT_EQ(unopened.size(), 298u);
    EXPECT_EQ(unopened[253].second, kGemvanePluginFileMissing);
    EXPECT_EQ(unopened[254].second, kGemvanePluginPastLimit);
    EXPECT_EQ(unopened[279].first, kSeed + "follows.gemvane");
    EXPECT_EQ(unopened[279].second, kGemvanePluginPastLimit);
    juce::MemoryBlock back;
    m_processor->getStateInformation(back);
    EXPECT_EQ(back, block) << "byte for byte";
}

// Hosts apply a project's state again on undo, compare and preset loads.
TEST_F(HostedWindowTest, AStateAppliedAgainOpensNoCopiesAndAMissingFileIsSavedBackInItsPlace)
{
    const std::vector<std::string> paths = {kSeed + "rhythmic.gemvane", "/media/absent/song.gemvane",
                                            kSeed + "ambient.gemvane"};
    for (int time = 0; time < 3; ++time) Restore(paths);
    const auto panels = m_window->GetPanels();
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(Saved(), (juce::StringArray{"rhythmic.gemvane:1", "song.gemvane:0", "ambient.gemvane:0"}));
    EXPECT_EQ(m_window->getName(), "Gemvane - rhythmic, ambient");

    // A state that no longer names a panel closes it; one it names again stays as it is.
    const auto remaining = Restore({kSeed + "ambient.gemvane"});
    ASSERT_EQ(remaining.size(), 1);
    EXPECT_EQ(remaining[0], panels[1]);
    EXPECT_TRUE(m_window->GetMissingPaths().empty());
    EXPECT_EQ(Saved(), (juce::StringArray{"ambient.gemvane:1"}));
    EXPECT_EQ(m_window->getName(), "Gemvane - ambient");

    // A state of one missing file saves back byte for byte.
    juce::XmlElement missing = State({"/media/absent/song.gemvane"});
    juce::MemoryBlock block;
    GemvaneWritePluginState(missing, block);
    m_processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    Pump();
    juce::MemoryBlock back;
    m_processor->getStateInformation(back);
    EXPECT_EQ(back, block);
}

// A state may name one file many times; the entries not loaded (here still
// to open after the host's call) go back beside the panel showing that file,
// as without a window. One the user opens since takes the first such place.
TEST_F(HostedWindowTest, EntriesThatDidNotLoadAreSavedBackBesideAPanelOfTheSameFile)
{
    const std::string rhythmic = kSeed + "rhythmic.gemvane";
    ASSERT_EQ(Restore({rhythmic}).size(), 1);
    m_window->RestorePluginState(State({rhythmic, rhythmic, kSeed + "ambient.gemvane", rhythmic}),
                                 std::chrono::steady_clock::now() - std::chrono::milliseconds(1));
    ASSERT_EQ(m_window->GetPanels().size(), 1) << "nothing loads in a call past its deadline";
    EXPECT_TRUE(m_window->IsRestoring());
    EXPECT_EQ(Saved(), (juce::StringArray{"rhythmic.gemvane:1", "rhythmic.gemvane:0", "ambient.gemvane:0",
                                          "rhythmic.gemvane:0"}));
    ASSERT_NE(m_window->OpenPath(juce::String(rhythmic)), nullptr);
    EXPECT_EQ(m_window->GetPanels().size(), 2);
    EXPECT_EQ(Saved(), (juce::StringArray{"rhythmic.gemvane:1", "rhythmic.gemvane:0", "ambient.gemvane:0",
                                          "rhythmic.gemvane:0"}));
    EXPECT_EQ(m_window->GetMissingPaths().size(), 3u) << "until a later state no longer names them";

    // After the call they open, and the running transport is asked to play what is selected.
    EXPECT_TRUE(WaitWhileRestoring(m_window));
    EXPECT_TRUE(m_window->GetUnopenedEntries().empty());
    EXPECT_TRUE(m_window->GetMissingPaths().empty()) << "the entries still to open opened";
}

// With a window as without one (a host with no display), a restored document
// takes the MIDI output it remembers, else "None", and hands the host the same notes.
TEST_F(HostedWindowTest, ARestoredDocumentsMidiOutputAndNotesAreTheSameWithoutAWindow)
{
    FakeMidiDevices none({}, {});
    struct Case
    {
        std::string path;
        const char* output;
    };
    const Case cases[] = {
        {kSeed + "rhythmic.gemvane", "None"},
        {std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json", "Sequencer MIDI pipeline"},
    };
    GemvanePluginDocumentsFactory headlessFactory;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        juce::XmlElement state = State({c.path});
        juce::MemoryBlock block;
        GemvaneWritePluginState(state, block);
        GemvaneSetPluginEditorFactory(&headlessFactory);
        std::unique_ptr<Gemvane_JuceFilter> headless(Gemvane_JuceFilter::Create());
        headless->prepareToPlay(44100.0, 512);
        headless->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        GemvaneSetPluginEditorFactory(nullptr);
        ASSERT_NE(headless->GetWindow(), nullptr);
        m_processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        Pump();

        GemvanePluginSelection windowed, bare;
        m_window->DescribePlayingEditor(&windowed);
        headless->GetWindow()->DescribePlayingEditor(&bare);
        EXPECT_STREQ(windowed.midiOutputName, c.output);
        EXPECT_STREQ(bare.midiOutputName, c.output);

        // 4.5 s of host blocks each: the same note-ons reach the host.
        m_processor->RunMessageThreadWork();
        headless->RunMessageThreadWork();
        PlayHead head;
        headless->setPlayHead(&head);
        int counts[2] = {0, 0};
        // Both transports from the song's start: the pieces start on the same bar.
        m_ppq = 0.0;
        double ppq = 0.0;
        for (int i = 0; i < 390; ++i)
        {
            juce::MidiBuffer midi;
            Block(true, &midi);
            head.info.setBpm(120.0);
            head.info.setPpqPosition(ppq);
            head.info.setIsPlaying(true);
            juce::AudioBuffer<float> buffer(2, 512);
            buffer.clear();
            juce::MidiBuffer bareMidi;
            headless->processBlock(buffer, bareMidi);
            ppq += 512.0 / 44100.0 * 2.0;
            for (const auto m : midi) counts[0] += (m.data[0] & 0xF0) == 0x90 && m.numBytes == 3 && m.data[2] > 0;
            for (const auto m : bareMidi) counts[1] += (m.data[0] & 0xF0) == 0x90 && m.numBytes == 3 && m.data[2] > 0;
        }
        EXPECT_EQ(counts[0], counts[1]);
        EXPECT_EQ(counts[0], std::string(c.output) == "None" ? 0 : 3);
        Block(false);
        headless.reset();
    }
}

TEST_F(HostedWindowTest, TheProcessorPlaysTheTickedPanelAndTheWindowFollowsItsTransport)
{
    FakeMidiDevices devices({"Synth Out"}, {"Keys In"});
    const auto panels = Restore({kSeed + "rhythmic.gemvane", kSeed + "ambient.gemvane"});
    ASSERT_EQ(panels.size(), 2);
    panels[1]->OnTransportCheckbox("playthisfilecheckbox", true);

    // The MIDI output list offers the plug-in's choices and the devices.
    juce::StringArray outputs;
    for (int i = 0; i < panels[1]->GetOutputCombo().getNumItems(); ++i)
        outputs.add(panels[1]->GetOutputCombo().getItemText(i));
    EXPECT_EQ(outputs, (juce::StringArray{"None", "Sequencer MIDI pipeline", "Synth Out"}));

    struct Case
    {
        const char* output;
        bool device;
    };
    for (const Case& c : {Case{"Sequencer MIDI pipeline", false}, Case{"Synth Out", true}, Case{"None", false}})
    {
        panels[1]->SelectMidiOutput(c.output);
        panels[1]->SetListenChecked(!c.device);
        GemvanePluginSelection s;
        m_window->DescribePlayingEditor(&s);
        EXPECT_EQ(s.editor, panels[1]) << c.output;
        EXPECT_STREQ(s.midiOutputName, c.output);
        EXPECT_EQ(s.midiOutputIsDevice, c.device) << c.output;
        EXPECT_EQ(s.listen, !c.device) << c.output;
        EXPECT_EQ(s.feedback, static_cast<NoteEventFeedbackListener*>(m_window));
    }
    panels[1]->SelectMidiOutput("Sequencer MIDI pipeline");
    panels[1]->SetListenChecked(false);

    Sync();
    double peak = 0.0;
    int noteOns = 0;
    // At least 300 blocks (3.5 s); while nothing is heard yet the host plays
    // on at about its own pace, so threads of the engine get their turn on a
    // loaded machine, up to 20 s.
    const juce::uint32 until = juce::Time::getMillisecondCounter() + 20000;
    for (int i = 0; i < 300 || ((peak <= 0.0 || noteOns == 0) && juce::Time::getMillisecondCounter() < until); ++i)
    {
        juce::MidiBuffer midi;
        peak = std::max(peak, Block(true, &midi));
        for (const auto m : midi) noteOns += m.numBytes == 3 && (m.data[0] & 0xF0) == 0x90 && m.data[2] > 0;
        if (i >= 300) juce::Thread::sleep(10);
    }
    Gemvane_FileEditorComponent* editor = nullptr;
    IGemvanePluginAdaptor* adaptor = m_window->FindPlayingEditor(&editor);
    EXPECT_EQ(editor, panels[1]);
    EXPECT_EQ(m_processor->GetCurrentAdaptor(), adaptor);
    EXPECT_EQ(m_processor->GetOutputMode(), Gemvane_JuceFilter::kOutputPipeline);
    EXPECT_GT(peak, 0.0);
    EXPECT_GT(noteOns, 0) << "the document's notes go to the host";

    Sync();
    EXPECT_EQ(m_window->GetCurrentPanel(), panels[1]) << "the window's current document";
    EXPECT_EQ(m_window->GetPlayingPanel(), panels[1]);
    EXPECT_TRUE(m_window->isTimerRunning());

    // A piece's end restarts it in one block (a stop and a start): the window still shows it playing.
    m_window->RequestTransport(GemvaneWindowMessage::kRestart);
    Block(true);
    Sync();
    EXPECT_EQ(m_window->GetPlayingPanel(), panels[1]);
    EXPECT_EQ(m_processor->GetCurrentAdaptor(), adaptor);

    // The host stops: the window's playing panel is cleared, its display reset.
    Block(false);
    Sync();
    EXPECT_EQ(m_window->GetPlayingPanel(), nullptr);
    EXPECT_EQ(m_processor->GetCurrentAdaptor(), nullptr);
}

TEST_F(HostedWindowTest, APiecesEndBecomesTheTransportRequestOfTheNextBlock)
{
    const auto panels = Restore({kSeed + "rhythmic.gemvane"});
    ASSERT_EQ(panels.size(), 1);
    int stray = 0;
    struct Case
    {
        int message;
        void* panel;
        int32_t request;
    };
    const Case cases[] = {
        {GemvaneWindowMessage::kRestart, panels[0], 13},
        {GemvaneWindowMessage::kEnded, panels[0], 14},
        {GemvaneWindowMessage::kRestart, &stray, 0},  // a panel closed since: ignored
    };
    for (const Case& c : cases)
    {
        m_window->PostWindowMessage(c.message, c.panel);
        Pump();
        EXPECT_EQ(m_window->TakeTransportRequest(), c.request) << c.message;
        EXPECT_EQ(m_window->TakeTransportRequest(), 0) << "taken once";
    }
}

TEST_F(HostedWindowTest, ClosingThePlayingPanelHandsItsAdaptorToTheProcessorWhichStopsItLater)
{
    const auto panels = Restore({kSeed + "rhythmic.gemvane", kSeed + "ambient.gemvane"});
    ASSERT_EQ(panels.size(), 2);
    Sync();
    for (int i = 0; i < 20; ++i) Block(true);
    IGemvanePluginAdaptor* playing = m_processor->GetCurrentAdaptor();
    ASSERT_NE(playing, nullptr);

    m_window->Close(panels[0]);
    Pump(100);
    ASSERT_EQ(m_window->GetPanels().size(), 1);
    EXPECT_EQ(m_processor->GetCurrentAdaptor(), playing) << "kept by the processor";
    double peak = 0.0;
    for (int i = 0; i < 40; ++i) peak = std::max(peak, Block(true));
    EXPECT_GT(peak, 0.0) << "the taken-over document still sounds";
    Sync();

    Block(false);
    EXPECT_EQ(m_processor->GetCurrentAdaptor(), nullptr);
    Sync();  // the kept adaptor goes here
    Block(true);
    Sync();
    EXPECT_EQ(m_window->GetCurrentPanel(), m_window->GetPanels()[0]) << "the other document plays next";
    Block(false);
}

// Without a display the factory falls back to the document list, in a fresh
// process (a display once opened stays open).
TEST(HostedWindowFactory, WithoutADisplayTheDocumentListStandsIn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A display that does not exist (without one the framework tries ":0").
            setenv("DISPLAY", ":4093", 1);
            GemvanePluginWindowFactory factory;
            GemvaneSetPluginEditorFactory(&factory);
            std::unique_ptr<Gemvane_JuceFilter> processor(Gemvane_JuceFilter::Create());
            processor->CreateEngine();
            const bool list = dynamic_cast<GemvanePluginDocuments*>(processor->GetWindow()) != nullptr;
            processor.reset();
            GemvaneSetPluginEditorFactory(nullptr);
            std::_Exit(list ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The host side of the dispatcher test: version and nothing else.
intptr_t QuietHost(KxVstEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == kKxVstHostVersion ? 2400 : 0;
}

TEST_F(HostedWindowTest, OpenedThroughTheDispatcherInAParentWindowTheEditorShowsTheDocumentPanel)
{
    GemvaneSetPluginEditorFactory(&m_factory);
    KxVstEffect* effect = GemvaneVst2Effect::Create(QuietHost);
    ASSERT_NE(effect, nullptr);
    GemvaneVst2Effect* self = GemvaneVst2Effect::From(effect);
    juce::MemoryBlock chunk;
    {
        juce::MemoryBlock block;
        GemvaneWritePluginState(State({kSeed + "rhythmic.gemvane"}), block);
        chunk = block;
    }
    EXPECT_EQ(effect->dispatcher(effect, kKxVstSetChunk, 0, static_cast<intptr_t>(chunk.getSize()), chunk.getData(), 0),
              1);
    GemvaneSetPluginEditorFactory(nullptr);
    auto* window = dynamic_cast<GemvanePluginHostedWindow*>(self->GetProcessor()->GetWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetPanels().size(), 1);
    ASSERT_TRUE(HideAfterItsStart(window));

    // The host's window: a plain top-level window whose native handle is the parent.
    juce::Component parent;
    parent.setOpaque(true);
    parent.setBounds(40, 40, 400, 200);
    parent.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    parent.setVisible(true);
    Pump(100);
    ASSERT_NE(parent.getWindowHandle(), nullptr);
    EXPECT_EQ(effect->dispatcher(effect, kKxVstEditOpen, 0, 0, parent.getWindowHandle(), 0), 1);
    Pump(100);
    auto* embedded = dynamic_cast<Gemvane_EditorComponent*>(self->GetEditor());
    ASSERT_NE(embedded, nullptr);
    EXPECT_TRUE(embedded->isOnDesktop());

    // The button brings up the editor window on top with its document panel.
    embedded->GetButton().triggerClick();
    Pump(300);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isAlwaysOnTop());
    window->setBounds(0, 0, 1000, 700);
    Pump(300);
    const juce::Image shot = window->createComponentSnapshot(window->getLocalBounds());
    const juce::File png = juce::File(m_home.Path()).getParentDirectory().getChildFile("gemvane_hosted_window.png");
    {
        juce::FileOutputStream out(png);
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(shot, out);
    }
    Gemvane_FileEditorComponent* panel = window->GetPanels()[0];
    const juce::Rectangle<int> area = panel->getScreenBounds() - window->getScreenPosition();
    ASSERT_FALSE(area.isEmpty());
    EXPECT_EQ(window->GetMultiDocumentPanel()->getActiveDocument(), panel);
    // The network view's white area in its black frame right of the group
    // list and above the table (its node buttons and thin lines cover some samples); the
    // transport strip dark above it; the play flag ticked.
    const int left = area.getX() + Gemvane_FileEditorComponent::kGroupListWidth + 20;
    const int top = area.getY() + Gemvane_FileEditorComponent::kTransportHeight + 20;
    int white = 0, samples = 0;
    for (int y = top; y < top + 200; y += 10)
        for (int x = left; x < area.getRight() - 20; x += 25, ++samples)
            white += shot.getPixelAt(x, y).getARGB() == 0xFFFFFFFFu;
    EXPECT_GT(white, samples * 7 / 10) << png.getFullPathName();
    EXPECT_EQ(0xFF000000u, shot.getPixelAt(left - 20, top).getARGB()) << "the view's frame";
    EXPECT_LT(shot.getPixelAt(left, area.getY() + 10).getBrightness(), 0.3f) << "the transport strip";
    EXPECT_TRUE(panel->IsPlayThisFileChecked());
    const juce::StringArray file = MenuItems(window->GetContentComp()->getMenuForIndex(0, "File"));
    EXPECT_TRUE(file.contains("Hide"));

    // Hide leaves the window (and its document) to the processor; closing the editor leaves both.
    window->GetContentComp()->perform(juce::ApplicationCommandTarget::InvocationInfo(GemvaneCommand::kHide));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(effect->dispatcher(effect, kKxVstEditClose, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(self->GetProcessor()->GetWindow(), window);
    EXPECT_EQ(window->GetPanels().size(), 1);
    effect->dispatcher(effect, kKxVstClose, 0, 0, nullptr, 0);
    Pump();
}

// The hosted editor reaches the same panel dialogs as the desktop program:
// Tools > MIDI File Cooker opens the cooker, which writes a file a MIDI reader takes.
TEST_F(HostedWindowTest, TheHostedEditorsMidiFileCookerWritesAReadableMidiFile)
{
    const std::string folder = m_home / "cooked";
    ASSERT_TRUE(juce::File(juce::String::fromUTF8(folder.c_str())).createDirectory());
    m_window->GetPreferenceData().SetMidiRecordFolder(juce::String::fromUTF8(folder.c_str()));
    const std::string path = m_home.Write("Documents/short.gemvane",
        "{\"n\":[{\"F\":[]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"s\":[7,295]},"
        "{\"p\":[10,120,11,0,15,2,16,0]},"
        "{\"vKick\":[46,0,48,137,51,\"<100 B 60 1 60 1 60 1 60 1>\",65,\"0-100%=100\",69,\"Fixed Pattern\"]}]}");
    const auto panels = Restore({path});
    ASSERT_EQ(panels.size(), 1);
    EXPECT_TRUE(MenuItems(m_window->GetContentComp()->getMenuForIndex(0, "Tools")).contains("MIDI File Cooker"));

    // The modal dialog runs its own loop: the cooker is driven from inside it.
    // The click is a message of its own, which a turn of the drive (a timer)
    // can overtake on a slow machine: the render has started once the click
    // was handled (its handler starts the cooker's thread), and the dialog is
    // closed once it has ended, each waited for within the bound.
    bool sawCooker = false;
    bool started = false;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    std::function<void()> drive;
    drive = [&] {
        auto* dialog = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
        auto* cooker = dialog != nullptr ? dynamic_cast<Gemvane_MIDICooker*>(dialog->getContentComponent()) : nullptr;
        if (cooker != nullptr && !sawCooker)
        {
            sawCooker = true;
            cooker->SetPauseMs(1);
            // Called after the cooker's own handler of the click.
            cooker->GetStartButton().onClick = [&started] { started = true; };
            cooker->GetStartButton().triggerClick();
        }
        else if (cooker != nullptr && started && !cooker->IsRendering())
        {
            ended = true;
            dialog->exitModalState(0);
            return;
        }
        if (std::chrono::steady_clock::now() < deadline)
            juce::Timer::callAfterDelay(20, drive);
        else if (dialog != nullptr)
            dialog->exitModalState(0);
    };
    juce::Timer::callAfterDelay(20, drive);
    panels[0]->ShowMidiFileCooker();
    ASSERT_TRUE(sawCooker) << "the hosted editor registers the panel dialogs";
    ASSERT_TRUE(started) << "the click on Start was not handled within the bound";
    ASSERT_TRUE(ended) << "the render did not end within the bound";

    const juce::Array<juce::File> files =
        juce::File(juce::String::fromUTF8(folder.c_str())).findChildFiles(juce::File::findFiles, false, "*.mid");
    ASSERT_EQ(1, files.size());
    juce::FileInputStream in(files[0]);
    juce::MidiFile midi;
    ASSERT_TRUE(in.openedOk() && midi.readFrom(in, true)) << "a Standard MIDI File";
    int notes = 0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const juce::MidiMessageSequence::MidiEventHolder* event : *midi.getTrack(t))
            if (event->message.isNoteOn()) ++notes;
    EXPECT_GT(notes, 0) << "the kicks of the piece";
}

}  // namespace
}  // namespace gemvane_hosted_window_test
