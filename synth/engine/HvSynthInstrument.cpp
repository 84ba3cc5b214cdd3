/*
 * Turns the channel messages of one line into patch, controller and note state, then renders that
 * state tick by tick. A program change caches a lookup that later note-ons use to start voices,
 * either in the shared pool or in a voice set when one is attached. Rendering sums the voices into
 * a mono scratch, filters it, applies volume and pan, and adds the result to the output and the
 * send buses. The pool can take voices away, so the local voice list is a snapshot that must be
 * refreshed before use whenever the refresh flag is up. Init has to run before notes can be
 * tracked.
 */
#include "synth/engine/HvSynthInstrument.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/KxFixed.h"
#include "sound/dsp/DspFixedMath.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/graph/VosFxP.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/HvSynthUtil.h"
#include "synth/engine/VosMomRSoftDls1Mixer.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/network/VosFxMS.h"

namespace {

// 1.0 in 8.24, the format of the pan, volume and expression gains.
constexpr int32_t kUnity = 0x1000000;
constexpr int32_t kNoteOnParameter = 512;
constexpr int32_t kNoteOffParameter = 513;
constexpr int32_t kDropBankParameter = 1060;
constexpr int32_t kReleaseAllParameter = 517;
constexpr int32_t kResetAllParameter = 518;
constexpr int32_t kKeyInfo = 1024;
// The answer from a voice's Process that makes Render give the voice back to the pool.
constexpr int32_t kFinished = 2;

// Constant-power pan curve scaled so that the centre, 64, is 1.0 on both sides. The outer ends
// therefore exceed unity: left[0] is about 1.42 and right[127] about 1.41.
struct PanTables
{
    int32_t left[128];
    int32_t right[128];
    PanTables()
    {
        const double pi = 3.14159265358979323846;
        const double l0 = std::cos(64 * pi / 254), r0 = std::sin(64 * pi / 254);
        for (int p = 0; p < 128; ++p)
        {
            left[p] = static_cast<int32_t>(std::lround(std::cos(p * pi / 254) / l0 * kUnity));
            right[p] = static_cast<int32_t>(std::lround(std::sin(p * pi / 254) / r0 * kUnity));
        }
        // The centre must equal kUnity exactly, because ScaleTick compares the gains with it to
        // choose the copy without scaling.
        left[64] = right[64] = kUnity;
        left[127] = right[0] = 0;
    }
};

const PanTables& Pan()
{
    static const PanTables tables;
    return tables;
}

int32_t Clamp127(int32_t v) { return v > 127 ? 127 : (v < 0 ? 0 : v); }

// Triangle of a 20-bit phase: +0x80000 at 0, -0x80000 at half a cycle.
int32_t Triangle(int32_t phase)
{
    // The zero crossings lie at the quarter points: phase 0x40000 gives d = -0x40000, so 0x80000 -
    // 0x80000 = 0.
    const int32_t d = phase - 0x80000;
    return 2 * (d < 0 ? -d : d) - 0x80000;
}

// A bus level 0-127 from a controller value and a region's send, tenths of a percent.
int32_t SendLevel(int32_t controller, int32_t fixed, int32_t byController)
{
    // Adding 500 rounds to the nearest level. With fixed 250, byController 500 and controller 64:
    // (31750 + 32000 + 500) / 1000 = 64.
    const int64_t level =
        (static_cast<int64_t>(fixed) * 127 + static_cast<int64_t>(controller) * byController + 500) / 1000;
    // The fixed part and the controller's share can add up to more than 100 percent, hence the
    // clamp.
    return level > 127 ? 127 : (level < 0 ? 0 : static_cast<int32_t>(level));
}

}  // namespace

const int32_t* HvSynthPanLeft() { return Pan().left; }
const int32_t* HvSynthPanRight() { return Pan().right; }

