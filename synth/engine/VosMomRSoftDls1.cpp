/*
 * Connects the software synthesizer engine to the module interface: it keeps the list of
 * registered banks, decides which events belong to a block and has the engine render them.
 * VosMomRSoft holds the format, the frame count and the bank list, and its Render hands each block
 * to RenderBlock, which VosMomRSoftDls1 passes to its engine. Events come from a handler, from the
 * caller or from a queue, and those too late for a block are queued again. The bank list and the
 * inner queue pointer change under the sound lock, because rendering reads them.
 */
#include "synth/engine/VosMomRSoftDls1.h"

#include <cstring>
#include <new>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/modules/VosMomP.h"
#include "sound/modules/VosMomRFactory.h"
#include "synth/dls/VosGmBank.h"
#include "synth/dls/VosMomDls.h"

// The engine flags live in the reserved bytes, so a record whose size does not cover the first
// four of them reads as 0. They are copied with memcpy since a byte array promises no alignment.
int32_t VosMomConfigEngineFlags(const VosMomConfig* config)
{
    if (!config || config->size < static_cast<int32_t>(offsetof(VosMomConfig, reserved) + 4))
        return 0;
    int32_t flags;
    std::memcpy(&flags, config->reserved + kVosMomConfigEngineFlagsOffset, 4);
    return flags;
}

// Leaves config->size alone: VosMomConfigEngineFlags goes on answering 0 for a record whose size
// is too short. The config must not be null.
void VosMomConfigSetEngineFlags(VosMomConfig* config, int32_t flags)
{
    std::memcpy(config->reserved + kVosMomConfigEngineFlagsOffset, &flags, 4);
}

// Needs a longer record than the engine flags do, eight reserved bytes, so a caller with only the
// first field reads as 0 here.
int32_t VosMomConfigSpMidi(const VosMomConfig* config)
{
    if (!config || config->size < static_cast<int32_t>(offsetof(VosMomConfig, reserved) + 8))
        return 0;
    int32_t on;
    std::memcpy(&on, config->reserved + kVosMomConfigSpMidiOffset, 4);
    return on;
}

void VosMomConfigSetSpMidi(VosMomConfig* config, int32_t on)
{
    std::memcpy(config->reserved + kVosMomConfigSpMidiOffset, &on, 4);
}

// --- VosMomRSoft -------------------------------------------------------------

namespace {

// Bytes of an assignment record that reach its kind.
constexpr int32_t kMinAssignmentSize = static_cast<int32_t>(offsetof(VosBankAssignment, kind) + sizeof(int32_t));

}  // namespace

// A removal record without a bank matches every assignment, so this gives back all the bank
// references the list holds. By now the derived part is gone, and a DropBank call made from here
// cannot reach its engine.
VosMomRSoft::~VosMomRSoft()
{
    VosBankAssignment all{};
    all.size = sizeof all;
    all.kind = 6;
    VosMomRSoft::RegisterBank(&all);
}

bool VosMomRSoft::Open(VosContext* context, VosMomConfig* config)
{
    // Stored before anything can fail, because the destructor locks this context even after Open
    // has answered false.
    m_softContext = context;
    if (!VosMomR::Open(context, config) || !config)
        return false;
    config->format.flags |= 8;
    // Mode 0 names no way of getting events (neither queued nor pulled).
    if (config->mode == 0)
        return false;
    m_opened = 1;
    // Mode 2 takes each block's events from the caller's record; any other mode that gets here
    // uses the queue.
    m_pulled = config->mode == 2 ? 1 : 0;
    m_format = config->format;
    m_sampleRate = m_format.sampleRate;
    m_renderedFrames = 0;
    if (m_sampleRate <= 0 || m_format.framesPerBlock <= 0)
        return false;
    // Truncated to whole milliseconds: 441 frames at 44100 Hz give 10, and 512 give 11. The
    // product is taken in 64 bits so that large blocks cannot overflow it.
    m_blockMs = static_cast<int32_t>(static_cast<int64_t>(m_format.framesPerBlock) * 1000 / m_sampleRate);
    config->format.blockMs = m_blockMs;
    return true;
}

