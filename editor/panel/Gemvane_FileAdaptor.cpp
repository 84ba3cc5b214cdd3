/*
 * Plays, stops and writes one composer document, joining its player with the MIDI side held in
 * m_playerAdaptor. A new adaptor has an empty document of its own and no player, so Play returns
 * false; Bind replaces that document with the one inside a player. Play remembers its arguments,
 * then starts the internal player, the MIDI side or both, depending on the device names and the
 * sync flag. Events the player reports come in through OnMidiEvents and go to the forward observer
 * or the outgoing MIDI queue.
 */
#include "editor/panel/Gemvane_FileAdaptor.h"

#include <cstring>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/KxTempoSync.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/playback/IMidiSyncListener.h"
#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"

// StartInternalPlayer hands this to the document together with the context given to
// SetMidiRecording. The cast is unchecked, so that context must have been a
// Gemvane_FileEditorComponent pointer when it became void*.
void OnMidiRecorded(void* panel, const uint8_t* data, size_t length)
{
    if (panel != nullptr) static_cast<Gemvane_FileEditorComponent*>(panel)->QueueRecordedMidi(data, length);
}

namespace
{
// Turns null into an empty text, so the names can be compared and copied without a test at each
// use.
const char* Text(const char* name)
{
    return name != nullptr ? name : "";
}
}  // namespace

Gemvane_FileAdaptor* Gemvane_FileAdaptor::Create(KxContext* context)
{
    return new Gemvane_FileAdaptor(context);
}

Gemvane_FileAdaptor::Gemvane_FileAdaptor(KxContext* context)
    : m_context(context), m_document(new Gemvane_File(context, "", 0)), m_playerAdaptor(this)
{
}

Gemvane_FileAdaptor::~Gemvane_FileAdaptor()
{
    // The MIDI thread reads the document: it goes first.
    m_playerAdaptor.Stop();
    // With a player the document is the one of its composer node and is not deleted here; only the
    // adaptor's own document is.
    if (m_player != nullptr)
    {
        // The observer record is a member of this object, so the player must let go of it before
        // the object ends, even if others still hold the player.
        m_player->SetEventObserver(nullptr);
        m_player->Stop();
        m_player->Release();
    }
    else
    {
        delete m_document;
    }
}

// Binds the adaptor to a player and its document. Every check comes before the first change, so a
// false leaves the adaptor as it was. No reference is added, yet the destructor and a later Bind
// release one: on success the caller's reference passes to the adaptor.
bool Gemvane_FileAdaptor::Bind(Gemvane_FileAdaptor* adaptor, VosAppLibGenericStreamAom* player)
{
    if (adaptor == nullptr || player == nullptr) return false;
    VosFxP* node = player->GetComposerNode();
    // The name is what makes the static_cast below valid, as the node comes as a plain VosFxP.
    if (node == nullptr || std::strcmp(node->GetName(), "FxPGemvane") != 0) return false;
    auto* composer = static_cast<FxPGemvane*>(node);
    if (composer->GetDocument() == nullptr) return false;
    if (adaptor->m_player != nullptr)
    {
        adaptor->m_playerAdaptor.Stop();
        adaptor->m_player->SetEventObserver(nullptr);
        adaptor->m_player->Stop();
        adaptor->m_player->Release();
        adaptor->m_player = nullptr;
    }
    adaptor->m_observerRecord = VosMomObserverRecord{player, adaptor};
    player->SetEventObserver(&adaptor->m_observerRecord);
    // m_composerNode is null only until the first Bind, so this deletes the document made by the
    // constructor, and does so once. On a later Bind m_document came from the previous player and
    // must not be deleted here.
    if (adaptor->m_player == nullptr && adaptor->m_document != nullptr && adaptor->m_composerNode == nullptr)
        delete adaptor->m_document;
    adaptor->m_player = player;
    adaptor->m_composerNode = composer;
    adaptor->m_document = composer->GetDocument();
    adaptor->m_synthContainer = player->GetSynthContainer();
    adaptor->m_playing = false;
    return true;
}

void Gemvane_FileAdaptor::OnMidiEvents(const VosMomEvent* events)
{
    // Loaded once, so the test and the call use the same pointer even if Play stores another
    // meanwhile.
    if (IMomMidiEventObserver* forward = m_forwardObserver.load())
    {
        forward->OnMidiEvents(events);
        return;
    }
    // Without a forward observer the linked list is queued event by event for the MIDI output.
    for (const VosMomEvent* event = events; event != nullptr; event = event->next)
        m_playerAdaptor.QueueOutgoing(event);
}

