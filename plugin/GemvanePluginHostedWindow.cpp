#include "plugin/GemvanePluginHostedWindow.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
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
#include "plugin/GemvanePluginRestore.h"
#include "plugin/GemvanePluginState.h"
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
    m_loader.Stop();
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
    if (m_deferredWarning.first.isNotEmpty())
    {
        const std::pair<juce::String, juce::String> warning = std::move(m_deferredWarning);
        m_deferredWarning = {};
        Gemvane_Window::ShowWarning(warning.first, warning.second);
    }
}

std::unique_ptr<juce::XmlElement> GemvanePluginHostedWindow::SavePluginState()
{
    auto root = std::make_unique<juce::XmlElement>(gemvane_hosted_window::kRoot);
    root->setAttribute("pluginVersion", 1);
    const juce::Array<Gemvane_FileEditorComponent*> panels = GetPanels();
    // The entry the state ticks, while it is not open and the user ticked no panel since.
    const StateEntry* held = nullptr;
    for (const StateEntry& entry : m_entries)
        if (m_tickHeld && entry.first && entry.panel == nullptr) held = &entry;
    std::vector<std::string> open;
    bool ticked = held != nullptr;
    for (Gemvane_FileEditorComponent* panel : panels)
    {
        open.emplace_back(panel->GetDocumentPath().GetText());
        ticked = ticked || panel->IsPlayThisFileChecked();
    }
    auto checked = [&](int i) { return held == nullptr && panels[i]->IsPlayThisFileChecked(); };
    std::vector<GemvanePluginEntry> entries;
    entries.reserve(m_entries.size() + static_cast<size_t>(panels.size()));
    auto add = [&](const std::string& path, bool play) { entries.push_back({path, play}); };
    // The order of the last restored state, then the panels opened since.
    std::vector<bool> listed(static_cast<size_t>(panels.size()), false);
    std::vector<bool> restored(static_cast<size_t>(panels.size()), false);
    for (const StateEntry& entry : m_entries)
    {
        const int i = entry.panel != nullptr ? panels.indexOf(entry.panel) : -1;
        if (i >= 0) restored[static_cast<size_t>(i)] = true;
    }
    for (const StateEntry& entry : m_entries)
    {
        if (entry.panel != nullptr)
        {
            const int i = panels.indexOf(entry.panel);
            if (i < 0 || listed[static_cast<size_t>(i)]) continue;
            listed[static_cast<size_t>(i)] = true;
            add(open[static_cast<size_t>(i)], checked(i));
            continue;
        }
        // Every missing entry goes back, also where a restored panel shows the
        // same file (a state may name one file many times). One the user has
        // since opened is listed in its place, as that panel.
        size_t since = 0;
        while (since < open.size() && (restored[since] || listed[since] || open[since] != entry.path)) ++since;
        if (since < open.size())
        {
            listed[since] = true;
            add(open[since], &entry == held || checked(static_cast<int>(since)));
            continue;
        }
        // It keeps its tick only while no open document has one, or while it holds the state's.
        if (&entry == held)
        {
            add(entry.path, true);
            continue;
        }
        add(entry.path, entry.play && !ticked);
        ticked = ticked || entry.play;
    }
    for (int i = 0; i < panels.size(); ++i)
        if (!listed[static_cast<size_t>(i)]) add(open[static_cast<size_t>(i)], checked(i));
    GemvanePluginAddEntries(*root, entries);
    return root;
}

std::vector<std::string> GemvanePluginHostedWindow::GetMissingPaths() const
{
    std::vector<std::string> paths;
    for (const StateEntry& entry : m_entries)
        if (entry.panel == nullptr) paths.push_back(entry.path);
    return paths;
}

std::vector<std::pair<std::string, std::string>> GemvanePluginHostedWindow::GetUnopenedEntries() const
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const StateEntry& entry : m_entries)
        if (entry.panel == nullptr && !entry.pending) entries.emplace_back(entry.path, entry.why);
    return entries;
}

bool GemvanePluginHostedWindow::IsRestoring() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const StateEntry& e) { return e.pending; });
}

bool GemvanePluginHostedWindow::OpensWhatPlays() const
{
    bool ticked = false;
    for (const StateEntry& e : m_entries)
        if (e.first)
        {
            if (e.pending) return true;
            ticked = true;
        }
    if (ticked) return false;
    return IsRestoring() && std::none_of(m_entries.begin(), m_entries.end(), [](const StateEntry& e) { return e.panel != nullptr; });
}