// Time is what has been rendered, not a clock: 44100 frames at 44100 Hz read as 1000 ms. It is
// worked out from the total on each call, so rounding errors do not add up.
int32_t VosMomRSoft::GetTime()
{
    return m_sampleRate > 0 ? static_cast<int32_t>(GetRenderedFrames() * 1000 / m_sampleRate) : 0;
}

intptr_t VosMomRSoft::GetInfo(int32_t key)
{
    switch (key)
    {
    case 1: return m_blockMs;
    case 3: return 2;
    case 12: return reinterpret_cast<intptr_t>(m_handler);
    // Answers 1 when nothing is left to play. With a handler its own key 17 decides, otherwise an
    // empty queue does.
    case 13:
        if (m_handler)
            return m_handler->GetInfo(17) == 1 ? 1 : 0;
        return GetPendingCount() == 0 ? 1 : 0;
    default: return VosMomR::GetInfo(key);
    }
}

intptr_t VosMomRSoft::SetValue(int32_t key, intptr_t value)
{
    switch (key)
    {
    // Changes only the reported block length; rendering still follows framesPerBlock.
    case 1:
        m_blockMs = static_cast<int32_t>(value);
        m_blockMsSet = 1;
        return 0;
    // The handler is kept without taking a reference, so it must be cleared here before it goes
    // away. Once the module is open it is told the format: 441 stereo frames make 882 samples and
    // 3528 bytes, at four bytes a sample.
    case 12:
        m_handler = reinterpret_cast<VosMomMidifileMeta*>(value);
        if (m_opened && m_handler)
        {
            const int32_t f = m_format.framesPerBlock, c = m_format.channels;
            const VosFxFormat format{sizeof(VosFxFormat), m_sampleRate, c, f, f * c, f * c * 4};
            m_handler->SetFormat(&format);
        }
        return 0;
    default: return VosMomR::SetValue(key, value);
    }
}

int32_t VosMomRSoft::Start()
{
    // The qualified call only clears the started flag and the frame count. A virtual call would
    // run the derived Stop, which zeroes the time base that VosMomRSoftDls1::Start has just set.
    VosMomRSoft::Stop();
    m_started = 1;
    return 0;
}

void VosMomRSoft::Stop()
{
    m_started = 0;
    m_renderedFrames = 0;
}

