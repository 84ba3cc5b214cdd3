/*
 * Generates waveforms, either as an audio voice or as a control value. Tabled shapes are written
 * as one cycle into m_table, which the inherited wavetable voice plays as wave data; noise and
 * tempo-synced control values are computed directly in Process and bypass that voice. Parameters
 * that change the wave mark the table dirty, and Process rebuilds it before the voice next plays.
 * Ring mode multiplies the caller's block by the voice through a separate buffer that is sized
 * outside Process. VosFxPCLfo is the same generator put into control mode, with notes ignored.
 */
#include "synth/tonegen/VosFxPTgOsc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "composer/runtime/KxTempoSync.h"
#include "sound/VosContext.h"
#include "sound/dsp/VosDspTables.h"

namespace {

constexpr int32_t kTgOscOne = 0x1000000;
constexpr int32_t kHundredth = 167772;  // 0.01

// trunc(32768 sin(2 pi i / 128)) held to +-32767.
struct SineTable
{
    int16_t v[128];
    SineTable()
    {
        // Entry 32 is the peak: 32768 does not fit int16_t, so it is held to 32767, and the trough
        // to -32767 to match. Entry 1 is 1607.
        for (int i = 0; i < 128; ++i)
        {
            const int32_t x = static_cast<int32_t>(32768.0 * std::sin(2.0 * M_PI * i / 128.0));
            v[i] = static_cast<int16_t>(std::clamp(x, -32767, 32767));
        }
    }
};
const SineTable& BuiltInSine()
{
    // Built once, on the first call, and shared by all oscillators.
    static const SineTable table;
    return table;
}

// 8.24 product held to the int32 range: levels and ratios from texts are unbounded.
int32_t TgOscMul24(int64_t a, int64_t b)
{
    // The 128-bit product cannot overflow before the shift. The shift rounds towards minus
    // infinity, and 0.5 x 0.5 gives 0x400000.
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>((static_cast<__int128>(a) * b) >> 24),
                                                    INT32_MIN, INT32_MAX));
}
int32_t TgOscClamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
int32_t Div24(int64_t x, int64_t y)
{
    // The quotient as 8.24, so 1 / 4 gives 4194304; a zero divisor gives 0. The scaled x has to
    // fit 64 bits, which holds for the small differences WaveformAt passes.
    return y != 0 ? static_cast<int32_t>(std::clamp<int64_t>((x * 16777216) / y, INT32_MIN, INT32_MAX)) : 0;
}

// Each row pairs a parameter id with the id of its control input, followed by a name and the range
// and default in 8.24. The ratios run from 0 to 100 as percentages.
const VosFxControlInput kOscInputs[] = {
    {1284, 1290, "Square Ratio", 1, 0, 100 << 24, 50 << 24},
    {1028, 1029, "Frequency", 1, 0, 5 << 24, 6710886},
    {1281, 1292, "Amplitude", 1, 0, kTgOscOne, kTgOscOne},
    {1283, 1293, "Up/Down Ratio", 1, 0, 100 << 24, 50 << 24},
    {1285, 1294, "Slant Ratio", 1, 0, 100 << 24, 50 << 24},
    {1288, 1295, "Minimum", 1, -kTgOscOne, kTgOscOne, -kTgOscOne},
    {1289, 1296, "Maximum", 1, -kTgOscOne, kTgOscOne, kTgOscOne},
    {1026, 1027, "Portamento", 1, 0, 100 << 24, 50 << 24},
};
const VosFxControlInputTable kOscInputTable = {8, sizeof(VosFxControlInput), kOscInputs};

}  // namespace

// Cycle lengths in the time units of the tempo sync, indexed by m_syncRate. Entry 0 means not
// synced: Process skips TempoSyncedValue for it, which keeps the 0 out of the divisions there.
const int32_t VosFxPTgOsc::kSyncCycle[kSyncRateCount] = {0,   60,  30,  15,  120, 240, 180, 300, 420, 480, 540, 660,
                                                         960, 1920, 20, 12, 1,   8,   7,   6,   5,   3,   1};

VosFxP* VosFxPTgOsc::Construct(const VosFxInitRecord*)
{
    return new VosFxPTgOsc;
}

VosFxPTgOsc::VosFxPTgOsc()
{
    // Derives the segment lengths at once, so WaveformAt has usable divisors even before Init.
    ComputeShape();
}

