/*
 * Builds reverberation from a mono mix of the block: a DC blocker and optional tone filters, then
 * parallel combs and serial all-passes for each side, a width mix and a delay line, before the
 * base class mixes in the dry signal. SetParameter stores limited values and raises flags, and
 * Process acts on the flags before it filters a block. The buffers are slices of m_memory, which
 * SetFormat sizes for the largest settings, so parameter changes allocate nothing. Init comes
 * first, then a SetFormat that returns 0.
 */
#include "synth/units/VosFxPReverb.h"

#include <cstring>
#include <new>

#include "base/KxFixed.h"
#include "sound/dsp/DspFixedMath.h"
#include "sound/dsp/DspIirFilter.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/dsp/VosMixKernels.h"
#include "synth/units/VosFxUnitLimits.h"

namespace {

constexpr int32_t kReverbUnity = 0x1000000;
// 1.0 times 1.0 before the shift, so dividing it by an 8.24 number gives the reciprocal in 8.24.
constexpr int64_t kReverbUnitySquared = int64_t(1) << 48;

constexpr int32_t ReverbFix(double v) { return static_cast<int32_t>(v * 16777216.0); }

enum : int32_t
{
    kParamPreset = 1024,
    kParamGm2Time = 1025,
    kParamTime = 1027,
    kParamDamping = 1028,
    kParamWidth = 1029,
    kParamPreDelay = 1030,
    kParamLowPass = 1031,
    kParamHighPass = 1032,
    kParamCombs = 1033,
    kParamAllPasses = 1034,
};

constexpr int32_t kReverbMinTime = 167772;          // 0.01 s
constexpr int32_t kMaxDamping = 15938355;     // 0.95
constexpr int32_t kMinLowPass = 335544;       // 0.02 of Nyquist
// From this value up the low-pass stage is left out; the high-pass is left out at its own limit
// and below.
constexpr int32_t kLowPassBypass = 16441671;  // 0.98
constexpr int32_t kHighPassBypass = 335544;   // 0.02
constexpr int32_t kAllPassFeedback = 10066329; // 0.6
constexpr int32_t kE = 45605201;              // e
constexpr int32_t kGm2TimeStep = 419430;      // 0.025
constexpr int32_t kReverbThousandth = 16777;        // 0.001
constexpr int32_t kOneAndHalf = 0x1800000;

// Samples at 44100 Hz; the right bank adds 23 to each.
constexpr int32_t kCombTuning[VosFxPReverb::kMaxCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int32_t kAllPassTuning[VosFxPReverb::kMaxAllPasses] = {556, 441, 341, 225};
constexpr int32_t kStereoSpread = 23;

// DC blocker: b0 0.9995, b1 -0.9995, a1 -0.999.
constexpr int32_t kDcB0 = ReverbFix(0.9995);
constexpr int32_t kDcA1 = ReverbFix(-0.999);

// Times and delays are in seconds and the low-pass is a fraction of half the sample rate at 44100
// Hz, all in 8.24.
struct Preset
{
    const char* name;  // null: an empty entry
    int32_t time;
    int32_t damping;
    int32_t lowPass;
    int32_t preDelay;
};

// The position in this table is the value of the preset parameter, so rows must keep their places;
// the rows without a name select nothing.
const Preset kPresets[VosFxPReverb::kPresetCount] = {
    {"Small Room", ReverbFix(1.1), ReverbFix(0.17), ReverbFix(0.73), 0},
    {"Medium Room", ReverbFix(1.3), ReverbFix(0.17), ReverbFix(0.73), ReverbFix(0.005)},
    {"Large Room", ReverbFix(1.5), ReverbFix(0.17), ReverbFix(0.73), ReverbFix(0.035)},
    {"Medium Hall", ReverbFix(1.8), ReverbFix(0.3), ReverbFix(0.73), ReverbFix(0.02)},
    {"Large Hall", ReverbFix(1.8), ReverbFix(0.3), ReverbFix(0.73), ReverbFix(0.065)},
    {nullptr, 0, 0, 0, 0},
    {nullptr, 0, 0, 0, 0},
    {nullptr, 0, 0, 0, 0},
    {"Plate", ReverbFix(1.3), ReverbFix(0.1), ReverbFix(0.9), ReverbFix(0.02)},
    {"Generic", ReverbFix(1.49), ReverbFix(0.17), ReverbFix(0.95), 0},
    {"Padded Cell", ReverbFix(0.17), ReverbFix(0.9), ReverbFix(0.01), 0},
    {"Room", ReverbFix(0.4), ReverbFix(0.17), ReverbFix(0.79), 0},
    {"Bathroom", ReverbFix(1.49), ReverbFix(0.46), ReverbFix(0.53), 0},
    {"Livingroom", ReverbFix(0.5), ReverbFix(0.9), ReverbFix(0.01), 0},
    {"Stone Room", ReverbFix(2.31), ReverbFix(0.36), ReverbFix(0.86), ReverbFix(0.004)},
    {"Auditorium", ReverbFix(4.32), ReverbFix(0.41), ReverbFix(0.78), ReverbFix(0.025)},
    {"Concert Hall", ReverbFix(3.92), ReverbFix(0.3), ReverbFix(0.77), ReverbFix(0.024)},
    {"Cave", ReverbFix(2.91), 0, ReverbFix(1.0), ReverbFix(0.012)},
    {"Arena", ReverbFix(7.24), ReverbFix(0.67), ReverbFix(0.7), ReverbFix(0.025)},
    {"Hangar", ReverbFix(10.05), ReverbFix(0.77), ReverbFix(0.59), ReverbFix(0.025)},
    {"Carpeted Hallway", ReverbFix(0.3), ReverbFix(0.9), ReverbFix(0.7), ReverbFix(0.007)},
    {"Hallway", ReverbFix(1.49), ReverbFix(0.41), ReverbFix(0.86), 0},
    {"Stone Corridor", ReverbFix(2.7), ReverbFix(0.21), ReverbFix(0.89), ReverbFix(0.008)},
    {"Alley", ReverbFix(1.49), ReverbFix(0.14), ReverbFix(0.87), 0},
    {"Forest", ReverbFix(1.49), ReverbFix(0.46), ReverbFix(0.14), ReverbFix(0.225)},
    {"City", ReverbFix(1.49), ReverbFix(0.33), ReverbFix(0.66), 0},
    {"Mountains", ReverbFix(1.49), ReverbFix(0.79), ReverbFix(0.24), ReverbFix(0.375)},
    {"Quarry", ReverbFix(1.49), ReverbFix(0.17), ReverbFix(0.59), ReverbFix(0.061)},
    {"Plain", ReverbFix(1.49), ReverbFix(0.5), ReverbFix(0.33), ReverbFix(0.254)},
    {"Parking Lot", ReverbFix(1.65), 0, ReverbFix(1.0), 0},
    {"Sewer Pipe", ReverbFix(2.81), ReverbFix(0.86), ReverbFix(0.59), ReverbFix(0.01)},
    {"Underwater", ReverbFix(1.49), ReverbFix(0.9), ReverbFix(0.08), 0},
};

int32_t ReverbClamp(int64_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : static_cast<int32_t>(v));
}

// Signal sums are held at the ends of 8.24 instead of wrapping: a wrapped
// sample would be a full-scale crack.
inline int32_t ReverbSaturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// Also scales a plain integer by an 8.24 factor: 1116 samples times 48000 / 44100 gives 1214. The
// shift rounds down, and the result stays in 64 bits for the caller to limit or narrow.
inline int64_t ReverbMul(int64_t a, int64_t b)
{
    return (a * b) >> 24;
}

// Slot 0 of each buffer takes the sample before the block, so both need frames + 1 words. Index
// frames is then the last sample of the block, saved as history for the next one.
int32_t RunFirstOrder(int32_t* input, int32_t* output, int32_t frames, int32_t* a, int32_t* b, int32_t& previousInput,
                      int32_t& previousOutput)
{
    input[0] = previousInput;
    output[0] = previousOutput;
    IirFilter record{input + 1, output + 1, a, b, 1, 1, frames};
    IirFilter::Run(&record);
    previousInput = input[frames];
    previousOutput = output[frames];
    return 0;
}

} // namespace