// Renders one block along one of three paths: a handler that emits events, events pulled from the
// caller, or the queue. The caller's status record is optional and counts as a block record only
// when its size covers the whole struct.
void VosMomRSoft::Render(void* buffer, void* status)
{
    ++m_renderCount;
    int32_t* output = static_cast<int32_t*>(buffer);
    int32_t pendingBefore = 0;
    if (m_handler)
    {
        VosFxBlockInfo info{};
        info.size = sizeof info;
        // The caller's live input reaches the handler (a composer listens to it).
        auto* given = static_cast<VosFxBlockInfo*>(status);
        if (given && given->size >= static_cast<int32_t>(sizeof(VosFxBlockInfo)))
        {
            info.inputEvents = given->inputEvents;
            info.listeningInput = given->listeningInput;
        }
        // The handler runs first, as its events are this block's input. Its answer, 0 or 1, is
        // passed on as the add argument; with any other value the engine is not run for this
        // block.
        const int32_t add = m_handler->Render(buffer, &info);
        info.inputEvents = nullptr;  // the handler's alone: the engine renders what it emitted
        info.listeningInput = 0;
        // The handler's events are this block's events: dispatched by time
        // (later ones re-queued), seen by the block observer, then given back.
        if (add == 0 || add == 1)
            RenderBlock(output, info.outputEvents, add, &info);
        // A caller with a block record of its own takes the chain (a stream
        // node keeps a map of what was sent); otherwise it is given back here.
        auto* caller = static_cast<VosFxBlockInfo*>(status);
        // An outputEvents chain already in the caller's record is never overwritten; the new one
        // is freed instead.
        if (info.outputEvents && caller && caller->size >= static_cast<int32_t>(sizeof(VosFxBlockInfo)) &&
            !caller->outputEvents)
            caller->outputEvents = info.outputEvents;
        else if (info.outputEvents)
            FreeEventList(info.outputEvents);
    }
    else
    {
        // The caller's block record when it gives one, else one of our own.
        auto* caller = static_cast<VosFxBlockInfo*>(status);
        VosFxBlockInfo own{};
        own.size = sizeof own;
        VosFxBlockInfo* block =
            caller && caller->size >= static_cast<int32_t>(sizeof(VosFxBlockInfo)) ? caller : &own;
        if (m_pulled)
            RenderBlock(output, status ? caller->inputEvents : nullptr, 0, block);
        else
        {
            // Counted before the render takes events, so the drained notice below is considered
            // only for a block that began with something queued.
            pendingBefore = GetPendingCount();
            RenderBlock(output, nullptr, 0, block);
        }
    }
    // Advanced after the render, because RenderBlock needs the count at the start of this block to
    // place its ticks.
    m_renderedFrames.fetch_add(m_format.framesPerBlock, std::memory_order_relaxed);
    if (!m_handler && !m_pulled && pendingBefore >= 1)
        NotifyIfDrained(0);
}

// Takes an untyped record whose first four bytes are its size. The copy starts zeroed, so fields
// the caller did not fill read as 0, and RegisterBank never sees the caller's memory.
int32_t VosMomRSoft::Command(void* record)
{
    if (!record)
        return -999;
    int32_t size = 0;
    std::memcpy(&size, record, sizeof size);
    // Also turns away negative sizes, which the cast to size_t below would make huge.
    if (size < kMinAssignmentSize)
        return -999;
    // Only as many bytes as the caller says it filled, and no more than ours.
    VosBankAssignment copy{};
    std::memcpy(&copy, record, static_cast<size_t>(size) < sizeof copy ? static_cast<size_t>(size) : sizeof copy);
    return RegisterBank(&copy);
}

int32_t VosMomRSoft::GetAssignmentCount() const
{
    VosLockContext(m_softContext);
    int32_t count = 0;
    for (const AssignmentNode* node = m_head; node; node = node->next)
        ++count;
    VosUnlockContext(m_softContext);
    return count;
}

// Bit 0 of the kind adds and bit 1 removes, with adding tested first: 23 (binary 10111) has both
// bits and adds, while 6, 10 and 22 remove. Other kinds with only the removing bit answer 0 and
// change nothing, and kinds with neither answer -1.
int32_t VosMomRSoft::RegisterBank(const VosBankAssignment* record)
{
    if (!record)
        return -999;
    if (record->kind & 1)
    {
        // The size must cover the bank and the kind, or the copy would hold half a pointer.
        if (!record->bank || record->size < kMinAssignmentSize)
            return -999;
        AssignmentNode* node = new (std::nothrow) AssignmentNode{};
        if (!node)
            return -998;
        std::memcpy(&node->record, record,
                    static_cast<size_t>(record->size) < sizeof(VosBankAssignment) ? static_cast<size_t>(record->size)
                                                                                 : sizeof(VosBankAssignment));
        // The node holds a full record with any missing fields zero, so its size is set to match.
        node->record.size = sizeof(VosBankAssignment);
        // The reference is taken before the node is linked, so a lookup never meets a bank the
        // list does not own.
        node->record.bank->AddRef();
        VosLockContext(m_softContext);
        // Appended at the end because FindInstrument walks from the head: the earliest matching
        // registration wins. Duplicates are not merged, and each holds its own reference.
        AssignmentNode** tail = &m_head;
        while (*tail)
            tail = &(*tail)->next;
        *tail = node;
        VosUnlockContext(m_softContext);
        return 0;
    }
    if (record->kind & 2)
    {
        const bool exact = record->kind == 6 || record->kind == 10 || record->kind == 22;
        if (!exact)
            return 0;
        // Unlinked under the lock, so no lookup finds them any more; the
        // engine then lets go of each bank before its reference goes.
        AssignmentNode* removed = nullptr;
        AssignmentNode** removedTail = &removed;
        VosLockContext(m_softContext);
        AssignmentNode** link = &m_head;
        while (*link)
        {
            AssignmentNode* node = *link;
            // Only the bank is compared, not the kind or the source numbers, so one removal takes
            // out all of a bank's assignments. A null bank takes out the whole list.
            if (!record->bank || record->bank == node->record.bank)
            {
                *link = node->next;
                node->next = nullptr;
                *removedTail = node;
                removedTail = &node->next;
            }
            else
                link = &node->next;
        }
        VosUnlockContext(m_softContext);
        while (removed)
        {
            AssignmentNode* node = removed;
            removed = node->next;
            DropBank(&node->record);
            node->record.bank->Release();
            delete node;
        }
        return 0;
    }
    return -1;
}