// Stores the settings but makes no voice list; until Init runs, RefreshVoiceList reports no
// voices.
HvSynthInstrument::HvSynthInstrument(HvSynthEngine* engine, int32_t line, int32_t sampleRate, int32_t channels,
                                     int32_t framesPerTick, VosMomDls* bank, int32_t reducedBankMode,
                                     HvSynthDlsNotePool* pool, int32_t voiceArraySize,
                                     const HvSynthTickShared* shared)
    : m_gainTable(GetMidiGainTable()),
      m_engine(engine),
      m_bank(bank),
      m_pool(pool),
      m_shared(shared),
      m_line(line),
      m_sampleRate(sampleRate),
      m_channels(channels),
      m_framesPerTick(framesPerTick),
      m_voiceArraySize(voiceArraySize),
      m_mipPriority(line),
      m_reducedBankMode(reducedBankMode)
{
    Pan();  // built before the audio thread needs it
}

HvSynthInstrument::~HvSynthInstrument()
{
    // Must come before the array is deleted, as it walks m_voices to hand them back. The pool and
    // any attached voice set must still be alive here.
    AllSoundOff();
    delete[] m_voices;
    // The filter is the one unit this class owns; the line units and the voice set are left to
    // their owner.
    if (m_filter)
        m_filter->Release();
}

void HvSynthInstrument::SetFilter(int32_t id, int32_t value)
{
    // Cutoff and Q are remembered for the getters, other ids are just passed on. The caller makes
    // sure m_filter exists.
    if (id == 1025)
        m_filterCutoff = value;
    else if (id == 1026)
        m_filterQ = value;
    m_filter->SetParameter(id, value);
}

// On failure m_filter stays null and the line plays unfiltered, so callers test it again
// afterwards.
void HvSynthInstrument::CreateFilter()
{
    VosFxInitRecord setUp{};
    setUp.size = sizeof setUp;
    setUp.context = m_engine ? m_engine->GetContext() : nullptr;
    // The result is an integer holding either an error code or the unit's pointer, so it is
    // checked before the cast.
    const intptr_t made = VosFxCreateUnit("filter", &setUp);
    if (VosFxIsError(made) || made == 0)
        return;
    m_filter = reinterpret_cast<VosFxP*>(made);
    // One channel and one tick per block: the filter works on the mono sum, before pan. The last
    // field is the tick's size in bytes at 4 per sample.
    const VosFxFormat format{sizeof(VosFxFormat), m_sampleRate, 1, m_framesPerTick, m_framesPerTick,
                             m_framesPerTick * 4};
    m_filter->SetFormat(&format);
    m_filter->SetParameter(0, 0);
    m_filter->SetParameter(1, kUnity);
    SetFilter(1026, 1000);
    SetFilter(1031, 0);
    // -201 means that no note has set a cutoff yet. A brightness of 0x100000 is a factor of 1.0
    // with 20 fraction bits.
    m_articulationCutoff = -201;
    m_brightness = 0x100000;
}

// Resonance (71) and brightness (74): a filter is made on the first value away from the centre.
void HvSynthInstrument::ControllerFilter(int32_t controller, int32_t value)
{
    if (!m_filter && value != 64)
        CreateFilter();
    if (!m_filter)
        return;
    if (controller == 71)
    {
        // Converts a factor with 20 fraction bits to Q x 1000. A factor of 0x200000 gives 2048 *
        // 1000 >> 10 = 2000; results under 500 are raised to 500.
        int32_t q = ((Exp2Interpolated((value - 64) / 24.0) >> 10) * 1000) >> 10;
        SetFilter(1026, q < 500 ? 500 : q);
    }
    else
    {
        // Kept in a member so that NoteOn can apply the same factor to the cutoff of later notes.
        m_brightness = Exp2Interpolated((value - 64) / 32.0);
        const int32_t base = m_articulationCutoff == -201 ? 2800 : m_articulationCutoff;
        // Scales the base by the factor: 0x200000 on the default 2800 gives 2048 * 2800 >> 10 =
        // 5600.
        SetFilter(1025, static_cast<int32_t>((static_cast<int64_t>(m_brightness >> 10) * base) >> 10));
    }
    // From here on Render runs the filter even when the latest note brings no cutoff of its own.
    m_filterFromControllers = 1;
}