VosFxPTgOsc::~VosFxPTgOsc()
{
    FreeRingBuffer();
}

bool VosFxPTgOsc::Init(const VosFxInitRecord* record)
{
    m_tempoSync = nullptr;
    // The context is read only from a record large enough to contain it. Without a context
    // m_tempoSync stays null and tempo-synced output is 0.
    VosContext* context = record && record->size >= static_cast<int32_t>(sizeof(VosFxInitRecord)) ? record->context
                                                                                                   : nullptr;
    if (context && context->GetAppContext())
        m_tempoSync = context->GetAppContext()->GetTempoSync();
    m_lastTime = -1;
    m_cycleEnd = -1;

    m_waveFormat = DlsWaveFormat{0, 0, kTableRate, 0, 0, 16};
    m_waveSample = DlsWaveSample{60, 0, 0, 0, 1, 0, 0, kTableSize};
    // The note data points at members of this object, so the object must stay at its address while
    // the base plays it. Rewriting m_table changes the sound of a running note without a new
    // note-on.
    m_noteData.Reset();
    m_noteData.waveFormat = &m_waveFormat;
    m_noteData.waveSample = &m_waveSample;
    m_noteData.sampleData = m_table;
    m_noteData.lengthFrames = kTableSize;

    m_articulation.Reset();
    int32_t* a = m_articulation.values;
    a[kDlsArtGain] = kTgOscOne;
    a[kDlsArtEg1Delay] = 0;
    a[kDlsArtEg1Attack] = 10;
    a[kDlsArtEg1Hold] = 10;
    a[kDlsArtEg1Decay] = 50;
    a[kDlsArtEg1Release] = 500;
    a[kDlsArtEg1Sustain] = 70;
    a[kDlsArtVibratoDelay] = 100;
    a[kDlsArtModLfoDelay] = 100;
    a[kDlsArtAttackLevel] = 100;
    a[kDlsArtPostAttackLevel] = 70;

    m_upDown = m_square = m_slant = 50 << 24;
    m_amplitude = kTgOscOne;
    m_minimum = -kTgOscOne;
    m_maximum = kTgOscOne;
    m_waveform = 0;
    m_dirty = true;
    ComputeShape();
    if (!VosFxPTg::Init(record))
        return false;
    // Process clears the target before it calls the base, so adding the output there starts from
    // silence.
    VosFxPTg::SetParameter(kParamAccumulate, 1);
    return true;
}

int32_t VosFxPTgOsc::SetFormat(const VosFxFormat* format)
{
    m_lastTime = -1;
    m_cycleEnd = -1;
    // The base goes first because EnsureRingBuffer takes its size from m_format. The old buffer is
    // then dropped and a new one made only if ring mode is on.
    const int32_t result = VosFxPTg::SetFormat(format);
    FreeRingBuffer();
    if (m_ring)
        EnsureRingBuffer();
    VOS_FXSYNTH_NOTEINFO note;
    note.noteData = &m_noteData;
    note.articulation = &m_articulation;
    note.drum = 0;  // natural pitch off
    // Gives the base this unit's own wave again after each format change, independent of any
    // note-on.
    VosFxPTg::SetParameter(kParamDirectSample, reinterpret_cast<intptr_t>(&note));
    return result;
}

bool VosFxPTgOsc::EnsureRingBuffer()
{
    const int32_t samples = std::max(m_format.samplesPerBlock, 0);
    // A buffer that is already large enough is kept, so repeated calls do not allocate.
    if (m_ringBuffer && m_ringSamples >= samples)
        return true;
    FreeRingBuffer();
    if (samples <= 0 || samples > kVosFxMaxBlockSamples)
        return false;
    m_ringBuffer = static_cast<int32_t*>(KxMalloc(static_cast<uint64_t>(samples) * sizeof(int32_t)));
    // The count is 0 after a failed allocation, so pointer and count agree and Process refuses to
    // render in ring mode.
    m_ringSamples = m_ringBuffer ? samples : 0;
    return m_ringBuffer != nullptr;
}

void VosFxPTgOsc::FreeRingBuffer()
{
    KxFree(m_ringBuffer);
    m_ringBuffer = nullptr;
    m_ringSamples = 0;
}

