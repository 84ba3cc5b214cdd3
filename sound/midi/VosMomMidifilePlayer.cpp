/*
 * Gives one opened file a transport over an output module, with m_baseTime tying file time to the
 * output's clock: an event at t is due at m_baseTime + t. Where m_handlerPlays is set, events are
 * resent from a stored list; otherwise the file queues them itself through Restart. A renderer, if
 * the output has one, is told of starts, stops and positions as well. Public transport calls take
 * both locks, settle a reported end, then run the Do methods, which expect those locks held. Play
 * and Stop leave a composer node's slow start or freeing until the locks are released.
 */
#include "sound/midi/VosMomMidifilePlayer.h"

#include <unistd.h>

#include <new>

#include "sound/VosContext.h"
#include "sound/VosResult.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/modules/VosMomMidifileMetaGemvane.h"
#include "sound/modules/VosMomP.h"
#include "sound/modules/VosMomR.h"
#include "sound/nodes/FxPGemvane.h"

namespace {

// Holds the sound lock, then the player's lock, for a scope. The render
// thread holds the sound lock when it stops or rearms a player, and the
// player's output takes the sound lock inside (a rewind resets the engine):
// both locks in this one order everywhere, so a screen's play and the render
// thread's stop never wait on each other. Both locks are recursive.
class PlayerLock
{
public:
    PlayerLock(VosContext* context, KxMutex& mutex) : m_context(context), m_mutex(mutex)
    {
        // Without a context there is no sound lock to take, and the player's own lock is the only
        // guard.
        if (m_context) m_context->Lock();
        m_mutex.Lock();
    }
    ~PlayerLock()
    {
        // Released in the reverse order of taking.
        m_mutex.Unlock();
        if (m_context) m_context->Unlock();
    }
    PlayerLock(const PlayerLock&) = delete;
    PlayerLock& operator=(const PlayerLock&) = delete;

private:
    VosContext* m_context;
    KxMutex& m_mutex;
};

}  // namespace

VosMomMidifilePlayer::~VosMomMidifilePlayer()
{
    // The observer is withdrawn while the output still exists: Close releases the output, and a
    // later event would otherwise reach a destroyed player.
    if (m_observerRegistered && m_output)
        m_output->SetValue(VOSMOM_KEY_OBSERVER, 0);
    Close();
}

VosMomMidifilePlayer* VosMomMidifilePlayer::CreateAndOpen(VosMomConfig* config, const uint8_t* data, int32_t size,
                                                          const VosMomMidifileFlags* flags)
{
    VosMomMidifilePlayer* player = new (std::nothrow) VosMomMidifilePlayer();
    if (!player)
        return nullptr;
    // A failed Open may leave some members set; deleting the player runs Close through the
    // destructor, which releases them.
    if (!player->Open(config, data, size, flags))
    {
        delete player;
        return nullptr;
    }
    return player;
}

void VosMomMidifilePlayer::Close()
{
    if (m_file)
        m_file->Release();
    m_file = nullptr;
    // The stored list goes back to the module it came from, which is either the output or the pump
    // queue, so this must come before both releases. Pointers are nulled as they go because Close
    // runs twice when Open fails: once there, once in the destructor.
    if (m_stored && m_storedOwner)
        m_storedOwner->FreeEventList(m_stored);
    m_stored = nullptr;
    m_cursor = nullptr;
    if (m_output)
        m_output->Release();
    m_output = nullptr;
    if (m_observerQueue)
        m_observerQueue->Release();
    m_observerQueue = nullptr;
    if (m_pumpQueue)
        m_pumpQueue->Release();
    m_pumpQueue = nullptr;
    // Only borrowed from the output through GetInfo, so it is dropped without a Release.
    m_renderer = nullptr;
}

void VosMomMidifilePlayer::OnDrainedCallback(int32_t, VosMomCompletionNotice* notice)
{
    if (!notice || !notice->userData)
        return;
    auto* player = static_cast<VosMomMidifilePlayer*>(notice->userData);
    notice->status = 1;
    // The release store pairs with the acquire in Poll and HandleEnd.
    player->m_endReported.store(1, std::memory_order_release);
}

