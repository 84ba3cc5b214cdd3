// The engine's set-up and render: ticks of 10 ms with the last tick's
// overhang carried to the next block, events applied at tick boundaries,
// melodic lines through the smoothing filter, drums after it, then the buses
// and the master gain.
#include "synth/engine/HvSynthEngine.h"

#include <cstring>
#include <new>

#include "base/KxFixed.h"
#include "sound/VosContext.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMomTypes.h"
#include "synth/engine/HvSynthDlsNotePool.h"
#include "synth/engine/HvSynthInstrument.h"
#include "synth/engine/HvSynthLimits.h"
#include "synth/engine/VosFastMem.h"
#include "synth/engine/VosMomRSoftDls1Mixer.h"
#include "synth/fx/VosFxFactory.h"

namespace {

constexpr int32_t kEngineOutputGain = 0xB5086F;  // 0.70716
constexpr int32_t kResetParameter = 514;
// The reverb bus's decay: the reverb unit's time parameter (8.24 seconds,
// half as long again for its damped combs), shorter than its first preset's
// 1.1 s, so a note's tail dies away in about a second (60 dB/s) as a General
// MIDI peer's does. A reverb type a file asks for brings its own time.
constexpr int32_t kReverbTimeParameter = 1027;
constexpr int32_t kBusReverbTime = 0xA00000;  // 0.625 s

bool UnitKnown(const char* name, VosContext* context)
{
    VosFxInitRecord probe{};
    probe.size = sizeof probe;
    // A probe only asks whether the class exists and makes no unit, so there is nothing to release
    // afterwards.
    probe.probeOnly = 1;
    probe.context = context;
    const intptr_t r = VosFxCreateUnit(name, &probe);
    return r == 0;  // a probe answers 0 for a known class
}

void AddSamples(int32_t* to, const int32_t* from, int32_t count)
{
    // The sum is made unsigned because signed overflow is undefined; a sum that is too large wraps
    // round and is not clipped.
    for (int32_t i = 0; i < count; ++i)
        to[i] = static_cast<int32_t>(static_cast<uint32_t>(to[i]) + static_cast<uint32_t>(from[i]));
}

}  // namespace

HvSynthEngine::HvSynthEngine(VosContext* context) : m_gainTable(GetMidiGainTable()), m_context(context) {}

HvSynthEngine::~HvSynthEngine()
{
    // The lines go before the pool, the buses, the scratch buffers and the shared tick record,
    // since each line was built with pointers to the pool and to that record, which names the
    // others. The buffers are handed back before the allocator they came from is released.
    ReleaseLines();
    ReleaseLineUnits();
    delete m_pool;
    if (m_reverbBus)
        m_reverbBus->Release();
    if (m_chorusBus)
        m_chorusBus->Release();
    if (m_fastMem)
    {
        VosFastMem::Free(m_fastMem, m_accumulation);
        VosFastMem::Free(m_fastMem, m_monoScratch);
        VosFastMem::Free(m_fastMem, m_stereoScratch);
        m_fastMem->Release();
    }
    delete m_shared;
}

void HvSynthEngine::Lock()
{
    // Without a context there is nothing to lock with, and the engine runs unlocked.
    if (m_context)
        m_context->Lock();
}

void HvSynthEngine::Unlock()
{
    if (m_context)
        m_context->Unlock();
}