// Turns the three percentages into segment lengths of one cycle in 8.24. With all three at 50, the
// pulse takes half the cycle, the flat top half of that, and the slant splits the remaining
// quarter evenly: rise to about 1/8, top to 3/8, fall to 1/2, then minimum.
void VosFxPTgOsc::ComputeShape()
{
    int64_t u = TgOscMul24(m_upDown, kHundredth);
    int64_t s = TgOscMul24(m_square, kHundredth);
    int64_t l = TgOscMul24(m_slant, kHundredth);
    // Control inputs are fractions, not percentages, and add to the scaled ratios: an input of
    // 0x800000 adds half.
    if (m_inputPending)
    {
        u += m_upDownInput;
        s += m_squareInput;
        l += m_slantInput;
    }
    u = std::clamp<int64_t>(u, 0, kTgOscOne);
    s = std::clamp<int64_t>(s, 0, kTgOscOne);
    // The square ratio is a share of the pulse, not of the whole cycle, so the flat top can never
    // be longer than the pulse.
    s = TgOscMul24(s, u);
    l = std::clamp<int64_t>(l, INT32_MIN, kTgOscOne);
    // Rise and fall each last at least a hundredth of the cycle, because WaveformAt divides by
    // both lengths.
    m_riseLength = std::max(TgOscMul24(l, u - s), kHundredth);
    m_fallLength = std::max(TgOscClamp32(u - (s + m_riseLength)), kHundredth);
    m_pulseWidth = static_cast<int32_t>(u);
    m_squarePart = static_cast<int32_t>(s);
    m_riseEnd = TgOscClamp32(s + m_riseLength);
    m_riseEndTwice = TgOscClamp32(2LL * m_riseEnd);
}

// Value of the selected shape at phase a, where 0 to 0x1000000 is one cycle; the result runs from
// -1 to 1 in 8.24. The sine index wraps, so phase 1 reads the same entry as phase 0. The triangle
// rises from -1 at 0 to 1 at one half and is back at -1 at 1.
int32_t VosFxPTgOsc::WaveformAt(int32_t a) const
{
    switch (m_waveform)
    {
        case 0: return GetDspTable4096()[(a >> 12) & 0xFFF];
        case 1: return 2 * a - kTgOscOne;
        case 2: return kTgOscOne - 2 * a;
        case 3: return a < kTgOscOne / 2 ? 4 * a - kTgOscOne : 3 * kTgOscOne - 4 * a;
        case 4: return a < m_pulseWidth ? kTgOscOne : -kTgOscOne;
        case 5:
            // The comparisons run in phase order, each relying on the ones before it: rise, top,
            // fall, rest. The rise goes from -1 at 0 to 1 at m_riseLength; the fall starts at 1 at
            // m_riseEnd and loses 2 over m_fallLength.
            if (a <= m_riseLength)
                return Div24(2LL * a, m_riseLength) - kTgOscOne;
            if (a <= m_riseEnd)
                return kTgOscOne;
            if (a <= m_pulseWidth)
                return kTgOscOne - Div24(2LL * a - m_riseEndTwice, m_fallLength);
            return -kTgOscOne;
        default: return 0;
    }
}

void VosFxPTgOsc::RebuildTable()
{
    m_dirty = false;
    // Noise has no table. For it and for unknown waveforms the old samples stay in place.
    if (m_waveform < 0 || m_waveform > 5)
        return;
    // The subtraction is done in 64 bits because the limits come unchecked from parameters.
    // Together, half and middle map -1 to 1 onto minimum to maximum.
    const int32_t half = static_cast<int32_t>((static_cast<int64_t>(m_maximum) - m_minimum) >> 1);
    const int64_t middle = static_cast<int64_t>(m_minimum) + half;
    const int16_t* sine = BuiltInSine().v;
    if (m_waveform == 0)
    {
        // At full range the built-in sine can be copied without scaling.
        if (m_minimum == -kTgOscOne && m_maximum == kTgOscOne)
        {
            std::memcpy(m_table, sine, sizeof m_table);
            return;
        }
        // A 16-bit sample times 512 is 8.24, and dividing by 512 goes back. With minimum 0 and
        // maximum 1, the peak 32767 stays 32767 and the trough -32767 becomes 0.
        for (int32_t i = 0; i < kTableSize; ++i)
            m_table[i] = static_cast<int16_t>(
                std::clamp<int64_t>((middle + TgOscMul24(static_cast<int64_t>(sine[i]) * 512, half)) / 512, -32768, 32767));
        return;
    }
    for (int32_t i = 0; i < kTableSize; ++i)
    {
        // Each entry is 1/128 of a cycle further on. A peak of exactly 1 would give 32768 at full
        // range; held just below 1, it gives 32767.
        const int32_t f = std::min(WaveformAt(i * 0x20000), kTgOscOne - 1);
        m_table[i] = static_cast<int16_t>(std::clamp<int64_t>((middle + TgOscMul24(f, half)) / 512, -32768, 32767));
    }
}