// Walks the assignments in order of registration until one yields an instrument. Kind 5 offers its
// bank under the patch as asked, kind 9 redirects one bank number, and kind 23 redirects a single
// program of it. search->bank is written only on success.
const DlsInstrument* VosMomRSoft::FindInstrument(VosPatchSearchRecord* search)
{
    if (!search)
        return nullptr;
    // Source banks are numbered MSB x 128 + LSB: 121 and 3 give 15491.
    const int32_t source = search->bankMsb * 128 + search->bankLsb;
    const DlsInstrument* found = nullptr;
    VosLockContext(m_softContext);
    for (AssignmentNode* node = m_head; node && !found; node = node->next)
    {
        const VosBankAssignment& a = node->record;
        // Built anew for each assignment, so a redirect that finds nothing does not alter what the
        // next one searches for.
        DlsPatchId patch;
        patch.program = search->program;
        patch.bankMsb = search->bankMsb;
        patch.bankLsb = search->bankLsb;
        patch.drum = search->drum;
        if (a.kind == 9 || a.kind == 23)
        {
            if (a.sourceBank != source || (a.kind == 23 && a.sourceProgram != search->program))
                continue;
            // Target banks are packed differently from source banks, with the MSB in bits 8 to 14:
            // 0x7903 gives 121 and 3.
            patch.bankMsb = static_cast<uint8_t>((a.targetBank >> 8) & 0x7F);
            patch.bankLsb = static_cast<uint8_t>(a.targetBank & 0x7F);
            if (a.kind == 23)
                patch.program = static_cast<uint8_t>(a.targetProgram & 0x7F);
        }
        else if (a.kind != 5)
            continue;
        found = FindDlsInstrument(a.bank, patch, false);
        if (found)
            search->bank = a.bank;
    }
    VosUnlockContext(m_softContext);
    return found;
}

// --- VosMomRSoftDls1 ---------------------------------------------------------

VosMomRSoftDls1::~VosMomRSoftDls1()
{
    // The engine goes first: the base destructor then releases the banks, which must not happen
    // while an engine may still be using their data.
    delete m_engine;
    m_engine = nullptr;
    ReleaseInnerQueue();
}

