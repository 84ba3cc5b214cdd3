/*
 * Filters one block of 8.24 samples in place through up to three second-order sections and mixes
 * the result with the dry signal through the base class. Init must come first, then a SetFormat
 * that succeeds, because only that call sizes the four work buffers Process needs. Parameter
 * changes mostly store a value and mark the coefficients dirty; Process then picks the cutoff,
 * rebuilds the coefficients if needed and runs each channel. The filter history survives between
 * blocks in m_history, while control inputs are dropped once a block has been processed.
 */
#include "synth/units/VosFxPFilter.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "sound/dsp/DspFixedMath.h"
#include "sound/dsp/DspIirFilter.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/dsp/VosMixKernels.h"
#include "synth/units/VosFxUnitLimits.h"

namespace {

constexpr int32_t kFilterUnity = 0x1000000;
constexpr int64_t kUnity64 = 0x1000000;

// Multiplies two 8.24 numbers: 0x800000 by 0x800000 gives 0x400000, half of a half. The result
// keeps the low 32 bits, so a product outside the 8.24 range wraps instead of saturating.
int32_t FilterMul24(int64_t a, int64_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>((a * b) >> 24)));
}

// Takes the sum in 64 bits, so two large levels cannot wrap before the limits 0 and 1.0 apply.
int32_t FilterClampLevel(int64_t v)
{
    return v < 0 ? 0 : (v > kFilterUnity ? kFilterUnity : static_cast<int32_t>(v));
}

// Fields in record order: kind, lowest, span, initial.
const VosFxControlInput kFilterInputs[] = {
    {kVosFxParamDry, VosFxPFilter::kControlDry, "Dry Level", 1, 0, 0, kFilterUnity},
    {kVosFxParamWet, VosFxPFilter::kControlWet, "Wet Level", 1, kFilterUnity, 0, kFilterUnity},
    {VosFxPFilter::kCutoff, VosFxPFilter::kControlCutoff, "Cutoff", 1, 0, kFilterUnity, 0},
    {VosFxPFilter::kResonance, VosFxPFilter::kControlQ, "Q (Resonance)", 1, 0, kFilterUnity, 0},
};
// The leading 4 is the number of rows above and has to change with them.
const VosFxControlInputTable kFilterInputTable = {4, sizeof(VosFxControlInput), kFilterInputs};

} // namespace

VosFxP* VosFxPFilter::Construct(const VosFxInitRecord*)
{
    return new VosFxPFilter();
}

VosFxPFilter::~VosFxPFilter()
{
    FreeBuffers();
}

void VosFxPFilter::FreeBuffers()
{
    // Taken by reference so that clearing reaches the member; a second call then cannot free the
    // same memory twice.
    for (int32_t*& buffer : m_buffers)
    {
        KxFree(buffer);
        buffer = nullptr;
    }
    m_bufferBytes = 0;
}

bool VosFxPFilter::Init(const VosFxInitRecord* record)
{
    m_error = 0;
    m_formatUsable = 0;
    m_maxCutoff = 0x7FFFFFFF;
    m_sampleRate = 0;
    m_frequencyScale = 0;
    if (!VosFxP::Init(record))
        return false;
    std::memset(m_history, 0, sizeof m_history);
    std::memset(m_coefficients, 0, sizeof m_coefficients);
    m_type = 1;
    m_sections = 1;
    m_dirty = true;
    m_cutoff = 1500;
    m_trackedCutoff = 1500;
    m_sweepMinimum = 200;
    m_sweepRange = 4000;
    m_sweepOn = 1;
    m_keyTracking = 0;
    m_octaves = m_semitones = m_cents = 0;
    m_sweepRestart = 0;
    m_sweepPhase = 0;
    FreeBuffers();
    // Going through SetParameter also derives the sweep offset: 2 gives 2 x 0x100000 / 4 =
    // 0x80000, half a cycle, where the triangle is 0, so the sweep starts at the minimum cutoff.
    // The increment is not computed yet, since the sample rate is still 0 here; SetFormat does
    // that.
    SetParameter(kResonance, 3100);
    SetParameter(kSweepRate, 200);
    SetParameter(kSweepPhase, 2);
    m_ownWet = kFilterUnity;
    m_ownDry = 0;
    ResetControls();
    m_sine = GetDspTable4096();
    return true;
}

// A sweep cycle is 0x100000 phase steps, and 1048 is about a thousandth of that, to suit a rate in
// thousandths of a hertz. With 512 frames at 44100 Hz, 512 x 1048 / 44100 truncates to 12, and the
// default rate of 200 gives 2400 steps a block, about five seconds a cycle.
void VosFxPFilter::UpdateSweepIncrement()
{
    if (m_sampleRate == 0)
        return;
    const int64_t perUnit = (static_cast<int64_t>(m_format.framesPerBlock) * 1048) / m_sampleRate;
    m_sweepIncrement = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(perUnit * m_sweepRate)));
}