VosFxP* VosFxPReverb::Construct(const VosFxInitRecord*)
{
    return new VosFxPReverb;
}

// Returns null for the empty rows as well as for numbers outside the table.
const char* VosFxPReverb::PresetName(int32_t preset)
{
    return preset >= 0 && preset < kPresetCount ? kPresets[preset].name : nullptr;
}

// Drops every buffer and puts the unit in a state that asks for a full rebuild at the first
// processed block. The order matters: the rate ratio and active pre-delay are set before the
// preset, which reads both, and the values after the preset replace some of what it stored.
bool VosFxPReverb::Init(const VosFxInitRecord* record)
{
    m_error = 0;
    m_ready = 0;
    m_ownFormat = VosFxFormat{};
    for (int32_t side = 0; side < 2; ++side)
    {
        m_combs[side] = CombBank{};
        m_allPasses[side] = AllPassBank{};
    }
    m_lowPass = FirstOrder{};
    m_highPass = FirstOrder{};
    // Opposite numerator terms cancel a constant input, and the 0.999 feedback keeps the notch at
    // zero frequency narrow.
    m_dcBlocker = FirstOrder{{kReverbUnity, kDcA1}, {kDcB0, -kDcB0}, 0, 0};
    m_preDelayLine = nullptr;
    m_preDelayPosition = m_preDelayLength = m_preDelayCapacity = 0;
    m_scratch[0] = m_scratch[1] = m_scratch[2] = nullptr;
    m_accumulator[0] = m_accumulator[1] = nullptr;
    m_blockBuffer = nullptr;
    // Swapping with an empty vector gives the memory back, which clearing it would not.
    std::vector<int32_t>().swap(m_memory);
    m_tangent = GetDspTanTable();
    m_ownDry = 0;
    m_ownWet = 0;

    // Preset 0 with no rate yet: its low-pass arrives as 0 and is held at 0.02.
    m_rateDown = 0;
    m_activePreDelay = 0;
    ApplyPreset(0);

    m_clearDirty = 0;
    m_rateUp = kReverbUnity;
    m_rateDown = kReverbUnity;
    m_activeCombs = 0;
    // Replaces the 6 combs the preset asked for, so a unit that gets no comb count or preset
    // afterwards runs one comb per side. The two all-passes from the preset stay requested.
    m_requestedCombs = 1;
    m_activeAllPasses = 0;
    m_normalisation = kReverbUnity;
    for (int32_t side = 0; side < 2; ++side)
    {
        m_combs[side].feedback = 0;
        m_combs[side].damping = m_damping;
        m_allPasses[side].feedback = kAllPassFeedback;
    }
    // Tune writes neither the leading denominator terms nor the high-pass numerator 1, -1, so they
    // have to be set here.
    m_lowPass.a[0] = kReverbUnity;
    m_highPass.a[0] = kReverbUnity;
    m_highPass.b[0] = kReverbUnity;
    m_highPass.b[1] = -kReverbUnity;
    m_control.Clear();
    m_tuningDirty = m_structureDirty = m_preDelayDirty = 1;
    m_lineStale = 1;
    return VosFxP::Init(record);
}