int32_t HvSynthInstrument::Init()
{
    // Lets Init be called again without leaking the earlier list.
    delete[] m_voices;
    m_voices = new (std::nothrow) VosFxP*[m_voiceArraySize > 0 ? m_voiceArraySize : 1]();
    if (!m_voices)
        return -998;
    RefreshVoiceList();
    // The outcome of the lookup is not reported: Init answers 0 even when no patch resolves, and
    // note-ons are gated later by m_lookup.playable.
    SetDrum(m_line == 9 ? 1 : 0);
    m_active = 0;
    return 0;
}

void HvSynthInstrument::SetDrum(int32_t drum)
{
    m_patch.Reset(drum);
    m_force = 0;
    ResolveProgram();
}

// The result is cached in m_lookup and used by each note-on until the next program change or
// SetDrum.
bool HvSynthInstrument::ResolveProgram()
{
    if (!m_engine)
        return false;
    return m_engine->ResolveProgram(m_patch, m_force, &m_lookup);
}

void HvSynthInstrument::RefreshVoiceList()
{
    // Copies the voices the pool currently holds for this line; without a pool or a list the count
    // is 0, so loops over m_voices do nothing.
    m_voiceCount = m_pool && m_voices ? m_pool->CollectVoices(this, m_voices, m_voiceArraySize) : 0;
    m_refreshNeeded = 0;
}

// The channel nibble of status is not looked at; the caller has already picked the line.
uint8_t HvSynthInstrument::HandleChannelMessage(int32_t status, int32_t data1, int32_t data2)
{
    data1 &= 0xFF;
    data2 &= 0xFF;
    switch ((status >> 4) & 0x0F)
    {
    case 0x8:
    // Also reached from a note-on with velocity 0, which MIDI defines as a note-off.
    noteOff:
        if (data1 >= 128)
            return 1;
        // With the pedal down the key is only marked; its voice keeps sounding until
        // ReleaseSustainedNotes turns the mark into a real note-off.
        if (m_sustain >= 64)
        {
            m_sustained[data1] = 1;
            return 1;
        }
        return NoteOff(data1);
    case 0x9:
        if (data2 == 0)
            goto noteOff;
        // The message counts as taken although no note starts.
        if (m_spMidiMuted || m_lookup.playable != 1 || data1 >= 128)
            return 1;
        return NoteOn(data1, data2 > 127 ? 127 : data2);
    case 0xB:
        switch (data1)
        {
        // Bank selects are only stored in the patch id; the lookup changes with the next program
        // change.
        case 0: m_patch.SetBankMsb(data2); return 1;
        // Scales the wheel to 20 fraction bits: 127 << 13 is 0xFE000, just below 1.0.
        case 1: m_modulationWheel = (data2 & 0x7F) << 13; return 1;
        case 6:
            // Data entry counts only while a registered parameter is selected; after an NRPN
            // select it is accepted and ignored.
            if (m_rpnSelected)
            {
                m_dataEntryMsb = static_cast<uint8_t>(data2 & 0x7F);
                ApplyRpn();
            }
            return 1;
        case 7: m_volumeGain = m_gainTable[Clamp127(data2)]; return 1;
        case 10: m_pan = Clamp127(data2); return 1;
        // 127 << 17 is 0xFE0000, so full expression is slightly below the initial 0x1000000.
        case 11: m_expressionGain = (data2 & 0x7F) << 17; return 1;
        case 32: m_patch.SetBankLsb(data2); return 1;
        case 38:
            if (m_rpnSelected)
            {
                m_dataEntryLsb = static_cast<uint8_t>(data2 & 0x7F);
                ApplyRpn();
            }
            return 1;
        case 64:
            m_sustain = Clamp127(data2);
            if (m_sustain < 64)
                ReleaseSustainedNotes();
            return 1;
        case 71:
        case 74:
            if (m_engine && m_engine->IsControllerFilterOn())
                ControllerFilter(data1, data2 & 0x7F);
            return 1;
        case 91: m_reverbSend = data2 & 0x7F; return 1;
        case 93: m_chorusSend = data2 & 0x7F; return 1;
        // Each select clears the opposite flag, so data meant for an NRPN cannot change the bend
        // range.
        case 98: m_parameterLsb = static_cast<uint8_t>(data2); m_nrpnSelected = 1; m_rpnSelected = 0; return 1;
        case 99: m_parameterMsb = static_cast<uint8_t>(data2); m_nrpnSelected = 1; m_rpnSelected = 0; return 1;
        case 100: m_parameterLsb = static_cast<uint8_t>(data2); m_rpnSelected = 1; m_nrpnSelected = 0; return 1;
        case 101: m_parameterMsb = static_cast<uint8_t>(data2); m_rpnSelected = 1; m_nrpnSelected = 0; return 1;
        case 120: AllSoundOff(); return 1;
        case 121: ResetControllers(); return 1;
        case 123:
            // With the pedal down, marking all 128 keys defers the release to pedal-up. A key
            // struck again meanwhile loses its mark, because NoteOn calls NoteOff first.
            if (m_sustain >= 64)
                std::memset(m_sustained, 1, sizeof m_sustained);
            else
                AllNotesOff();
            return 1;
        default: return 0;
        }
    case 0xC:
        // MIDI sends just one data byte with a program change; the second one serves here as a
        // force flag handed to the engine's lookup.
        m_force = data2 == 1 ? 1 : 0;
        m_patch.SetProgram(data1 & 0x7F);
        return ResolveProgram() ? 1 : 0;
    case 0xE:
    {
        if (IsDrum())
            return 1;
        // Joins two 7-bit halves, data2 being the high one, and centres them: 64 and 0 give 0, 127
        // and 127 give 8191, 0 and 0 give -8192.
        const int32_t v = (((data2 << 7) & 0x3FFF) | (data1 & 0x7F)) - 8192;
        m_bendActive = v != 0 ? 1 : 0;
        m_bendValue = v;
        return 1;
    }
    default:
        return 0;
    }
}