// Control value locked to the tempo-sync time. The cycle is realigned to a multiple of its length
// on the first call, after time runs backwards and after a rate change; otherwise the next cycle
// starts where the last one ended.
int32_t VosFxPTgOsc::TempoSyncedValue()
{
    if (!m_tempoSync)
        return 0;
    const int64_t t = m_tempoSync->GetTime();
    const bool restart = m_lastTime < 0 || t < m_lastTime;
    if (restart)
        m_cycleStart = t;
    m_lastTime = t;
    const int64_t d = kSyncCycle[std::clamp(m_syncRate, 0, kSyncRateCount - 1)];
    // The end itself still belongs to the cycle: with a cycle from 120 to 180, time 180 is phase
    // 1, and 181 opens the cycle from 180 to 240.
    if (restart || m_cycleEnd < 0 || t > m_cycleEnd)
    {
        if (restart || m_cycleEnd < 0)
        {
            // Rounds down for negative times too: with d = 60, time 130 gives 2 and a start of
            // 120, while time -1 gives -1 and a start of -60.
            const int64_t q = t >= 0 ? t / d : -((d - 1 - t) / d);
            m_cycleStart = d * q;
        }
        else
        {
            m_cycleStart = m_cycleEnd;
        }
        m_cycleEnd = m_cycleStart + d;
        // A time far past the cycle (a jump forwards) realigns to it.
        if (t > m_cycleEnd)
        {
            m_cycleStart = d * (t / d);
            m_cycleEnd = m_cycleStart + d;
        }
        if (m_syncRandom)
        {
            // Random limits are drawn once per cycle, the low one from the lower half of the range
            // and the high one from the upper half, so they do not cross when minimum is below
            // maximum.
            const int32_t half = static_cast<int32_t>((static_cast<int64_t>(m_maximum) - m_minimum) >> 1);
            const int32_t r1 = static_cast<int32_t>(m_random.Next() & 0xFFFFFF);
            const int32_t r2 = static_cast<int32_t>(m_random.Next() & 0xFFFFFF);
            m_cycleLow = TgOscClamp32(static_cast<int64_t>(m_minimum) + TgOscMul24(half, r1));
            m_cycleHigh = TgOscClamp32(static_cast<int64_t>(m_minimum) + half + TgOscMul24(half, r2));
        }
        else
        {
            m_cycleLow = m_minimum;
            m_cycleHigh = m_maximum;
        }
    }
    const float fraction = static_cast<float>(t - m_cycleStart) / static_cast<float>(d);
    int64_t a = static_cast<int64_t>(fraction * 16777216.0f);
    if (m_phaseOffset != 0)
    {
        // The offset counts 1/4096 of a cycle; this brings it back to 8.24. Phase 0.75 with an
        // offset of 0.5 becomes 1.25 and wraps to 0.25.
        a += static_cast<int64_t>(m_phaseOffset) * 4096;
        while (a > kTgOscOne && a < 4LL * kTgOscOne)
            a -= kTgOscOne;
        if (a > kTgOscOne)
            a %= kTgOscOne;
    }
    const int32_t value = WaveformAt(static_cast<int32_t>(std::clamp<int64_t>(a, 0, kTgOscOne)));
    // The limits clip the wave here, whereas RebuildTable scales it: a sine with minimum 0 rests
    // at 0 for its lower half. Ordering the two limits keeps the clamp valid when they are
    // swapped.
    return std::clamp(value, std::min(m_cycleLow, m_cycleHigh), std::max(m_cycleLow, m_cycleHigh));
}

