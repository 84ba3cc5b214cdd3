/*
 * Keeps a fixed array of tone generators and lends them to owners, one slot for each note.
 * AllocateVoice first releases voices until the unfinished ones are below the limit, then takes a
 * free slot, and as a last resort hands on a voice that has finished but is still owned. A loan
 * lasts until FreeVoice clears the owner or the voice is handed on, and the allocation and release
 * stamps are what FindVictim ranks voices by. Being owned and being finished are separate states,
 * and counting, stealing and reuse all rest on that difference.
 */
#include "synth/engine/HvSynthDlsNotePool.h"

#include <new>

#include "synth/fx/VosFxFactory.h"

namespace {

// Tone-generator ids the pool uses.
constexpr int32_t kAddIntoBlock = 13;
// This and the next are selectors for GetInfo, where a non-zero answer means yes; the one above is
// set through SetParameter.
constexpr int32_t kInfoFinished = 515;
constexpr int32_t kInfoKeyReleased = 516;

} // namespace

HvSynthDlsNotePool::HvSynthDlsNotePool(int32_t polyphony, int32_t sampleRate, int32_t framesPerTick,
                                       VosContext* context)
{
    // A request for 2000 is held to 1024 and makes 1028 slots. A request of 0 or less still makes
    // four slots, but the limit of 0 lets AllocateVoice refuse every note.
    m_polyphony = polyphony < 0 ? 0 : (polyphony > kHvSynthMaxPoolPolyphony ? kHvSynthMaxPoolPolyphony : polyphony);
    m_limit = m_polyphony;
    m_slots = new (std::nothrow) HvSynthVoiceSlot[m_polyphony + 4];
    // The slot count is still 0 here, so the loops of the other methods do nothing, and the
    // engine's Init takes that count as a failed set-up.
    if (!m_slots)
        return;
    m_slotCount = m_polyphony + 4;
    VosFxInitRecord setUp{};
    setUp.size = sizeof setUp;
    setUp.context = context;
    const VosFxFormat format{sizeof(VosFxFormat), sampleRate, 1, framesPerTick, framesPerTick, framesPerTick * 4};
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        const intptr_t made = VosFxCreateUnit("quenvar/sylbrin/p/tg/class", &setUp);
        // A unit that cannot be made leaves its slot with a null voice, which the other methods
        // pass over. The limit is not lowered for it.
        if (VosFxIsError(made) || made == 0)
            continue;
        VosFxP* voice = reinterpret_cast<VosFxP*>(made);
        voice->SetFormat(&format);
        voice->SetParameter(kAddIntoBlock, 1);
        m_slots[i].voice = voice;
    }
}

HvSynthDlsNotePool::~HvSynthDlsNotePool()
{
    for (int32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].voice)
            m_slots[i].voice->Release();
    delete[] m_slots;
}

bool HvSynthDlsNotePool::Finished(const HvSynthVoiceSlot& slot) const
{
    return slot.voice->GetInfo(kInfoFinished) != 0;
}

int32_t HvSynthDlsNotePool::CountActiveVoices() const
{
    int32_t n = 0;
    // A stolen voice that has finished but is still owned is left out, so it fills a slot without
    // using up the limit.
    for (int32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].owner && m_slots[i].voice && !Finished(m_slots[i]))
            ++n;
    return n;
}

int32_t HvSynthDlsNotePool::CountOwnerVoices(const IHvSynthVoiceOwner* owner) const
{
    int32_t n = 0;
    for (int32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].owner == owner && m_slots[i].voice && !Finished(m_slots[i]))
            ++n;
    return n;
}

int32_t HvSynthDlsNotePool::FindVictim(int32_t mode) const
{
    int32_t result = -1;
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        const HvSynthVoiceSlot& slot = m_slots[i];
        if (!slot.owner || !slot.voice || Finished(slot))
            continue;
        if (m_mipMode)
        {
            // With MIP on, a voice qualifies only once MarkReleased has stamped it and while its
            // owner sounds more voices than allotted. An owner allotted 4 with 4 sounding is
            // passed over; with 5 its released voices may be taken. The higher priority number
            // loses first, then the earlier release.
            if (slot.releaseStamp == -1 || CountOwnerVoices(slot.owner) <= slot.owner->GetMipVoiceAllotment())
                continue;
            if (result < 0)
            {
                result = i;
                continue;
            }
            const int32_t mine = slot.owner->GetMipPriority();
            const int32_t best = m_slots[result].owner->GetMipPriority();
            if (mine > best || (mine == best && slot.releaseStamp < m_slots[result].releaseStamp))
                result = i;
        }
        else if (mode == 1)
        {
            if (result < 0 || slot.allocationStamp < m_slots[result].allocationStamp)
                result = i;
        }
        else
        {
            // A voice whose key is still held is no candidate in mode 0. When all are held the
            // result is -1, and AllocateVoice asks again with mode 1, which takes the lowest
            // allocation stamp, held or not.
            if (slot.voice->GetInfo(kInfoKeyReleased) == 0)
                continue;
            if (result < 0 || slot.releaseStamp < m_slots[result].releaseStamp)
                result = i;
        }
    }
    return result;
}