void HvSynthInstrument::ApplyRpn()
{
    // 127/127 is the MIDI null parameter: it deselects, so stray data entry afterwards has no
    // effect.
    if (m_parameterLsb == 127 && m_parameterMsb == 127)
    {
        m_dataEntryMsb = m_dataEntryLsb = 0;
        m_rpnSelected = m_nrpnSelected = 0;
    }
    else if (m_parameterLsb == 0 && m_parameterMsb == 0)
        m_bendRange = m_dataEntryMsb * 100;
}

// Answers 0 when no voice could be started. Filter and send settings may already have changed by
// then.
uint8_t HvSynthInstrument::NoteOn(int32_t key, int32_t velocity)
{
    m_active = 1;
    m_lastKey = key;
    // Releases an earlier voice on the same key and clears its pedal mark. It must precede the
    // allocation, or the new note would be released too.
    NoteOff(key);

    DlsNoteData noteData;
    DlsNoteArticulationInfo articulation;
    VOS_FXSYNTH_NOTEINFO note;
    DlsNoteSends sends;
    const bool withSends = m_engine && m_engine->AreArticulationSendsOn();
    // Fills the note's records from the cached lookup and also reloads m_modulation, which all
    // voices of the line share.
    const int32_t r = m_engine ? m_engine->PrepareNote(&m_lookup, key, velocity, m_previousKey, &noteData,
                                                       &articulation, &note, &m_modulation,
                                                       withSends ? &sends : nullptr)
                               : -999;
    if (withSends && r == 0)
        m_noteSends = sends;  // the line holds one send pair, as it holds one filter
    if (m_lineSet)
    {
        // A set plays the note itself, so the line's filter, pan offset and note counter below are
        // left alone.
        note.key = key;
        m_lineSet->SetParameter(kNoteOnParameter, reinterpret_cast<intptr_t>(&note));
        m_previousKey = key;
        return 1;
    }
    // Decided anew for each note, so a note without a cutoff switches the note-driven filter off
    // for the whole line.
    m_filterFromNote = 0;
    if (m_engine && m_engine->IsArticulationFilterOn())
    {
        const int32_t cutoff = articulation.values[kDlsArtFilterCutoff];
        m_articulationCutoff = cutoff == kDlsValueAbsent ? 0 : cutoff;
        if (cutoff != kDlsValueAbsent && cutoff > 0)
        {
            if (!m_filter)
            {
                CreateFilter();
                // Repeated because CreateFilter has just reset the value to -201.
                m_articulationCutoff = cutoff;
            }
            if (m_filter)
            {
                SetFilter(1025, static_cast<int32_t>((static_cast<int64_t>(m_brightness >> 10) * cutoff) >> 10));
                SetFilter(1026, 1000);
                SetFilter(1031, 0);
                m_filterFromNote = 1;
            }
        }
    }
    // Without wave data or a pool there is nothing to play; checking here avoids taking a voice
    // for it.
    if (r != 0 || !noteData.waveFormat || !noteData.waveSample || !noteData.sampleData || !m_pool)
        return 0;
    VosFxP* voice = m_pool->AllocateVoice(this, m_line, m_mipPriority);
    if (!voice)
        return 0;
    ++m_noteCounter;
    voice->SetParameter(kNoteOnParameter, reinterpret_cast<intptr_t>(&note));
    // Puts the new voice in m_voices, where NoteOff and Render look for it.
    RefreshVoiceList();
    const int32_t p = articulation.values[kDlsArtPan];
    // Scales by about 1.28 to pan steps: 50 becomes 63 and -50 becomes -64, which from the centre
    // reach exactly 127 and 0. A region without a pan value leaves the earlier offset in place.
    if (p != kDlsValueAbsent)
        m_panOffset = p == 0 ? 0 : static_cast<int32_t>((static_cast<int64_t>(p) * 21474836) >> 24);
    m_previousKey = key;
    return 1;
}