int32_t VosFxPFilter::SetFormat(const VosFxFormat* format)
{
    // A failed allocation is held until Init clears it, so later formats are refused as well.
    if (m_error)
        return m_error;
    VosFxP::SetFormat(format);
    FreeBuffers();
    m_formatUsable = 0;
    if (!VosFxFormatUsable(m_format))
        return -999;
    m_sampleRate = m_format.sampleRate;
    m_maxCutoff = m_sampleRate * 2 / 5;
    // The 16 completes the 2^24 steps per cycle that ComputeCoefficients builds: 16 x 4096 x 256.
    // At 44100 Hz the scale is 6086.
    m_frequencyScale = static_cast<int32_t>((int64_t(16) << 24) / m_sampleRate);
    m_dirty = true;
    UpdateSweepIncrement();
    // Four bytes a sample, plus two words in front for the history that FilterChannel writes
    // there.
    const int32_t bytes = m_format.framesPerBlock * 4 + 8;
    for (int32_t*& buffer : m_buffers)
    {
        try
        {
            buffer = static_cast<int32_t*>(KxMalloc(static_cast<uint64_t>(bytes)));
        }
        catch (const std::bad_alloc&)
        {
            buffer = nullptr;
        }
        if (!buffer)
        {
            // Releases the buffers already obtained, so there are either all four or none.
            FreeBuffers();
            m_error = -998;
            return -998;
        }
        std::memset(buffer, 0, static_cast<size_t>(bytes));
    }
    m_bufferBytes = bytes;
    m_formatUsable = 1;
    return 0;
}

// Builds the biquad from the sine and cosine of the cutoff angle and alpha = sin / 2Q, dividing
// everything by 1 + alpha so that a0 stays 1.0. The low-pass and high-pass numerators carry an
// extra 1/Q, so their pass band sits at 1/Q and the resonance stays near unity instead of growing
// with Q.
void VosFxPFilter::ComputeCoefficients(int32_t q, int32_t cutoff)
{
    // Also keeps the division by q away from zero.
    if (q < 1000)
        q = 1000;
    // Up to half the rate the phase stays in the first half of the sine cycle, where alpha is not
    // negative and 1 + alpha cannot reach zero.
    if (m_sampleRate > 0 && cutoff > m_sampleRate / 2)
        cutoff = m_sampleRate / 2;
    const int64_t invQ = (int64_t(1000) << 24) / q;
    // A full cycle is 2^24 steps. For 1500 Hz at 44100, 1500 x 4096 x 6086 >> 24 is 2228, and
    // times 256 is 570368, which picks sine entry 139. Adding 0x400000, a quarter cycle, picks
    // entry 1163 for the cosine.
    const int64_t phase = (((static_cast<int64_t>(cutoff) * 4096) * m_frequencyScale) >> 24) * 256;
    const int64_t s = m_sine[(phase & 0xFFFFFF) >> 12];
    const int64_t k = m_sine[((phase + 0x400000) & 0xFFFFFF) >> 12];
    const int64_t alpha = (s * (invQ >> 1)) >> 24;
    const int64_t n = (kUnity64 << 24) / (alpha + kUnity64);
    const int64_t g = (n * invQ) >> 24;
    int32_t* c = m_coefficients;
    c[0] = kFilterUnity;
    c[1] = FilterMul24(-2 * k, n);
    c[2] = FilterMul24(kUnity64 - alpha, n);
    switch (m_type)
    {
        case 1:
            c[4] = FilterMul24(kUnity64 - k, g);
            c[3] = c[5] = c[4] >> 1;
            break;
        case 3:
            c[4] = FilterMul24(-(k + kUnity64), g);
            c[3] = c[5] = -(c[4] >> 1);
            break;
        case 2:
            c[3] = FilterMul24(s >> 1, g);
            c[4] = 0;
            c[5] = -c[3];
            break;
        default:
            // The notch numerator is 1, -2 cos, 1 over 1 + alpha, so its middle term equals a1.
            c[3] = static_cast<int32_t>(n);
            c[4] = c[1];
            c[5] = static_cast<int32_t>(n);
            break;
    }
}