int32_t HvSynthEngine::Init(IHvSynthBankAssignments* owner, const HvSynthEngineConfig* config)
{
    m_owner = owner;
    if (!config || config->size <= 0)
        return -999;
    m_settings = HvSynthEngineConfig();
    std::memset(&m_settings, 0, sizeof m_settings);
    // Only as many bytes as both sides have are copied. A caller with a shorter structure leaves
    // the later fields zero, and the tail of a longer one is ignored.
    std::memcpy(&m_settings, config,
                static_cast<size_t>(config->size) < sizeof m_settings ? static_cast<size_t>(config->size)
                                                                      : sizeof m_settings);
    if (m_settings.context)
        m_context = m_settings.context;
    m_framesPerBlock = m_settings.framesPerBlock;
    m_channels = m_settings.channels;
    // Hostile or broken formats would size buffers: refused here.
    if (m_channels != 1 && m_channels != 2)
        return -999;
    if (m_settings.sampleRate < m_controlRate || m_settings.sampleRate > kHvSynthMaxSampleRate)
        return -999;
    if (m_framesPerBlock <= 0 || m_framesPerBlock > kHvSynthMaxBlockFrames)
        return -999;
    // The rate comes before anything sized by the tick, because the buffers, buses, pool and lines
    // below all take m_framesPerTick and have to agree on it.
    SetSampleRate(m_settings.sampleRate);
    m_samplesPerTick = m_framesPerTick * m_channels;

    m_fastMem = VosFastMem::Create(m_context, 0);
    if (!m_fastMem)
        return -998;
    m_monoScratch = static_cast<int32_t*>(VosFastMem::Alloc(m_fastMem, m_framesPerTick, 4, 0));
    if (m_channels == 2)
        m_stereoScratch = static_cast<int32_t*>(VosFastMem::Alloc(m_fastMem, 2 * m_framesPerTick, 4, 0));
    // Holds one tick of interleaved samples, the most that can hang over the end of a block: at
    // 441 frames a tick in stereo, 882 samples.
    m_accumulation = static_cast<int32_t*>(VosFastMem::Alloc(m_fastMem, m_samplesPerTick, 4, 0));
    if (!m_monoScratch || (m_channels == 2 && !m_stereoScratch) || !m_accumulation)
        return -998;

    const int32_t flags = m_settings.flags;
    const bool filterKnown = UnitKnown("filter", m_context);
    // The articulation filter and the smoothing are never both on. If the filter is asked for and
    // its unit is known, the smoothing goes off; if the unit is unknown, the smoothing stays. The
    // no-smoothing flag turns both off.
    m_articulationFilterOn = filterKnown && (flags & kHvEngineArticulationFilter) && !(flags & kHvEngineNoSmoothing);
    m_controllerFilterOn = filterKnown && !(flags & kHvEngineNoControllerFilter);
    m_smoothingOn = !(flags & kHvEngineNoSmoothing) && !(filterKnown && (flags & kHvEngineArticulationFilter));
    if ((flags & kHvEngineReverb) && UnitKnown("reverb", m_context))
        m_reverbBus = VosMomRSoftDls1Mixer::Create("reverb", m_framesPerTick, m_channels, m_sampleRate, m_context);
    if (m_reverbBus)
        m_reverbBus->SetUnitParameter(kReverbTimeParameter, kBusReverbTime);
    if ((flags & kHvEngineChorus) && UnitKnown("chorus", m_context))
        m_chorusBus = VosMomRSoftDls1Mixer::Create("chorus", m_framesPerTick, m_channels, m_sampleRate, m_context);
    // Each switch is 1 only when its bus was made, so code that has tested the switch uses the bus
    // pointer without a null test.
    m_reverbOn = m_reverbBus ? 1 : 0;
    m_chorusOn = m_chorusBus ? 1 : 0;
    m_chorusToReverb = 0;

    // Zero or less in the configuration means the default of 64 voices, unlike in SetPolyphony,
    // where 0 silences the engine. The maximum fixed here sizes the pool and cannot be raised
    // later.
    m_maxPolyphony = m_polyphony = m_settings.polyphony > 0 ? m_settings.polyphony : 64;
    if (m_maxPolyphony > kHvSynthMaxPoolPolyphony)
        m_maxPolyphony = m_polyphony = kHvSynthMaxPoolPolyphony;
    m_spMidiOn = m_settings.spMidi == 1 ? 1 : 0;
    m_reducedBankMode = m_settings.reducedBankMode;
    if (!m_settings.bank)
        return -999;
    m_dlsBank = m_settings.bank;

    m_shared = new (std::nothrow) HvSynthTickShared;
    if (!m_shared)
        return -998;
    m_shared->monoScratch = m_monoScratch;
    m_shared->stereoScratch = m_stereoScratch;
    m_shared->reverb = m_reverbBus;
    m_shared->chorus = m_chorusBus;

    // The pool has to exist before SetChannelCount, which gives each line the pool and sizes the
    // line's voice array by its slot count.
    m_pool = new (std::nothrow) HvSynthDlsNotePool(m_maxPolyphony, m_sampleRate, m_framesPerTick, m_context);
    if (!m_pool || m_pool->GetSlotCount() == 0)
        return -998;
    m_pool->SetMipMode(m_spMidiOn != 0);
    const int32_t lines = SetChannelCount(16);
    if (lines != 0)
        return lines;
    return 0;
}