bool VosMomMidifilePlayer::Open(VosMomConfig* config, const uint8_t* data, int32_t size,
                                const VosMomMidifileFlags* flags)
{
    if (!config)
        return false;
    m_context = config->context;
    if (!KxBase::Init())
        return false;
    m_armed = config->mode == 1 || config->mode == 2 ? 1 : 0;
    // The caller's callback, owner and user data are saved before the same config fields are
    // overwritten with the player's own; swapping the order would lose them. An owner of 0 becomes
    // the process id.
    m_callerCallback = config->callback;
    m_callerOwner = config->ownerId != 0 ? config->ownerId : static_cast<int32_t>(getpid());
    m_notice = VosMomCompletionNotice{24, 0, 0, config->userData};
    config->callback = &VosMomMidifilePlayer::OnDrainedCallback;
    config->userData = this;
    config->ownerId = m_callerOwner;

    m_output = VosMomP::CreateAndOpen(m_context, config);
    if (!m_output)
        return false;
    m_blockMs = static_cast<int32_t>(m_output->GetInfo(VOSMOM_INFO_BLOCK_MS));
    m_file = VosMomMidifile::CreateAndOpen(m_output, data, size, flags);
    if (!m_file)
    {
        Close();
        return false;
    }
    m_handlerPlays = static_cast<int32_t>(m_file->GetInfo(VOSMOMFILE_INFO_HANDLER_PLAYS));
    m_schedule = m_handlerPlays ? 0 : 1;
    if (VosFailed(m_file->Sequence()))
    {
        Close();
        return false;
    }
    if (m_handlerPlays)
    {
        // Takes the whole sequenced queue out of the output (-1: every event) and keeps it, so
        // that Requeue can send it again after each play or seek.
        m_stored = m_output->TakeDueEvents(-1, 0, 0);
        m_storedOwner = m_output;
        m_cursor = m_stored;
    }
    m_renderer = reinterpret_cast<VosMomMidifileMeta*>(m_output->GetInfo(VOSMOM_KEY_RENDERER));
    if (m_renderer)
        m_length = static_cast<int32_t>(m_renderer->GetInfo(VOSMOM_INFO_LENGTH));
    else if (m_handlerPlays)
    {
        // The latest time is searched for rather than read off the last record, so order doesn't
        // matter: times 0, 500, 480 give a length of 500.
        m_length = 0;
        for (const VosMomEvent* event = m_stored; event; event = event->next)
            m_length = event->time > m_length ? event->time : m_length;
    }
    else
        m_length = static_cast<int32_t>(m_output->GetInfo(VOSMOM_INFO_LAST_TIME));
    return true;
}

void VosMomMidifilePlayer::Poll()
{
    // The window's timer polls while the render holds the sound lock: no end
    // reported, no lock to wait for.
    if (m_endReported.load(std::memory_order_acquire) == 0)
        return;
    PlayerLock lock(m_context, m_lock);
    HandleEnd();
}

void VosMomMidifilePlayer::FollowComposerNode()
{
    VosFxP* node = m_renderer ? m_renderer->GetNode() : nullptr;
    // Answers other than 0 and 1 leave the state alone. A 0 also turns a paused player into a
    // stopped one.
    const int32_t playing = VosComposerNodeIsPlaying(node);
    if (playing == 1)
        m_playState = VOSMOM_PLAY_PLAYING;
    else if (playing == 0 && m_playState != VOSMOM_PLAY_STOPPED)
        m_playState = VOSMOM_PLAY_STOPPED;
}

void VosMomMidifilePlayer::HandleEnd()
{
    // The exchange consumes the report, so one end is handled once even if several calls come
    // after it.
    if (m_endReported.exchange(0, std::memory_order_acq_rel) == 0)
        return;
    m_position = 0;
    // Pausing comes first because DoSeek then merely stores the position, and because DoPlay does
    // nothing while the state is still playing. With a length of 60000 the position becomes 60000;
    // a looping player then goes to 0 and starts again.
    DoPause();
    DoSeek(m_length);
    if (m_loop == 1)
    {
        DoSeek(0);
        DoPlay();
    }
    // Without a callback from the caller, the notice keeps its status.
    if (m_callerCallback && m_notice.status != 2)
        m_notice.status = 2;
}

void VosMomMidifilePlayer::DropQueued()
{
    if (m_output)
        m_output->FreeEventList(m_output->TakeDueEvents(-1, 0, 0));
}

