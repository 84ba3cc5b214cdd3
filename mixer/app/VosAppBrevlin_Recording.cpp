// The recording support the engine and the recorders share: the queue of
// recorded chunks and the microphone count-in.
#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "mixer/app/AudioCapture.h"
#include "mixer/app/BrevlinRecording.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/visualiser/KxVisualiser.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomTypes.h"
#include "toolkit/core/KxGuiEvent.h"

BrevlinRecordedChunk* BrevlinNewRecordedChunk(const void* data, int32_t bytes)
{
    if (bytes < 0) return nullptr;
    void* block = KxMalloc(sizeof(BrevlinRecordedChunk) + static_cast<size_t>(bytes));
    if (!block) return nullptr;
    auto* chunk = new (block) BrevlinRecordedChunk();
    chunk->bytes = bytes;
    chunk->data = reinterpret_cast<uint8_t*>(chunk + 1);
    if (data && bytes > 0) std::memcpy(chunk->data, data, static_cast<size_t>(bytes));
    return chunk;
}

void BrevlinFreeRecordedChunk(BrevlinRecordedChunk* chunk)
{
    if (!chunk) return;
    chunk->~BrevlinRecordedChunk();
    KxFree(chunk);
}

void VosAppBrevlin::AppendRecordedChunk(BrevlinRecordedChunk* chunk)
{
    if (!chunk) return;
    chunk->next = nullptr;
    if (m_chunkTail) m_chunkTail->next = chunk;
    else m_chunkHead = chunk;
    m_chunkTail = chunk;
}

BrevlinRecordedChunk* VosAppBrevlin::TakeRecordedChunks()
{
    if (m_state.vos) m_state.vos->Lock();
    BrevlinRecordedChunk* list = m_chunkHead;
    m_chunkHead = m_chunkTail = nullptr;
    if (m_state.vos) m_state.vos->Unlock();
    return list;
}

void VosAppBrevlin::WriteRecordedChunks()
{
    if (!m_encoder) return;
    // Taken whole under the lock, written outside it: the encoder may be slow.
    BrevlinRecordedChunk* chunk = TakeRecordedChunks();
    while (chunk)
    {
        BrevlinRecordedChunk* next = chunk->next;
        m_encoder->WriteChunk(chunk->data, chunk->bytes);
        BrevlinFreeRecordedChunk(chunk);
        chunk = next;
    }
}

void VosAppBrevlin::FreeRecordedChunks()
{
    BrevlinRecordedChunk* chunk = TakeRecordedChunks();
    while (chunk)
    {
        BrevlinRecordedChunk* next = chunk->next;
        BrevlinFreeRecordedChunk(chunk);
        chunk = next;
    }
}

void VosAppBrevlin::StartCountIn(int32_t frames, int32_t barFrames, int32_t latencyFrames)
{
    BrevlinMixerState& s = m_state;
    s.countInBar = barFrames < 1 ? 1 : barFrames;
    s.countInLatency = latencyFrames < 0 ? 0 : latencyFrames;
    s.captureHold = 1;
    s.countInLeft = frames < 0 ? 0 : frames;
}

bool VosAppBrevlin::CountInStep(int32_t elapsed)
{
    BrevlinMixerState& s = m_state;
    const int32_t left = s.countInLeft.load();
    if (!s.captureHold.load() || left <= 0) return false;
    const int32_t bar = s.countInBar.load() < 1 ? 1 : s.countInBar.load();
    int64_t next = int64_t(left) - (elapsed > 0 ? elapsed : 0);
    if (next <= 0)
    {
        s.countInLeft = 0;
        s.captureHold = 0;  // the recording starts on this boundary
        return true;
    }
    s.countInLeft = static_cast<int32_t>(next);
    return next / bar != left / bar || next <= s.countInLatency.load();
}

void VosAppBrevlin::OnCountInTick(int32_t elapsed)
{
    if (!CountInStep(elapsed)) return;
    // The hold ends on this block's boundary; the repaint is posted.
    if (!m_state.captureHold.load())
        if (auto* capture = static_cast<AudioCapture*>(m_state.capture)) capture->EndHold();
    PostMessage(kBrevlinCountInEvent, 0);
}

void VosAppBrevlin::OnMidiEvent(const VosMomEvent* event)
{
    if (!event || !m_state.visualiserRunning || !m_state.visualiser || event->length < 1 || event->length > 4)
        return;
    const uint8_t* bytes = event->Bytes();
    // A note-on has three bytes: a shorter one carries no velocity to read.
    if (event->length >= 3 && (bytes[0] & 0xF0) == 0x90 && (bytes[2] & 0x7F) > 0)
        PostMessage(kBrevlinNoteEvent, uint64_t(bytes[1] & 0x7F) << 8 | uint64_t(bytes[2] & 0x7F));
}
