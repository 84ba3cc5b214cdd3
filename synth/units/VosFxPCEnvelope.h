#pragma once
// The control envelope ("c/envelope"): a delay, attack, hold, decay, sustain
// and release contour, one value per block. Note on (512) starts it, note off
// (513) releases it, 515 fades it out over one block. The decay and release fall
// along a halving curve (linear between successive halvings). The wavetable
// voices own one each and read it through GetValueAt and GetInfo 1037..1039.
//
// Settings are plain integers in milliseconds or percent (1040..1058, even
// ids); the odd id after each is its control input, a multiplier (v + 2.0) / 2.
// Both take effect at the next note on or format change, when the contour's
// frame boundaries are computed; Process only evaluates the contour twice per
// block. Audio thread; allocates nothing.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

class VosFxPCEnvelope : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    // GetInfo selectors of their own.
    enum : int32_t
    {
        kInfoNextValue = 1037,     // value at the end of the last block (8.24)
        kInfoFinished = 1038,      // 1 once the release has finished
        kInfoSlope = 1039,         // change per frame over the last block (8.24)
    };

    bool Init(const VosFxInitRecord* record) override;
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;
    // Ends the contour: a straight fall from where it stands to 0 over one
    // block, finished after it.
    void ReleaseNote() override;

    // The contour's value at a time in frames since note on; 1 when the
    // release has finished there (value 0), else 0.
    virtual int32_t GetValueAt(int64_t time, int32_t* value);

    // Attack and post-attack ramps follow the velocity curve instead of a line
    // (the voices' envelopes).
    void SetShapedSegments(bool shaped) { m_curved = shaped ? 1 : 0; }

    // Frame lengths of the contour as last computed (tests and editors).
    struct Phases
    {
        int64_t delayEnd, attackEnd, holdEnd, decayEnd;
        int64_t attack, decay, decayHalving, release;
        int32_t attackLevel, sustainLevel, postAttackLevel;
    };
    Phases GetPhases() const;
    int64_t GetTime() const { return m_time; }

private:
    enum Setting : int32_t
    {
        kDelay,
        kAttack,
        kHold,
        kDecay,
        kPostAttack,
        kPostHold,
        kRelease,
        kAttackLevel,
        kSustainLevel,
        kPostAttackLevel,
        kSettingCount
    };

    void Recompute();
    void StartRelease();
    void ClearRelease();
    int32_t Ramp(int64_t elapsed, int64_t length, int32_t start, int32_t end) const;

    // Settings as given (ms, or percent x 167772) and their multipliers (8.24).
    int64_t m_setting[kSettingCount] = {};
    int64_t m_multiplier[kSettingCount] = {};

    int32_t m_sampleRate = 0;
    int32_t m_blockFrames = 0;
    // Derived, in frames.
    int64_t m_times[kSettingCount] = {};  // the seven time settings
    int32_t m_attackLevel = 0;
    int32_t m_sustainLevel = 0;
    int32_t m_postAttackLevel = 0;
    int64_t m_delayEnd = 0;
    int64_t m_attackEnd = 0;
    int64_t m_holdEnd = 0;
    int64_t m_decayEnd = 0;
    int64_t m_decayHalving = 0;

    // Running state.
    int64_t m_time = 0;
    int32_t m_releasing = 0;
    int64_t m_releaseStart = 0;
    int32_t m_releaseStartLevel = 0;
    int32_t m_releaseLevel = 0;  // L: the level the release curve falls from
    int64_t m_postAttackEnd = 0;
    int64_t m_postHoldEnd = 0;
    int64_t m_releaseLength = 0;
    int64_t m_releaseHalving = 0;
    int64_t m_releaseEnd = 0;
    int32_t m_quickRelease = 0;  // the one-block fall of ReleaseNote
    int32_t m_current = 0;
    int32_t m_next = 0;
    int32_t m_finished = 0;
    int32_t m_slope = 0;
    int32_t m_curved = 0;
};
