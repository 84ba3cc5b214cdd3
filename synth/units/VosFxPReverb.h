#pragma once
// The main reverb ("reverb", "com/orla_group/reverb"): up to eight parallel
// low-pass-feedback combs per side into up to four series all-passes per side,
// in 8.24 fixed point, after a DC blocker and optional first-order input
// low-pass and high-pass filters; a stereo width matrix and an optional
// pre-delay of the reverberated signal follow. Thirty-two presets (1024) and
// the General MIDI 2 reverb time (1025) are built in.
//
// SetFormat sizes every buffer for the format (all eight combs and four
// all-passes per side, the longest pre-delay); Process only reads and writes
// them, so a change of comb count or pre-delay costs a clear, never an
// allocation. Parameters take effect at the next processed block.
// Threads: SetFormat and parameters under the sound lock; Process on the
// audio thread.
#include <cstdint>
#include <vector>

#include "synth/fx/VosFxUnit.h"
#include "synth/units/VosFxLevelControl.h"

class VosFxPReverb : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    static constexpr int32_t kMaxCombs = 8;     // per side
    static constexpr int32_t kMaxAllPasses = 4; // per side
    static constexpr int32_t kPresetCount = 32;

    bool Init(const VosFxInitRecord* record) override;
    // -998 once an allocation failed; -999 for a format outside the unit
    // limits (the unit then stays silent); else 0. Allocates.
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

    // Name of a preset as the editor shows it; null for empty entries and
    // numbers outside 0..31.
    static const char* PresetName(int32_t preset);

    // What the unit holds now (tests and editors).
    struct Inspection
    {
        int32_t activeCombs, requestedCombs, activeAllPasses, requestedAllPasses;
        int32_t reverbTime, damping, width, lowPassCutoff, highPassCutoff;
        int32_t activePreDelay, requestedPreDelay, preDelaySamples;
        int32_t combFeedback, combDamping, normalisation;
        int32_t rateRatioUp, rateRatioDown;
        int32_t combLength[2][kMaxCombs];
        int32_t allPassLength[2][kMaxAllPasses];
    };
    Inspection Inspect() const;

private:
    struct CombBank
    {
        int32_t length[kMaxCombs];
        int32_t* buffer[kMaxCombs];
        int32_t position[kMaxCombs];
        int32_t store[kMaxCombs];
        int32_t feedback;
        int32_t damping;
    };
    struct AllPassBank
    {
        int32_t length[kMaxAllPasses];
        int32_t* buffer[kMaxAllPasses];
        int32_t position[kMaxAllPasses];
        int32_t feedback;
    };
    // y = b0 x + b1 x[-1] - a1 y[-1], histories kept across blocks.
    struct FirstOrder
    {
        int32_t a[2];  // a0 (not read), a1
        int32_t b[2];
        int32_t previousInput;
        int32_t previousOutput;
    };

    void ApplyPreset(int32_t preset);
    void SizeBanks();
    void BuildPreDelay();
    void Tune();
    void ClearSignal();
    // Runs the DC blocker and the enabled input filters over frames samples in
    // m_scratch[0] (+1); answers the scratch buffer that holds the result.
    int32_t* ConditionInput(int32_t frames);
    void RunBank(int32_t side, const int32_t* input, int32_t* accumulator, int32_t frames);
    // Both sides' banks over the same input, each comb and all-pass of the
    // left side run beside its right twin (two independent recursions per
    // loop); the same output as RunBank(0) and RunBank(1).
    void RunBothBanks(const int32_t* input, int32_t* left, int32_t* right, int32_t frames);
    void PreDelay(const int32_t* input, int32_t* output, int32_t samples);

    VosFxFormat m_ownFormat{};
    int32_t m_tuningDirty = 0;
    int32_t m_structureDirty = 0;
    int32_t m_preDelayDirty = 0;
    int32_t m_lineStale = 0;  // a new format: the line is rebuilt at the next block
    int32_t m_clearDirty = 0;
    int32_t m_rateUp = 0;
    int32_t m_rateDown = 0;
    int32_t m_activeCombs = 0;
    int32_t m_requestedCombs = 0;
    int32_t m_activeAllPasses = 0;
    int32_t m_requestedAllPasses = 0;
    int32_t m_normalisation = 0;
    int32_t m_activePreDelay = 0;
    int32_t m_requestedPreDelay = 0;
    int32_t m_width = 0;
    int32_t m_time = 0;
    int32_t m_damping = 0;
    int32_t m_lowPassCutoff = 0;
    int32_t m_highPassCutoff = 0;
    int32_t m_ownDry = 0;
    int32_t m_ownWet = 0;
    FirstOrder m_dcBlocker{};
    CombBank m_combs[2]{};
    AllPassBank m_allPasses[2]{};
    FirstOrder m_lowPass{};
    FirstOrder m_highPass{};
    int32_t* m_preDelayLine = nullptr;
    int32_t m_preDelayPosition = 0;
    int32_t m_preDelayLength = 0;     // samples in use
    int32_t m_preDelayCapacity = 0;   // samples allocated
    int32_t* m_scratch[3] = {};       // frames + 1 each; slot 0 holds a history sample
    int32_t* m_accumulator[2] = {};   // frames each
    int32_t* m_blockBuffer = nullptr; // samples per block
    const int32_t* m_tangent = nullptr;
    VosFxLevelControl m_control;
    int32_t m_error = 0;
    int32_t m_ready = 0;
    std::vector<int32_t> m_memory;    // every buffer above, sized by SetFormat
};