// Lays out all buffers for the new format. Pointers are cleared before the memory goes, and
// m_ready is set only after the last slice is handed out, so a failure on the way leaves Process
// refusing blocks.
int32_t VosFxPReverb::SetFormat(const VosFxFormat* format)
{
    // A failed allocation is held until Init clears it.
    if (m_error)
        return m_error;
    VosFxP::SetFormat(format);
    m_ownFormat = m_format;
    m_ready = 0;
    m_preDelayLine = nullptr;
    m_scratch[0] = m_scratch[1] = m_scratch[2] = nullptr;
    m_accumulator[0] = m_accumulator[1] = nullptr;
    m_blockBuffer = nullptr;
    for (int32_t side = 0; side < 2; ++side)
    {
        for (int32_t i = 0; i < kMaxCombs; ++i)
            m_combs[side].buffer[i] = nullptr;
        for (int32_t i = 0; i < kMaxAllPasses; ++i)
            m_allPasses[side].buffer[i] = nullptr;
    }
    std::vector<int32_t>().swap(m_memory);
    // With the active counts at 0, the next block treats each requested comb and all-pass as newly
    // added and sets it up.
    m_activeCombs = 0;
    m_activeAllPasses = 0;
    m_tuningDirty = m_structureDirty = m_preDelayDirty = 1;
    // Kept apart from the pre-delay flag, which a parameter change can withdraw when the requested
    // delay equals the active one. The line length still has to be worked out again for the new
    // rate.
    m_lineStale = 1;

    const int32_t rate = m_ownFormat.sampleRate;
    const int32_t frames = m_ownFormat.framesPerBlock;
    const int32_t channels = m_ownFormat.channels;
    if (!VosFxFormatUsable(m_ownFormat))
        return -999;
    // At 48000 Hz the ratio up is about 1.088 and the ratio down 0.91875; at 44100 both are
    // exactly 1.0.
    m_rateUp = static_cast<int32_t>((static_cast<int64_t>(rate) << 24) / 44100);
    m_rateDown = static_cast<int32_t>((int64_t(44100) << 24) / rate);

    // One block of memory holds every buffer; the counts decide at the next
    // block which of them are in use.
    size_t total = 0;
    for (int32_t side = 0; side < 2; ++side)
    {
        const int32_t spread = side ? kStereoSpread : 0;
        for (int32_t i = 0; i < kMaxCombs; ++i)
        {
            // At 48000 Hz the first comb grows from 1116 to 1214 samples, which keeps its delay
            // time. The minimum of 1 keeps the position wrap valid.
            const int32_t length = static_cast<int32_t>(ReverbMul(kCombTuning[i] + spread, m_rateUp));
            m_combs[side].length[i] = length > 0 ? length : 1;
            total += static_cast<size_t>(m_combs[side].length[i]);
        }
        for (int32_t i = 0; i < kMaxAllPasses; ++i)
        {
            const int32_t length = static_cast<int32_t>(ReverbMul(kAllPassTuning[i] + spread, m_rateUp));
            m_allPasses[side].length[i] = length > 0 ? length : 1;
            total += static_cast<size_t>(m_allPasses[side].length[i]);
        }
    }
    // Sized for the longest pre-delay allowed, in whole frames times channels, because the line
    // holds interleaved samples.
    m_preDelayCapacity = static_cast<int32_t>(ReverbMul(kVosReverbMaxPreDelay, rate)) * channels;
    total += static_cast<size_t>(m_preDelayCapacity);
    // Three scratch buffers with a history slot each, two accumulators and one interleaved block.
    // This sum has to match the slices taken below, or the last ones would run past the end.
    total += 3 * static_cast<size_t>(frames + 1) + 2 * static_cast<size_t>(frames) +
             static_cast<size_t>(frames) * static_cast<size_t>(channels);
    try
    {
        // Fills with zeros, so the lines start silent.
        m_memory.assign(total, 0);
    }
    catch (const std::bad_alloc&)
    {
        m_error = -998;
        return m_error;
    }

    int32_t* next = m_memory.data();
    // Hands out consecutive slices without checking the end; the total above is what keeps it in
    // bounds.
    auto take = [&next](int32_t count) {
        int32_t* start = next;
        next += count;
        return start;
    };
    for (int32_t side = 0; side < 2; ++side)
    {
        for (int32_t i = 0; i < kMaxCombs; ++i)
        {
            m_combs[side].buffer[i] = take(m_combs[side].length[i]);
            m_combs[side].position[i] = 0;
        }
        for (int32_t i = 0; i < kMaxAllPasses; ++i)
        {
            m_allPasses[side].buffer[i] = take(m_allPasses[side].length[i]);
            m_allPasses[side].position[i] = 0;
        }
    }
    m_preDelayLine = take(m_preDelayCapacity);
    for (int32_t*& scratch : m_scratch)
        scratch = take(frames + 1);
    m_accumulator[0] = take(frames);
    m_accumulator[1] = take(frames);
    m_blockBuffer = take(frames * channels);
    m_ready = 1;
    return 0;
}