// Starts the release of a key; the voices stay listed and sound on until Process reports them
// finished. With the pool, the answer is 0 when no voice holds the key.
uint8_t HvSynthInstrument::NoteOff(int32_t key)
{
    if (key >= 0 && key < 128)
        m_sustained[key] = 0;
    if (m_lineSet)
    {
        VOS_FXSYNTH_NOTEINFO off;
        off.key = key;
        m_lineSet->SetParameter(kNoteOffParameter, reinterpret_cast<intptr_t>(&off));
        return 1;
    }
    // A voice taken back by the pool may already play for another line; a stale list would release
    // that line's note.
    if (m_refreshNeeded)
        RefreshVoiceList();
    VOS_FXSYNTH_NOTEINFO note;
    note.key = key;
    uint8_t told = 0;
    for (int32_t i = 0; i < m_voiceCount; ++i)
    {
        // No early exit: several voices can hold the same key, such as one still fading out and
        // its successor.
        VosFxP* voice = m_voices[i];
        if (voice->GetInfo(kKeyInfo) != key)
            continue;
        voice->SetParameter(kNoteOffParameter, reinterpret_cast<intptr_t>(&note));
        m_pool->MarkReleased(voice);
        told = 1;
    }
    return told;
}

// Does not test the pedal itself; callers do so or, as in ResetControllers, have already zeroed
// it.
void HvSynthInstrument::ReleaseSustainedNotes()
{
    for (int32_t key = 0; key < 128; ++key)
        if (m_sustained[key])
            NoteOff(key);
    std::memset(m_sustained, 0, sizeof m_sustained);
}

// Sends voices into their release but keeps them, unlike AllSoundOff, which takes them away at
// once.
void HvSynthInstrument::AllNotesOff()
{
    if (m_lineSet)
    {
        VOS_FXSYNTH_NOTEINFO none;
        m_lineSet->SetParameter(kReleaseAllParameter, reinterpret_cast<intptr_t>(&none));
    }
    if (m_refreshNeeded)
        RefreshVoiceList();
    VOS_FXSYNTH_NOTEINFO note;
    for (int32_t i = 0; i < m_voiceCount; ++i)
        m_voices[i]->SetParameter(kNoteOffParameter, reinterpret_cast<intptr_t>(&note));
    std::memset(m_sustained, 0, sizeof m_sustained);
}