bool VosMomRSoftDls1::Open(VosContext* context, VosMomConfig* config)
{
    if (!config)
        return false;
    if (!VosMomRSoft::Open(context, config))
        return false;
    m_settings = HvSynthEngineConfig();
    m_settings.mode = config->mode == 2 ? 2 : 1;
    m_settings.sampleRate = config->format.sampleRate;
    m_settings.channels = config->format.channels;
    m_settings.framesPerBlock = config->format.framesPerBlock;
    // Zero or a negative polyphony means the default of 64 voices.
    m_settings.polyphony = config->polyphony > 0 ? config->polyphony : 64;
    m_settings.reducedBankMode = config->bankSetting;
    m_settings.bank = config->bank;
    m_settings.flags = VosMomConfigEngineFlags(config);
    m_settings.spMidi = VosMomConfigSpMidi(config);
    m_settings.context = context;
    // Reported back to the caller, since the render buffer is filled with 32-bit samples.
    config->format.bitsPerSample = 32;
    m_engine = new (std::nothrow) HvSynthEngine(context);
    if (!m_engine)
        return false;
    // A failed Init leaves no engine behind. RenderBlock, Start and Stop test the pointer, so the
    // module stays harmless to call.
    if (m_engine->Init(this, &m_settings) != 0)
    {
        delete m_engine;
        m_engine = nullptr;
        return false;
    }
    return true;
}

void VosMomRSoftDls1::ReleaseInnerQueue()
{
    if (!m_innerQueue)
        return;
    // The render reads the inner queue under the sound lock.
    VosLockContext(m_softContext);
    // The pointer is detached under the lock and the queue released after it, so a render holding
    // the lock sees either a whole queue or none.
    VosMomR* queue = m_innerQueue;
    m_innerQueue = nullptr;
    VosUnlockContext(m_softContext);
    queue->Release();
}

int32_t VosMomRSoftDls1::Start()
{
    // Drops the last run's queue, so its leftover events cannot sound in the new run.
    ReleaseInnerQueue();
    KxContext* app = m_softContext ? m_softContext->GetAppContext() : nullptr;
    if (app && m_softContext->IsExternalMidi())
    {
        VosMomR* queue = VosMomR::CreateAndOpen(m_softContext, nullptr);
        if (queue)
        {
            // The time base and the queue are set under one lock, so a render never converts event
            // times against the old base. If no queue could be made, events come from the module's
            // own.
            VosLockContext(m_softContext);
            m_timeBase.store(app->GetMidiTime(), std::memory_order_relaxed);
            m_innerQueue = queue;
            VosUnlockContext(m_softContext);
        }
    }
    if (m_engine)
    {
        // The render reads each line's program lookup: never rewritten beside it.
        m_engine->Lock();
        m_engine->RefreshProgramsQuiet();
        m_engine->Unlock();
    }
    return VosMomRSoft::Start();
}

void VosMomRSoftDls1::Stop()
{
    // The inner queue is left in place here; the next Start or the destructor releases it.
    VosMomRSoft::Stop();
    if (m_engine)
        m_engine->Reset();
    // One word: no sound lock for it (a thread taken off its core while
    // holding one would keep the render waiting).
    m_timeBase.store(0, std::memory_order_relaxed);
}

// Copies the context's incoming events into the inner queue, which must exist. The number taken in
// one block is bounded, and events that are skipped count towards the bound.
void VosMomRSoftDls1::QueueExternalEvents()
{
    KxContext* app = m_softContext ? m_softContext->GetAppContext() : nullptr;
    if (!app)
        return;
    // Read, not consumed: the context owns the list and frees it at its next advance.
    int32_t count = 0;
    for (const kx_midi_event* e = app->GetTakenEvents(); e && count < kVosSoftSynthMaxExternalEventsPerBlock;
         e = e->next, ++count)
    {
        // Makes the time relative to the start: an event at 5000 with a base of 4200 is queued for
        // 800. The result is held to 32 bits instead of wrapping.
        const int64_t at = e->time - m_timeBase.load(std::memory_order_relaxed);
        const int32_t time = at < INT32_MIN ? INT32_MIN : (at > INT32_MAX ? INT32_MAX : static_cast<int32_t>(at));
        if (e->length > 4)
        {
            if (e->data && e->length <= kVosSoftSynthMaxExternalEventBytes)
                m_innerQueue->SendData(reinterpret_cast<intptr_t>(e->data), e->length, time);
            continue;
        }
        uint32_t packed = 0;
        // Packs the first message byte lowest: 90 3C 64 00 becomes 0x00643C90.
        for (int32_t i = 0; i < 4; ++i)
            packed |= static_cast<uint32_t>(e->message[i]) << (8 * i);
        m_innerQueue->SendData(static_cast<intptr_t>(packed), 4, time);
    }
}

