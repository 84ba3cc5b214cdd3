#pragma once
// The knee waveshaper ("distortion"): linear with slope Y / X up to the knee
// (X, Y), then a blend of that slope and the slope that reaches the maximum M
// at full scale; anything beyond M is held at 0.9 M. Memoryless, any channel
// count, with the base dry/wet mix. Parameters: 1024 knee input X and 1025
// knee output Y (each held at 0.125..0.875), 1026 maximum M; control inputs
// 1027..1029 multiply X, Y and M for one block.
// Threads: parameters under the sound lock; Process on the audio thread
// inside it; the unit takes no lock of its own.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

class VosFxPDistortion : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    bool Init(const VosFxInitRecord* record) override;
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

    int32_t GetKneeInput() const { return m_kneeInput; }
    int32_t GetKneeOutput() const { return m_kneeOutput; }
    int32_t GetMaximum() const { return m_maximum; }

    // One sample through the curve of the given knee and maximum (tests and
    // Process).
    static int32_t Shape(int32_t x, int32_t kneeInput, int32_t kneeOutput, int32_t maximum, int32_t lowerSlope,
                         int32_t upperSlope);

private:
    void ComputeSlopes();

    VosFxFormat m_ownFormat{};
    int32_t m_controlRaised = 0;
    int32_t m_kneeInputScale = 0;
    int32_t m_kneeOutputScale = 0;
    int32_t m_maximumScale = 0;
    int32_t m_kneeInput = 0;
    int32_t m_kneeOutput = 0;
    int32_t m_maximum = 0;
    int32_t m_lowerSlope = 0;
    int32_t m_upperSlope = 0;
};