void HvSynthEngine::ReleaseLines()
{
    for (int32_t i = 0; i < m_lineCount; ++i)
        delete m_lines[i];
    delete[] m_lines;
    m_lines = nullptr;
    m_lineCount = 0;
}

int32_t HvSynthEngine::SetChannelCount(int32_t count)
{
    // A refused count leaves the present lines as they are. Past this test they are gone, so a
    // later failure ends with fewer lines or none.
    if (count <= 0 || count > kHvSynthMaxLines)
        return -999;
    ReleaseLines();
    if (!ResizeLineUnits(count))
        return -998;
    // The entries start as null pointers. If the array itself cannot be had, m_lines stays null,
    // and Render returns at once on that.
    m_lines = new (std::nothrow) HvSynthInstrument*[count]();
    if (!m_lines)
        return -998;
    m_lineCount = count;
    // One line may come to own every slot, the four spares included: a pool of 64 voices calls for
    // room for 68.
    const int32_t voiceArraySize = m_pool ? m_pool->GetSlotCount() : m_maxPolyphony + 4;
    for (int32_t i = 0; i < count; ++i)
    {
        HvSynthInstrument* line = new (std::nothrow)
            HvSynthInstrument(this, i, m_sampleRate, m_channels, m_framesPerTick, m_dlsBank, m_reducedBankMode,
                              m_pool, voiceArraySize, m_shared);
        // A line that cannot be made leaves the lines made so far, never a gap.
        if (!line)
        {
            m_lineCount = i;
            return -998;
        }
        const int32_t r = line->Init();
        if (r != 0)
        {
            delete line;
            m_lineCount = i;
            return r;
        }
        m_lines[i] = line;
        // Units, networks and voice network sets are held by line number outside the line objects,
        // so newly built lines are given theirs here.
        line->SetLineUnits(m_lineUnits[i], m_lineNetworks[i]);
        line->SetVoiceNetwork(m_lineSets[i]);
    }
    return 0;
}

void HvSynthEngine::SetMasterVolume(int32_t value)
{
    // The clamp keeps the index inside the 128 steps of the MIDI gain table.
    value = value < 0 ? 0 : (value > 127 ? 127 : value);
    m_masterGain = m_gainTable[value];
}

void HvSynthEngine::SetPolyphony(int32_t voices)
{
    // 0 is a real setting: no note sounds.
    if (voices < 0)
        voices = 0;
    // Voices beyond the number made at Init do not exist, so a larger request is held to that. The
    // MIP mutes depend on this number and are worked out again below.
    m_polyphony = voices < m_maxPolyphony ? voices : m_maxPolyphony;
    if (m_pool)
        m_pool->SetLimit(m_polyphony);
    if (m_spMidiOn)
        ApplyMipPriorities();
}

void HvSynthEngine::SetLineMute(int32_t line, bool on)
{
    if (HvSynthInstrument* l = GetLine(line))
        l->SetMute(on);
}

void HvSynthEngine::DisableLineSends(int32_t line)
{
    if (HvSynthInstrument* l = GetLine(line))
        l->SetSendsOn(false);
}

void HvSynthEngine::DisableLinePan(int32_t line)
{
    if (HvSynthInstrument* l = GetLine(line))
        l->SetPanOn(false);
}

int32_t HvSynthEngine::CountPoolVoices(int32_t selector) const
{
    return m_pool ? m_pool->CountVoicesAnswering(selector) : 0;
}

void HvSynthEngine::DropBank(VosMomDls* bank)
{
    // Render walks the same lines under this lock, so no tick can run while part of the lines
    // still use the bank.
    Lock();
    for (int32_t i = 0; i < m_lineCount; ++i)
        m_lines[i]->DropBank(bank);
    Unlock();
}