Gemvane_File* Gemvane_FileAdaptor::GetDocument()
{
    return m_document;
}

bool Gemvane_FileAdaptor::WriteDocument(KxStream* stream)
{
    if (stream == nullptr || m_document == nullptr) return false;
    bool written = false;
    // The text is built in memory first, so a failing WriteShareText puts nothing into the
    // caller's stream. An empty text or a short write also counts as failure. The copied bytes
    // belong to this method and are freed here.
    if (KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0))
    {
        if (m_document->WriteShareText(memory))
        {
            int32_t length = 0;
            char* bytes = memory->CopyContents(&length);
            written = bytes != nullptr && length > 0 && stream->Write(bytes, length) == length;
            KxFree(bytes);
        }
        memory->Release();
    }
    stream->Flush();
    return written;
}

// Goes through memory as WriteDocument does, but needs a player and flushes only when there were
// bytes to write.
bool Gemvane_FileAdaptor::WriteSynthContainer(KxStream* stream)
{
    if (stream == nullptr || m_player == nullptr) return false;
    KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
    if (memory == nullptr) return false;
    bool written = false;
    if (m_player->WriteSynthContainer(memory))
    {
        int32_t length = 0;
        char* bytes = memory->CopyContents(&length);
        if (bytes != nullptr && length > 0)
        {
            written = stream->Write(bytes, length) == length;
            stream->Flush();
        }
        KxFree(bytes);
    }
    memory->Release();
    return written;
}

void Gemvane_FileAdaptor::SetStreamObserver(VosGenericStreamEndObserver* observer)
{
    // Play hands it to the stream, so a change made during playback counts from the next Play.
    m_streamObserver = observer;
}

void Gemvane_FileAdaptor::SetPreferenceData(GemvanePreferenceData* data)
{
    m_preferences = data;
    m_playerAdaptor.SetPreferenceData(data);
}

bool Gemvane_FileAdaptor::PlayAgain()
{
    const PlayArguments last = m_last;
    return Play(last.output.GetText(), last.forwardObserver, last.input.GetText(), last.feedback, last.listen,
                last.sync, last.midiThreadSuppressed);
}

bool Gemvane_FileAdaptor::IsExternal(const char* outputName, const char* inputName)
{
    // One real device name is enough: no output with a named input is external, while kNone and
    // kPipeline in any pairing are not.
    auto named = [](const char* name) {
        return std::strcmp(Text(name), kNone) != 0 && std::strcmp(Text(name), kPipeline) != 0;
    };
    return named(outputName) || named(inputName);
}

bool Gemvane_FileAdaptor::Play(const char* outputName, IMomMidiEventObserver* forwardObserver,
                               const char* inputName, NoteEventFeedbackListener* feedback, bool listen, bool sync,
                               bool midiThreadSuppressed)
{
    // The names may be the remembered ones: copy before storing.
    const KxString output(Text(outputName));
    const KxString input(Text(inputName));
    // Remembered before the player is tested, so PlayAgain can repeat a Play that came too early
    // once Bind has supplied a player.
    m_last.output.Assign(output.GetText());
    m_last.forwardObserver = forwardObserver;
    m_last.input.Assign(input.GetText());
    m_last.feedback = feedback;
    m_last.listen = listen;
    m_last.sync = sync;
    m_last.midiThreadSuppressed = midiThreadSuppressed;
    m_forwardObserver.store(forwardObserver);
    if (m_player == nullptr) return false;

    if (m_context != nullptr && m_context->GetTempoSync() != nullptr) m_context->GetTempoSync()->Begin(false);
    m_currentOutput.Assign(output.GetText());
    m_currentInput.Assign(input.GetText());
    m_feedback = feedback;
    if (m_player->GetStream() != nullptr) m_player->GetStream()->SetEndObserver(m_streamObserver);
    m_composerNode->SetNoteFeedbackObserver(feedback);
    // Depends on the names alone, so it stays true for an external device even when the MIDI
    // thread is suppressed.
    m_externalRouting = IsExternal(output.GetText(), input.GetText());
    SetListenToMidiInput(listen);

    // Following an outside clock needs an input that can send it: without
    // one (no device of that name, or it does not open) the internal player
    // starts now rather than wait for a Start that cannot come.
    const bool external = m_externalRouting && !midiThreadSuppressed;
    const bool waitsForClock = external && sync && MidiInputOutputAdaptor::InputExists(input.GetText());
    if (!waitsForClock) StartInternalPlayer();
    if (external)
    {
        m_playerAdaptor.Start(output.GetText(), input.GetText(), listen, sync);
        // The input exists but Start did not end up following its clock, so the player held back
        // above starts after all.
        if (waitsForClock && !m_playerAdaptor.GetMetronome().IsSyncedToMidiClock()) StartInternalPlayer();
    }
    return true;
}

