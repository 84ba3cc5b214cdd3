#include "plugin/GemvanePluginDocuments.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <juce_core/juce_core.h>

#include "composer/document/GemvaneLimits.h"
#include "composer/document/Gemvane_File.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "plugin/GemvanePluginFileAdaptor.h"
#include "plugin/GemvanePluginLimits.h"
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

// The bytes of a document file, empty when it is not a regular file (a state
// naming a pipe or a device must not block the host), cannot be read or is too large.
std::vector<uint8_t> ReadDocumentFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return bytes;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return bytes;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kGemvaneMaxStoredDocumentBytes)
        return bytes;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        bytes.clear();
    return bytes;
}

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

GemvanePluginDocuments::GemvanePluginDocuments(VosContext* sound, KxContext* application)
    : m_sound(sound), m_application(application)
{
    startTimer(kPollMs);
}

GemvanePluginDocuments::~GemvanePluginDocuments()
{
    stopTimer();
    for (auto& d : m_documents)
        Release(*d);
}

void GemvanePluginDocuments::Release(Document& document)
{
    if (!document.adaptor)
        return;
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
    auto root = std::make_unique<juce::XmlElement>("gemvanePluginSettings");
    root->setAttribute("pluginVersion", 1);
    for (auto& d : m_documents)
    {
        auto* file = root->createNewChildElement("file");
        file->setAttribute("path", juce::String::fromUTF8(d->path.c_str()));
        file->setAttribute("play", d->play ? 1 : 0);
    }
    return root;
}

void GemvanePluginDocuments::RestorePluginState(const juce::XmlElement& state)
{
    if (!state.hasTagName("gemvanePluginSettings"))
        return;
    // The state replaces the list: a document it names again stays as it is
    // (hosts apply the same state again on undo, compare and preset loads).
    std::vector<std::unique_ptr<Document>> previous = std::move(m_documents);
    m_documents.clear();
    int32_t files = 0;
    for (auto* child : state.getChildWithTagNameIterator("file"))
    {
        if (++files > kGemvaneMaxPluginStateFiles)
            break;
        const std::string path = child->getStringAttribute("path").toStdString();
        auto same = std::find_if(previous.begin(), previous.end(),
                                 [&](const std::unique_ptr<Document>& d) { return d && d->path == path; });
        if (same != previous.end() && (*same)->adaptor)
        {
            m_documents.push_back(std::move(*same));
            continue;
        }
        if (Open(path) || m_documents.empty() || m_documents.back()->path != path)
            continue;
        m_documents.back()->play = child->getIntAttribute("play") != 0;  // a missing one's flag goes back as read
    }
    for (auto& d : previous)
        if (d)
            Release(*d);
    bool ticked = false;
    for (auto& d : m_documents)
        ticked = ticked || (d->adaptor && d->play);
    if (!ticked)
        for (auto& d : m_documents)
            if (d->adaptor)
            {
                SetExclusivePlayFlag(d->Handle(), false);
                break;
            }
}

bool GemvanePluginDocuments::Open(const std::string& path)
{
    if (path.empty() || !juce::File::isAbsolutePath(juce::String::fromUTF8(path.c_str())))
        return false;
    const std::vector<uint8_t> bytes = ReadDocumentFile(path);
    std::unique_ptr<GemvanePluginFileAdaptor> adaptor(
        bytes.empty() ? nullptr
                      : GemvanePluginFileAdaptor::Load(m_sound, m_application, bytes.data(),
                                                       static_cast<int32_t>(bytes.size())));
    m_documents.push_back(std::make_unique<Document>());
    Document& document = *m_documents.back();
    document.path = path;
    if (!adaptor)
    {
        // Kept, unplayed: a folder not mounted now must not lose the reference at the next save.
        juce::Logger::writeToLog(juce::String("gemvane: cannot open ") + juce::String::fromUTF8(path.c_str()) +
                                 "; kept in the plug-in's state");
        return false;
    }
    adaptor->GetFileAdaptor()->SetStreamObserver(this);
    document.midiOutput = RememberedOutput(adaptor->GetDocument());
    document.adaptor = std::move(adaptor);
    SetExclusivePlayFlag(document.Handle(), true);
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
