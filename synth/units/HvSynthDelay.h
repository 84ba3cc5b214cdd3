#pragma once
// The delay line engine of the delay unit: one line per channel read by up to
// twenty equally spaced taps whose gains fall as successive squares of the
// decay (g, g^2, g^4, ...), with the tap sum fed back into the line and, in
// stereo, a left/right balance per tap along a sine (ping-pong). The time is
// free (2^(n - 10) s times a fine multiplier) or follows the tempo that the
// playing composition publishes in KxTempoSync.
//
// Lines are allocated by Create and SetFormat for the longest span the unit
// accepts (kVosDelayMaxLineSpan); a new time, tap count or tempo only clears
// the part in use, so the audio thread never allocates. Every operation but
// Create runs with the owner's mutex held.
#include <atomic>
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

class KxTempoSync;

class HvSynthDelay
{
public:
    static constexpr int32_t kMaxTaps = 20;
    static constexpr int32_t kControlCount = 6;  // control inputs 1040..1045

    // The defaults (4 taps, 0.75 s, 11025 Hz mono) with the line built; null
    // when the line cannot be allocated. Allocates.
    static HvSynthDelay* Create(VosFxP* owner, KxTempoSync* tempoSync);
    virtual ~HvSynthDelay();

    HvSynthDelay(const HvSynthDelay&) = delete;
    HvSynthDelay& operator=(const HvSynthDelay&) = delete;

    // Each stores a changed value in range, then rebuilds the line (taps) or
    // recomputes the time; anything else does nothing.
    void SetTaps(int32_t taps);
    void SetExponent(int32_t exponent);
    void SetMultiplier(int32_t multiplier);
    void SetDecay(int32_t decay);
    void SetSpread(int32_t spread);
    void SetPhase(int32_t phase);
    void SetSyncMode(int32_t mode) { m_syncMode = mode; }
    void SetOwnLevels(int32_t dry, int32_t wet)
    {
        m_ownDry = dry;
        m_ownWet = wet;
    }
    void SetOwnDry(int32_t dry) { m_ownDry = dry; }
    void SetOwnWet(int32_t wet) { m_ownWet = wet; }
    // Takes rate and channels and allocates the lines for them: 0, or -998
    // when they cannot be allocated (the model then leaves blocks as they
    // are). Allocates.
    int32_t SetFormat(const VosFxFormat& format);
    // Zero-fills both lines.
    void Clear();
    // Control input 1040 + index for the next block; any thread.
    void SetControl(int32_t index, int32_t value);
    void ClearControls();
    // One block through the owner's dry/wet protocol. Audio thread.
    void Process(int32_t* block, int32_t samples);

    // Synced time of a mode at a tempo, 8.24 seconds (0 for mode 16 and values
    // not in the table), held at the longest line.
    static int32_t SyncedTime(int32_t mode, int32_t tempo);

    struct Inspection
    {
        int32_t frames;        // of each line
        int32_t taps;
        int32_t timeInForce;   // 8.24 seconds
        int32_t exponent;      // n x 2^24
        int32_t multiplier;
        int32_t decay;
        int32_t spread;
        int32_t phase;
        int32_t balance[kMaxTaps];
        int64_t capacityFrames;
    };
    Inspection Inspect() const;

private:
    HvSynthDelay(VosFxP* owner, KxTempoSync* tempoSync);
    bool AllocateLines(int32_t rate, int32_t channels);
    void BuildLine();
    void ComputeBalances(int32_t count, int32_t phase, int32_t spread);
    void RecomputeTime();
    // 0 not synced, 1 synced and unchanged, 2 synced and changed.
    int32_t CheckTempo();

    VosFxP* m_owner;
    KxTempoSync* m_tempoSync;
    const int32_t* m_sine;
    int32_t m_frames = 16;
    int32_t m_write = 0;
    int32_t* m_line[2] = {};
    int64_t m_capacityFrames = 0;
    int32_t m_taps = 4;
    int32_t m_exponent = 9 << 24;
    int32_t m_multiplier = 0x1000000;
    int32_t m_time = 0xC00000;
    int32_t m_balance[kMaxTaps] = {};
    int32_t m_decay = 10066330;
    int32_t m_spread = 0x400000;
    int32_t m_phase = 0x800000;
    int32_t m_lastTempo = 0;
    int32_t m_syncedTime = 0;
    int32_t m_rate = 11025;
    int32_t m_channels = 1;
    int32_t m_syncMode = 0;
    int32_t m_lastMode = 0;
    std::atomic<int32_t> m_controlRaised{0};
    std::atomic<int32_t> m_control[kControlCount] = {};
    int32_t m_ownWet = 0x1000000;
    int32_t m_ownDry = 0;
};