// Turns the key into hertz as 440 x 2^(n / 12), n being the semitones above key 69. Pitch is held
// at 2^20 per semitone and 1398101 is 2^24 / 12, so key 81 gives an exponent just under 1.0 and a
// cutoff of about 880 Hz. The transposition is read only here, so changing it takes effect with
// the next note.
void VosFxPFilter::NoteOn(const VOS_FXSYNTH_NOTEINFO* note)
{
    if (m_keyTracking && note)
    {
        const int64_t semitones = static_cast<int64_t>(note->key) + 12 * static_cast<int64_t>(m_octaves) +
                                  m_semitones - 69;
        // (cents x 2^20 x 10485) >> 20 is exactly cents x 10485.
        int64_t pitch = semitones * (int64_t(1) << 20) + static_cast<int64_t>(m_cents) * 10485;
        // Far past where the exponential saturates, and inside 64 bits below.
        const int64_t bound = int64_t(1) << 40;
        pitch = pitch > bound ? bound : (pitch < -bound ? -bound : pitch);
        int64_t octaves = (pitch * 1398101) >> 20;
        if (octaves > INT32_MAX)
            octaves = INT32_MAX;
        if (octaves < INT32_MIN)
            octaves = INT32_MIN;
        m_trackedCutoff = static_cast<int32_t>((static_cast<int64_t>(Exp2Fixed(static_cast<int32_t>(octaves))) * 440) >> 24);
    }
    // Applies without key tracking too, and even when the note is null.
    if (m_sweepRestart)
        m_sweepPhase = 0;
}

// Silences the filter memory; parameters, coefficients and the sweep phase stay as they are.
void VosFxPFilter::Reset()
{
    std::memset(m_history, 0, sizeof m_history);
    if (m_bufferBytes > 0)
        for (int32_t* buffer : m_buffers)
            if (buffer)
                std::memset(buffer, 0, static_cast<size_t>(m_bufferBytes));
}

void VosFxPFilter::ResetControls()
{
    m_levelControl = m_qControl = m_cutoffControl = 0;
    m_wetAddition = m_dryAddition = 0;
    m_cutoffMultiplier = m_qMultiplier = kFilterUnity;
}

int32_t VosFxPFilter::SetParameter(int32_t id, int64_t value)
{
    // Numbers use the low 32 bits, but the note case needs the whole value because it carries a
    // pointer.
    const int32_t v = static_cast<int32_t>(value);
    switch (id)
    {
        case kVosFxParamDry:
            // This copy is what Process adds control inputs to, so repeated additions do not pile
            // up in the level.
            m_ownDry = v;
            return VosFxP::SetParameter(id, value);
        case kVosFxParamWet:
            m_ownWet = v;
            return VosFxP::SetParameter(id, value);
        case kType:
            // Marks dirty too, so a new type alone takes effect at once.
            m_type = v;
            m_dirty = true;
            break;
        case kCutoff: m_cutoff = v; m_dirty = true; break;
        case kResonance: m_q = v; m_dirty = true; break;
        case kSweepMinimum: m_sweepMinimum = v; break;
        case kSweepRange: m_sweepRange = v; break;
        case kSweepRate:
            m_sweepRate = v;
            UpdateSweepIncrement();
            break;
        // A quarter cycle is 0x40000. A negative value leaves a negative offset, which the mask in
        // Process folds back: -1 acts as 0xC0000, three quarters.
        case kSweepPhase: m_sweepOffset = (v % 4) * 0x100000 / 4; break;
        // Dirty, so that switching the sweep off replaces the coefficients the last swept block
        // left.
        case kSweepOn: m_sweepOn = v; m_dirty = true; break;
        case kKeyTracking: m_keyTracking = v; m_dirty = true; break;
        case kSweepRestart: m_sweepRestart = v; break;
        case kControlWet: m_wetAddition = v; m_levelControl = 1; break;
        case kControlDry: m_dryAddition = v; m_levelControl = 1; break;
        case kKeySemitones: m_semitones = v; break;
        case kKeyOctaves: m_octaves = v; break;
        case kKeyCents: m_cents = v; break;
        case kControlCutoff:
            // An input of 1.0 gives a factor of 1.5, and -1.0 gives 0.5.
            m_cutoffMultiplier = static_cast<int32_t>(kFilterUnity + (static_cast<int64_t>(v) >> 1));
            m_cutoffControl = 1;
            m_dirty = true;
            break;
        case kControlQ:
            m_qMultiplier = static_cast<int32_t>(kFilterUnity + (static_cast<int64_t>(v) >> 1));
            m_qControl = 1;
            m_dirty = true;
            break;
        case kSections: m_sections = v < 0 ? 0 : (v > 3 ? 3 : v); break;
        case kVosFxParamNoteOn: NoteOn(reinterpret_cast<const VOS_FXSYNTH_NOTEINFO*>(value)); break;
        case kVosFxParamReset: Reset(); break;
        default: return VosFxP::SetParameter(id, value);
    }
    return 0;
}

intptr_t VosFxPFilter::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/filter/gui2");
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(&kFilterInputTable);
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Filter (Quenvar)");
        default: return VosFxP::GetInfo(selector);
    }
}

