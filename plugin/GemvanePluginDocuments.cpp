#include "plugin/GemvanePluginDocuments.h"

#include <algorithm>
#include <cstring>

#include <juce_core/juce_core.h>

#include "composer/document/Gemvane_File.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "plugin/GemvanePluginFileAdaptor.h"
#include "plugin/GemvanePluginLimits.h"
#include "plugin/GemvanePluginRestore.h"
#include "plugin/GemvanePluginState.h"
#include "resources/GemvaneMountArchives.h"

namespace {

constexpr const char* kPipeline = "Sequencer MIDI pipeline";
constexpr const char* kNone = "None";
// The document's File object and its remembered MIDI output.
constexpr int32_t kFileObjectType = 1;
constexpr int32_t kMidiOutputParameter = 308;
// The window's play request, which restarts the selected document while the host plays.
constexpr int32_t kRestartRequest = 13;
// How often the playing documents' players are polled (the window's play timer).
constexpr int kPollMs = 250;

// The output a window's panel selects for a document in the plug-in's list
// mode: the one it remembers when the list offers it (no device is offered
// here), else the list's first entry, "None".
std::string RememberedOutput(Gemvane_File* document)
{
    Gemvane_File_Object* file = document ? document->GetObjectOfType(kFileObjectType) : nullptr;
    Gemvane_File_ObjectInstance* instance = file ? file->GetInstance(1) : nullptr;
    Gemvane_File_ParameterInstance* value = instance ? instance->GetParameterInstanceById(kMidiOutputParameter) : nullptr;
    const char* text = value ? value->GetValueText() : nullptr;
    if (text && std::strcmp(text, kPipeline) == 0)
        return kPipeline;
    return kNone;
}

}  // namespace

bool GemvanePluginPathNames(const std::string& open, const std::string& entry)
{
    if (entry.empty())
        return false;
    if (open == entry)
        return true;
    // A relative entry names an open document whose path ends in it.
    return entry[0] != '/' && open.size() > entry.size() && open[open.size() - entry.size() - 1] == '/' &&
           open.compare(open.size() - entry.size(), entry.size(), entry) == 0;
}

GemvanePluginDocuments::GemvanePluginDocuments(VosContext* sound, KxContext* application)
    : m_sound(sound), m_application(application)
{
    startTimer(kPollMs);
}

GemvanePluginDocuments::~GemvanePluginDocuments()
{
    stopTimer();
    m_loader.Stop();
    for (auto& d : m_documents)
        Release(*d);
}

void GemvanePluginDocuments::Release(Document& document)
{
    if (!document.adaptor)
        return;
    m_budget.Refund(document.cost);
    document.cost = 0;
    document.adaptor->GetFileAdaptor()->SetStreamObserver(nullptr);
    // The processor keeps an adaptor it plays and stops it in its next block.
    if (m_listener && m_listener->OnAdaptorReleased(document.Handle(), document.adaptor.get()))
        document.adaptor.release();
    document.adaptor.reset();
}

void GemvanePluginDocuments::OnStreamEnded()
{
    m_request.store(kRestartRequest);
}

void GemvanePluginDocuments::timerCallback()
{
    for (auto& d : m_documents)
        if (d->adaptor)
            d->adaptor->GetFileAdaptor()->Poll();
}

void GemvanePluginDocuments::DescribePlayingEditor(GemvanePluginSelection* s)
{
    *s = GemvanePluginSelection();
    // Missing documents are no editors: they never play.
    Document* chosen = nullptr;
    for (auto& d : m_documents)
        if (d->adaptor && (d->play || !chosen))
        {
            chosen = d.get();
            if (d->play)
                break;
        }
    if (!chosen)
        return;
    s->editor = chosen->Handle();
    s->adaptor = chosen->adaptor.get();
    std::strncpy(s->midiOutputName, chosen->midiOutput.c_str(), sizeof s->midiOutputName - 1);
    std::strncpy(s->midiInputName, kPipeline, sizeof s->midiInputName - 1);
}

void GemvanePluginDocuments::SetExclusivePlayFlag(Gemvane_FileEditorComponent* editor, bool onlyIfSingle)
{
    if (onlyIfSingle)
    {
        size_t open = 0;
        for (auto& d : m_documents)
            open += d->adaptor ? 1 : 0;
        if (open != 1)
            return;
    }
    for (auto& d : m_documents)
        if (d->adaptor)
            d->play = d->Handle() == editor;
}