// Goes through SetParameter, so preset values meet the same limits and raise the same flags as
// single changes. The index must be valid, which the preset parameter checks before calling.
void VosFxPReverb::ApplyPreset(int32_t preset)
{
    const Preset& p = kPresets[preset];
    SetParameter(kParamCombs, 6);
    SetParameter(kParamAllPasses, 2);
    SetParameter(kParamHighPass, 0);
    SetParameter(kParamWidth, kReverbUnity);
    SetParameter(kParamTime, p.time);
    SetParameter(kParamDamping, p.damping);
    // Scaling by the rate ratio keeps the cutoff at the same frequency: 0.73 becomes about 0.671
    // at 48000 Hz, and both are close to 16.1 kHz.
    SetParameter(kParamLowPass, ReverbMul(p.lowPass, m_rateDown));
    SetParameter(kParamPreDelay, p.preDelay);
}

// Stores values and marks what has to be rebuilt; no delay line is touched here, so the work waits
// for Process.
int32_t VosFxPReverb::SetParameter(int32_t id, int64_t value)
{
    const int32_t v = static_cast<int32_t>(value);
    // Control inputs are taken first and act only when Process applies them to the unit's own
    // levels.
    if (m_control.Set(id, value))
        return 0;
    switch (id)
    {
        case kVosFxParamDry:
            m_ownDry = v;
            return VosFxP::SetParameter(id, value);
        case kVosFxParamWet:
            m_ownWet = v;
            return VosFxP::SetParameter(id, value);
        case kVosFxParamReset:
            // The lines are cleared later by Process, because they may not exist before SetFormat.
            // The comb damping states are cleared here, since ClearSignal leaves them alone.
            m_structureDirty = m_tuningDirty = m_clearDirty = m_preDelayDirty = 1;
            for (CombBank& bank : m_combs)
                for (int32_t& store : bank.store)
                    store = 0;
            m_dcBlocker.previousInput = m_dcBlocker.previousOutput = 0;
            return 0;
        case kParamPreset:
            // 32 (user defined), the empty entries and anything else: nothing.
            if (v >= 0 && v < kPresetCount && kPresets[v].name)
                ApplyPreset(v);
            return 0;
        case kParamGm2Time:
        {
            // A MIDI data value; the time keeps the other path's lower limit.
            const int64_t x = ReverbMul((static_cast<int64_t>(ReverbClamp(v, 0, 127)) - 40) * kReverbUnity, kGm2TimeStep);
            const int32_t time = Exp2Fixed(static_cast<int32_t>(ReverbMul(x, Log2Fixed(kE))));
            m_time = time < kReverbMinTime ? kReverbMinTime : time;
            m_tuningDirty = 1;
            return 0;
        }
        case kParamTime:
            m_time = v < kReverbMinTime ? kReverbMinTime : v;
            m_tuningDirty = 1;
            return 0;
        case kParamDamping:
            m_damping = ReverbClamp(v, 0, kMaxDamping);
            m_tuningDirty = 1;
            return 0;
        case kParamWidth:
            m_width = v;
            m_tuningDirty = 1;
            return 0;
        case kParamPreDelay:
        {
            if (v < 0)
                return 0;  // refused: a line cannot reach into the future
            const int32_t preDelay = v > kVosReverbMaxPreDelay ? kVosReverbMaxPreDelay : v;
            m_requestedPreDelay = preDelay;
            // The value in force again: nothing to rebuild, and an earlier
            // request still pending is withdrawn.
            m_preDelayDirty = preDelay != m_activePreDelay;
            return 0;
        }
        case kParamLowPass:
            m_lowPassCutoff = ReverbClamp(v, kMinLowPass, kReverbUnity);
            m_tuningDirty = 1;
            return 0;
        case kParamHighPass:
            m_highPassCutoff = ReverbClamp(v, 0, kMaxDamping);
            m_tuningDirty = 1;
            return 0;
        case kParamCombs:
            // The banks hold eight combs and four all-passes per side.
            m_requestedCombs = ReverbClamp(v, 1, kMaxCombs);
            m_structureDirty = m_tuningDirty = 1;
            return 0;
        case kParamAllPasses:
            m_requestedAllPasses = ReverbClamp(v, 0, kMaxAllPasses);
            m_structureDirty = m_tuningDirty = 1;
            return 0;
        default: return VosFxP::SetParameter(id, value);
    }
}