void Gemvane_FileAdaptor::StartInternalPlayer()
{
    // The recording settings reach the document only here. SetMidiRecording must therefore come
    // before the start it is meant for.
    m_document->SetMidiRecording(m_recording, &OnMidiRecorded, m_recordingContext);
    m_player->Play(0, 0);
    m_playing = true;
}

bool Gemvane_FileAdaptor::PlayInternal()
{
    if (m_player == nullptr) return false;
    const KxString output(m_currentOutput.GetText());
    const KxString input(m_currentInput.GetText());
    // Keeps the current routing, but with sync false and the MIDI thread suppressed: Play then has
    // no clock to wait for, starts the internal player at once and leaves m_playerAdaptor running
    // as it is.
    return Play(output.GetText(), m_forwardObserver.load(), input.GetText(), m_feedback, m_listen, false, true);
}

// Does not test m_player; Stop and Halt do so before they call it. The reset is the counterpart of
// the tempo sync's Begin in Play.
void Gemvane_FileAdaptor::HaltPlayer()
{
    m_player->Stop();
    if (m_context != nullptr && m_context->GetTempoSync() != nullptr) m_context->GetTempoSync()->Reset();
}

void Gemvane_FileAdaptor::Stop()
{
    if (m_player == nullptr) return;
    HaltPlayer();
    m_playing = false;
    m_playerAdaptor.Stop();
}

// Silences the player and the MIDI side like Stop but leaves m_playing alone, so IsPlaying answers
// as before.
void Gemvane_FileAdaptor::Halt()
{
    if (m_player == nullptr) return;
    HaltPlayer();
    m_playerAdaptor.Stop();
}

double Gemvane_FileAdaptor::GetTempo()
{
    // This is the tempo of the MIDI side's metronome, not one read from the document, so it needs
    // no player.
    return m_playerAdaptor.GetMetronome().GetTempo();
}

void Gemvane_FileAdaptor::SetTempo(double beatsPerMinute)
{
    m_playerAdaptor.GetMetronome().SetTempo(beatsPerMinute);
}

void Gemvane_FileAdaptor::SetPulsesPerBeat(double pulses)
{
    m_playerAdaptor.GetMetronome().SetPulsesPerBeat(pulses);
}

bool Gemvane_FileAdaptor::IsSyncedToMidiClock()
{
    return m_playerAdaptor.GetMetronome().IsSyncedToMidiClock();
}

void Gemvane_FileAdaptor::SetSylbrinSounds(bool on)
{
    // Mutes by volume, so the player keeps running. The choice is not stored: a player bound later
    // needs the call again.
    if (m_player != nullptr) m_player->SetVolume(on ? 127 : 0);
}

void Gemvane_FileAdaptor::SetListenToMidiInput(bool on)
{
    // Kept as well as passed on, because PlayInternal hands it to Play again.
    m_listen = on;
    m_playerAdaptor.SetListen(on);
}

void Gemvane_FileAdaptor::SetMidiSyncListener(IMidiSyncListener* listener)
{
    m_playerAdaptor.SetMidiSyncListener(listener);
}

bool Gemvane_FileAdaptor::IsInSynthContainer()
{
    VosMomMidifileMeta* inner = m_player != nullptr ? m_player->GetInnerModule() : nullptr;
    return inner != nullptr && inner->GetKind() == 1;
}

void Gemvane_FileAdaptor::SetMidiRecording(bool on, void* context)
{
    m_recording = on;
    m_recordingContext = context;
}

bool Gemvane_FileAdaptor::IsPlaying()
{
    // Set when the internal player starts, so a first Play that waits for an outside clock does
    // not yet count as playing.
    return m_playing;
}

VosMomMidifileMeta* Gemvane_FileAdaptor::GetSynthContainer()
{
    // The container as it was at Bind; the player is not asked again.
    return m_synthContainer;
}

KxSampleSynthModel* Gemvane_FileAdaptor::GetSynthModel()
{
    VosMomMidifileMeta* container = GetSynthContainer();
    return container != nullptr ? static_cast<KxSampleSynthModel*>(container->GetSynthModel()) : nullptr;
}

void Gemvane_FileAdaptor::Poll()
{
    if (m_player != nullptr) m_player->Poll();
}