std::unique_ptr<juce::XmlElement> GemvanePluginDocuments::SavePluginState()
{
    auto root = std::make_unique<juce::XmlElement>(kGemvanePluginStateRoot);
    root->setAttribute("pluginVersion", 1);
    // A missing entry keeps its tick only while no open document has one (one ticked entry at
    // most): an entry the state ticks that did not open keeps it while another plays in its stead.
    bool ticked = false;
    for (auto& d : m_documents)
        ticked = ticked || (d->adaptor && d->play);
    std::vector<GemvanePluginEntry> entries;
    entries.reserve(m_documents.size());
    for (auto& d : m_documents)
    {
        const bool play = d->play && (d->adaptor || !ticked);
        entries.push_back({d->path, play});
        ticked = ticked || play;
    }
    GemvanePluginAddEntries(*root, entries);
    return root;
}

void GemvanePluginDocuments::RestorePluginState(const juce::XmlElement& state, GemvanePluginClock::time_point deadline)
{
    if (!state.hasTagName("gemvanePluginSettings"))
        return;
    // A later state replaces what an earlier one still had to open.
    m_loader.Stop();
    m_pending.clear();
    GemvanePluginSelection before;
    DescribePlayingEditor(&before);
    // The state replaces the list: a document it names again stays as it is
    // (hosts apply the same state again on undo, compare and preset loads).
    std::vector<std::unique_ptr<Document>> previous = std::move(m_documents);
    m_documents.clear();
    m_ticked = nullptr;
    // The open ones only: a state may list many entries that never opened.
    std::vector<std::unique_ptr<Document>*> open;
    for (auto& d : previous)
        if (d->adaptor)
            open.push_back(&d);
    for (auto* child : state.getChildWithTagNameIterator("file"))
    {
        const std::string path = GemvanePluginEntryPath(*child);
        const bool play = child->getIntAttribute("play") != 0;
        auto same = std::find_if(open.begin(), open.end(), [&](const std::unique_ptr<Document>* d) {
            return *d && GemvanePluginPathNames((*d)->path, path);
        });
        if (same != open.end())
        {
            m_documents.push_back(std::move(**same));
            open.erase(same);
            if (play && !m_ticked)
                m_ticked = m_documents.back().get();
            continue;
        }
        // Empty: an editor's document never saved; it opens nothing.
        if (path.empty())
            continue;
        auto document = std::make_unique<Document>();
        document->path = path;
        document->play = play;  // a missing one's flag goes back as read
        document->pending = true;
        if (play && !m_ticked)
            m_ticked = document.get();
        m_documents.push_back(std::move(document));
    }
    // The documents it no longer names go first: their memory is the new ones' budget.
    for (auto& d : previous)
        if (d)
            Release(*d);
    previous.clear();
    // The entry the state ticks opens first, then the others in the state's order, up to the
    // entries a state opens (those open already count); the rest stay listed, unopened.
    size_t slots = kGemvaneMaxPluginStateFiles;
    for (auto& d : m_documents)
        if (!d->pending)
            slots -= slots > 0 ? 1 : 0;
    const bool tickedFirst = m_ticked && m_ticked->pending && slots > 0;
    if (tickedFirst)
    {
        m_pending.push_back(m_ticked);
        --slots;
    }
    size_t past = 0;
    for (auto& d : m_documents)
    {
        if (!d->pending || (tickedFirst && d.get() == m_ticked))
            continue;
        if (slots > 0)
        {
            m_pending.push_back(d.get());
            --slots;
            continue;
        }
        d->pending = false;
        d->why = kGemvanePluginPastLimit;
        ++past;
    }
    GemvanePluginRestore::LogPastLimit(past);
    if (m_ticked && m_ticked->adaptor)
        SetExclusivePlayFlag(m_ticked->Handle(), false);
    m_restore = std::make_unique<GemvanePluginRestore>(deadline);
    m_inHostCall = true;
    while (m_restore->InHostCall() && OpenNextPending())
        ;
    m_inHostCall = false;
    if (!m_pending.empty())
        m_loader.Start();
    TickFirstIfNone();
    // A document opened in the host's call plays while the transport runs, as one opened after it does.
    PlayIfSelectionChanged(before.editor);
}

bool GemvanePluginDocuments::OpensWhatPlays() const
{
    if (m_pending.empty())
        return false;
    if (m_ticked)
        return m_ticked->pending;
    return std::none_of(m_documents.begin(), m_documents.end(), [](const auto& d) { return d->adaptor != nullptr; });
}

void GemvanePluginDocuments::PlayIfSelectionChanged(Gemvane_FileEditorComponent* before)
{
    GemvanePluginSelection after;
    DescribePlayingEditor(&after);
    if (after.editor == before)
        return;
    // The processor's snapshot first: the request it takes must find the new selection.
    if (m_listener)
        m_listener->OnDocumentsOpened();
    m_request.store(kRestartRequest);
}