intptr_t VosFxPReverb::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/reverb/gui2");
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(VosFxLevelControlTable());
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Reverb (Quenvar)");
        default: return VosFxP::GetInfo(selector);
    }
}

// Clears only combs and all-passes that join: going from 4 to 6 combs, the first four keep ringing
// and the two new ones start silent. One that was dropped is cleared again if it returns, so old
// sound cannot come back.
void VosFxPReverb::SizeBanks()
{
    for (int32_t side = 0; side < 2; ++side)
    {
        CombBank& combs = m_combs[side];
        for (int32_t i = m_activeCombs; i < m_requestedCombs; ++i)
        {
            std::memset(combs.buffer[i], 0, static_cast<size_t>(combs.length[i]) * sizeof(int32_t));
            combs.position[i] = 0;
            combs.store[i] = 0;
        }
        AllPassBank& allPasses = m_allPasses[side];
        for (int32_t i = m_activeAllPasses; i < m_requestedAllPasses; ++i)
        {
            std::memset(allPasses.buffer[i], 0, static_cast<size_t>(allPasses.length[i]) * sizeof(int32_t));
            allPasses.position[i] = 0;
        }
    }
    m_activeCombs = m_requestedCombs;
    m_activeAllPasses = m_requestedAllPasses;
    // One over the comb count, so the summed combs do not grow louder with their number: 6 combs
    // give 2796202, about 0.167.
    m_normalisation = static_cast<int32_t>(kReverbUnitySquared / (static_cast<int64_t>(m_activeCombs) << 24));
}

// Puts the requested delay in force and empties the line, because samples stored under the old
// length would come out at wrong times.
void VosFxPReverb::BuildPreDelay()
{
    m_activePreDelay = m_requestedPreDelay;
    // Frames are truncated before the channel factor, so left and right stay paired: 0.005 s at
    // 44100 Hz is 220 frames, 440 samples in stereo.
    const int64_t samples = ReverbMul(m_activePreDelay, m_ownFormat.sampleRate) * m_ownFormat.channels;
    m_preDelayLength = ReverbClamp(samples, 0, m_preDelayCapacity);
    std::memset(m_preDelayLine, 0, static_cast<size_t>(m_preDelayLength) * sizeof(int32_t));
    m_preDelayPosition = 0;
}

// Derives the comb feedback and damping and the tone filter coefficients from the stored
// parameters. It runs after SizeBanks, because the feedback is worked out for the longest comb in
// use.
void VosFxPReverb::Tune()
{
    int64_t time = m_time;
    int32_t d = 0;
    // A damping of 0 skips this, as its logarithm does not exist. At 44100 Hz the exponent is 0.5,
    // so 0.09 becomes 0.3.
    if (m_damping > 0)
    {
        // damping^(22050 / rate), and damped rooms ring half as long again.
        d = Exp2Fixed(static_cast<int32_t>(ReverbMul(m_rateDown >> 1, Log2Fixed(m_damping))));
        time = ReverbMul(time, kOneAndHalf);
    }
    const int64_t n = ReverbMul(time, m_ownFormat.sampleRate);
    // A time shorter than one sample still leaves a divisor of 1.
    const int64_t samples = n > 0 ? n : 1;
    // The comb lengths rise with the index, so the last active one is the longest. The left side's
    // value serves both sides.
    const int64_t longest = m_combs[0].length[m_activeCombs > 0 ? m_activeCombs - 1 : 0];
    const int64_t ratio = (longest << 24) / samples;
    // 0.001^(L / N): the longest comb falls by 60 dB over the reverb time.
    const int64_t exponent = ReverbMul(ratio, Log2Fixed(kReverbThousandth));
    // Example at 44100 Hz with 6 combs: a time of 1.1 s, lengthened to 1.65 for damping, is about
    // 72765 samples. The longest comb has 1491, the ratio is about 0.0205, and 0.001 to that power
    // gives a feedback of about 0.868.
    const int32_t g = Exp2Fixed(exponent < INT32_MIN ? INT32_MIN : static_cast<int32_t>(exponent));
    for (CombBank& bank : m_combs)
    {
        bank.damping = d;
        bank.feedback = g;
    }

    // The shift turns a fraction of half the sample rate into steps of 1/128: 0.73 reads entry 93
    // and 1.0 reads entry 128.
    const int64_t kLow = m_tangent[(m_lowPassCutoff >> 17) & 0xFF];
    const int64_t nLow = kReverbUnitySquared / (kLow + kReverbUnity);
    // With b0 = b1 = k / (k + 1) and a1 = (k - 1) / (k + 1), a constant signal passes at gain 1.
    m_lowPass.b[0] = m_lowPass.b[1] = static_cast<int32_t>(ReverbMul(kLow, nLow));
    m_lowPass.a[1] = static_cast<int32_t>(ReverbMul(kLow - kReverbUnity, nLow));

    const int64_t kHigh = m_tangent[(m_highPassCutoff >> 17) & 0xFF];
    const int64_t nHigh = kReverbUnitySquared / (kHigh + kReverbUnity);
    // Only the feedback term changes with the cutoff; the numerator stays as Init set it.
    m_highPass.a[1] = static_cast<int32_t>(ReverbMul(kHigh - kReverbUnity, nHigh));
}

