/*
 * Wraps one Gemvane_FileAdaptor so that the processor can play it through IGemvanePluginAdaptor.
 * Load turns document bytes into a player bound to a new adaptor, and most other calls pass
 * straight to that adaptor or its player. Play also looks up the synthesizer behind the player's
 * MIDI output, which GetEventFrame and DropWhatWasAhead then use until Stop clears it. A restart
 * can be split instead: Prepare, then StartPrepared, with Silence ending the sound ahead of a
 * later Stop.
 */
#include "plugin/GemvanePluginFileAdaptor.h"

#include <memory>

#include "composer/document/Gemvane_File.h"
#include "composer/runtime/PlayingFile.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/output/AomSession.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/VosMomRSoftDls1.h"

GemvanePluginFileAdaptor::GemvanePluginFileAdaptor(Gemvane_FileAdaptor* adaptor, bool owned)
    : m_adaptor(adaptor), m_owned(owned)
{
}

GemvanePluginFileAdaptor::~GemvanePluginFileAdaptor()
{
    // A borrowed adaptor is left to its panel; after Adopt it is deleted here.
    if (m_owned)
        delete m_adaptor;
}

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
        // The player did not pass to the adaptor, so it is released by hand; the unique_ptr
        // deletes the unbound adaptor on return.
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
    const bool played = m_adaptor->Play(outputName, observer, inputName, feedback, listen, false, false);
    VosAppLibGenericStreamAom* player = m_adaptor->GetPlayer();
    VosMomMidifilePlayer* midi = player ? player->GetPlayer() : nullptr;
    // Looked up after each Play, even one that returned false, so pointers from an earlier run are
    // replaced; both become null when there is no player.
    m_engine = midi ? VosMomRSoftDls1::EngineOf(midi->GetOutput()) : nullptr;
    m_synth = midi ? VosMomRSoftDls1::ModuleOf(midi->GetOutput()) : nullptr;
    return played;
}

bool GemvanePluginFileAdaptor::Prepare(const char* outputName, IMomMidiEventObserver* observer, const char* inputName,
                                       NoteEventFeedbackListener* feedback, bool listen)
{
    VosAppLibGenericStreamAom* player = m_adaptor->GetPlayer();
    if (!player)
        return false;
    // The hold must be set before Play, which would otherwise start the output at once. Going
    // through this class's Play also fills m_engine and m_synth for the prepared run.
    player->HoldOutput(true);
    const bool played = Play(outputName, observer, inputName, feedback, listen);
    player->HoldOutput(false);
    return played;
}

void GemvanePluginFileAdaptor::StartPrepared()
{
    if (VosAppLibGenericStreamAom* player = m_adaptor->GetPlayer())
        player->StartOutput();
}

void GemvanePluginFileAdaptor::Silence()
{
    // Stops just the output buffer and does nothing without a session or buffer; the playing state
    // stays until Stop.
    if (VosAppLibGenericStreamAom* player = m_adaptor->GetPlayer())
        if (player->GetSession() && player->GetBuffer())
            AomClientStopBuffer(player->GetSession(), player->GetBuffer());
}

int32_t GemvanePluginFileAdaptor::GetEventFrame()
{
    return m_engine ? m_engine->GetDispatchFrame() : 0;
}

void GemvanePluginFileAdaptor::DropWhatWasAhead()
{
    if (m_synth)
        m_synth->DropWhatWasAhead();
}

void GemvanePluginFileAdaptor::Stop()
{
    // Forgotten before the adaptor stops, so that from here GetEventFrame answers 0 and
    // DropWhatWasAhead does nothing.
    m_engine = nullptr;
    m_synth = nullptr;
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

void GemvanePluginFileAdaptor::ReleaseEditor()
{
    m_adaptor->SetStreamObserver(nullptr);
    m_adaptor->SetMidiSyncListener(nullptr);
    m_adaptor->SetRecordMidi(false, nullptr);
    if (VosAppLibGenericStreamAom* player = m_adaptor->GetPlayer())
        if (player->GetStream())
            player->GetStream()->SetEndObserver(nullptr);
    // A recording reports to the editor when it ends: end it while the editor exists.
    Gemvane_File* document = m_adaptor->GetDocument();
    // Playback that is not recording goes on without the editor.
    PlayingFile* playing = document ? document->GetPlayingFile() : nullptr;
    if (playing && playing->IsRecording())
        m_adaptor->Stop();
}