void GemvanePluginHostedWindow::RestorePluginState(const juce::XmlElement& state,
                                                   GemvanePluginClock::time_point deadline)
{
    if (!state.hasTagName(gemvane_hosted_window::kRoot)) return;
    // A later state replaces what an earlier one still had to open, and its note.
    m_loader.Stop();
    m_restore.reset();
    m_deferredWarning = {};
    Gemvane_FileEditorComponent* before = nullptr;
    FindPlayingEditor(&before);
    // The state replaces the document list. A panel it names again stays as it
    // is (hosts apply the same state again on undo, compare and preset loads);
    // a panel it does not name closes first (its memory is the new documents'
    // budget), unless it holds unsaved changes.
    std::vector<std::pair<Gemvane_FileEditorComponent*, std::string>> unused;
    for (Gemvane_FileEditorComponent* panel : GetPanels()) unused.emplace_back(panel, panel->GetDocumentPath().GetText());
    std::vector<StateEntry> entries;
    for (juce::XmlElement* child : state.getChildWithTagNameIterator("file"))
    {
        StateEntry entry{nullptr, GemvanePluginEntryPath(*child), child->getIntAttribute("play") != 0};
        for (auto panel = unused.begin(); panel != unused.end(); ++panel)
            if (GemvanePluginPathNames(panel->second, entry.path))
            {
                entry.panel = panel->first;
                unused.erase(panel);
                break;
            }
        entry.pending = entry.panel == nullptr && !entry.path.empty();
        if (entry.panel != nullptr || !entry.path.empty()) entries.push_back(std::move(entry));
    }
    // A panel opened later may take a closed one's address: the one playing then counts as gone.
    bool beforeClosed = false;
    for (const auto& panel : unused)
        if (!panel.first->HasUnsavedChanges())
        {
            beforeClosed = beforeClosed || panel.first == before;
            Close(panel.first);
        }
    m_entries = std::move(entries);
    // The entry the state ticks opens first, then the others in the state's order, up to the
    // entries a state opens (the panels it names again count); the rest stay listed, unopened.
    auto ticked = std::find_if(m_entries.begin(), m_entries.end(), [](const StateEntry& e) { return e.play; });
    size_t slots = kGemvaneMaxPluginStateFiles;
    for (const StateEntry& entry : m_entries)
        if (entry.panel != nullptr) slots -= slots > 0 ? 1 : 0;
    if (ticked != m_entries.end() && ticked->pending && slots > 0)
    {
        ticked->first = true;
        --slots;
    }
    size_t past = 0;
    for (StateEntry& entry : m_entries)
    {
        if (!entry.pending || entry.first) continue;
        if (slots > 0)
        {
            --slots;
            continue;
        }
        entry.pending = false;
        entry.why = kGemvanePluginPastLimit;
        ++past;
    }
    GemvanePluginRestore::LogPastLimit(past);
    if (ticked != m_entries.end() && ticked->panel != nullptr) SetExclusivePlayFlag(ticked->panel, false);
    m_tickHeld = ticked != m_entries.end();
    m_restore = std::make_unique<GemvanePluginRestore>(deadline);
    m_inHostCall = true;
    while (m_restore->InHostCall() && OpenNextPending()) {}
    if (m_restore == nullptr) FinishRestore();
    m_inHostCall = false;
    if (m_restore != nullptr) m_loader.Start();
    UpdateTitle();
    // A document opened in the host's call plays while the transport runs, as one opened after it does.
    PlayIfSelectionChanged(before, beforeClosed);
}

void GemvanePluginHostedWindow::PlayIfSelectionChanged(Gemvane_FileEditorComponent* before, bool beforeClosed)
{
    Gemvane_FileEditorComponent* after = nullptr;
    FindPlayingEditor(&after);
    if (after == before && !beforeClosed) return;
    // The processor's snapshot first: the request it takes must find the new selection.
    if (m_listener != nullptr) m_listener->OnDocumentsOpened();
    RequestTransport(GemvaneWindowMessage::kRestart);
}

bool GemvanePluginHostedWindow::OpenNextPending()
{
    auto next = std::find_if(m_entries.begin(), m_entries.end(), [](const StateEntry& e) { return e.pending && e.first; });
    if (next == m_entries.end())
        next = std::find_if(m_entries.begin(), m_entries.end(), [](const StateEntry& e) { return e.pending; });
    if (next == m_entries.end() || m_restore == nullptr)
    {
        m_restore.reset();
        if (!m_inHostCall) FinishRestore();
        return false;
    }
    Gemvane_FileEditorComponent* before = nullptr;
    FindPlayingEditor(&before);
    next->pending = false;
    next->panel = OpenEntry(*next, *m_restore);
    // The entry the state ticks takes the tick; another, as any new panel, when it is the only one.
    if (next->first && next->panel != nullptr) SetExclusivePlayFlag(next->panel, false);
    const bool more = std::any_of(m_entries.begin(), m_entries.end(), [](const StateEntry& e) { return e.pending; });
    if (!m_inHostCall)
    {
        if (!more) FinishRestore();
        PlayIfSelectionChanged(before);
    }
    if (!more) m_restore.reset();
    return more;
}