int32_t VosMomMidifilePlayer::AllNotesOff(int32_t time)
{
    for (int32_t channel = 0; channel < 16; ++channel)
    {
        // Controller 123 is all notes off and 121 is reset all controllers, sent on each of the 16
        // channels: channel 9 gets status 0xB9. The first refusal ends the loop.
        int32_t result = m_output->SendBytes(0xB0 | channel, 123, 0, 0, time);
        if (result == VOSMOM_OK)
            result = m_output->SendBytes(0xB0 | channel, 121, 0, 0, time);
        if (result != VOSMOM_OK)
            return result;
    }
    return VOSMOM_OK;
}

int32_t VosMomMidifilePlayer::Requeue(bool skip, int32_t position, bool notesOff)
{
    if (!m_handlerPlays)
        return VOSMOM_OK;
    // Emptied first, or events still waiting would play twice.
    DropQueued();
    if (notesOff)
    {
        const int32_t result = AllNotesOff(m_baseTime);
        if (result != VOSMOM_OK)
            return result;
    }
    for (const VosMomEvent* event = m_stored; event; event = event->next)
    {
        // Only notes before the position are left out. For position 5000, a note at 3000 is
        // skipped, but a program change at 3000 is still sent with a time already past, so the
        // channel has the right sound when playing resumes.
        if (skip && position >= 1 && event->time < position && event->length <= 4)
        {
            const uint32_t type = event->data & 0xF0;
            if (type == 0x80 || type == 0x90)
                continue;
        }
        const int32_t time = m_baseTime + event->time;
        // Up to 4 bytes the record holds the packed message itself; longer events are passed by
        // pointer.
        const int32_t result = event->length <= 4
                                   ? m_output->SendMessage(event->data, time)
                                   : m_output->SendData(reinterpret_cast<intptr_t>(event->Bytes()), event->length, time);
        if (result != VOSMOM_OK)
            return result;
    }
    return VOSMOM_OK;
}

int32_t VosMomMidifilePlayer::Rewind(int32_t position)
{
    // Places file time 0 in the past. With the clock at 20000 and position 5000 the base is 15000,
    // so an event at 6000 falls due at 21000, one second from now.
    m_baseTime = m_output->GetTime() - position;
    if (m_handlerPlays)
    {
        const int32_t result = Requeue(true, position, false);
        m_output->SetValue(VOSMOM_KEY_RESET, 0);
        return result;
    }
    // The old schedule goes before Restart queues the new one; otherwise both would sound
    // together.
    DropQueued();
    m_output->SetValue(VOSMOM_KEY_RESET, 0);
    const int32_t result = AllNotesOff(m_baseTime);
    if (result != VOSMOM_OK)
        return result;
    return m_file->Restart(m_output, position);
}

int32_t VosMomMidifilePlayer::DoStop(bool* deferredFree)
{
    if (m_playState == VOSMOM_PLAY_STOPPED)
        return VOSMOM_OK;
    // m_position is not touched here, so the next DoPlay starts from whatever it holds.
    DropQueued();
    m_output->Stop();
    m_baseTime = 0;
    // Only the composer node knows the stop that leaves its freeing.
    if (m_renderer && deferredFree && dynamic_cast<FxPGemvane*>(m_renderer->GetNode()))
    {
        m_renderer->SetValue(VOSMOM_KEY_STOP, FxPGemvane::kStopFreeLater);
        *deferredFree = true;
    }
    else if (m_renderer)
        m_renderer->SetValue(VOSMOM_KEY_STOP, 1);
    m_output->SetValue(VOSMOM_KEY_RESET, 0);
    m_playState = VOSMOM_PLAY_STOPPED;
    return VOSMOM_OK;
}

int32_t VosMomMidifilePlayer::DoPlay(bool* deferredStart)
{
    if (m_playState == VOSMOM_PLAY_PLAYING)
        return VOSMOM_OK;
    m_baseTime = 0;
    // Events are queued before the output starts. If either step fails, m_playState keeps its old
    // value and a later call can try again.
    int32_t result = Rewind(m_position);
    if (result != VOSMOM_OK)
        return result;
    m_output->SetValue(VOSMOM_KEY_RESET, 0);
    result = m_output->Start();
    if (VosFailed(result))
        return result;
    // The state turns to playing below even though the node has not started yet; StartNodeUnlocked
    // relies on that to notice a stop made in between.
    if (m_renderer && deferredStart && m_renderer->GetNode())
        *deferredStart = true;
    else if (m_renderer)
        m_renderer->SetValue(VOSMOM_KEY_START, 1);
    m_playState = VOSMOM_PLAY_PLAYING;
    return VOSMOM_OK;
}

