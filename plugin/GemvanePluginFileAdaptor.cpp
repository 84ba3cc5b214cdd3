#include "plugin/GemvanePluginFileAdaptor.h"

#include "editor/panel/Gemvane_FileAdaptor.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"

GemvanePluginFileAdaptor::GemvanePluginFileAdaptor(Gemvane_FileAdaptor* adaptor) : m_adaptor(adaptor) {}

GemvanePluginFileAdaptor::~GemvanePluginFileAdaptor() = default;

GemvanePluginFileAdaptor* GemvanePluginFileAdaptor::Load(VosContext* sound, KxContext* application,
                                                         const uint8_t* bytes, int32_t size)
{
    if (!sound || !bytes || size <= 0)
        return nullptr;
    VosAppLibGenericStreamAom* player = VosMomMidifileMetaVrd::LoadGemvaneDocument(sound, bytes, size);
    if (!player)
        return nullptr;
    std::unique_ptr<Gemvane_FileAdaptor> adaptor(Gemvane_FileAdaptor::Create(application));
    if (!Gemvane_FileAdaptor::Bind(adaptor.get(), player))
    {
        player->Release();
        return nullptr;
    }
    return new GemvanePluginFileAdaptor(adaptor.release());
}

Gemvane_File* GemvanePluginFileAdaptor::GetDocument()
{
    return m_adaptor->GetDocument();
}

bool GemvanePluginFileAdaptor::Play(const char* outputName, IMomMidiEventObserver* observer, const char* inputName,
                                    NoteEventFeedbackListener* feedback, bool listen)
{
    return m_adaptor->Play(outputName, observer, inputName, feedback, listen, false, false);
}

void GemvanePluginFileAdaptor::Stop()
{
    m_adaptor->Stop();
}

void GemvanePluginFileAdaptor::SetTempo(double beatsPerMinute)
{
    m_adaptor->SetTempo(beatsPerMinute);
}

void GemvanePluginFileAdaptor::SetTicksPerBeat(double ticks)
{
    m_adaptor->SetTicksPerBeat(ticks);
}

void GemvanePluginFileAdaptor::SetRecordMidi(bool record, Gemvane_FileEditorComponent* editor)
{
    m_adaptor->SetRecordMidi(record, editor);
}