void GemvanePluginHostedWindow::FinishRestore()
{
    const juce::Array<Gemvane_FileEditorComponent*> panels = GetPanels();
    bool ticked = false;
    for (Gemvane_FileEditorComponent* panel : panels) ticked = ticked || panel->IsPlayThisFileChecked();
    if (!ticked && !panels.isEmpty()) SetExclusivePlayFlag(panels.getFirst(), false);
    UpdateTitle();
    const std::vector<std::pair<std::string, std::string>> unopened = GetUnopenedEntries();
    juce::Logger::writeToLog("gemvane: the plug-in's state has " +
                             juce::String(static_cast<int>(m_entries.size() - unopened.size())) + " of its " +
                             juce::String(static_cast<int>(m_entries.size())) + " documents open");
    if (unopened.empty()) return;
    // Every entry that did not open, with why; a long list ends with a count.
    constexpr size_t kShown = 12;
    juce::String text = "These files of the project did not open; they stay in its list:\n";
    for (size_t i = 0; i < unopened.size() && i < kShown; ++i)
        text += "\n" + GemvanePluginPathText(unopened[i].first) + ": " + juce::String(unopened[i].second);
    if (unopened.size() > kShown) text += "\n... and " + juce::String(static_cast<int>(unopened.size() - kShown)) + " more.";
    const juce::String title = "Files not opened";
    // Never a box while the host loads its project: shown when the user opens the window.
    m_deferredWarning = {};
    if (m_inHostCall || !isVisible())
        m_deferredWarning = {title, text};
    else
        Gemvane_Window::ShowWarning(title, text);
}

Gemvane_FileEditorComponent* GemvanePluginHostedWindow::OpenEntry(StateEntry& entry, GemvanePluginRestore& restore)
{
    const std::string& path = entry.path;
    // Kept, unplayed, when it does not open: a folder not mounted now (or a path
    // relative to a folder the host knows) must not lose the reference at the next save.
    const std::string refused = restore.Refuse(path, entry.first);
    if (!refused.empty())
    {
        entry.why = refused;
        return nullptr;
    }
    // The window's files are named by text: a name of another encoding cannot be opened here.
    if (GemvanePluginPathText(path).toStdString() != path)
    {
        entry.why = restore.Failed(path, "its name is not UTF-8 text, which the editor window opens",
                                   GemvanePluginClock::now(), entry.first);
        return nullptr;
    }
    const auto began = GemvanePluginClock::now();
    const juce::String name = juce::String::fromUTF8(path.data(), static_cast<int>(path.size()));
    Gemvane_FileEditorComponent* panel = nullptr;
    const juce::File file(name);
    const int64_t size = file.existsAsFile() ? file.getSize() : 0;
    // A document that does not load is logged here and told when the restore ends.
    m_restoring = true;
    // Opened before this returns, so that a state saved right after a restore still lists it.
    const size_t cost = m_budget.Load(
        static_cast<size_t>(size > 0 ? size : 0),
        [&] {
            panel = OpenPath(name);
            return panel != nullptr;
        },
        [&] {
            m_costs.erase(panel);
            Close(panel);
            panel = nullptr;
        });
    m_restoring = false;
    if (cost == 0 || panel == nullptr)
    {
        entry.why = restore.Failed(path, m_budget.WasOverBudget() ? kGemvanePluginOverBudget : nullptr, began,
                                   entry.first);
        return nullptr;
    }
    entry.why.clear();
    m_costs[panel] = cost;
    return panel;
}

void GemvanePluginHostedWindow::ShowWarning(const juce::String& title, const juce::String& text)
{
    if (!m_restoring)
    {
        Gemvane_Window::ShowWarning(title, text);
        return;
    }
    // A restore's load alerts name no file: its note of the files not opened
    // speaks for them (with each one's cause), so they are logged only.
    juce::Logger::writeToLog("gemvane: " + title + ": " + text);
}

void GemvanePluginHostedWindow::OnPlayThisFileChanged(Gemvane_FileEditorComponent* panel, bool)
{
    // The user's own tick: what is saved from now on.
    m_tickHeld = false;
    if (m_listener != nullptr)
        m_listener->OnPlayFlagChanged(panel);
    else
        SetExclusivePlayFlag(panel, false);
}

void GemvanePluginHostedWindow::UpdateTitle(Gemvane_FileEditorComponent* closing)
{
    // Two instances' windows told apart by their documents.
    juce::StringArray names;
    for (Gemvane_FileEditorComponent* panel : GetPanels())
        if (panel != closing) names.add(panel->getDocumentTitle());
    const juce::String title = names.isEmpty() ? juce::String(kTitle) : kTitle + juce::String(" - ") + names.joinIntoString(", ");
    if (getName() != title) setName(title);
}

bool GemvanePluginHostedWindow::OnPanelClosing(Gemvane_FileEditorComponent* panel, Gemvane_FileAdaptor*)
{
    UpdateTitle(panel);
    auto charged = m_costs.find(panel);
    if (charged != m_costs.end())
    {
        m_budget.Refund(charged->second);
        m_costs.erase(charged);
    }
    for (StateEntry& entry : m_entries)
        if (entry.panel == panel) entry.panel = nullptr, entry.path.clear();
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const StateEntry& e) { return e.panel == nullptr && e.path.empty(); }),
                    m_entries.end());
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
    UpdateTitle();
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
