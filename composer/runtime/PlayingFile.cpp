/*
 * Runs the playback of one document: Start prepares the output list, composer and recording,
 * Advance composes block by block, and Stop takes everything down and delivers the recording.
 * Events made outside a tick wait in the output list until Advance, Rewind, EndAt or Stop moves
 * them into the caller's list. Once the piece end is reached the state leaves kPlaying, and later
 * calls of Advance still hand over queued events but compose nothing until Start is called again.
 * Going back in time replaces the composer instead of winding it back.
 */
#include "composer/runtime/PlayingFile.h"

#include "base/KxMidiEventList.h"
#include "composer/core/ZnTime.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/MidiFileWriter.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/ZnRecording.h"

PlayingFile::PlayingFile(Gemvane_File* document) : m_document(document), m_writer(new MidiFileWriter())
{
    m_controllerListeners.SetOwnsElements(false);
    m_noteListeners.SetOwnsElements(false);
    for (bool& flag : m_listeningEmitters)
        flag = false;
}

PlayingFile::~PlayingFile()
{
    // Without a list the queued events are dropped, but a running recording is still finished and
    // its callback called, so the callback data must still be valid here.
    Stop(nullptr);
    delete m_composer; // only when Stop could not (it always can; kept for safety)
    m_composer = nullptr;
    // Must come after Stop, which writes the recording through it.
    delete m_writer;
}

void PlayingFile::Start(bool record, ZnRecordingCallback callback, void* data)
{
    // A null callback turns recording off for this run but leaves an earlier callback and its data
    // stored.
    if (callback) {
        m_callback = callback;
        m_callbackData = data;
    } else {
        record = false;
    }
    m_lastTime = 0;
    m_lastEnd = 0;
    // Events still queued in an earlier list go with it and cannot sound in the new run.
    delete m_outputList;
    m_outputList = new KxMidiEventList();
    if (!m_composer)
        new Composer(this, 0); // registers itself as this file's composer

    if (record) {
        m_recording = ZnCreateRecordingStream();
        if (m_recording && m_composer) {
            const int64_t ppq = m_composer->GetPulsesPerBeat();
            const Piece* piece = m_composer->GetPiece();
            // The writer takes whole beats per minute, so a tempo of 121.7 starts the file at 121.
            const int32_t bpm = piece ? static_cast<int32_t>(piece->GetTempo()) : 60;
            m_writer->Begin(static_cast<int32_t>(ppq), m_recording, 4, 4, bpm);
            TKxElementListIterator<Voice> it(m_composer->GetVoices());
            while (Voice* voice = it.Next()) {
                // The channel selects the track to name, so voices without a real channel are
                // passed over.
                if (MidiChannelPool::IsChannel(voice->m_channel) && voice->GetInstance())
                    m_writer->SetTrackName(voice->m_channel, voice->GetInstance()->GetName());
            }
        }
    } else if (m_recording) {
        // Write comes first because the writer has only borrowed the stream that is deleted next.
        m_writer->Write();
        ZnDeleteRecordingStream(m_recording);
        m_recording = nullptr;
    }
    m_state = kPlaying;
}

void PlayingFile::Rewind(int64_t barStart, int64_t blockStart, KxMidiEventList* events)
{
    if (m_document)
        m_document->Lock();
    // Both lists are emptied before the notes are sent off, so events from the old position are
    // dropped and the new note-offs are kept.
    if (m_outputList)
        m_outputList->Clear();
    if (events)
        events->Clear();
    const int64_t ppq = m_composer->GetPulsesPerBeat();
    m_composer->SetStartTicks(ZnToTicks(ppq, blockStart));
    m_composer->SetControllerStepTime(blockStart);
    TKxElementListIterator<Voice> it(m_composer->GetVoices());
    while (Voice* voice = it.Next())
        voice->ResetSlotTimes(blockStart - 1, m_composer->GetStartTicks());
    // Without a list nothing will be delivered later, so the flag stays false and the note-offs
    // can be recorded at once.
    m_recordingOnDelivery = events != nullptr;
    m_composer->AllNotesOff(true, true);
    m_recordingOnDelivery = false;
    if (m_outputList && events)
        m_outputList->MoveAllTo(*events);
    delete m_composer;
    m_composer = nullptr;
    // Registers itself as in Start. It begins at the bar, which may lie before the block, and
    // Advance then composes from blockStart.
    new Composer(this, barStart);
    if (m_document)
        m_document->Unlock();
}