void VosMomRSoftDls1::RenderBlock(int32_t* output, VosMomEvent* events, int32_t add, void* blockContext)
{
    if (!m_engine)
        return;
    // Queued before the engine runs, so that this block's FetchEvents can already find them.
    if (m_innerQueue)
        QueueExternalEvents();
    // The engine dispatches block events up to its last tick of this block
    // and leaves the rest: the first of them in list order is the first one
    // later than that tick. Worked out before the render moves the leftover.
    int32_t lastTick = 0;
    bool anyTick = false;
    if (events && m_sampleRate > 0 && m_engine->GetFramesPerTick() > 0)
    {
        // The leftover is what the previous block rendered past its end, so only the remaining
        // frames need new ticks. With 512-frame blocks and 441-frame ticks, the first block needs
        // two ticks and leaves 370 frames; the second needs 142 more, so one tick, starting at
        // frame 512 + 370 = 882.
        const int32_t leftover = m_engine->GetLeftover();
        const int32_t frames = m_format.framesPerBlock - leftover;
        const int32_t perTick = m_engine->GetFramesPerTick();
        const int32_t ticks = frames > 0 ? (frames + perTick - 1) / perTick : 0;
        // When the leftover covers the whole block no tick runs, lastTick means nothing and every
        // event counts as late.
        anyTick = ticks > 0;
        lastTick = m_engine->TickTime(GetRenderedFrames() + leftover + static_cast<int64_t>(ticks - 1) * perTick);
    }
    m_engine->Render(this, output, events, add, blockContext);
    if (events)
    {
        const VosMomEvent* late = events;
        // Stops at the first later event and treats all behind it as late too, so the list has to
        // be in time order.
        while (anyTick && late && late->time <= lastTick)
            late = late->next;
        RequeueLateEvents(late);
    }
}

// Must use the same queue as FetchEvents, or the late events would never be picked up.
void VosMomRSoftDls1::RequeueLateEvents(const VosMomEvent* events)
{
    if (!events)
        return;
    if (m_innerQueue)
        m_innerQueue->SendEventList(events);
    else
        SendEventList(events);
}

VosMomEvent* VosMomRSoftDls1::FetchEvents(int32_t time)
{
    if (m_innerQueue)
        return m_innerQueue->TakeDueEvents(time, 0, 0);
    return TakeDueEvents(time, 0, 0);
}

// The choice follows the queue in place now, so a list has to be returned before m_innerQueue
// changes.
void VosMomRSoftDls1::ReturnEvents(VosMomEvent* events)
{
    // Each queue's short events come from its own node heap.
    if (m_innerQueue)
        m_innerQueue->FreeEventList(events);
    else
        FreeEventList(events);
}

VosMomRSoftDls1* VosMomRSoftDls1::ModuleOf(VosMom* module)
{
    // The depth limit ends the search even if proxies form a loop; null means no such module
    // within eight steps.
    for (int32_t depth = 0; module && depth < 8; ++depth)
    {
        if (auto* soft = dynamic_cast<VosMomRSoftDls1*>(module))
            return soft;
        auto* proxy = dynamic_cast<VosMomP*>(module);
        module = proxy ? proxy->GetInner() : nullptr;
    }
    return nullptr;
}