void HvSynthInstrument::AllSoundOff()
{
    if (m_lineSet)
    {
        VOS_FXSYNTH_NOTEINFO none;
        m_lineSet->SetParameter(kResetAllParameter, reinterpret_cast<intptr_t>(&none));
    }
    if (m_pool && m_voices)
    {
        // Refreshed regardless of the flag, so that only voices the pool still assigns to this
        // line are freed.
        RefreshVoiceList();
        for (int32_t i = 0; i < m_voiceCount; ++i)
            m_pool->FreeVoice(m_voices[i]);
        // Rebuilt so that no freed voice remains for Render to run.
        RefreshVoiceList();
    }
    std::memset(m_sustained, 0, sizeof m_sustained);
}

void HvSynthInstrument::ResetControllers()
{
    m_bendActive = 0;
    m_bendValue = 0;
    m_bendRange = 200;
    m_volumeGain = m_gainTable[127];
    m_pan = 64;
    m_panOffset = 0;
    // Matches the centred pan; Render derives both again from m_pan on each tick.
    m_leftGain = m_rightGain = kUnity;
    m_sustain = 0;
    ReleaseSustainedNotes();
}

void HvSynthInstrument::SetVoiceNetwork(VosFxMS* set)
{
    // Applies only when going from the pool to a set. Swapping one set for another, or passing
    // null to return to the pool, frees nothing here.
    if (set && !m_lineSet && m_pool && m_voices)
    {
        // Pool voices would be left unplayed while the set holds the notes.
        RefreshVoiceList();
        for (int32_t i = 0; i < m_voiceCount; ++i)
            m_pool->FreeVoice(m_voices[i]);
        RefreshVoiceList();
    }
    m_lineSet = set;
}

void HvSynthInstrument::DropBank(VosMomDls* bank)
{
    if (m_lineSet)
        m_lineSet->SetParameter(kDropBankParameter, reinterpret_cast<intptr_t>(bank));
    // The list must be current, so that the notice reaches this line's voices and no others.
    RefreshVoiceList();
    for (int32_t i = 0; i < m_voiceCount; ++i)
        m_voices[i]->SetParameter(kDropBankParameter, reinterpret_cast<intptr_t>(bank));
}

int32_t HvSynthInstrument::BendOffset() const
{
    if (!m_bendActive)
        return 0;
    // Bend as a 16.16 fraction of the range, then times the range in cents, 16 for four more
    // fraction bits, and divided by 100 for semitones. -8192 with range 200: -65536 * 200 * 16 /
    // 100 = -2097152, or -2.0 in 12.20.
    const int64_t scaled = (static_cast<int64_t>(m_bendValue) * 65536) / 8192;
    return static_cast<int32_t>(scaled * m_bendRange * 16 / 100);
}