VosFxP* HvSynthDlsNotePool::AllocateVoice(IHvSynthVoiceOwner* owner, int32_t channel, int32_t priority)
{
    if (!owner || m_limit <= 0)
        return nullptr;
    int32_t n = CountActiveVoices();
    // A lowered limit can call for several victims: 64 sounding voices under a limit of 32 release
    // 33, leaving 31 and room for the new note. The count is stepped down, not taken again, so a
    // victim has to report finished as soon as it is released, or FindVictim would offer the same
    // slot twice.
    while (n >= m_limit)
    {
        int32_t victim = FindVictim(0);
        if (victim < 0)
            victim = FindVictim(1);
        if (victim < 0)
            return nullptr;
        // The owner keeps it until its render sees it finished and frees it.
        m_slots[victim].voice->SetParameter(kVosFxParamRelease, 0);
        --n;
    }
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        HvSynthVoiceSlot& slot = m_slots[i];
        if (slot.owner || !slot.voice)
            continue;
        slot.owner = owner;
        slot.channel = channel;
        slot.priority = priority;
        slot.allocationStamp = m_allocationCounter++;
        slot.releaseStamp = -1;
        ++m_assigned;
        // FreeVoice leaves the generator as it was, so the state of its last note is cleared here,
        // before the new owner gets it.
        slot.voice->SetParameter(kVosFxParamReset, 0);
        return slot.voice;
    }
    // Every spare slot holds a stopped voice still to fade (a chord replacing
    // a full pool within one tick): rather than drop the note, the oldest
    // stopped voice takes it. One of the same channel is not reset, so its note
    // on keeps the stopped note as a one-tick tail; another channel's is reset
    // (its old note stops at once), as its tail would move to the new
    // channel's volume and pan.
    int32_t taken = -1;
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        const HvSynthVoiceSlot& slot = m_slots[i];
        if (!slot.owner || !slot.voice || !Finished(slot))
            continue;
        if (taken >= 0)
        {
            const bool mine = slot.owner == owner, best = m_slots[taken].owner == owner;
            // A voice of the asking owner beats another owner's whatever their ages; between
            // equals the older wins. With finished voices met in the order own 12, foreign 5, own
            // 9, the scan takes 12, passes over 5 and ends on 9.
            if (mine != best ? !mine : slot.allocationStamp >= m_slots[taken].allocationStamp)
                continue;
        }
        taken = i;
    }
    if (taken < 0)
        return nullptr;
    HvSynthVoiceSlot& slot = m_slots[taken];
    if (slot.owner != owner)
        slot.voice->SetParameter(kVosFxParamReset, 0);
    // The old owner is told while the slot still names it, even when it is also the new one. The
    // assigned count stays the same, as the slot goes from one loan straight to the next.
    slot.owner->VoiceTakenBack();
    slot.owner = owner;
    slot.channel = channel;
    slot.priority = priority;
    slot.allocationStamp = m_allocationCounter++;
    slot.releaseStamp = -1;
    return slot.voice;
}

int32_t HvSynthDlsNotePool::FindSlot(const VosFxP* voice) const
{
    if (!voice)
        return -1;
    for (int32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].voice == voice)
            return i;
    return -1;
}

void HvSynthDlsNotePool::FreeVoice(VosFxP* voice)
{
    const int32_t i = FindSlot(voice);
    // A voice already free is ignored, so freeing it twice cannot lower the assigned count twice.
    if (i < 0 || !m_slots[i].owner)
        return;
    HvSynthVoiceSlot& slot = m_slots[i];
    slot.owner = nullptr;
    slot.channel = 0;
    slot.priority = 0;
    slot.allocationStamp = -1;
    slot.releaseStamp = -1;
    --m_assigned;
}

void HvSynthDlsNotePool::MarkReleased(VosFxP* voice)
{
    const int32_t i = FindSlot(voice);
    if (i < 0)
        return;
    m_slots[i].releaseStamp = m_releaseCounter;
    // Never -1: that marks a voice not released.
    m_releaseCounter = static_cast<int32_t>(static_cast<uint32_t>(m_releaseCounter) + 1u);
    // The unsigned step above lets the counter wrap without signed overflow. After handing out -2
    // it reaches -1 and moves on to 0.
    if (m_releaseCounter == -1)
        m_releaseCounter = 0;
}

int32_t HvSynthDlsNotePool::CollectVoices(const IHvSynthVoiceOwner* owner, VosFxP** voices, int32_t capacity) const
{
    int32_t n = 0;
    // The owner is tested first because free slots have a null owner, and a null argument would
    // otherwise match them all.
    for (int32_t i = 0; i < m_slotCount && n < capacity; ++i)
        if (owner && m_slots[i].owner == owner && m_slots[i].voice)
            voices[n++] = m_slots[i].voice;
    return n;
}

void HvSynthDlsNotePool::SetLimit(int32_t limit)
{
    // Lowering the limit stops nothing at once; the surplus voices are released by the next
    // AllocateVoice. With a limit of 0 that call returns before it steals, so sounding notes run
    // out by themselves.
    m_limit = limit < 0 ? 0 : (limit < m_polyphony ? limit : m_polyphony);
}

int32_t HvSynthDlsNotePool::CountVoicesAnswering(int32_t selector) const
{
    int32_t n = 0;
    // Finished voices are asked too as long as they are owned, unlike in CountActiveVoices.
    for (int32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].owner && m_slots[i].voice && m_slots[i].voice->GetInfo(selector) != 0)
            ++n;
    return n;
}
