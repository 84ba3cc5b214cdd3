#include "plugin/GemvanePluginHostedWindow.h"

#include <lua5.1/lua.hpp>

#include <cstring>
#include <mutex>

#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "base/KxString.h"
#include "editor/app/GemvaneUpdateCheck.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/playback/MidiDeviceNames.h"
#include "editor/window/GemvaneWindowMessage.h"
#include "platform/KxScriptRuntime.h"
#include "platform/KxWindowDisplay.h"
#include "plugin/GemvanePluginDocuments.h"
#include "plugin/GemvanePluginFileAdaptor.h"
#include "plugin/GemvanePluginLimits.h"
#include "program/GemvaneProgramSetUp.h"
#include "sound/VosToolkitServices.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/skin/SkinBase.h"

namespace gemvane_hosted_window
{
constexpr const char* kRoot = "gemvanePluginSettings";

// A transport list text that names a MIDI device of the system.
bool NamesDevice(const juce::String& text)
{
    return text.isNotEmpty() && text != MidiDeviceNames::kNone && text != MidiDeviceNames::kPipeline;
}
}  // namespace gemvane_hosted_window

void GemvanePluginRegisterEditorParts()
{
    GemvaneProgramSetUp();
}

GemvanePluginToolkit::GemvanePluginToolkit(VosContext* sound, KxContext* application)
{
    if (sound == nullptr || application == nullptr) return;
    m_services = std::make_unique<VosToolkitServices>(sound);
    m_registration = KxToolkitSetUp(application, m_services.get());
    // The process's registered skin (the mixer's, as in the desktop program), else the toolkit's own.
    if (GetGemvaneHostSkinFactory() == nullptr) m_skinFactory = std::make_unique<GemvaneToolkitHostSkinFactory>();
    m_skins = std::make_unique<GemvaneHostSkins>(application, m_skinFactory.get());
}

GemvanePluginToolkit::~GemvanePluginToolkit()
{
    m_skins.reset();
    if (m_registration != nullptr) m_registration->Release();
    m_services.reset();
}

GemvanePluginHostedWindow::GemvanePluginHostedWindow(VosContext* sound, KxContext* application)
    : GemvanePluginToolkit(sound, application), Gemvane_Window(sound, application, true)
{
}

GemvanePluginHostedWindow::~GemvanePluginHostedWindow()
{
    // The panels go with the window's base, after this object's own part:
    // they must not report to it then.
    for (Gemvane_FileEditorComponent* panel : GetPanels()) panel->SetPlayThisFileListener(nullptr);
    m_adaptors.clear();
}

juce::Array<Gemvane_FileEditorComponent*> GemvanePluginHostedWindow::GetPanels() const
{
    juce::Array<Gemvane_FileEditorComponent*> panels;
    Gemvane_MultiDocumentPanel* area = GetMultiDocumentPanel();
    for (int i = 0; area != nullptr && i < area->getNumDocuments(); ++i)
        if (auto* panel = dynamic_cast<Gemvane_FileEditorComponent*>(area->getDocument(i))) panels.add(panel);
    return panels;
}

Gemvane_FileEditorComponent* GemvanePluginHostedWindow::FindPanelOf(Gemvane_File* document) const
{
    if (document == nullptr) return nullptr;
    for (Gemvane_FileEditorComponent* panel : GetPanels())
        if (panel->GetGemvaneFile() == document) return panel;
    return nullptr;
}

IGemvanePluginAdaptor* GemvanePluginHostedWindow::AdaptorOf(Gemvane_FileEditorComponent* panel)
{
    Gemvane_FileAdaptor* adaptor = panel != nullptr ? panel->GetFileAdaptor() : nullptr;
    if (adaptor == nullptr) return nullptr;
    std::unique_ptr<GemvanePluginFileAdaptor>& wrapper = m_adaptors[panel];
    if (wrapper == nullptr) wrapper = std::make_unique<GemvanePluginFileAdaptor>(adaptor, false);
    return wrapper.get();
}

IGemvanePluginAdaptor* GemvanePluginHostedWindow::FindPlayingEditor(Gemvane_FileEditorComponent** editor)
{
    const juce::Array<Gemvane_FileEditorComponent*> panels = GetPanels();
    Gemvane_FileEditorComponent* chosen = panels.isEmpty() ? nullptr : panels.getFirst();
    for (Gemvane_FileEditorComponent* panel : panels)
        if (panel->IsPlayThisFileChecked())
        {
            chosen = panel;
            break;
        }
    if (editor != nullptr) *editor = chosen;
    return AdaptorOf(chosen);
}