void HvSynthEngine::SetBankMode(int32_t mode)
{
    Lock();
    m_bankMode = mode;
    RefreshProgramsQuiet();
    Unlock();
}

void HvSynthEngine::RefreshPrograms()
{
    for (int32_t i = 0; i < m_lineCount; ++i)
    {
        // The old instrument and bank are noted before the program is resolved again. A line whose
        // lookup comes out the same keeps its sounding notes; only a real change cuts them.
        const DlsInstrument* instrument = m_lines[i]->GetLookup().instrument;
        const VosMomDls* bank = m_lines[i]->GetLookup().bank;
        m_lines[i]->ResolveProgram();
        // Notes of the old instrument end, then what still sounds of them stops.
        if (m_lines[i]->GetLookup().instrument != instrument || m_lines[i]->GetLookup().bank != bank)
        {
            m_lines[i]->AllNotesOff();
            m_lines[i]->AllSoundOff();
        }
    }
}

void HvSynthEngine::RefreshProgramsQuiet()
{
    for (int32_t i = 0; i < m_lineCount; ++i)
        m_lines[i]->ResolveProgram();
}

void HvSynthEngine::DropLeftover()
{
    Lock();
    if (m_accumulation)
        std::memset(m_accumulation, 0, sizeof(int32_t) * m_samplesPerTick);
    // With nothing held over, the next block begins a new tick on its first frame. The voices and
    // controllers are not touched, unlike in Reset.
    m_leftover = m_outputOffset = 0;
    Unlock();
}

void HvSynthEngine::Reset()
{
    // The render walks the same voices and buffers: never beside it.
    Lock();
    for (int32_t i = 0; i < m_lineCount; ++i)
    {
        m_lines[i]->AllNotesOff();
        m_lines[i]->AllSoundOff();
        m_lines[i]->ResetControllers();
    }
    m_drySmoothing = HvSynthSmoothingState{};
    if (m_accumulation)
        std::memset(m_accumulation, 0, sizeof(int32_t) * m_samplesPerTick);
    // Zero leftover has to go with the cleared buffer, or the next block would count silent frames
    // as rendered ones and start its first tick late. The engine's own frame count restarts as
    // well, for rendering without an event source.
    m_leftover = m_outputOffset = m_currentTime = 0;
    m_ownFrames = 0;
    if (m_chorusBus)
        m_chorusBus->SetUnitParameter(kResetParameter, 0);
    if (m_reverbBus)
        m_reverbBus->SetUnitParameter(kResetParameter, 0);
    for (int32_t i = 0; i < m_unitArrayCount; ++i)
    {
        if (m_lineUnits[i])
            m_lineUnits[i]->SetParameter(kResetParameter, 0);
        if (m_lineNetworks[i])
            m_lineNetworks[i]->SetParameter(kResetParameter, 0);
    }
    if (m_postUnit)
        m_postUnit->SetParameter(kResetParameter, 0);
    if (m_globalNetwork)
        m_globalNetwork->SetParameter(kResetParameter, 0);
    Unlock();
}

void HvSynthEngine::DispatchShort(uint32_t packed)
{
    const int32_t status = static_cast<int32_t>(packed & 0xFF);
    // Only channel messages pass. A first byte below 0x80 is not a status, and 0xF0 and above are
    // system messages without a channel.
    if (status < 0x80 || status >= 0xF0)
        return;
    int32_t line = (status & 0x0F) + 16 * static_cast<int32_t>((packed >> 24) & 0xFF);
    if (line >= m_lineCount)
        line = status & 0x0F;
    if (line >= m_lineCount)
        return;
    m_lines[line]->HandleChannelMessage(status, static_cast<int32_t>((packed >> 8) & 0xFF),
                                        static_cast<int32_t>((packed >> 16) & 0xFF));
}