void VosMomMidifilePlayer::StartNodeUnlocked()
{
    // The node takes the sound lock itself, only to hand its state over.
    m_renderer->SetValue(VOSMOM_KEY_START, 1);
    // Another thread may have stopped or paused while no lock was held, and its stop may have
    // reached the node before this start did.
    PlayerLock lock(m_context, m_lock);
    if (m_playState != VOSMOM_PLAY_PLAYING && m_renderer)
        m_renderer->SetValue(VOSMOM_KEY_STOP, 1);
}

void VosMomMidifilePlayer::FreeNodeUnlocked()
{
    // The node takes the sound lock itself, only to hand the state over.
    m_renderer->SetValue(VOSMOM_KEY_STOP, 1);
}

int32_t VosMomMidifilePlayer::DoPause()
{
    if (m_playState == VOSMOM_PLAY_STOPPED)
    {
        // Nothing is sounding, so only the state changes and m_position stays.
        m_playState = VOSMOM_PLAY_PAUSED;
        return VOSMOM_OK;
    }
    if (m_playState == VOSMOM_PLAY_PAUSED)
        return VOSMOM_OK;
    m_position = m_output->GetTime() - m_baseTime;
    if (m_position < 0)
        m_position = 0;
    if (m_handlerPlays)
    {
        // Dropping the queue loses nothing, since DoPlay refills it from m_stored. Notes already
        // sounding need the explicit notes off.
        DropQueued();
        AllNotesOff(m_baseTime);
    }
    m_output->Stop();
    if (m_renderer)
        m_renderer->SetValue(VOSMOM_KEY_STOP, 1);
    m_playState = VOSMOM_PLAY_PAUSED;
    return VOSMOM_OK;
}

int32_t VosMomMidifilePlayer::DoSeek(int32_t ms)
{
    // Only the lower end is clamped. Success answers the position, not VOSMOM_OK.
    if (ms < 0)
        ms = 0;
    if (m_playState != VOSMOM_PLAY_PLAYING)
    {
        // Nothing is queued while not playing; DoPlay picks the position up later.
        m_position = ms;
        if (m_renderer)
            m_renderer->SetValue(VOSMOM_KEY_POSITION, ms);
        return ms;
    }
    // The drain notice stays off while the queue is rebuilt.
    m_output->SetValue(VOSMOM_KEY_DRAIN_NOTICE, 0);
    if (m_renderer)
        m_renderer->SetValue(VOSMOM_KEY_POSITION, ms);
    else
    {
        const int32_t result = Rewind(ms);
        m_output->SetValue(VOSMOM_KEY_RESET, 0);
        if (result != VOSMOM_OK)
        {
            // Turned back on for the failure path too, or the end of the file would go unreported.
            m_output->SetValue(VOSMOM_KEY_DRAIN_NOTICE, 1);
            return result;
        }
    }
    m_output->SetValue(VOSMOM_KEY_DRAIN_NOTICE, 1);
    return ms;
}

int32_t VosMomMidifilePlayer::Play()
{
    bool deferredStart = false;
    int32_t result;
    {
        PlayerLock lock(m_context, m_lock);
        if (!m_output)
            return VOSMOM_BAD_INPUT;
        HandleEnd();
        FollowComposerNode();
        // Cleared after HandleEnd, so an end already reported still follows the previous loop
        // setting.
        m_loop = 0;
        result = DoPlay(&deferredStart);
    }
    // The inner scope has closed, so both locks are released by now.
    if (deferredStart)
        StartNodeUnlocked();
    return result;
}

int32_t VosMomMidifilePlayer::PlayWithOptions(const VosMomPlayOptions* options)
{
    bool deferredStart = false;
    int32_t result;
    {
        PlayerLock lock(m_context, m_lock);
        if (!m_output || !options)
            return VOSMOM_BAD_INPUT;
        HandleEnd();
        FollowComposerNode();
        m_loop = options->loop;
        result = DoPlay(&deferredStart);
        // A size of 12 covers all three fields; a shorter record has no option to read.
        if (options->size > 11 && options->option != 0)
            m_output->SetValue(VOSMOM_KEY_PLAY_OPTION, options->option);
    }
    if (deferredStart)
        StartNodeUnlocked();
    return result;
}