juce::String GemvanePluginHostedWindow::GetMidiOutputName(Gemvane_File* document)
{
    Gemvane_FileEditorComponent* panel = FindPanelOf(document);
    return panel != nullptr ? panel->GetMidiOutputName() : juce::String();
}

juce::String GemvanePluginHostedWindow::GetMidiInputName(Gemvane_File* document)
{
    Gemvane_FileEditorComponent* panel = FindPanelOf(document);
    return panel != nullptr ? panel->GetMidiInputName() : juce::String();
}

bool GemvanePluginHostedWindow::GetSyncFlag(Gemvane_File* document)
{
    Gemvane_FileEditorComponent* panel = FindPanelOf(document);
    return panel != nullptr && panel->IsSyncChecked();
}

bool GemvanePluginHostedWindow::GetListenFlag(Gemvane_File* document)
{
    Gemvane_FileEditorComponent* panel = FindPanelOf(document);
    return panel != nullptr && panel->IsListenChecked();
}

void GemvanePluginHostedWindow::DescribePlayingEditor(GemvanePluginSelection* selection)
{
    *selection = GemvanePluginSelection();
    Gemvane_FileEditorComponent* editor = nullptr;
    IGemvanePluginAdaptor* adaptor = FindPlayingEditor(&editor);
    if (editor == nullptr) return;
    selection->editor = editor;
    selection->adaptor = adaptor;
    Gemvane_File* document = editor->GetGemvaneFile();
    const juce::String output = GetMidiOutputName(document);
    const juce::String input = GetMidiInputName(document);
    // copyToUTF8 stops at a whole character within the bound and ends the text.
    output.copyToUTF8(selection->midiOutputName, sizeof selection->midiOutputName);
    input.copyToUTF8(selection->midiInputName, sizeof selection->midiInputName);
    selection->midiOutputIsDevice = gemvane_hosted_window::NamesDevice(output);
    selection->midiInputIsDevice = gemvane_hosted_window::NamesDevice(input);
    selection->listen = GetListenFlag(document);
    selection->autoRecordMidi = GetPreferenceData().GetAutoRecordMidi();
    selection->feedback = this;
}

void GemvanePluginHostedWindow::SetExclusivePlayFlag(Gemvane_FileEditorComponent* editor, bool onlyIfSingle)
{
    const juce::Array<Gemvane_FileEditorComponent*> panels = GetPanels();
    if (onlyIfSingle && panels.size() != 1) return;
    for (Gemvane_FileEditorComponent* panel : panels) panel->SetPlayThisFileChecked(panel == editor);
}

void GemvanePluginHostedWindow::SetCurrentDocument(Gemvane_FileEditorComponent* editor)
{
    Gemvane_FileEditorComponent* panel = FindDocumentPanel(editor);
    if (panel == nullptr) return;
    panel->Play();                    // hosted: only marks the panel as playing
    PlayPanel(panel, {}, {}, false);  // hosted: clears the feedback list, current panel, 250 ms timer
}

void GemvanePluginHostedWindow::DocumentStarted(Gemvane_FileEditorComponent* editor)
{
    if (Gemvane_FileEditorComponent* panel = FindDocumentPanel(editor)) panel->ResetRecordingDisplay();
}

void GemvanePluginHostedWindow::DocumentStopped(Gemvane_FileEditorComponent* editor)
{
    if (Gemvane_FileEditorComponent* panel = FindDocumentPanel(editor)) StopPanel(panel);
}

bool GemvanePluginHostedWindow::GetBoolPreference(const char* name)
{
    if (name == nullptr) return false;
    if (std::strcmp(name, "autorecordmidi") == 0) return GetPreferenceData().GetAutoRecordMidi();
    if (std::strcmp(name, "checkforupdateatstart") == 0) return GetCheckForUpdateAtStart();
    return false;
}

void GemvanePluginHostedWindow::CheckForUpdate()
{
    StartUpdateCheck(GemvaneVersionFileAddress(GetPreferenceData().GetWebHost().toStdString()));
}

bool GemvanePluginHostedWindow::StartUpdateCheck(const std::string& address)
{
    if (m_updateCheck != nullptr || address.empty()) return false;
    m_updateCheck = std::make_unique<GemvaneUpdateCheck>(*this, address);
    return m_updateCheck->Start();
}