int32_t HvSynthInstrument::Render(int32_t* position, int32_t* accumulation, int32_t n, bool reverbOn,
                                  bool chorusOn)
{
    const int32_t frames = m_framesPerTick;
    int32_t* mono = m_shared->monoScratch;
    // The scratch is shared by the lines and voices accumulate in it, so the previous line's sound
    // must go first.
    std::memset(mono, 0, sizeof(int32_t) * frames);

    VoiceBlockControls controls;
    int32_t* mod = m_modulation.values;
    for (int32_t lfo = 0; lfo < 2; ++lfo)
    {
        int32_t* v = mod + lfo * 5;  // depth, wheel depth, frequency, increment, phase
        // The LFOs step once per tick, so each voice gets one constant offset for the block. The
        // wheel adds its own depth to the fixed one.
        const int32_t depth = v[0] + MulFixed20(m_modulationWheel, v[1]);
        const int32_t offset = MulFixed20(depth, Triangle(v[4]));
        // The mask wraps the phase at one cycle: an increment of 0x20000 repeats after 8 ticks, 80
        // ms.
        v[4] = (v[4] + v[3]) & 0xFFFFF;
        (lfo == 0 ? controls.vibratoOffset : controls.modulationOffset) = offset;
    }
    controls.bendOffset = BendOffset();
    controls.expressionGain = m_expressionGain;

    if (m_refreshNeeded && !m_lineSet)
        RefreshVoiceList();  // the pool handed one of ours to another note
    if (m_lineSet)
        m_lineSet->Process(mono, &controls);
    else if (m_voiceCount > 0)
    {
        for (int32_t i = 0; i < m_voiceCount; ++i)
        {
            if (m_voices[i]->Process(mono, &controls) == kFinished)
            {
                // The list is left as it is during the loop, so the indices stay valid; it is
                // rebuilt afterwards.
                m_pool->FreeVoice(m_voices[i]);
                m_refreshNeeded = 1;
            }
        }
        if (m_refreshNeeded)
            RefreshVoiceList();
        // Runs once on the sum, not per voice, and only when pool voices played this tick.
        if ((m_filterFromNote || m_filterFromControllers) && m_filter)
            m_filter->Process(mono, nullptr);
    }
    // Muting comes after the voices have run, so their notes progress and end on time and unmuting
    // resumes in the right place.
    if (m_mute)
        std::memset(mono, 0, sizeof(int32_t) * frames);

    // The note's offset can push the controller's pan outside the tables, hence the clamp.
    int32_t p = m_pan + m_panOffset;
    p = p < 0 ? 0 : (p > 127 ? 127 : p);
    m_leftGain = Pan().left[p];
    m_rightGain = Pan().right[p];
    const bool reverb = reverbOn && m_reverbSendOn, chorus = chorusOn && m_chorusSendOn;
    if (m_lineUnit || m_lineNetwork)
    {
        // The line's units work on the whole tick before it is split.
        int32_t samples = 0;
        int32_t* tick = ScaleTick(&samples);
        // While muted, the line's units do not run and keep their state.
        if (!m_mute)
        {
            if (m_lineNetwork)
                m_lineNetwork->Process(tick, nullptr);
            if (m_lineUnit)
                m_lineUnit->Process(tick, nullptr);
        }
        AddAndSend(tick, samples, position, accumulation, n, reverb, chorus);
    }
    else
        Mix(position, accumulation, n, reverb, chorus);
    return ChorusLevel();
}

int32_t HvSynthInstrument::ReverbLevel() const
{
    return SendLevel(m_reverbSend, m_noteSends.reverb, m_noteSends.reverbByController);
}

int32_t HvSynthInstrument::ChorusLevel() const
{
    return SendLevel(m_chorusSend, m_noteSends.chorus, m_noteSends.chorusByController);
}

