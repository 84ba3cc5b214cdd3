/*
 * Bends samples through a two-part curve in 8.24 fixed point, where 0x1000000 is 1.0. SetParameter
 * stores the knee and the maximum, and ComputeSlopes derives two slopes from them, so that Process
 * can hand ready values to Shape. Control inputs leave the stored values alone: they set scales
 * that Process multiplies in for a block, with slopes of its own, and then puts back to 1.0. Init
 * has to run before parameters are set, because the members start at zero and ComputeSlopes
 * divides by the input knee.
 */
#include "synth/units/VosFxPDistortion.h"

#include <cstring>

#include "synth/units/VosFxUnitLimits.h"

namespace {

constexpr int32_t kDistortionUnity = 0x1000000;
constexpr int32_t kKneeLow = 0x200000;   // 0.125
constexpr int32_t kKneeHigh = 0xE00000;  // 0.875
constexpr int32_t kNineTenths = 0xE66666;
constexpr int32_t kMinusNineTenths = static_cast<int32_t>(0xFF19999A);

enum : int32_t
{
    kParamKneeInput = 1024,
    kParamKneeOutput = 1025,
    kParamMaximum = 1026,
    kControlKneeInput = 1027,
    kControlKneeOutput = 1028,
    kControlMaximum = 1029,
};

// Fields in record order: kind, lowest, span, initial.
const VosFxControlInput kDistortionInputs[] = {
    {kParamKneeInput, kControlKneeInput, "Cutoff X", 1, kKneeLow, kKneeHigh, 3355443},
    {kParamKneeOutput, kControlKneeOutput, "Cutoff Y", 1, kKneeLow, kKneeHigh, 13421773},
    {kParamMaximum, kControlMaximum, "Cutoff Max Relative", 1, 0, kDistortionUnity, 12582912},
};
const VosFxControlInputTable kDistortionTable = {3, sizeof(VosFxControlInput), kDistortionInputs};

inline int32_t DistortionSaturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// Keeps a knee away from both 0 and 1.0, so that ComputeSlopes divides by at least 0.125 for the
// lower slope (by X) and for the upper one (by 1.0 - X).
inline int32_t Knee(int64_t v)
{
    return v < kKneeLow ? kKneeLow : (v > kKneeHigh ? kKneeHigh : static_cast<int32_t>(v));
}

// a x 2^24 / b; the divisors here are at least 0.125 x 0.125.
inline int32_t Divide(int64_t a, int64_t b)
{
    // The dividend fits in 64 bits: a difference of two 32-bit values times 2^24 stays below 2^57.
    return DistortionSaturate((a * kDistortionUnity) / b);
}

inline int64_t DistortionMul(int64_t a, int64_t b)
{
    return (a * b) >> 24;
}

} // namespace

VosFxP* VosFxPDistortion::Construct(const VosFxInitRecord*)
{
    return new VosFxPDistortion;
}

bool VosFxPDistortion::Init(const VosFxInitRecord* record)
{
    m_ownFormat = VosFxFormat{};
    m_kneeInput = Knee(3355443);
    m_kneeOutput = Knee(13421773);
    m_maximum = 11744051;
    ComputeSlopes();
    m_controlRaised = 0;
    // Scales of 1.0 leave their values as they are when Process runs with just one of the controls
    // raised.
    m_kneeInputScale = m_kneeOutputScale = m_maximumScale = kDistortionUnity;
    return VosFxP::Init(record);
}

int32_t VosFxPDistortion::SetFormat(const VosFxFormat* format)
{
    VosFxP::SetFormat(format);
    // The copy comes from m_format after the base call, not from the argument, so the order of the
    // two lines matters.
    m_ownFormat = m_format;
    return 0;
}

void VosFxPDistortion::ComputeSlopes()
{
    m_lowerSlope = Divide(m_kneeOutput, m_kneeInput);
    // With the values from Init, X 0.2, Y 0.8 and M 0.7, the lower slope is 4.0 and the upper one
    // (0.7 - 0.8) / (1.0 - 0.2) = -0.125. M is widened first because SetParameter stores it
    // without limits and the subtraction could leave 32 bits.
    m_upperSlope = Divide(static_cast<int64_t>(m_maximum) - m_kneeOutput, kDistortionUnity - m_kneeInput);
}