void GemvanePluginDocuments::TickFirstIfNone()
{
    // A ticked entry that did not open keeps the tick; the first open document plays in its stead.
    for (auto& d : m_documents)
        if (d->play)
            return;
    for (auto& d : m_documents)
        if (d->adaptor)
        {
            SetExclusivePlayFlag(d->Handle(), false);
            return;
        }
}

bool GemvanePluginDocuments::OpenNextPending()
{
    if (m_pending.empty() || !m_restore)
        return false;
    Document& document = *m_pending.front();
    m_pending.pop_front();
    document.pending = false;
    GemvanePluginSelection before;
    DescribePlayingEditor(&before);
    const bool play = document.play;
    const bool ticked = &document == m_ticked;
    if (Load(document, *m_restore, ticked))
    {
        // The entry the state ticks takes the tick; another, as a window's new
        // panel, is ticked when it is the only one, unless the state ticks
        // another entry (it plays meanwhile, unticked: the tick stays the user's).
        document.play = false;
        if (ticked)
            SetExclusivePlayFlag(document.Handle(), false);
        else if (!m_ticked)
            SetExclusivePlayFlag(document.Handle(), true);
    }
    else
        document.play = play;
    if (m_pending.empty())
    {
        TickFirstIfNone();
        m_restore.reset();
        m_bytes.Release();
        m_ticked = nullptr;
        size_t open = 0;
        for (auto& d : m_documents)
            open += d->adaptor ? 1 : 0;
        juce::Logger::writeToLog("gemvane: the plug-in's state has " + juce::String(static_cast<int>(open)) + " of its " +
                                 juce::String(static_cast<int>(m_documents.size())) + " documents open");
    }
    if (!m_inHostCall)
        PlayIfSelectionChanged(before.editor);
    return !m_pending.empty();
}

bool GemvanePluginDocuments::Open(const std::string& path)
{
    if (path.empty())
        return false;
    m_documents.push_back(std::make_unique<Document>());
    Document& document = *m_documents.back();
    document.path = path;
    GemvanePluginRestore alone(GemvanePluginClock::time_point::max());
    const bool loaded = Load(document, alone, false);
    m_bytes.Release();
    if (!loaded)
        return false;
    SetExclusivePlayFlag(document.Handle(), true);
    return true;
}

bool GemvanePluginDocuments::Load(Document& document, GemvanePluginRestore& restore, bool ticked)
{
    const std::string& path = document.path;
    // Kept, unplayed, when it does not load: a folder not mounted now (or a
    // path relative to a folder the host knows) must not lose the reference
    // at the next save. The look reads the file the load takes (its time is the load's).
    const auto began = GemvanePluginClock::now();
    const std::string refused = restore.Refuse(path, ticked, &m_bytes);
    if (!refused.empty())
    {
        document.why = refused;
        return false;
    }
    std::unique_ptr<GemvanePluginFileAdaptor> adaptor;
    size_t cost = 0;
    bool read = false;
    try
    {
        read = m_bytes.Size() > 0;
        if (read)
            cost = m_budget.Load(
                m_bytes.Size(),
                [&] {
                    adaptor.reset(GemvanePluginFileAdaptor::Load(m_sound, m_application, m_bytes.Data(),
                                                                 static_cast<int32_t>(m_bytes.Size())));
                    return adaptor != nullptr;
                },
                [&] { adaptor.reset(); });
    }
    catch (const std::bad_alloc&)
    {
        adaptor.reset();
        cost = 0;
    }
    if (!cost)
        adaptor.reset();
    if (!adaptor)
    {
        // Seen as a document a moment ago: one that went since is told as such.
        const char* why = m_budget.WasOverBudget() ? kGemvanePluginOverBudget
                          : read                   ? nullptr
                                                   : "could not be read";
        m_bytes.Clear();
        document.why = restore.Failed(path, why, began, ticked);
        return false;
    }
    m_bytes.Clear();
    document.why.clear();
    document.cost = cost;
    adaptor->GetFileAdaptor()->SetStreamObserver(this);
    document.midiOutput = RememberedOutput(adaptor->GetDocument());
    document.adaptor = std::move(adaptor);
    return true;
}

IGemvanePluginWindow* GemvanePluginDocumentsFactory::CreateWindow(VosContext* sound, KxContext* application)
{
    mountBuiltInSkin(application);
    mountBuiltInArchives(application);
    return new GemvanePluginDocuments(sound, application);
}

IGemvanePluginAdaptor* GemvanePluginDocumentsFactory::CreateAdaptor(KxContext* application)
{
    return new GemvanePluginFileAdaptor(Gemvane_FileAdaptor::Create(application));
}