void PlayingFile::Advance(int64_t barStart, int64_t blockStart, int64_t blockEnd, KxMidiEventList* events,
                          bool rewindAllowed, bool listeningInput)
{
    if (!m_composer)
        return;
    // Only a step back rewinds; a jump forward carries on with the same composer. This is the one
    // use of barStart.
    if (rewindAllowed && blockStart < m_lastTime)
        Rewind(barStart, blockStart, events);
    if (!m_composer)
        return;
    m_lastTime = blockStart;
    m_lastEnd = blockEnd;
    if (m_outputList && events)
        m_outputList->MoveAllTo(*events);
    if (m_state != kPlaying)
        return;

    // Takes at most two passes: the piece end, then the gap end if it falls in the same block. For
    // a block 0 to 1000 with piece end 600 and gap end 800, the first pass ticks to 599 and calls
    // EndAt(600), the second only calls EndAt(800). With a gap end of 2000 the second pass returns
    // at once.
    for (;;) {
        int64_t boundary;
        bool gapFollows = false;
        if (m_state == kPlaying) {
            boundary = m_composer->GetPieceEnd();
            gapFollows = boundary < m_composer->GetGapEnd();
        } else {
            boundary = m_composer->GetGapEnd();
        }
        const int64_t limit = blockEnd < boundary ? blockEnd : boundary;
        if (m_state == kPlaying) {
            const int64_t pieceEnd = m_composer->GetPieceEnd();
            // Keeps the tick short of the piece end: for a block 3600 to 4000 and a piece end of
            // 3840 it runs to 3839.
            const int64_t to = limit >= pieceEnd ? pieceEnd - 1 : limit;
            if (m_document)
                m_document->Lock();
            m_composer->Tick(blockStart, to, events, listeningInput);
            if (m_document)
                m_document->Unlock();
        }
        // An end exactly at blockEnd is handled now and not left to the next block.
        if (boundary > blockEnd)
            return;
        m_state = kEnded;
        EndAt(boundary, events);
        if (!gapFollows || blockEnd <= blockStart)
            return;
        blockStart = limit;
    }
}

void PlayingFile::EndAt(int64_t end, KxMidiEventList* events)
{
    if (m_document)
        m_document->Lock();
    m_recordingOnDelivery = events != nullptr;
    m_composer->AllNotesOff(false, true);
    m_recordingOnDelivery = false;
    // The note-offs go out in this block, and nothing composed sounds past the end:
    // note-ons after it are cancelled and later note-offs are moved to it.
    if (m_outputList && events)
        m_outputList->MoveAllTo(*events);
    if (events) {
        // Times change below, so the events are taken out and inserted again by time instead of
        // being edited in place, which could break the order.
        kx_midi_event* chain = events->TakeEventsUntil(-1);
        while (chain) {
            // Read before the event is inserted, since it is unlinked here and then belongs to the
            // list again.
            kx_midi_event* next = chain->next;
            chain->next = nullptr;
            // The mask drops the channel, so 0x93 counts as 0x90. A note-on with velocity 0 acts
            // as a note-off and is therefore moved, not cancelled.
            const int kind = chain->message[0] & 0xF0;
            // A note-on at the end itself could only sound past it.
            if (chain->time >= end && kind == 0x90 && chain->message[2] != 0)
                chain->cancelled = 1;
            if (chain->time > end)
                chain->time = end;
            events->InsertEvent(chain->time, chain);
            chain = next;
        }
    }
    if (m_document)
        m_document->Unlock();
}