// The slopes have to belong to the same knee and maximum, which is not checked here: the upper
// segment meets M at full scale because upperSlope is (M - Y) / (1.0 - X).
int32_t VosFxPDistortion::Shape(int32_t x, int32_t kneeInput, int32_t kneeOutput, int32_t maximum,
                                int32_t lowerSlope, int32_t upperSlope)
{
    const int64_t X = kneeInput;
    const int64_t Y = kneeOutput;
    const int64_t M = maximum;
    int64_t y;
    if (x >= kDistortionUnity)
        y = M;
    else if (x >= X)
    {
        if (M < lowerSlope)
        {
            // u runs from 0 at the knee to 1.0 at full scale and moves the slope from the lower to
            // the upper one. With X 0.2, Y 0.8, M 0.7 and x 0.6, u is 0.5, the slope 2.0 - 0.0625
            // = 1.9375 and y 0.8 + 0.775 = 1.575, which the limit at the end turns into 0.63.
            const int64_t u = ((x - X) * kDistortionUnity) / (kDistortionUnity - X);
            const int64_t slope = DistortionMul(kDistortionUnity - u, lowerSlope) + DistortionMul(u, upperSlope);
            y = Y + DistortionMul(slope, x - X);
        }
        else
            y = Y + DistortionMul(lowerSlope, x - X);
    }
    else if (x >= -X)
        y = DistortionMul(x, lowerSlope);
    else if (x >= -kDistortionUnity)
    {
        if (-static_cast<int64_t>(lowerSlope) < M)
        {
            // Both x + X and X - 1.0 are negative here, so u is again 0 at the knee and 1.0 at x =
            // -1.0, where y comes to -(M - Y) - Y = -M.
            const int64_t u = ((x + X) * kDistortionUnity) / (X - kDistortionUnity);
            const int64_t slope = DistortionMul(kDistortionUnity - u, lowerSlope) + DistortionMul(u, upperSlope);
            y = DistortionMul(x + X, slope) - Y;
        }
        else
            y = DistortionMul(x + X, lowerSlope) - Y;
    }
    else
        y = -M;
    // Beyond the maximum the output drops to 0.9 of it.
    if (y > M)
        y = DistortionMul(kNineTenths, M);
    if (y < -M)
        y = DistortionMul(kMinusNineTenths, M);
    return DistortionSaturate(y);
}

int32_t VosFxPDistortion::Process(int32_t* block, void*)
{
    if (!block)
        return 0;
    const int32_t wetDry = BeginWetDry(block);
    if (wetDry == 0)
        return 0;
    int32_t X = m_kneeInput;
    int32_t Y = m_kneeOutput;
    int32_t M = m_maximum;
    int32_t s1 = m_lowerSlope;
    int32_t s2 = m_upperSlope;
    if (m_controlRaised)
    {
        // A raised knee scale lies in 0.125..0.875 and an unraised one is 1.0, so X stays between
        // 0.015625 and 0.875 and both divisors below stay positive. M and its scale have no such
        // bounds, hence the saturation.
        X = static_cast<int32_t>(DistortionMul(X, m_kneeInputScale));
        Y = static_cast<int32_t>(DistortionMul(Y, m_kneeOutputScale));
        M = DistortionSaturate(DistortionMul(M, m_maximumScale));
        s1 = Divide(Y, X);
        s2 = Divide(static_cast<int64_t>(M) - Y, kDistortionUnity - X);
    }
    // A format outside the unit limits gives a count of zero, so no sample is shaped.
    const int32_t n = VosFxFormatUsable(m_ownFormat) ? m_ownFormat.samplesPerBlock : 0;
    for (int32_t i = 0; i < n; ++i)
        block[i] = Shape(block[i], X, Y, M, s1, s2);
    // Control inputs have to be raised again for a later block; without this reset the last scales
    // would go on bending the curve.
    m_controlRaised = 0;
    m_kneeInputScale = m_kneeOutputScale = m_maximumScale = kDistortionUnity;
    if (wetDry == 2)
        EndWetDry(block);
    return 0;
}

int32_t VosFxPDistortion::SetParameter(int32_t id, int64_t value)
{
    const int32_t v = static_cast<int32_t>(value);
    switch (id)
    {
        case kParamKneeInput:
            m_kneeInput = Knee(v);
            ComputeSlopes();
            return 0;
        case kParamKneeOutput:
            m_kneeOutput = Knee(v);
            ComputeSlopes();
            return 0;
        case kParamMaximum:
            m_maximum = v;
            ComputeSlopes();
            return 0;
        // The control ids store a scale and leave the slopes alone, since Process derives its own
        // for the block that uses them.
        case kControlKneeInput:
            m_kneeInputScale = Knee(v);
            m_controlRaised = 1;
            return 0;
        case kControlKneeOutput:
            m_kneeOutputScale = Knee(v);
            m_controlRaised = 1;
            return 0;
        case kControlMaximum:
            m_maximumScale = v;
            m_controlRaised = 1;
            return 0;
        default: return VosFxP::SetParameter(id, value);
    }
}

intptr_t VosFxPDistortion::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/distortion/gui2");
        // The table has static storage, so the pointer stays valid after the unit is gone.
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(&kDistortionTable);
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Distortion");
        default: return VosFxP::GetInfo(selector);
    }
}