int32_t VosFxPTgOsc::Process(int32_t* block, void* blockContext)
{
    if (!block)
        return 0;
    // A synced control value depends on the tempo time alone, so neither the table nor the base
    // voice is involved.
    if (m_oscControlMode && m_syncRate != 0 && m_waveform != 6)
    {
        block[0] = TempoSyncedValue();
        return 0;
    }
    if (m_waveform == 6)
    {
        // Control mode produces a single value per block, so only block[0] is written.
        const int32_t n = m_oscControlMode ? 1 : m_format.samplesPerBlock;
        const bool fullRange = m_minimum == -kTgOscOne && m_maximum == kTgOscOne;
        const int32_t half = static_cast<int32_t>((static_cast<int64_t>(m_maximum) - m_minimum) >> 1);
        for (int32_t i = 0; i < n; ++i)
        {
            // 25 random bits less 0x1000000 give values from -1 to just below 1. The base is not
            // called for noise, so limits and amplitude are applied here.
            int32_t v = static_cast<int32_t>(m_random.Next() & 0x1FFFFFF) - kTgOscOne;
            if (!fullRange)
                v = TgOscClamp32(static_cast<int64_t>(m_minimum) + half + TgOscMul24(v, half));
            if (m_amplitude != kTgOscOne)
                v = TgOscMul24(v, m_amplitude);
            block[i] = v;
        }
        return 0;
    }
    if (m_dirty)
        RebuildTable();
    // The base adds to what is already in the block, so old content has to go first. In ring mode
    // the block is left alone, since it is the signal to be multiplied.
    if (m_oscControlMode)
        block[0] = 0;
    else if (!m_ring && m_format.bytesPerBlock > 0)
        std::memset(block, 0, static_cast<size_t>(m_format.bytesPerBlock));
    if (m_ring && !m_oscControlMode)
    {
        if (!m_ringBuffer || m_ringSamples < m_format.samplesPerBlock)
            return -998;  // the block keeps its input
        // The voice renders into a cleared buffer, so a silent voice multiplies the input by 0 and
        // silences the block.
        std::memset(m_ringBuffer, 0, static_cast<size_t>(m_format.samplesPerBlock) * sizeof(int32_t));
        const int32_t result = VosFxPTg::Process(m_ringBuffer, blockContext);
        for (int32_t i = 0; i < m_format.samplesPerBlock; ++i)
            block[i] = TgOscMul24(block[i], m_ringBuffer[i]);
        return result;
    }
    return VosFxPTg::Process(block, blockContext);
}

