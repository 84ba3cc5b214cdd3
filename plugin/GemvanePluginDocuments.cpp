#include "plugin/GemvanePluginDocuments.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <juce_core/juce_core.h>

#include "composer/document/GemvaneLimits.h"
#include "composer/document/Gemvane_File.h"
#include "plugin/GemvanePluginLimits.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/VosContext.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"

namespace {

constexpr const char* kPipeline = "Sequencer MIDI pipeline";
// The player's value key that names the MIDI observer record.
constexpr int32_t kObserverKey = 35;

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

GemvanePluginDocumentAdaptor::GemvanePluginDocumentAdaptor(VosContext* sound, const std::vector<uint8_t>& bytes)
{
    if (sound && !bytes.empty())
        m_player = VosLoadGemvaneDocument(sound, bytes.data(), static_cast<int32_t>(bytes.size()));
}

GemvanePluginDocumentAdaptor::~GemvanePluginDocumentAdaptor()
{
    if (m_player)
    {
        m_player->Stop();
        m_player->Release();
    }
}

Gemvane_File* GemvanePluginDocumentAdaptor::GetDocument()
{
    auto* node = m_player ? static_cast<FxPGemvane*>(m_player->GetComposerNode()) : nullptr;
    return node ? node->GetDocument() : nullptr;
}

bool GemvanePluginDocumentAdaptor::Play(const char*, IMomMidiEventObserver* observer, const char*,
                                      NoteEventFeedbackListener*, bool)
{
    if (!m_player)
        return false;
    m_record = VosMomObserverRecord{m_player, observer};
    m_player->SetPlayerValue(kObserverKey, reinterpret_cast<intptr_t>(observer ? &m_record : nullptr));
    m_player->PlayFromStart(0);
    return true;
}

void GemvanePluginDocumentAdaptor::Stop()
{
    if (m_player)
        m_player->Stop();
}

void GemvanePluginDocumentAdaptor::SetTempo(double) {}

GemvanePluginDocuments::GemvanePluginDocuments(VosContext* sound) : m_sound(sound) {}

GemvanePluginDocuments::~GemvanePluginDocuments() = default;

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
    auto adaptor = std::make_unique<GemvanePluginDocumentAdaptor>(m_sound, ReadDocumentFile(path));
    if (!adaptor->IsLoaded())
    {
        juce::Logger::writeToLog(juce::String("gemvane: cannot open ") + juce::String::fromUTF8(path.c_str()));
        return;
    }
    m_documents.push_back(std::make_unique<Document>());
    m_documents.back()->path = path;
    m_documents.back()->adaptor = std::move(adaptor);
    SetExclusivePlayFlag(m_documents.back()->Handle(), true);
}

IGemvanePluginWindow* GemvanePluginDocumentsFactory::CreateWindow(VosContext* sound, KxContext* application)
{
    mountBuiltInSkin(application);
    mountBuiltInArchives(application);
    return new GemvanePluginDocuments(sound);
}

IGemvanePluginAdaptor* GemvanePluginDocumentsFactory::CreateAdaptor(KxContext*)
{
    return new GemvanePluginDocumentAdaptor(nullptr, {});
}
