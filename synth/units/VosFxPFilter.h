#pragma once
// The resonant filter unit ("filter", "com/orla_group/filter"): up to three
// cascaded biquad sections sharing one coefficient set, low-pass, band-pass,
// high-pass or notch, whose cutoff is fixed, follows the played key, or is
// swept by a block-rate triangle. Coefficients come from the shared sine
// table in 8.24, recomputed at most once a block. Also the synthesizer
// channels' filter for the DLS cutoff articulation.
//
// Threads: Process and the note messages on the audio thread under the
// render's sound lock; Process allocates nothing (SetFormat sizes the work
// buffers). No lock of its own.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

class VosFxPFilter : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    // Parameter ids.
    enum : int32_t
    {
        kType = 1024,          // 1 low, 2 band, 3 high pass, any other notch
        kCutoff = 1025,        // Hz
        kResonance = 1026,     // Q x 1000, below 1000 acts as 1000
        kSweepMinimum = 1027,  // Hz
        kSweepRange = 1028,    // Hz above the minimum
        kSweepRate = 1029,     // thousandths of a hertz
        kSweepPhase = 1030,    // quarter cycles, modulo 4
        kSweepOn = 1031,
        kKeyTracking = 1032,
        kSweepRestart = 1033,
        kControlWet = 1040,    // 8.24 added to the wet level for one block
        kControlDry = 1041,
        kKeySemitones = 1042,
        kKeyOctaves = 1043,
        kKeyCents = 1044,
        kControlCutoff = 1050, // cutoff x (1 + v/2) for one block
        kControlQ = 1051,      // Q x (1 + v/2) for one block
        kSections = 1052,      // 0..3
    };

    VosFxPFilter() = default;
    ~VosFxPFilter() override;

    bool Init(const VosFxInitRecord* record) override;
    // Held -998 after a failed allocation; -999 for a format outside the
    // unit limits (the unit then stays silent until a usable one). Allocates.
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

    // Coefficients a0 a1 a2 b0 b1 b2 (8.24) the next block filters with.
    const int32_t* GetCoefficients() const { return m_coefficients; }
    // Computes the coefficients for a cutoff in Hz and Q x 1000 now.
    void ComputeCoefficients(int32_t q, int32_t cutoff);
    int32_t GetTrackedCutoff() const { return m_trackedCutoff; }
    int32_t GetSweepIncrement() const { return m_sweepIncrement; }
    int32_t GetSweepPhase() const { return m_sweepPhase; }
    // The cutoff the last processed block used, in Hz.
    int32_t GetLastCutoff() const { return m_lastCutoff; }
    int32_t GetSectionCount() const { return m_sections; }

private:
    struct History
    {
        int32_t x1, x2, y1, y2;
    };

    void FreeBuffers();
    void UpdateSweepIncrement();
    void NoteOn(const VOS_FXSYNTH_NOTEINFO* note);
    void Reset();
    void ResetControls();
    // Runs the sections over one channel: input in buffer `in`, result in `out`.
    void FilterChannel(int32_t* in, int32_t* out, int32_t channel);

    int32_t m_maxCutoff = 0x7FFFFFFF;
    int32_t m_sampleRate = 0;
    int32_t m_frequencyScale = 0;
    int32_t m_cutoff = 1500;
    int32_t m_trackedCutoff = 1500;
    int32_t m_sweepMinimum = 200;
    int32_t m_sweepRange = 4000;
    int32_t m_sweepRate = 200;
    int32_t m_sweepOn = 1;
    int32_t m_keyTracking = 0;
    int32_t m_sweepOffset = 0;
    int32_t m_sweepPhase = 0;
    int32_t m_sweepIncrement = 0;
    int32_t m_octaves = 0;
    int32_t m_semitones = 0;
    int32_t m_cents = 0;
    int32_t m_sweepRestart = 0;
    int32_t m_type = 1;
    int32_t m_sections = 1;
    int32_t m_q = 3100;
    bool m_dirty = true;
    int32_t m_coefficients[6] = {};     // a0 a1 a2 b0 b1 b2
    History m_history[4][2] = {};
    int32_t m_lastCutoff = 0;

    // Control inputs of one block.
    int32_t m_levelControl = 0;
    int32_t m_qControl = 0;
    int32_t m_cutoffControl = 0;
    int32_t m_wetAddition = 0;
    int32_t m_dryAddition = 0;
    int32_t m_cutoffMultiplier = 0x1000000;
    int32_t m_qMultiplier = 0x1000000;

    int32_t m_ownWet = 0x1000000;
    int32_t m_ownDry = 0;
    int32_t* m_buffers[4] = {};  // frames + 2 words; samples after two history slots
    const int32_t* m_sine = nullptr;
    int32_t m_error = 0;
    int32_t m_formatUsable = 0;
    int32_t m_bufferBytes = 0;
};