int32_t VosMomMidifilePlayer::Stop()
{
    bool deferredFree = false;
    int32_t result;
    {
        PlayerLock lock(m_context, m_lock);
        if (!m_output)
            return VOSMOM_BAD_INPUT;
        HandleEnd();
        FollowComposerNode();
        result = DoStop(&deferredFree);
    }
    if (deferredFree)
        FreeNodeUnlocked();
    return result;
}

int32_t VosMomMidifilePlayer::Pause()
{
    PlayerLock lock(m_context, m_lock);
    if (!m_output)
        return VOSMOM_BAD_INPUT;
    HandleEnd();
    FollowComposerNode();
    return DoPause();
}

int32_t VosMomMidifilePlayer::Seek(int32_t ms)
{
    PlayerLock lock(m_context, m_lock);
    if (!m_output)
        return VOSMOM_BAD_INPUT;
    HandleEnd();
    FollowComposerNode();
    return DoSeek(ms);
}

int32_t VosMomMidifilePlayer::GetLength()
{
    PlayerLock lock(m_context, m_lock);
    // Asked afresh, whereas m_length is read once in Open.
    if (m_renderer)
        return static_cast<int32_t>(m_renderer->GetInfo(VOSMOM_INFO_LENGTH));
    return m_length;
}

int32_t VosMomMidifilePlayer::GetPosition()
{
    PlayerLock lock(m_context, m_lock);
    HandleEnd();
    if (m_playState != VOSMOM_PLAY_PLAYING || !m_output)
        return m_position;
    if (m_renderer)
        return static_cast<int32_t>(m_renderer->GetInfo(VOSMOM_KEY_POSITION));
    const int32_t position = m_output->GetTime() - m_baseTime;
    return position > 0 ? position : 0;
}

int32_t VosMomMidifilePlayer::GetPlayState()
{
    PlayerLock lock(m_context, m_lock);
    HandleEnd();
    return m_playState;
}

intptr_t VosMomMidifilePlayer::SetValue(int32_t key, intptr_t value)
{
    if (key == VOSMOM_KEY_DRAIN_NOTICE || !m_output)
        return 0;
    return m_output->SetValue(key, value);
}

intptr_t VosMomMidifilePlayer::GetInfo(int32_t key)
{
    if (key == VOSMOMFILE_INFO_KIND || key == VOSMOMFILE_INFO_MIME || key == VOSMOMFILE_INFO_HANDLER)
        return m_file ? m_file->GetInfo(key) : static_cast<intptr_t>(VOSMOM_BAD_INPUT);
    if (key == VOSMOMFILE_INFO_HANDLER_FLAG)
        return m_file && m_handlerPlays ? m_file->GetInfo(key) : 0;
    return m_output ? m_output->GetInfo(key) : 0;
}

const char* VosMomMidifilePlayer::GetFileDamage() const
{
    return m_file ? m_file->GetDamage() : "";
}

intptr_t VosMomMidifilePlayer::GetFileText(int32_t key, VosMomMidifileText* record)
{
    if (key != VOSMOMFILE_KEY_TEXT || !m_file)
        return 0;
    return m_file->GetIndexedInfo(key, reinterpret_cast<intptr_t>(record));
}

int32_t VosMomMidifilePlayer::Command(void* record)
{
    return m_output ? m_output->Command(record) : VOSMOM_BAD_INPUT;
}

int32_t VosMomMidifilePlayer::SendMessage(uint32_t message, int32_t time)
{
    return m_output ? m_output->SendMessage(message, time) : VOSMOM_BAD_INPUT;
}

int32_t VosMomMidifilePlayer::SendBytes(int32_t status, int32_t data1, int32_t data2, int32_t data3, int32_t time)
{
    // Each value is cut to one byte: 0x190 is sent as 0x90.
    return m_output ? m_output->SendBytes(status & 0xFF, data1 & 0xFF, data2 & 0xFF, data3 & 0xFF, time)
                    : VOSMOM_BAD_INPUT;
}

int32_t VosMomMidifilePlayer::SendData(intptr_t data, int32_t length, int32_t time)
{
    return m_output ? m_output->SendData(data, length, time) : VOSMOM_BAD_INPUT;
}