// Empties each line, including combs not in use. The accumulators are left out because the banks
// zero them at every block. It has to run after BuildPreDelay, whose length says how much of the
// pre-delay line to clear.
void VosFxPReverb::ClearSignal()
{
    const int32_t frames = m_ownFormat.framesPerBlock;
    for (int32_t* scratch : m_scratch)
        std::memset(scratch, 0, static_cast<size_t>(frames + 1) * sizeof(int32_t));
    std::memset(m_blockBuffer, 0, static_cast<size_t>(frames * m_ownFormat.channels) * sizeof(int32_t));
    for (FirstOrder* filter : {&m_dcBlocker, &m_lowPass, &m_highPass})
        filter->previousInput = filter->previousOutput = 0;
    std::memset(m_preDelayLine, 0, static_cast<size_t>(m_preDelayLength) * sizeof(int32_t));  // the rest is cleared when taken
    for (int32_t side = 0; side < 2; ++side)
    {
        for (int32_t i = 0; i < kMaxCombs; ++i)
            std::memset(m_combs[side].buffer[i], 0, static_cast<size_t>(m_combs[side].length[i]) * sizeof(int32_t));
        for (int32_t i = 0; i < kMaxAllPasses; ++i)
            std::memset(m_allPasses[side].buffer[i], 0,
                        static_cast<size_t>(m_allPasses[side].length[i]) * sizeof(int32_t));
    }
}

// Passes the signal through one to three filters, each reading one scratch buffer and writing the
// next, so no stage overwrites its own input. With all three in use the last one writes buffer 0,
// whose samples the first stage has already consumed. The returned pointer skips the history slot.
int32_t* VosFxPReverb::ConditionInput(int32_t frames)
{
    int32_t current = 0;
    auto stage = [&](FirstOrder& filter) {
        const int32_t output = (current + 1) % 3;
        RunFirstOrder(m_scratch[current], m_scratch[output], frames, filter.a, filter.b, filter.previousInput,
                      filter.previousOutput);
        current = output;
    };
    stage(m_dcBlocker);
    if (m_lowPassCutoff < kLowPassBypass)
        stage(m_lowPass);
    if (m_highPassCutoff > kHighPassBypass)
        stage(m_highPass);
    return m_scratch[current] + 1;
}

// Runs one side: the combs add up in the accumulator, then the all-passes transform it in place
// one after another. The sum is not normalised here; the caller does that. RunBothBanks repeats
// this arithmetic for two sides, so a change to one has to go into the other.
void VosFxPReverb::RunBank(int32_t side, const int32_t* input, int32_t* accumulator, int32_t frames)
{
    std::memset(accumulator, 0, static_cast<size_t>(frames) * sizeof(int32_t));
    CombBank& combs = m_combs[side];
    const int64_t g = combs.feedback;
    const int64_t d = combs.damping;
    const int64_t undamped = kReverbUnity - d;
    for (int32_t c = 0; c < m_activeCombs; ++c)
    {
        int32_t* buffer = combs.buffer[c];
        const int32_t length = combs.length[c];
        int32_t position = combs.position[c];
        int64_t store = combs.store[c];
        for (int32_t i = 0; i < frames; ++i)
        {
            // The oldest sample goes out, and its low-passed copy comes back in with the new
            // input. With damping 0.5, feedback 0.8 and an empty store, a sample of 1.0 sets the
            // store to 0.5 and adds 0.4 to the input.
            const int64_t o = buffer[position];
            accumulator[i] = ReverbSaturate(accumulator[i] + o);
            store = ReverbMul(o, undamped) + ReverbMul(store, d);
            buffer[position] = ReverbSaturate(input[i] + ReverbMul(store, g));
            if (++position == length)
                position = 0;
        }
        combs.position[c] = position;
        // The store runs in 64 bits inside the loop and is narrowed only when saved.
        combs.store[c] = kx_fixed_detail::Low32(store);
    }
    AllPassBank& allPasses = m_allPasses[side];
    const int64_t f = allPasses.feedback;
    for (int32_t a = 0; a < m_activeAllPasses; ++a)
    {
        int32_t* buffer = allPasses.buffer[a];
        const int32_t length = allPasses.length[a];
        int32_t position = allPasses.position[a];
        for (int32_t i = 0; i < frames; ++i)
        {
            // Spreads echoes in time without favouring a frequency. With f = 0.6, an impulse of
            // 1.0 leaves at once as -0.6 and returns one length later as 1 - 0.36 = 0.64, then
            // shrinks by 0.6 on each further pass.
            const int64_t z = buffer[position];
            const int32_t w = ReverbSaturate(accumulator[i] + ReverbMul(z, f));
            accumulator[i] = ReverbSaturate(z - ReverbMul(w, f));
            buffer[position] = w;
            if (++position == length)
                position = 0;
        }
        allPasses.position[a] = position;
    }
}

