#include "plugin/GemvanePluginDocuments.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <juce_core/juce_core.h>

#include "composer/document/GemvaneLimits.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "plugin/GemvanePluginFileAdaptor.h"
#include "plugin/GemvanePluginLimits.h"
#include "resources/GemvaneMountArchives.h"

namespace {

constexpr const char* kPipeline = "Sequencer MIDI pipeline";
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

}  // namespace

GemvanePluginDocuments::GemvanePluginDocuments(VosContext* sound, KxContext* application)
    : m_sound(sound), m_application(application)
{
    startTimer(kPollMs);
}

GemvanePluginDocuments::~GemvanePluginDocuments()
{
    stopTimer();
}

void GemvanePluginDocuments::OnStreamEnded()
{
    m_request.store(kRestartRequest);
}

void GemvanePluginDocuments::timerCallback()
{
    for (auto& d : m_documents)
        d->adaptor->GetFileAdaptor()->Poll();
}

void GemvanePluginDocuments::DescribePlayingEditor(GemvanePluginSelection* s)
{
    *s = GemvanePluginSelection();
    Document* chosen = nullptr;
    for (auto& d : m_documents)
        if (d->play)
        {
            chosen = d.get();
            break;
        }
    if (!chosen && !m_documents.empty())
        chosen = m_documents.front().get();
    if (!chosen)
        return;
    s->editor = chosen->Handle();
    s->adaptor = chosen->adaptor.get();
    std::strncpy(s->midiOutputName, kPipeline, sizeof s->midiOutputName - 1);
    std::strncpy(s->midiInputName, kPipeline, sizeof s->midiInputName - 1);
}

void GemvanePluginDocuments::SetExclusivePlayFlag(Gemvane_FileEditorComponent* editor, bool onlyIfSingle)
{
    if (onlyIfSingle && m_documents.size() != 1)
        return;
    for (auto& d : m_documents)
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
    int32_t files = 0;
    for (auto* child : state.getChildWithTagNameIterator("file"))
    {
        if (++files > kGemvaneMaxPluginStateFiles)
            break;
        Open(child->getStringAttribute("path").toStdString());
    }
}

void GemvanePluginDocuments::Open(const std::string& path)
{
    if (path.empty() || !juce::File::isAbsolutePath(juce::String::fromUTF8(path.c_str())))
        return;
    const std::vector<uint8_t> bytes = ReadDocumentFile(path);
    std::unique_ptr<GemvanePluginFileAdaptor> adaptor(
        bytes.empty() ? nullptr
                      : GemvanePluginFileAdaptor::Load(m_sound, m_application, bytes.data(),
                                                       static_cast<int32_t>(bytes.size())));
    if (!adaptor)
    {
        juce::Logger::writeToLog(juce::String("gemvane: cannot open ") + juce::String::fromUTF8(path.c_str()));
        return;
    }
    adaptor->GetFileAdaptor()->SetStreamObserver(this);
    m_documents.push_back(std::make_unique<Document>());
    m_documents.back()->path = path;
    m_documents.back()->adaptor = std::move(adaptor);
    SetExclusivePlayFlag(m_documents.back()->Handle(), true);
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