void VosMomMidifilePlayer::OnMidiEvents(const VosMomEvent* events)
{
    // Events arriving before Pump has created the queue are dropped. SendEventList copies, so the
    // sender keeps its list.
    if (m_observerQueue)
        m_observerQueue->SendEventList(events);
}

int32_t VosMomMidifilePlayer::Pump(VosMom* target, int32_t time, int32_t filter)
{
    PlayerLock lock(m_context, m_lock);
    if (!target || !m_output)
        return VOSMOM_BAD_INPUT;
    if (m_renderer && !m_observerQueue)
    {
        // Created before the observer is registered, so that the first events have somewhere to
        // go.
        m_observerQueue = VosMomR::CreateAndOpen(m_context, nullptr);
        if (!m_observerQueue)
            return VOSMOM_NO_MEMORY;
        VosMomObserverRecord record{this, this};
        m_output->SetValue(VOSMOM_KEY_OBSERVER, reinterpret_cast<intptr_t>(&record));
        m_observerRegistered = true;
    }
    else if (!m_renderer && !m_handlerPlays && !m_pumpQueue)
    {
        m_pumpQueue = VosMomR::CreateAndOpen(m_context, nullptr);
        if (!m_pumpQueue)
            return VOSMOM_NO_MEMORY;
        // Schedules the file a second time into a private queue, leaving the output's own queue
        // undisturbed, and keeps the result as the stored list.
        const int32_t result = m_file->Restart(m_pumpQueue, 0);
        if (result != VOSMOM_OK)
        {
            m_pumpQueue->ClearPending();
            return result;
        }
        m_stored = m_pumpQueue->TakeDueEvents(-1, 0, 0);
        m_storedOwner = m_pumpQueue;
        m_cursor = m_stored;
    }
    target->FreeEventList(target->TakeDueEvents(-1, 0, 0));

    VosMomEvent* observed = nullptr;
    const VosMomEvent* event = nullptr;
    if (m_renderer)
        event = observed = m_observerQueue->TakeDueEvents(-1, 0, 0);
    else
    {
        if (time <= 0)
        {
            // A time of 0 or less rewinds the cursor and sends nothing; the cursor otherwise only
            // moves forward.
            m_cursor = m_stored;
            return 0;
        }
        event = m_cursor;
    }
    int32_t count = 0;
    // Observed events all go out whatever their time. A stored list stops at the first later
    // event: with time 1000 and events at 400, 900 and 1200, the cursor rests on 1200 for the next
    // call.
    for (; event && (m_renderer || event->time <= time); event = event->next)
    {
        int32_t result = VOSMOM_BAD_INPUT;
        bool send = false;
        if (event->length <= 4)
        {
            uint32_t message = event->data;
            uint32_t type = message & 0xF0;
            // A note on with velocity 0 means note off, so 0x3C91 becomes 0x3C81 and answers to
            // the note off filter bit.
            if (type == 0x90 && ((message >> 16) & 0x7F) == 0)
            {
                message = (message & ~0xF0u) | 0x80;
                type = 0x80;
            }
            const uint32_t controller = (message >> 8) & 0x7F;
            // Controllers 0 and 32 select the bank, which a program change depends on, so they
            // share its filter bit.
            send = (type == 0x80 && (filter & VOSMOM_PUMP_NOTE_OFF)) || (type == 0x90 && (filter & VOSMOM_PUMP_NOTE_ON)) ||
                   (type == 0xC0 && (filter & VOSMOM_PUMP_PROGRAM)) ||
                   (type == 0xB0 && (controller == 0 || controller == 32) && (filter & VOSMOM_PUMP_PROGRAM));
            if (send)
                result = target->SendMessage(message, event->time);
        }
        else
        {
            const uint8_t* bytes = event->Bytes();
            // Meta events 1 to 7 carry text. Both bytes exist, as the length is above 4.
            send = bytes[0] == 0xFF && bytes[1] >= 1 && bytes[1] <= 7 && (filter & VOSMOM_PUMP_META_TEXT);
            if (send)
                result = target->SendData(reinterpret_cast<intptr_t>(bytes), event->length, event->time);
        }
        if (send && result == VOSMOM_OK)
            ++count;
    }
    // Observed events are freed from their head, since the loop has moved past them; stored ones
    // are kept for later calls.
    if (m_renderer)
        m_observerQueue->FreeEventList(observed);
    else
        m_cursor = event;
    return count;
}