// Runs both sides in one loop over the same mono input. The stereo effect comes from the lines
// alone: each right one is tuned 23 samples longer at 44100 Hz, so the two sides drift apart.
void VosFxPReverb::RunBothBanks(const int32_t* input, int32_t* left, int32_t* right, int32_t frames)
{
    std::memset(left, 0, static_cast<size_t>(frames) * sizeof(int32_t));
    std::memset(right, 0, static_cast<size_t>(frames) * sizeof(int32_t));
    CombBank& lc = m_combs[0];
    CombBank& rc = m_combs[1];
    const int64_t lg = lc.feedback, ld = lc.damping, lu = kReverbUnity - ld;
    const int64_t rg = rc.feedback, rd = rc.damping, ru = kReverbUnity - rd;
    for (int32_t c = 0; c < m_activeCombs; ++c)
    {
        int32_t* lb = lc.buffer[c];
        // Each side wraps at its own length, so the two positions cannot share one counter.
        int32_t* rb = rc.buffer[c];
        const int32_t ll = lc.length[c], rl = rc.length[c];
        int32_t lp = lc.position[c], rp = rc.position[c];
        int64_t ls = lc.store[c], rs = rc.store[c];
        for (int32_t i = 0; i < frames; ++i)
        {
            const int64_t lo = lb[lp], ro = rb[rp];
            left[i] = ReverbSaturate(left[i] + lo);
            right[i] = ReverbSaturate(right[i] + ro);
            ls = ReverbMul(lo, lu) + ReverbMul(ls, ld);
            rs = ReverbMul(ro, ru) + ReverbMul(rs, rd);
            lb[lp] = ReverbSaturate(input[i] + ReverbMul(ls, lg));
            rb[rp] = ReverbSaturate(input[i] + ReverbMul(rs, rg));
            if (++lp == ll)
                lp = 0;
            if (++rp == rl)
                rp = 0;
        }
        lc.position[c] = lp;
        rc.position[c] = rp;
        lc.store[c] = kx_fixed_detail::Low32(ls);
        rc.store[c] = kx_fixed_detail::Low32(rs);
    }
    AllPassBank& la = m_allPasses[0];
    AllPassBank& ra = m_allPasses[1];
    const int64_t lf = la.feedback, rf = ra.feedback;
    for (int32_t a = 0; a < m_activeAllPasses; ++a)
    {
        int32_t* lb = la.buffer[a];
        int32_t* rb = ra.buffer[a];
        const int32_t ll = la.length[a], rl = ra.length[a];
        int32_t lp = la.position[a], rp = ra.position[a];
        for (int32_t i = 0; i < frames; ++i)
        {
            const int64_t lz = lb[lp], rz = rb[rp];
            const int32_t lw = ReverbSaturate(left[i] + ReverbMul(lz, lf));
            const int32_t rw = ReverbSaturate(right[i] + ReverbMul(rz, rf));
            left[i] = ReverbSaturate(lz - ReverbMul(lw, lf));
            right[i] = ReverbSaturate(rz - ReverbMul(rw, rf));
            lb[lp] = lw;
            rb[rp] = rw;
            if (++lp == ll)
                lp = 0;
            if (++rp == rl)
                rp = 0;
        }
        la.position[a] = lp;
        ra.position[a] = rp;
    }
}

// Delays interleaved samples by the line length, which must be above 0. The input and output must
// be different buffers, because output is written before the matching input has been read; Process
// therefore mixes into a separate buffer first.
void VosFxPReverb::PreDelay(const int32_t* input, int32_t* output, int32_t samples)
{
    const int32_t p = m_preDelayLength;
    int32_t position = m_preDelayPosition;
    // When the block is shorter than the line, each slot gives up its old sample and takes the new
    // one.
    if (samples < p)
    {
        for (int32_t i = 0; i < samples; ++i)
        {
            output[i] = m_preDelayLine[position];
            m_preDelayLine[position] = input[i];
            if (++position == p)
                position = 0;
        }
        m_preDelayPosition = position;
        return;
    }
    // The stored samples, oldest first, then the head of this block; its tail
    // is kept for the next one.
    for (int32_t k = 0; k < p; ++k)
    {
        output[k] = m_preDelayLine[position];
        if (++position == p)
            position = 0;
    }
    // With a line of 440 and a block of 1024 samples, the output is the 440 stored samples
    // followed by the first 584 of this block, and the last 440 go into the line.
    std::memcpy(output + p, input, static_cast<size_t>(samples - p) * sizeof(int32_t));
    std::memcpy(m_preDelayLine, input + samples - p, static_cast<size_t>(p) * sizeof(int32_t));
    // The line was just refilled from its start, so the oldest sample is at 0.
    m_preDelayPosition = 0;
}

