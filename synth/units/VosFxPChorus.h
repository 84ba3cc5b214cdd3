#pragma once
// The chorus and flanger ("chorus", "com/orla_group/chorus"): holds its
// parameters and owns a ChorusModel built for each format. Parameters: 1024
// chorus type 0..5 (feedback, speed and depth together), 1025 General MIDI 2
// modulation rate, 1026 modulation depth, 1027 feedback (0..127 each), 514
// reset, 1040/1041 the level controls. New values reach the model at the next
// processed block; a new format rebuilds the model and re-applies every value
// set since Init.
// Threads: SetFormat and parameters under the sound lock (SetFormat
// allocates); Process on the audio thread.
#include <cstdint>
#include <memory>

#include "synth/fx/VosFxUnit.h"
#include "synth/units/ChorusModel.h"
#include "synth/units/VosFxLevelControl.h"

class VosFxPChorus : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    bool Init(const VosFxInitRecord* record) override;
    // -998 once the model could not be built (held); -999 for a format outside
    // the unit limits; else 0.
    int32_t SetFormat(const VosFxFormat* format) override;
    // -999 before a usable format.
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

    // The model of the current format, or null (tests).
    const ChorusModel* GetModel() const { return m_model.get(); }
    int32_t GetSpeed() const { return m_speed; }         // thousandths of a hertz
    int32_t GetDepth() const { return m_depth; }         // microseconds
    int32_t GetFeedbackPercent() const { return m_feedback; }

private:
    VosFxInitRecord m_initRecord{};
    VosFxFormat m_ownFormat{};
    std::unique_ptr<ChorusModel> m_model;
    int32_t m_speedDirty = 0;
    int32_t m_speed = 0;
    int32_t m_depthDirty = 0;
    int32_t m_depth = 0;
    int32_t m_feedbackDirty = 0;
    int32_t m_feedback = 0;
    int32_t m_valuesSet = 0;  // bits: 1 speed, 2 depth, 4 feedback set since Init
    VosFxLevelControl m_control;
    int32_t m_ownWet = 0;
    int32_t m_ownDry = 0;
    int32_t m_error = 0;
};
