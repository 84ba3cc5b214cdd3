#pragma once
// The amplifier ("amplifier") scales and pans a block; a control input may
// scale and pan it for one block. Gain and pan changes are ramped over one
// block so that they never click. The control amplifier ("c/amplifier") is the
// same unit in control mode: it scales the one control value of a network's
// control phase.
//
// Parameters (8.24 unless said): 1024 scale, 1025 control scale (next block
// only), 1026 invert (flag), 1027 pan -1.0 left .. 1.0 right, 1028 control pan
// (next block only), 1029 swap (flag, mirrors the pan), 6 control mode.
// Process: audio thread, touches the samples only away from unity; allocates
// nothing.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

class VosFxPAmplifier : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    bool Init(const VosFxInitRecord* record) override;
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

    // What the last block used: 8.24 gain and pan position 0..127 (64 centre).
    int32_t GetPreviousGain() const { return m_previousGain; }
    int32_t GetPreviousPan() const { return m_previousPan; }

protected:
    VosFxFormat m_ownFormat{};
    int32_t m_controlArrived = 0;
    int32_t m_controlScale = 0;
    int32_t m_controlPan = 0;
    int32_t m_previousGain = 0;
    int32_t m_scale = 0;
    int32_t m_invert = 0;
    int32_t m_controlMode = 0;
    int32_t m_swap = 0;
    int32_t m_pan = 0;
    int32_t m_previousPan = 0;
};

class VosFxPCAmplifier : public VosFxPAmplifier
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    // The amplifier's set-up, then control mode.
    bool Init(const VosFxInitRecord* record) override;
};