// Applies pending changes, then filters. While the base skips the wet signal or the block is null,
// the flags stay raised and the rebuild waits for the next block that is really processed.
int32_t VosFxPReverb::Process(int32_t* block, void*)
{
    if (m_error)
        return m_error;
    if (!m_ready)
        return -999;
    m_control.Apply(this, m_ownDry, m_ownWet);
    const int32_t r = block ? BeginWetDry(block) : 0;
    if (r != 0)
    {
        // Sizes first, then the pre-delay, then tuning, then clearing: tuning reads the active
        // comb count and clearing reads the new pre-delay length.
        if (m_structureDirty)
        {
            m_structureDirty = 0;
            SizeBanks();
        }
        if (m_preDelayDirty || m_lineStale)
        {
            m_preDelayDirty = m_lineStale = 0;
            BuildPreDelay();
        }
        if (m_tuningDirty)
        {
            m_tuningDirty = 0;
            Tune();
        }
        if (m_clearDirty)
        {
            ClearSignal();
            m_clearDirty = 0;
        }

        const int32_t frames = m_ownFormat.framesPerBlock;
        int32_t* mono = m_scratch[0] + 1;
        if (m_ownFormat.channels == 2)
        {
            // The average is formed in 64 bits, so two samples near full scale do not overflow.
            for (int32_t i = 0; i < frames; ++i)
                mono[i] = static_cast<int32_t>((static_cast<int64_t>(block[2 * i]) + block[2 * i + 1]) >> 1);
            const int32_t* input = ConditionInput(frames);
            RunBothBanks(input, m_accumulator[0], m_accumulator[1], frames);
            // The weights are (1 + width) / 2 for a side's own bank and (1 - width) / 2 for the
            // other, both times the comb normalisation. A width of 1.0 keeps the sides apart; 0
            // gives both the same half-and-half mix.
            const int64_t w1 = ReverbMul((static_cast<int64_t>(m_width) + kReverbUnity) >> 1, m_normalisation);
            const int64_t w2 = ReverbMul((kReverbUnity - static_cast<int64_t>(m_width)) >> 1, m_normalisation);
            // Without a pre-delay the mix can go straight into the block, since the mono input was
            // already copied out.
            int32_t* target = m_preDelayLength > 0 ? m_blockBuffer : block;
            const int32_t* left = m_accumulator[0];
            const int32_t* right = m_accumulator[1];
            for (int32_t i = 0; i < frames; ++i)
            {
                target[2 * i] = ReverbSaturate(ReverbMul(w1, left[i]) + ReverbMul(w2, right[i]));
                target[2 * i + 1] = ReverbSaturate(ReverbMul(w2, left[i]) + ReverbMul(w1, right[i]));
            }
            if (m_preDelayLength > 0)
                PreDelay(m_blockBuffer, block, 2 * frames);
        }
        else
        {
            std::memcpy(mono, block, static_cast<size_t>(frames) * sizeof(int32_t));
            const int32_t* input = ConditionInput(frames);
            int32_t* accumulator = m_accumulator[0];
            RunBank(0, input, accumulator, frames);
            // Mono has no width mix to carry the normalisation, so it is applied on its own.
            VosGainApply(frames, accumulator, m_normalisation);
            if (m_preDelayLength > 0)
                PreDelay(accumulator, block, frames);
            else
                std::memcpy(block, accumulator, static_cast<size_t>(frames) * sizeof(int32_t));
        }
        if (r == 2)
            EndWetDry(block);
    }
    // Control inputs count for one block, also when the wet path was skipped.
    m_control.Clear();
    return 0;
}

// Copies the current state for display or checks. Active and requested values can differ until the
// next processed block; feedback and damping come from the left side, which Tune keeps equal to
// the right.
VosFxPReverb::Inspection VosFxPReverb::Inspect() const
{
    Inspection s{};
    s.activeCombs = m_activeCombs;
    s.requestedCombs = m_requestedCombs;
    s.activeAllPasses = m_activeAllPasses;
    s.requestedAllPasses = m_requestedAllPasses;
    s.reverbTime = m_time;
    s.damping = m_damping;
    s.width = m_width;
    s.lowPassCutoff = m_lowPassCutoff;
    s.highPassCutoff = m_highPassCutoff;
    s.activePreDelay = m_activePreDelay;
    s.requestedPreDelay = m_requestedPreDelay;
    s.preDelaySamples = m_preDelayLength;
    s.combFeedback = m_combs[0].feedback;
    s.combDamping = m_combs[0].damping;
    s.normalisation = m_normalisation;
    s.rateRatioUp = m_rateUp;
    s.rateRatioDown = m_rateDown;
    for (int32_t side = 0; side < 2; ++side)
    {
        for (int32_t i = 0; i < kMaxCombs; ++i)
            s.combLength[side][i] = m_combs[side].length[i];
        for (int32_t i = 0; i < kMaxAllPasses; ++i)
            s.allPassLength[side][i] = m_allPasses[side].length[i];
    }
    return s;
}
