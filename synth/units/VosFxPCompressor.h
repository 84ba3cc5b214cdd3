#pragma once
// The dynamics processor ("compressor"): a peak or RMS envelope detector per
// channel (stereo channels are not linked), a fixed ratio above a threshold
// and a limiter that holds the output envelope at a ceiling, with input and
// output gains, in 8.24 fixed point. No dry/wet mix. A key signal handed in
// with the block (VosFxKeySignalBlock) drives the detector instead of the
// block itself.
// Parameters: 1024 detection (0 peak, else RMS), 1025 attack and 1026 release
// (seconds), 1027 ratio, 1028 threshold, 1029 limit, 1030 input and 1031
// output gain (decibels); all 8.24 but 1024. They take effect at the next
// block; times, ratio and levels are held within VosFxEffectLimits.h before
// anything divides by them.
// Threads: SetParameter takes the sound lock of the unit's context; Process
// runs on the audio thread inside it and takes it again (re-entrant) only to
// copy the parameters.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

// Block context that carries a key signal: samples laid out like the block
// (same interleave, samples per block). Recognised by its size and tag.
struct VosFxKeySignalBlock
{
    int32_t size = sizeof(VosFxKeySignalBlock);
    int32_t tag = kTag;
    const int32_t* keySignal = nullptr;
    void* hostContext = nullptr;  // the host's own record, passed on by networks

    static constexpr int32_t kTag = 0x2059454B;  // "KEY "
};

// The built-in microphone-input preset.
extern const char* const kVosCompressorMicrophonePreset;

class VosFxPCompressor : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    static constexpr int32_t kParameterCount = 8;

    bool Init(const VosFxInitRecord* record) override;
    // Copies the format and sets the time scale; -999 for a format outside
    // the unit limits (blocks then pass untouched).
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

    // Derived from the parameters at the start of a block.
    struct Derived
    {
        int32_t attackCoefficient;   // 8.24
        int32_t releaseCoefficient;  // 8.24
        int32_t inverseRatio;        // 1/R, 8.24
        int32_t inverseRatioLess1;   // 1/R - 1
        int64_t inverseThreshold;    // 20.12
        int64_t inverseLimit;        // 20.12
        int32_t limitOnset;          // input envelope where limiting starts, 8.24
        int32_t thresholdLevel;      // 8.24
        int32_t limitLevel;          // 8.24
        int32_t inputGain;           // 8.24
        int32_t outputGain;          // 8.24
    };
    // The parameters (1024..1031 in order) and the derived record in force.
    const int32_t* GetParameters() const { return m_parameters; }
    const Derived& GetDerived() const { return m_derived; }
    int32_t GetEnvelope(int32_t channel) const { return m_envelope[channel & 1]; }

private:
    void Recompute(const int32_t* parameters, Derived& derived) const;
    int32_t Detect(int32_t channel, int32_t sample, const Derived& d, int32_t rms);
    static int32_t Compute(int32_t envelope, int32_t sample, const Derived& d);

    VosContext* m_soundContext = nullptr;
    VosFxFormat m_ownFormat{};
    int32_t m_recompute = 0;
    int32_t m_timeScale = 0;
    int32_t m_parameters[kParameterCount] = {};
    Derived m_derived{};
    int32_t m_meanSquare[2] = {};
    int32_t m_envelope[2] = {};
    int32_t m_usable = 0;
};
