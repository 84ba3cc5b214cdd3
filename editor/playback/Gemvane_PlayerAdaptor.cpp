/*
 * Runs the MIDI side of one document's playback. Start ends the previous run, opens the devices,
 * takes the tempo from the running composer and starts the metronome before the thread that uses
 * it; Stop ends the thread before it closes the devices. Outgoing events pass through
 * QueueOutgoing to the MIDI adaptor.
 */
#include "editor/playback/Gemvane_PlayerAdaptor.h"

#include <cstring>

#include "composer/document/Gemvane_File.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/PlayingFile.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/prefs/GemvanePreferenceData.h"
#include "sound/modules/VosMomTypes.h"

Gemvane_PlayerAdaptor::Gemvane_PlayerAdaptor(Gemvane_FileAdaptor* owner) : m_owner(owner), m_midi(owner)
{
    // The adaptor keeps pointers to both members. They are declared before m_midi, so they are
    // destroyed after it.
    m_midi.SetMetronome(&m_metronome);
    m_midi.SetOutputLock(&m_outputLock);
}

Gemvane_PlayerAdaptor::~Gemvane_PlayerAdaptor()
{
    Stop();
}

bool Gemvane_PlayerAdaptor::Start(const char* outputName, const char* inputName, bool listen, bool sync)
{
    Stop();
    m_midi.SetInterval(m_preferences != nullptr ? m_preferences->GetTimerMs()
                                                : MidiInputOutputAdaptor::kDefaultIntervalMs);
    m_midi.SetListen(listen);
    m_midi.OpenInput(inputName);
    // Only an open input can send the clock that a synced play follows.
    const bool synced = sync && m_midi.IsInputOpen();
    if (Gemvane_File* document = m_owner != nullptr ? m_owner->GetDocument() : nullptr)
    {
        double tempo = 0;
        document->Lock();
        PlayingFile* playing = document->GetPlayingFile();
        Composer* composer = playing != nullptr ? playing->GetComposer() : nullptr;
        if (composer != nullptr && composer->GetPiece() != nullptr) tempo = composer->GetPiece()->GetTempo();
        document->Unlock();
        // Zero means that no piece was running; m_tempo and the metronome then keep their earlier
        // tempo.
        if (tempo > 0)
        {
            m_tempo = tempo;
            m_metronome.SetTempo(tempo);
        }
    }
    const bool forced = outputName != nullptr && std::strcmp(outputName, MidiInputOutputAdaptor::kForceName) == 0;
    if (!forced) m_midi.OpenOutput(outputName);
    m_midi.ClearQueues();
    m_midi.ClearOutgoing();
    if (!forced) m_midi.SendPanic();
    m_metronome.Start(synced);
    m_midi.Start();
    return true;
}

void Gemvane_PlayerAdaptor::Stop()
{
    // When the MIDI thread itself calls Stop, waiting would mean waiting for its own end, so the
    // wait is skipped.
    if (m_midi.isThreadRunning() && juce::Thread::getCurrentThread() != &m_midi) m_midi.StopAndWait(kStopWaitMs);
    m_midi.CloseOutput();
    m_midi.CloseInput();
    m_metronome.Stop();
}

void Gemvane_PlayerAdaptor::QueueOutgoing(const VosMomEvent* event)
{
    // Longer events (system exclusive, configuration) carry no short message.
    if (event == nullptr || event->length < 1 || event->length > 4) return;
    m_midi.QueueOutgoing(event->Bytes());
}