void HvSynthEngine::HandleConfigMessage(const uint8_t* data, int32_t length)
{
    // Every read below stays inside length: the bytes come from shared files.
    if (data && length >= 2 && data[0] == 0xFF && data[1] == 0x06)
    {
        // The two bytes that mark the event are taken off, so a length of 2 hands over an empty
        // marker.
        HandleMarker(data + 2, length - 2);
        return;
    }
    if (!data || length < 6 || data[0] != 0xF0 || data[2] != 0x7F)
        return;
    if (data[3] == 0x0B && data[4] == 0x01)
    {
        // The message is used up here even with SP-MIDI off, so it never reaches the effect test
        // below.
        if (m_spMidiOn)
            ReadMip(data, length);
        return;
    }
    static const uint8_t kGm2[] = {0x04, 0x05, 0x01, 0x01, 0x01, 0x01};
    // Twelve bytes are needed because the value is read from data[11]; the six compared ones fill
    // data[3] to data[8].
    if (length < 12 || std::memcmp(data + 3, kGm2, sizeof kGm2) != 0)
        return;
    const int32_t which = data[9], pp = data[10], vv = data[11] & 0x7F;
    // The parameter number is added to the unit's parameter base, so number 1 with value 64 sets
    // parameter 1025 to 64. Other reverb numbers are ignored.
    if (which == 1 && m_reverbOn && (pp == 0 || pp == 1))
        m_reverbBus->SetUnitParameter(1024 + pp, vv);
    else if (which == 2 && m_chorusOn)
    {
        // Numbers 0 to 3 belong to the chorus unit itself. Number 4 is the chorus's send into the
        // reverb, which no unit knows; the engine keeps it and Render applies it.
        if (pp >= 0 && pp <= 3)
            m_chorusBus->SetUnitParameter(1024 + pp, vv);
        else if (pp == 4)
            m_chorusToReverb = vv;
    }
}

void HvSynthEngine::ReadMip(const uint8_t* data, int32_t length)
{
    int32_t channels[16], counts[16], k = 0;
    for (int32_t i = 0; i < m_lineCount; ++i)
        m_lines[i]->SetMipPriority(-1);
    // The pairs of channel and voice count start at data[5]. The end byte 0xF7 or a channel
    // without a line ends the list there, and 16 pairs are the most the arrays hold.
    for (int32_t at = 5; k < 16 && at + 1 < length; at += 2)
    {
        const int32_t channel = data[at], count = data[at + 1];
        if (channel == 0xF7 || count == 0xF7 || channel >= m_lineCount)
            break;
        channels[k] = channel;
        counts[k] = count;
        ++k;
    }
    // Counts are meant to be running totals, which do not fall, so equal ends mean all are equal.
    // The one number is then split evenly: four channels of 16 each become 4, 8, 12 and 16. The
    // division drops a remainder, so four channels of 6 become 1, 2, 3 and 4.
    if (k > 0 && counts[k - 1] == counts[0])
    {
        const int32_t share = counts[0] / k;
        for (int32_t i = 0; i < k; ++i)
            counts[i] = (i + 1) * share;
    }
    int32_t max = 0, previous = 0;
    for (int32_t i = 0; i < k; ++i)
    {
        HvSynthInstrument* line = m_lines[channels[i]];
        max = counts[i] > max ? counts[i] : max;
        // The place in the list is the priority, 0 being the most important. The line's own voices
        // are the step from the total before it: totals of 10, 16 and 24 allot 10, 6 and 8.
        line->SetMipPriority(i);
        line->SetMipVoices(counts[i] - previous);
        line->SetMipCumulative(counts[i]);
        previous = counts[i];
    }
    // Lines the message left out still have -1 from the start of this method. They are numbered on
    // after the listed ones, so they rank as less important, with totals counted up from the
    // highest one listed.
    int32_t next = k, cumulative = max;
    for (int32_t i = 0; i < m_lineCount; ++i)
    {
        if (m_lines[i]->GetMipPriority() != -1)
            continue;
        m_lines[i]->SetMipPriority(next++);
        m_lines[i]->SetMipCumulative(cumulative++);
    }
    ApplyMipPriorities();
}

void HvSynthEngine::ApplyMipPriorities()
{
    bool any = false;
    for (int32_t i = 0; i < m_lineCount; ++i)
    {
        HvSynthInstrument* line = m_lines[i];
        // Each mute is lifted first, so a line silenced under a smaller polyphony sounds again
        // once its total fits. With 24 voices and totals of 10, 20 and 30, only the third line is
        // muted.
        line->SetSpMidiMuted(false);
        if (line->GetMipPriority() != -1)
        {
            any = true;
            if (line->GetMipCumulative() > m_polyphony)
                line->SetSpMidiMuted(true);
        }
    }
    if (m_pool)
        m_pool->SetMipMode(any);
}