void GemvanePluginHostedWindow::ShowHosted()
{
    setVisible(true);
    setAlwaysOnTop(true);
    setWantsKeyboardFocus(true);
    toFront(true);
    grabKeyboardFocus();
}

std::unique_ptr<juce::XmlElement> GemvanePluginHostedWindow::SavePluginState()
{
    auto root = std::make_unique<juce::XmlElement>(gemvane_hosted_window::kRoot);
    root->setAttribute("pluginVersion", 1);
    for (Gemvane_FileEditorComponent* panel : GetPanels())
    {
        juce::XmlElement* file = root->createNewChildElement("file");
        file->setAttribute("path", juce::String::fromUTF8(panel->GetDocumentPath().GetText()));
        file->setAttribute("play", panel->IsPlayThisFileChecked() ? 1 : 0);
    }
    return root;
}

void GemvanePluginHostedWindow::RestorePluginState(const juce::XmlElement& state)
{
    if (!state.hasTagName(gemvane_hosted_window::kRoot)) return;
    // Opened before this returns, so that a state saved right after a restore still lists them.
    int32_t files = 0;
    for (juce::XmlElement* child : state.getChildWithTagNameIterator("file"))
    {
        if (++files > kGemvaneMaxPluginStateFiles) break;
        OpenPath(child->getStringAttribute("path"));
    }
}

void GemvanePluginHostedWindow::OnPlayThisFileChanged(Gemvane_FileEditorComponent* panel, bool)
{
    if (m_listener != nullptr)
        m_listener->OnPlayFlagChanged(panel);
    else
        SetExclusivePlayFlag(panel, false);
}

bool GemvanePluginHostedWindow::OnPanelClosing(Gemvane_FileEditorComponent* panel, Gemvane_FileAdaptor*)
{
    std::unique_ptr<GemvanePluginFileAdaptor> wrapper;
    auto found = m_adaptors.find(panel);
    if (found != m_adaptors.end())
    {
        wrapper = std::move(found->second);
        m_adaptors.erase(found);
    }
    // Told even without a wrapper: the processor forgets the panel.
    if (m_listener == nullptr || !m_listener->OnAdaptorReleased(panel, wrapper.get())) return false;
    wrapper->Adopt();
    wrapper.release();  // the processor's now
    return true;
}

void GemvanePluginHostedWindow::UpdatePlayThisFile(Gemvane_FileEditorComponent* panel)
{
    if (panel == nullptr) return;
    panel->SetPlayThisFileListener(this);
    SetExclusivePlayFlag(panel, true);
}

void GemvanePluginHostedWindow::handleMessage(const juce::Message& message)
{
    const auto* posted = dynamic_cast<const GemvaneWindowMessage*>(&message);
    if (posted != nullptr && (posted->id == GemvaneWindowMessage::kRestart || posted->id == GemvaneWindowMessage::kEnded))
    {
        if (FindDocumentPanel(posted->pointer) != nullptr) RequestTransport(posted->id);
        return;
    }
    Gemvane_Window::handleMessage(message);
}

void GemvanePluginHostedWindow::timerCallback()
{
    Gemvane_Window::timerCallback();
    // The playing document's end-of-file work (the desktop window's timer does it for its own plays).
    if (Gemvane_FileEditorComponent* panel = GetPlayingPanel())
        if (Gemvane_FileAdaptor* adaptor = panel->GetFileAdaptor()) adaptor->Poll();
}

IGemvanePluginWindow* GemvanePluginWindowFactory::CreateWindow(VosContext* sound, KxContext* application)
{
    // The window holds a script interpreter from its start: not in a host whose own Lua shadows ours.
    if (!KxScriptRuntimeIsOwn(reinterpret_cast<const void*>(&lua_pushcclosure)))
    {
        juce::Logger::writeToLog("gemvane: the host's own Lua shadows the plug-in's; no editor window");
        return GemvanePluginDocumentsFactory().CreateWindow(sound, application);
    }
    // No display, or one whose windows would fail: the document list, without X11 from here on.
    if (!KxPrepareWindowDisplay() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return GemvanePluginDocumentsFactory().CreateWindow(sound, application);
    return new GemvanePluginHostedWindow(sound, application);
}

IGemvanePluginAdaptor* GemvanePluginWindowFactory::CreateAdaptor(KxContext* application)
{
    return GemvanePluginDocumentsFactory().CreateAdaptor(application);
}
