/*
 * Scales and pans a block, ramping from the gain and pan of the last block to the new ones so that
 * a change does not click. Process combines the stored settings with the one-block control inputs,
 * picks a kernel for the case and remembers what it used. The control variant shares this code but
 * scales a single value, with no pan and no ramp.
 */
#include "synth/units/VosFxPAmplifier.h"

#include <cstring>

#include "base/KxFixed.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/dsp/VosMixKernels.h"

namespace {

constexpr int32_t kAmplifierUnity = 0x1000000;

enum : int32_t
{
    kParamScale = 1024,
    kParamControlScale = 1025,
    kParamInvert = 1026,
    kParamPan = 1027,
    kParamControlPan = 1028,
    kParamSwap = 1029,
};

const VosFxControlInput kAmplifierInputs[] = {
    {kParamScale, kParamControlScale, "Scale", 1, 0, 10 * kAmplifierUnity, kAmplifierUnity},
    {kParamPan, kParamControlPan, "Pan", 1, -kAmplifierUnity, 2 * kAmplifierUnity, 0},
};
const VosFxControlInputTable kAmplifierInputTable = {2, sizeof(VosFxControlInput), kAmplifierInputs};

int32_t AmplifierClamp(int64_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : static_cast<int32_t>(v));
}

// Pan -1.0..1.0 to a position 0..127: -1.0 gives 0, 0.5 gives 96, 1.0 gives 127.
int32_t PanPosition(int32_t pan)
{
    // The shift turns 1.0 (0x1000000) into 64 steps. Full right would be 64 + 64 = 128, one past
    // the last position, so the clamp holds it at 127.
    return AmplifierClamp(static_cast<int64_t>(pan >> 18) + kVosPanCentre, 0, 127);
}

} // namespace

VosFxP* VosFxPAmplifier::Construct(const VosFxInitRecord*)
{
    return new VosFxPAmplifier;
}

bool VosFxPAmplifier::Init(const VosFxInitRecord* record)
{
    m_ownFormat = VosFxFormat{};
    m_controlArrived = 0;
    m_controlScale = kAmplifierUnity;
    m_controlPan = 0;
    // The previous gain and pan are where the first block's ramp starts. At unity and centre, a
    // block with default settings is left untouched.
    m_previousGain = kAmplifierUnity;
    m_scale = kAmplifierUnity;
    m_invert = 0;
    m_controlMode = 0;
    m_swap = 0;
    m_pan = 0;
    m_previousPan = kVosPanCentre;
    GetDspPanCurve();  // built here, not on the audio thread's first pan
    return VosFxP::Init(record);
}

int32_t VosFxPAmplifier::SetFormat(const VosFxFormat* format)
{
    VosFxP::SetFormat(format);
    m_ownFormat = m_format;
    return 0;
}

int32_t VosFxPAmplifier::Process(int32_t* block, void*)
{
    int32_t a = m_pan;
    // Negated in 64 bits because -INT32_MIN does not fit in 32.
    int32_t g = m_invert ? kx_fixed_detail::Low32(-static_cast<int64_t>(m_scale)) : m_scale;
    if (m_controlArrived)
    {
        g = FixedMultiply(g, m_controlScale);
        a = AmplifierClamp(static_cast<int64_t>(a) + m_controlPan, -kAmplifierUnity, kAmplifierUnity);
    }
    int32_t p = (m_controlMode || a == 0) ? kVosPanCentre : PanPosition(a);
    // The centre is left out because mirroring it would give 127 - 64 = 63, a slight pan to the
    // left.
    if (m_swap && p != kVosPanCentre)
        p = 127 - p;

    if (block)
    {
        const int32_t samples = m_ownFormat.samplesPerBlock;
        const bool stereo = m_ownFormat.channels == 2 && samples > 0;
        // The previous gain counts too: a return from 0.5 to 1.0 still needs one ramped block
        // before blocks can be left alone.
        if (g != kAmplifierUnity || m_previousGain != kAmplifierUnity || p != m_previousPan)
        {
            if (m_controlMode)
                block[0] = FixedMultiply(block[0], g);
            else if (stereo && (p != kVosPanCentre || m_previousPan != kVosPanCentre))
                // Also when the pan comes back to the centre: a jump there clicks too.
                DspPanGainRamp(samples, block, p, m_previousPan, g, m_previousGain);
            else if (m_previousGain == g)
                VosGainApply(samples, block, g);
            else
                VosGainRamp(samples, block, m_previousGain, g);
        }
        else if (stereo && p != kVosPanCentre && !m_controlMode)
        {
            // Gain is steady at unity and the pan has not moved, but an off-centre pan still has
            // to be applied to each block.
            DspPanGain(samples, block, p, kAmplifierUnity);
        }
    }

    // Stored even without a block, so the next ramp starts from the values in force here.
    m_previousGain = g;
    m_previousPan = p;
    m_controlArrived = 0;
    m_controlScale = kAmplifierUnity;
    m_controlPan = 0;
    return 0;
}

int32_t VosFxPAmplifier::SetParameter(int32_t id, int64_t value)
{
    const int32_t v = static_cast<int32_t>(value);
    switch (id)
    {
        // The value is ignored: even 0 turns control mode on, and Init is what turns it off.
        case kVosFxParamControlMode: m_controlMode = 1; return 0;
        case kParamScale: m_scale = v; return 0;
        case kParamControlScale:
            m_controlScale = v;
            m_controlArrived = 1;
            return 0;
        case kParamInvert: m_invert = v != 0; return 0;
        case kParamPan: m_pan = v; return 0;
        case kParamControlPan:
            m_controlPan = v;
            m_controlArrived = 1;
            return 0;
        case kParamSwap: m_swap = v != 0; return 0;
        default: return VosFxP::SetParameter(id, value);
    }
}

intptr_t VosFxPAmplifier::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/amplifier/gui2");
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(&kAmplifierInputTable);
        case kVosFxInfoIsControl: return m_controlMode;
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Amplifier");
        default: return VosFxP::GetInfo(selector);
    }
}

VosFxP* VosFxPCAmplifier::Construct(const VosFxInitRecord*)
{
    return new VosFxPCAmplifier;
}

bool VosFxPCAmplifier::Init(const VosFxInitRecord* record)
{
    if (!VosFxPAmplifier::Init(record))
        return false;
    // Comes after the amplifier's Init, which clears the control mode.
    SetParameter(kVosFxParamControlMode, 1);
    return true;
}