void HvSynthEngine::RenderPass(bool drums, int32_t* position, int32_t n, bool* chorusUsed)
{
    for (int32_t i = 0; i < m_lineCount; ++i)
    {
        HvSynthInstrument* line = m_lines[i];
        // Each tick makes two passes, melodic lines and then drums, and a line renders in just one
        // of them.
        if (!line->IsActive() || line->IsDrum() != drums)
            continue;
        // The flag is only ever raised, so one line sending to the chorus is enough whatever the
        // later lines answer. The caller clears it before the pass.
        if (line->Render(position, m_accumulation, n, m_reverbOn != 0, m_chorusOn != 0) != 0)
            *chorusUsed = true;
    }
}

void HvSynthEngine::AddBus(VosMomRSoftDls1Mixer* bus, int32_t* position, int32_t n)
{
    bus->AddTo(position, n, m_accumulation);
}

void HvSynthEngine::DispatchEvent(VosMomEvent* event)
{
    if (m_eventObserver || m_listenObserver)
    {
        // The observers see this one event, not the rest of its list.
        VosMomEvent* next = event->next;
        event->next = nullptr;
        if (m_eventObserver)
            m_eventObserver->OnMidiEvents(event);
        if (m_listenObserver)
            m_listenObserver->OnMidiEvents(event);
        // The link is put back because both loops in Render still need the list whole, one to walk
        // on and one to return it to its source.
        event->next = next;
    }
    // Up to four bytes come packed in one word; anything longer is read through its byte pointer.
    if (event->length > 4)
        HandleConfigMessage(event->Bytes(), event->length);
    else
        DispatchShort(event->data);
}

