/*
 * Plays a composer document into a caller's buffer, one block per call. VosCreateOfflinePlayer
 * copies the text, opens a stream node on the copy and registers m_collector as the synthesizer's
 * event observer. During RenderBlock the node's Process fills the audio buffer while the collector
 * copies the events played, and the copies are then linked into a list that stays in m_handedOut
 * until FreeEvents clears it or the next block replaces it.
 */
#include "sound/streams/VosOfflinePlayer.h"

#include <new>

#include "base/KxContext.h"
#include "composer/document/Gemvane_File.h"
#include "sound/VosContext.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"

namespace vos_offline_player
{
// Key of the synthesizer's event observer among the player's output values.
constexpr int32_t kEventObserverKey = 35;
// Events kept from one block; a block of real music has a few dozen.
constexpr size_t kMaxEventsPerBlock = 4096;
}  // namespace vos_offline_player

void VosOfflinePlayer::Collector::OnMidiEvents(const VosMomEvent* list)
{
    for (const VosMomEvent* e = list; e != nullptr; e = e->next)
    {
        // Short messages only: longer ones carry bytes beyond the node.
        if (e->length < 1 || e->length > 4 || events.size() >= vos_offline_player::kMaxEventsPerBlock) continue;
        // The copy starts with a null next, because the source list's links are not this object's
        // to keep; RenderBlock links the copies.
        events.push_back({e->time, nullptr, e->length, e->data});
    }
}

VosOfflinePlayer* VosCreateOfflinePlayer(KxContext* application, const char* text, int32_t length, int32_t frames,
                                         VosFxFormat* format)
{
    VosContext* sound = application != nullptr ? application->GetSoundContext() : nullptr;
    if (format != nullptr) *format = VosFxFormat{};
    if (sound == nullptr || text == nullptr || length <= 0 || frames != 1024) return nullptr;
    auto* player = new (std::nothrow) VosOfflinePlayer();
    if (player == nullptr) return nullptr;
    player->m_sound = sound;
    try
    {
        player->m_text.assign(text, text + length);
    }
    catch (const std::bad_alloc&)
    {
        delete player;
        return nullptr;
    }
    // The node reads from m_text without copying it, so the vector must not change while m_stream
    // lives.
    player->m_stream = VosMomOpenMidiStream(sound, player->m_text.data(), length, &player->m_format);
    if (player->m_stream == nullptr || player->GetDocument() == nullptr)
    {
        delete player;
        return nullptr;
    }
    player->m_observer = {nullptr, &player->m_collector};
    player->m_stream->SetPlayerValue(vos_offline_player::kEventObserverKey,
                                     reinterpret_cast<intptr_t>(&player->m_observer));
    if (format != nullptr) *format = player->m_format;
    return player;
}

VosOfflinePlayer::~VosOfflinePlayer()
{
    if (m_stream != nullptr)
    {
        // The observer record is a member, so it is unregistered before the object goes. The node
        // is released here, in the body, while m_text still exists.
        m_stream->SetPlayerValue(vos_offline_player::kEventObserverKey, 0);
        m_stream->Release();
    }
}

int32_t VosOfflinePlayer::Start(const VosFxFormat* format)
{
    if (format == nullptr || format->framesPerBlock != m_format.framesPerBlock) return VOSMOM_BAD_INPUT;
    return m_stream->Play(0, 0, 0);
}

int32_t VosOfflinePlayer::SetPosition(int32_t ms)
{
    return m_stream->Seek(ms);
}

int32_t VosOfflinePlayer::RenderBlock(int32_t* buffer, VosFxBlockInfo* record)
{
    if (buffer == nullptr || record == nullptr) return VOSMOM_BAD_INPUT;
    m_collector.events.clear();
    m_sound->Lock();
    const int32_t result = m_stream->Process(buffer, record);
    m_sound->Unlock();
    m_handedOut.swap(m_collector.events);
    // Links are set only now that the vector no longer grows, since growth would move the
    // elements. With three events, 0 points to 1, 1 to 2, and the last keeps null; writing i + 1
    // also keeps the bound from wrapping below zero on an empty list.
    for (size_t i = 0; i + 1 < m_handedOut.size(); ++i) m_handedOut[i].next = &m_handedOut[i + 1];
    record->outputEvents = m_handedOut.empty() ? nullptr : m_handedOut.data();
    return result;
}

void VosOfflinePlayer::FreeEvents(VosMomEvent* events)
{
    // Only the head of the current list clears it; any other pointer, null included, is ignored.
    if (events != nullptr && !m_handedOut.empty() && events == m_handedOut.data()) m_handedOut.clear();
}

int32_t VosOfflinePlayer::HasEnded()
{
    return m_stream->IsEnded();
}

void VosOfflinePlayer::Stop()
{
    m_sound->Lock();
    m_stream->Stop();
    m_sound->Unlock();
}

Gemvane_File* VosOfflinePlayer::GetDocument()
{
    auto* node = m_stream != nullptr ? dynamic_cast<FxPGemvane*>(m_stream->GetComposerNode()) : nullptr;
    return node != nullptr ? node->GetDocument() : nullptr;
}