// Returns a pointer into a shared scratch, valid until the next line renders. The count written to
// samples includes both channels in stereo.
int32_t* HvSynthInstrument::ScaleTick(int32_t* samples)
{
    const int32_t frames = m_framesPerTick;
    int32_t* mono = m_shared->monoScratch;
    const int32_t unityVolume = m_gainTable[127];
    // The gains in force, 8.24; a change since the last tick is ramped over
    // this one (a volume or pan jump applied at once clicked).
    int32_t left = kUnity, right = kUnity;
    if (m_channels == 2)
    {
        if (!(m_leftGain == kUnity && m_rightGain == kUnity && m_volumeGain == unityVolume))
        {
            // The low 17 bits are dropped, leaving 7 fraction bits, so that a ramp ends on the
            // same gain the steady path below uses.
            left = (m_panOn ? FixedMultiply(m_leftGain, m_volumeGain) : m_volumeGain) >> 17;
            right = (m_panOn ? FixedMultiply(m_rightGain, m_volumeGain) : m_volumeGain) >> 17;
            left = static_cast<int32_t>(static_cast<uint32_t>(left) << 17);
            right = static_cast<int32_t>(static_cast<uint32_t>(right) << 17);
        }
    }
    else if (m_volumeGain != unityVolume)
        left = right = static_cast<int32_t>(static_cast<uint32_t>(m_volumeGain >> 17) << 17);
    // The first tick has no earlier gain to start from and takes its gains at once.
    const bool ramp = m_tickGainsSet && (left != m_tickLeft || right != m_tickRight) && frames > 0;
    const int64_t fromLeft = m_tickLeft, fromRight = m_tickRight;
    m_tickLeft = left;
    m_tickRight = right;
    m_tickGainsSet = 1;
    if (ramp)
    {
        // Using i + 1 makes the last frame land on the target. From 0 to 1.0 over 4 frames gives
        // 0.25, 0.5, 0.75, 1.0.
        const auto gain = [&](int64_t from, int64_t to, int32_t i) { return from + (to - from) * (i + 1) / frames; };
        const auto scaled = [](int32_t x, int64_t g) {
            // The casts through unsigned types make an oversized product wrap instead of
            // saturating.
            return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>((static_cast<int64_t>(x) * g) >> 24)));
        };
        if (m_channels == 2)
        {
            int32_t* stereo = m_shared->stereoScratch;
            for (int32_t i = 0; i < frames; ++i)
            {
                stereo[2 * i] = scaled(mono[i], gain(fromLeft, left, i));
                stereo[2 * i + 1] = scaled(mono[i], gain(fromRight, right, i));
            }
            *samples = 2 * frames;
            return stereo;
        }
        for (int32_t i = 0; i < frames; ++i)
            mono[i] = scaled(mono[i], gain(fromLeft, left, i));
        *samples = frames;
        return mono;
    }
    if (m_channels == 2)
    {
        int32_t* stereo = m_shared->stereoScratch;
        // With all gains at 1.0 the samples are copied to both channels unscaled.
        if (m_leftGain == kUnity && m_rightGain == kUnity && m_volumeGain == unityVolume)
            HvSynthMonoToStereo(mono, frames, stereo, false, 0, 0);
        else
        {
            int32_t l, r;
            if (m_panOn)
            {
                l = FixedMultiply(m_leftGain, m_volumeGain) >> 17;
                r = FixedMultiply(m_rightGain, m_volumeGain) >> 17;
            }
            else
                l = r = m_volumeGain >> 17;
            HvSynthMonoToStereo(mono, frames, stereo, true, l, r);
        }
        *samples = 2 * frames;
        return stereo;
    }
    if (m_volumeGain != unityVolume)
    {
        const int32_t g = m_volumeGain >> 17;
        // The shifts of 17 and 7 together remove the gain's 24 fraction bits while staying in 32
        // bits. Unity is 128 here, so the sample's low 7 bits are lost.
        for (int32_t i = 0; i < frames; ++i)
            mono[i] = static_cast<int32_t>(static_cast<uint32_t>(g) * static_cast<uint32_t>(mono[i] >> 7));
    }
    *samples = frames;
    return mono;
}

void HvSynthInstrument::AddAndSend(const int32_t* tick, int32_t samples, int32_t* position, int32_t* accumulation,
                                   int32_t n, bool reverb, bool chorus)
{
    // Sends are taken after volume, pan and the line's units; one pass adds
    // the tick to the output and to both buses.
    const int32_t reverbLevel = ReverbLevel(), chorusLevel = ChorusLevel();
    // A null bus stands for a send that is off or has no bus. Each level is read once, so
    // BeginSend and the mix agree on it.
    int32_t* reverbBus = reverb && m_shared->reverb ? m_shared->reverb->BeginSend(reverbLevel) : nullptr;
    int32_t* chorusBus = chorus && m_shared->chorus ? m_shared->chorus->BeginSend(chorusLevel) : nullptr;
    // n counts frames while the tick counts samples, hence the multiplication by the channel
    // count.
    HvSynthMixTick(tick, samples, n * m_channels, position, accumulation, reverbBus, reverbLevel, chorusBus,
                   chorusLevel);
}

// The path for a line without units: the scaled tick goes straight to the output and the sends.
void HvSynthInstrument::Mix(int32_t* position, int32_t* accumulation, int32_t n, bool reverb, bool chorus)
{
    int32_t samples = 0;
    const int32_t* tick = ScaleTick(&samples);
    AddAndSend(tick, samples, position, accumulation, n, reverb, chorus);
}