int32_t HvSynthEngine::TickTime(int64_t frame) const
{
    // Frame 661 at 44100 Hz is 14.98 ms and gives 14. The product is made in 64 bits, so long
    // playing times do not overflow before the division.
    if (m_sampleRate <= 0 || frame <= 0)
        return 0;
    const int64_t ms = frame * 1000 / m_sampleRate;
    return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

void HvSynthEngine::Render(IHvSynthEventSource* source, int32_t* output, VosMomEvent* blockEvents, int32_t add,
                           void* blockContext)
{
    if (!output || !m_lines || !m_accumulation)
        return;
    Lock();
    const int32_t frames = m_framesPerBlock;
    const int32_t n = m_channels;
    const int32_t t = m_framesPerTick;
    // Each tick is labelled from its first frame with one division: two
    // truncated parts would label it up to 2 ms early, and an event stamped
    // exactly on the tick would wait a whole tick.
    const int64_t blockStart = source ? source->GetPlayFrames() : m_ownFrames;
    m_ownFrames += frames;
    // The held frames were rendered in the block before, so the first new tick starts that many
    // frames into this one.
    int64_t tickFrame = blockStart + m_leftover;
    int32_t b = TickTime(tickFrame);
    m_currentTime = b;

    // A block shorter than a tick takes only its own share of the held tick;
    // the rest stays for the next block.
    const int32_t carried = m_leftover < frames ? m_leftover : frames;
    const int32_t leftoverSamples = carried * n;
    if (add == 1)
        AddSamples(output, m_accumulation, leftoverSamples);
    else
    {
        std::memset(output, 0, sizeof(int32_t) * static_cast<size_t>(frames) * n);
        std::memcpy(output, m_accumulation, sizeof(int32_t) * static_cast<size_t>(leftoverSamples));
    }
    // With 323 frames held and a block of 100, the first 100 are played, the other 223 move to the
    // front and the rest of the buffer is cleared. The tick loop then does not run at all.
    if (m_leftover > frames)
    {
        const size_t kept = static_cast<size_t>(m_leftover - frames) * n;
        std::memmove(m_accumulation, m_accumulation + leftoverSamples, sizeof(int32_t) * kept);
        std::memset(m_accumulation + kept, 0, sizeof(int32_t) * (static_cast<size_t>(m_samplesPerTick) - kept));
    }
    else
        std::memset(m_accumulation, 0, sizeof(int32_t) * m_samplesPerTick);
    // May be negative when more was held than the block takes; the code after the loop turns that
    // back into the new leftover.
    int32_t remaining = frames - m_leftover;
    m_outputOffset = leftoverSamples;
    const int32_t gain = FixedMultiply(m_masterGain, kEngineOutputGain);

    VosMomEvent* pending = blockEvents;
    if (m_blockObserver && blockEvents)
        m_blockObserver->OnMidiEvents(blockEvents);
    // With ticks of 441 frames, a first block of 1000 leaves 559, 118 and then -323, so three
    // ticks run and 323 frames are held. The next block of 1000 starts with 677 to fill and ends
    // holding 205.
    while (remaining > 0)
    {
        VosMomEvent* fetched = source ? source->FetchEvents(b) : nullptr;
        for (VosMomEvent* e = fetched; e; e = e->next)
            DispatchEvent(e);
        // Block events wait for the first tick that starts at or after their time: one stamped 12
        // ms, with ticks at 10 and 20 ms, is applied at 20. The source's own events for the tick
        // go first.
        while (pending && pending->time <= b)
        {
            VosMomEvent* e = pending;
            pending = pending->next;
            DispatchEvent(e);
        }
        if (fetched)
            source->ReturnEvents(fetched);

        // The last tick may reach past the block. Only step frames go to the output, and the rest
        // of the tick is gathered in m_accumulation for the next block.
        const int32_t step = t < remaining ? t : remaining;
        int32_t* position = output + m_outputOffset;
        bool chorusUsed = false;
        RenderPass(false, position, step, &chorusUsed);
        // The filter runs between the two passes because it works on what is already in the
        // output; drums added before it would be smoothed too. The state carries it over from tick
        // to tick.
        if (m_smoothingOn)
            HvSynthSmoothingFir(position, &m_drySmoothing, m_accumulation, step, t, n);
        // The buses are always worked on as whole ticks, even when the block takes only part of
        // one, so t is given for both lengths.
        if (m_reverbOn)
            HvSynthSmoothingFir(m_reverbBus->GetBuffer(), &m_reverbSmoothing, nullptr, t, t, n);
        if (chorusUsed && m_chorusOn)
            HvSynthSmoothingFir(m_chorusBus->GetBuffer(), &m_chorusSmoothing, nullptr, t, t, n);
        bool drumChorusUsed = false;
        RenderPass(true, position, step, &drumChorusUsed);
        // A tick in which no line sends to the chorus skips the unit altogether. The reverb has no
        // such test and runs on every tick, so its tail goes on after the last note.
        if (m_chorusOn && (chorusUsed || drumChorusUsed))
        {
            m_chorusBus->Process();
            AddBus(m_chorusBus, position, step);
            // The chorus's share has to be added before the reverb is processed below, so that it
            // is heard in the same tick.
            if (m_reverbOn)
                HvSynthSendAdd(m_samplesPerTick, m_chorusBus->GetBuffer(), m_reverbBus->GetBuffer(),
                               m_chorusToReverb);
        }
        if (m_reverbOn)
        {
            m_reverbBus->Process();
            AddBus(m_reverbBus, position, step);
        }
        // The full tick is taken off even when only part of it fitted, which is how the overhang
        // comes out as a negative number.
        remaining -= t;
        m_outputOffset += t * n;
        tickFrame += t;
        b = TickTime(tickFrame);
    }
    const int32_t total = frames * n;
    // The gain is applied once to the finished block. The held part of the last tick is stored
    // before it and takes the gain of the block it is played in.
    for (int32_t i = 0; i < total; ++i)
        output[i] = FixedMultiply(output[i], gain);
    // Frames of the last tick that did not fit: a remainder of -323 means 323 are held. A block
    // that ends exactly on a tick gives 0.
    m_leftover = -remaining;
    m_outputOffset = m_leftover * n;
    // Formats were given when they were installed.
    if (m_globalNetwork)
        m_globalNetwork->Process(output, blockContext);
    if (m_postUnit)
        m_postUnit->Process(output, blockContext);
    Unlock();
}