void PlayingFile::Stop(KxMidiEventList* events)
{
    m_state = kIdle;
    if (m_composer) {
        if (m_document)
            m_document->Lock();
        // The composer goes while the output list and the recording still exist, so that the
        // note-offs of its deletion can reach both.
        delete m_composer;
        m_composer = nullptr;
        if (m_document)
            m_document->Unlock();
    }
    if (m_outputList) {
        if (events)
            m_outputList->MoveAllTo(*events);
        delete m_outputList;
        m_outputList = nullptr;
    }
    if (m_recording) {
        m_writer->Write();
        // Null callback data counts as no receiver: the recording is finished but not delivered.
        if (m_callback && m_callbackData) {
            std::vector<uint8_t> bytes;
            ZnTakeRecordingBytes(m_recording, bytes);
            if (!bytes.empty())
                m_callback(m_callbackData, bytes.data(), bytes.size());
        }
        ZnDeleteRecordingStream(m_recording);
        m_recording = nullptr;
    }
}

kx_midi_event* PlayingFile::EmitMidi(int64_t time, int status, int data1, int data2, int length)
{
    if (!m_outputList)
        return nullptr;
    // The mask wraps out-of-range data instead of limiting it, so 130 becomes 2; it keeps data
    // bytes from looking like status bytes.
    return m_outputList->AddShortEvent(time, static_cast<uint8_t>(status), static_cast<uint8_t>(data1 & 0x7F),
                                       static_cast<uint8_t>(data2 & 0x7F), length);
}

kx_midi_event* PlayingFile::EmitNoteOff(int64_t time, int status, int pitch, int velocity)
{
    if (!m_outputList)
        return nullptr;
    return m_outputList->AddNoteOff(time, static_cast<uint8_t>(status), static_cast<uint8_t>(pitch & 0x7F),
                                    static_cast<uint8_t>(velocity & 0x7F));
}

void PlayingFile::ComputeTiming()
{
    if (m_composer)
        m_composer->ComputeTiming();
}

bool PlayingFile::HasListeningEmitter(int channel) const
{
    // The range is tested before the index, so a channel such as -1 simply gives false.
    return channel >= 0 && channel < 16 && m_listeningEmitters[channel];
}

void PlayingFile::SetListeningEmitter(int channel)
{
    if (channel >= 0 && channel < 16)
        m_listeningEmitters[channel] = true;
}

// The object may be registered in either list or in both, so both are searched.
void PlayingFile::RemoveListener(ZnRuntimeClass* object)
{
    m_controllerListeners.Remove(object);
    m_noteListeners.Remove(object);
}

void PlayingFile::OnInstanceDeleted(Gemvane_File_ObjectInstance* instance)
{
    // Detaching re-applies the rule links of the piece and voices that used a deleted
    // rule and makes every voice drop its links to a deleted voice.
    if (!instance || !m_composer)
        return;
    if (m_document)
        m_document->Lock();
    m_composer->RemoveRuntimeObject(instance);
    if (m_document)
        m_document->Unlock();
}

// Both tests are needed: the stream exists shortly before Begin starts the writer, and the writer
// outlives each recording.
bool PlayingFile::IsRecording() const { return m_recording != nullptr && m_writer->IsStarted(); }

int64_t PlayingFile::GetRecordedBytes() const { return IsRecording() ? m_writer->GetBytesWritten() : 0; }

void PlayingFile::AddTempo(int32_t beatsPerMinute)
{
    // Before the first block m_lastEnd is still 0, so the change lands at the start of the file.
    if (IsRecording())
        m_writer->AddTempo(beatsPerMinute, m_lastEnd);
}

void PlayingFile::RecordEvent(const kx_midi_event* event)
{
    // Events made while m_recordingOnDelivery is set are skipped, as they are recorded on delivery
    // and would otherwise be written twice. Times need no conversion because Begin received the
    // pulses per beat as the file's resolution.
    if (IsRecording() && event && !m_recordingOnDelivery)
        m_writer->AddEvent(event, -1);
}