// Each section filters from one buffer into the other, and the swap makes its output the next
// section's input. One or three sections finish in the caller's output buffer; two or none finish
// in the input buffer and need the copy, so zero sections pass the signal unchanged.
void VosFxPFilter::FilterChannel(int32_t* in, int32_t* out, int32_t channel)
{
    const int32_t frames = m_format.framesPerBlock;
    for (int32_t i = 0; i < m_sections; ++i)
    {
        History& h = m_history[i][channel];
        in[0] = h.x2;
        in[1] = h.x1;
        out[0] = h.y2;
        out[1] = h.y1;
        IirFilter run{in + 2, out + 2, m_coefficients, m_coefficients + 3, 2, 2, frames};
        IirFilter::Run(&run);
        h.x1 = in[2 + frames - 1];
        // With a single frame this index is 1, the slot holding the previous x1, so the history
        // still shifts by one.
        h.x2 = in[2 + frames - 2];
        h.y1 = out[2 + frames - 1];
        h.y2 = out[2 + frames - 2];
        int32_t* swap = in;
        in = out;
        out = swap;
    }
    // The result ends in `in` after the last swap; bring it to the output.
    if ((m_sections & 1) == 0)
        std::memcpy(out + 2, in + 2, static_cast<size_t>(frames) * sizeof(int32_t));
}

int32_t VosFxPFilter::Process(int32_t* block, void*)
{
    if (m_error)
        return m_error;
    if (!m_formatUsable || !block)
        return -999;
    if (m_levelControl)
    {
        // Calls the base directly, since the override would store the sum as the unit's own level.
        VosFxP::SetParameter(kVosFxParamDry, FilterClampLevel(int64_t(m_ownDry) + m_dryAddition));
        VosFxP::SetParameter(kVosFxParamWet, FilterClampLevel(int64_t(m_ownWet) + m_wetAddition));
    }
    // 0 skips the filter, so the sweep does not advance either; 2 calls for EndWetDry at the end.
    const int32_t wetDry = BeginWetDry(block);
    if (wetDry != 0)
    {
        int64_t cutoff;
        if (m_sweepOn)
        {
            // The magnitude of e falls from 0x100000 to 0 and rises again over a cycle. With the
            // defaults, phase 0 plus offset 0x80000 gives a = 0 and 200 Hz, a quarter cycle later
            // a = 0x80000 gives 200 + 2000 = 2200 Hz, and the top is 4200 Hz.
            const int32_t e = ((m_sweepPhase + m_sweepOffset) & 0xFFFFF) * 2 - 0x100000;
            const int64_t a = std::abs(e);
            m_sweepPhase = static_cast<int32_t>((static_cast<uint32_t>(m_sweepPhase) +
                                                 static_cast<uint32_t>(m_sweepIncrement)) & 0xFFFFF);
            cutoff = m_sweepMinimum + ((a * m_sweepRange) >> 20);
        }
        else if (m_keyTracking)
            cutoff = m_trackedCutoff;
        else
            cutoff = m_cutoff;
        if (cutoff > m_maxCutoff)
            cutoff = m_maxCutoff;
        // A negative cutoff from a hostile text would alias to a high one.
        if (cutoff < 0)
            cutoff = 0;
        int32_t q = m_q;
        if (m_cutoffControl || m_qControl)
        {
            // The factors come after the cutoff limit above; ComputeCoefficients caps the product
            // again at half the rate.
            q = FilterMul24(q, m_qMultiplier);
            cutoff = FilterMul24(cutoff, m_cutoffMultiplier);
            m_dirty = true;
        }
        if (m_keyTracking || m_sweepOn || m_dirty)
        {
            ComputeCoefficients(q, static_cast<int32_t>(cutoff));
            // Modulated coefficients last one block: the next one recomputes.
            m_dirty = m_cutoffControl || m_qControl;
        }
        m_lastCutoff = static_cast<int32_t>(cutoff);

        const int32_t frames = m_format.framesPerBlock;
        if (m_format.channels == 2)
        {
            // Samples start two words in, behind the history slots; buffers 0 and 1 are inputs, 2
            // and 3 outputs.
            DspDeinterleaveStereo(block, m_buffers[0] + 2, m_buffers[1] + 2, frames);
            FilterChannel(m_buffers[0], m_buffers[2], 0);
            FilterChannel(m_buffers[1], m_buffers[3], 1);
            DspInterleaveStereo(block, m_buffers[2] + 2, m_buffers[3] + 2, frames);
        }
        else
        {
            std::memcpy(m_buffers[0] + 2, block, static_cast<size_t>(frames) * sizeof(int32_t));
            FilterChannel(m_buffers[0], m_buffers[2], 0);
            std::memcpy(block, m_buffers[2] + 2, static_cast<size_t>(frames) * sizeof(int32_t));
        }
        if (wetDry == 2)
            EndWetDry(block);
    }
    ResetControls();
    return 0;
}