// Discards sound that was prepared ahead, both the engine's leftover frames and the queued note
// starts, while keeping everything else that is queued.
void VosMomRSoftDls1::DropWhatWasAhead()
{
    if (m_engine)
        m_engine->DropLeftover();
    VosMomR* queue = m_innerQueue ? m_innerQueue : this;
    VosMomEvent* queued = queue->TakeDueEvents(-1, 0, 0);
    VosMomEvent* kept = nullptr;
    VosMomEvent** keptEnd = &kept;
    VosMomEvent* dropped = nullptr;
    for (VosMomEvent* e = queued; e;)
    {
        VosMomEvent* next = e->next;
        const uint8_t* bytes = e->Bytes();
        e->next = nullptr;
        // A note-on with velocity 0 is a note-off in MIDI, so 90 3C 64 is dropped but 90 3C 00 is
        // kept; without it a sounding note could hang. Controllers, program changes and long
        // messages are kept as well.
        if (e->length <= 4 && (bytes[0] & 0xF0) == 0x90 && bytes[2] != 0)
        {
            // Pushed on the front, which reverses the order; that does not matter for a list that
            // is only freed.
            e->next = dropped;
            dropped = e;
        }
        else
        {
            *keptEnd = e;
            keptEnd = &e->next;
        }
        e = next;
    }
    // Queued again in their order (as late events are), then the taken nodes go back.
    queue->SendEventList(kept);
    queue->FreeEventList(kept);
    queue->FreeEventList(dropped);
}

// Can be null even when a module is found, since the engine exists only after a successful Open.
HvSynthEngine* VosMomRSoftDls1::EngineOf(VosMom* module)
{
    // Proxies wrap one module each; a chain of them is followed to its end.
    for (int32_t depth = 0; module && depth < 8; ++depth)
    {
        if (auto* soft = dynamic_cast<VosMomRSoftDls1*>(module))
            return soft->GetEngine();
        auto* proxy = dynamic_cast<VosMomP*>(module);
        module = proxy ? proxy->GetInner() : nullptr;
    }
    return nullptr;
}

// The list changes first and the engine looks its programs up again afterwards, under its lock.
// This is done whatever the result; before Open there is no engine to refresh.
int32_t VosMomRSoftDls1::RegisterBank(const VosBankAssignment* record)
{
    const int32_t r = VosMomRSoft::RegisterBank(record);
    if (m_engine)
    {
        m_engine->Lock();
        m_engine->RefreshPrograms();
        m_engine->Unlock();
    }
    return r;
}

// Called by the base class for each assignment it has unlinked, just before the bank's reference
// is released.
int32_t VosMomRSoftDls1::DropBank(const VosBankAssignment* record)
{
    if (m_engine && record)
        m_engine->DropBank(record->bank);
    return 0;
}

// --- registration -------------------------------------------------------------

namespace {

unsigned char* ReadBank(VosContext* context, int32_t* length, int32_t* reducedBank, int32_t* gainDb)
{
    KxContext* app = context ? context->GetAppContext() : nullptr;
    if (!app)
        return nullptr;
    VosGmBankSettings settings{};
    unsigned char* image = VosReadGmBank(app->GetFileSystem(), length, &settings);
    // The settings are handed out even when no image was read, so callers judge success by the
    // returned pointer.
    if (reducedBank)
        *reducedBank = settings.reducedBank;
    if (gainDb)
        *gainDb = settings.gainDb;
    return image;
}

// Only the gain is carried into the settings. The module comes back both as the result and through
// bank, and the two name the same object.
KxBase* CreateBankModule(const unsigned char* image, int32_t length, int32_t gainDb, VosMomDls** bank)
{
    VosGmBankSettings settings{};
    settings.gainDb = gainDb;
    VosMomDls* module = VosCreateGmBankModule(image, length, settings);
    if (bank)
        *bank = module;
    return module;
}

}  // namespace

VosMomR* VosCreateSoftSynthModule()
{
    // Null when memory runs out. The module has no engine until Open is called.
    return new (std::nothrow) VosMomRSoftDls1();
}

void VosSoftSynthSetUp()
{
    // Filled by position, so the order must follow the fields of VosMomSynthHooks.
    const VosMomSynthHooks hooks{ReadBank, CreateBankModule, VosCreateSoftSynthModule};
    VosMomRegisterSynth(&hooks);
}