int32_t VosFxPTgOsc::SetParameter(int32_t id, int64_t value64)
{
    const auto value = static_cast<int32_t>(value64);
    // Stores a control input and makes ComputeShape add the inputs to the ratios from then on. The
    // table is not rebuilt here but in the next Process that plays it.
    auto controlInput = [&](int32_t& slot) {
        slot = value;
        m_inputPending = true;
        ComputeShape();
        m_dirty = true;
    };
    switch (id)
    {
        case kVosFxParamControlMode:
            m_oscControlMode = value != 0;
            return VosFxPTg::SetParameter(id, value64);
        case kVosFxParamNoteOn:
        {
            const auto* note = reinterpret_cast<const VOS_FXSYNTH_NOTEINFO*>(value64);
            if (!note)
                return 0;
            // The key and the other note fields are kept, but the sample and the articulation are
            // replaced by the unit's own, so the instrument data of the caller is not played.
            VOS_FXSYNTH_NOTEINFO copy;
            copy.CopyFrom(*note);
            copy.noteData = &m_noteData;
            copy.articulation = &m_articulation;
            return VosFxPTg::SetParameter(id, reinterpret_cast<intptr_t>(&copy));
        }
        // These ids write into the articulation record that every note-on passes to the base. They
        // do not affect the waveform, so the table stays valid.
        case 1040: m_articulation.values[kDlsArtEg1Delay] = value; return 0;
        case 1042: m_articulation.values[kDlsArtEg1Attack] = value; return 0;
        case 1044: m_articulation.values[kDlsArtEg1Hold] = value; return 0;
        case 1046: m_articulation.values[kDlsArtEg1Decay] = value; return 0;
        case 1048: m_articulation.values[kDlsArtPostAttackTime] = value; return 0;
        case 1050: m_articulation.values[kDlsArtPostHoldTime] = value; return 0;
        case 1052: m_articulation.values[kDlsArtEg1Release] = value; return 0;
        case 1054: m_articulation.values[kDlsArtAttackLevel] = value; return 0;
        case 1056: m_articulation.values[kDlsArtEg1Sustain] = value; return 0;
        case 1058: m_articulation.values[kDlsArtPostAttackLevel] = value; return 0;
        case kParamWaveform:
            m_waveform = value;
            // Only the pulse and the slanted shape read the segment lengths.
            if (value == 4 || value == 5)
                ComputeShape();
            m_dirty = true;
            return 0;
        case kParamAmplitude:
            m_amplitude = value;
            return VosFxPTg::SetParameter(id, value64);
        case kParamPhase:
            // Drops the low 12 bits, leaving steps of 1/4096 of a cycle: a value of 0x800000
            // becomes 2048.
            m_phaseOffset = value >> 12;
            return VosFxPTg::SetParameter(id, value64);
        case kParamUpDown: m_upDown = value; break;
        case kParamSquare: m_square = value; break;
        case kParamSlant: m_slant = value; break;
        case kParamMinimum: m_minimum = value; break;
        case kParamMaximum: m_maximum = value; break;
        case kParamSquareInput: controlInput(m_squareInput); return 0;
        case kParamUpDownInput: controlInput(m_upDownInput); return 0;
        case kParamSlantInput: controlInput(m_slantInput); return 0;
        case kParamMinimumInput: controlInput(m_minimumInput); return 0;
        case kParamMaximumInput: controlInput(m_maximumInput); return 0;
        case kParamAmplitudeInput:
            controlInput(m_amplitudeInput);
            return VosFxPTg::SetParameter(id, value64);
        case kParamRing:
            m_ring = value != 0;
            // If no format is known yet, SetFormat allocates the buffer later.
            if (m_ring && m_format.samplesPerBlock > 0)
                EnsureRingBuffer();  // sized here, never on the audio thread
            return 0;
        case kParamSyncRate:
            // The clamp keeps the index inside kSyncCycle, and clearing the cycle end makes the
            // next value align to the new length.
            m_syncRate = std::clamp(value, 0, kSyncRateCount - 1);
            m_cycleEnd = -1;
            return VosFxPTg::SetParameter(id, value64);
        case kParamSyncRandom:
            m_syncRandom = value;
            return VosFxPTg::SetParameter(id, value64);
        default: return VosFxPTg::SetParameter(id, value64);
    }
    // Ratios and levels: new shape, new table.
    ComputeShape();
    m_dirty = true;
    return 0;
}

intptr_t VosFxPTgOsc::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/tg/osc/gui2");
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(&kOscInputTable);
        case kVosFxInfoIsControl: return m_oscControlMode ? 1 : 0;
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Tone: Osc");
        case 23: return 0;
        default: return VosFxPTg::GetInfo(selector);
    }
}

VosFxP* VosFxPCLfo::Construct(const VosFxInitRecord*)
{
    return new VosFxPCLfo;
}

bool VosFxPCLfo::Init(const VosFxInitRecord* record)
{
    m_lfoFormat = VosFxFormat{};
    if (!VosFxPTgOsc::Init(record))
        return false;
    // Both modes are set only after the inherited Init has succeeded. The qualified calls go
    // straight to the oscillator's handler.
    VosFxPTgOsc::SetParameter(kParamNotePitchMode, 0);
    VosFxPTgOsc::SetParameter(kParamEnvelopeMode, 0);
    return true;
}

int32_t VosFxPCLfo::SetFormat(const VosFxFormat* format)
{
    if (format)
        m_lfoFormat = *format;
    // Control mode is on before the inherited SetFormat hands the wave to the base. Setting it
    // with every format also restores it if a parameter had turned it off.
    VosFxPTgOsc::SetParameter(kVosFxParamControlMode, 1);
    return VosFxPTgOsc::SetFormat(format);
}

int32_t VosFxPCLfo::SetParameter(int32_t id, int64_t value)
{
    // Notes are swallowed, so playing keys neither restarts nor stops the LFO.
    if (id == kVosFxParamNoteOn || id == kVosFxParamNoteOff)
        return 0;
    return VosFxPTgOsc::SetParameter(id, value);
}

intptr_t VosFxPCLfo::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/c/lfo/gui2");
        // Answers 1 whatever m_oscControlMode holds, so the unit counts as a control even before
        // its first SetFormat.
        case kVosFxInfoIsControl: return 1;
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Control: LFO");
        default: return VosFxPTgOsc::GetInfo(selector);
    }
}
