#pragma once
// The graphic equaliser ("equaliser", "mom"): up to ten octave-spaced peaking
// bands (fewer at low rates: every band stays below 0.49 of the rate) and an
// output gain, in 8.24 fixed point on mono or interleaved stereo blocks. Each
// band is an all-pass-based second-order section whose cut is the exact
// inverse of the boost of the same size; bands at 0 dB are skipped. No dry/wet
// mix: the output replaces the block.
// Parameters: 1024 on/off, 1026 lowest band in kilohertz (8.24), 1027 output
// level in decibels, 1028 band step (1 every band, 2 every second band, two
// octaves wide), 1050..1059 band levels in decibels. Band levels, lowest band
// and step take effect at the next block, the output level at once.
// Threads: SetParameter takes the sound lock of the unit's context; Process
// runs on the audio thread inside it. SetFormat allocates the work buffers.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

class VosFxPEqualiser : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);
    ~VosFxPEqualiser() override;

    static constexpr int32_t kMaxBands = 10;
    // GetInfo selector: the number of bands shown.
    static constexpr int32_t kInfoBandsShown = 1029;

    bool Init(const VosFxInitRecord* record) override;
    // 0; -998 when a work buffer cannot be allocated, -999 for a format
    // outside the unit limits (blocks then pass untouched). Allocates.
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

    struct Band
    {
        int32_t a[3];  // a0 (not read), a1, a2
        int32_t b[3];
        int32_t gain;   // 8.24 linear, the level's magnitude
        int32_t level;  // 8.24 decibels; 0 is off
        int32_t history[2][4];  // per channel: x[-2], x[-1], y[-2], y[-1]
    };
    int32_t GetBandCount() const { return m_bandCount; }
    int32_t GetBaseFrequency() const { return m_omega0; }  // 8.24 radians
    int32_t GetLowestBand() const { return m_lowestBand; }  // 16.16 hertz
    const Band& GetBand(int32_t i) const { return m_bands[i]; }

private:
    void ComputeBandCount();
    void Recompute();
    void ComputeBand(int32_t index);
    // Runs one channel's signal through the bands; answers the buffer that
    // holds the result (first sample, with two history slots before it).
    int32_t* RunBands(int32_t channel, int32_t* first, int32_t* second, int32_t frames);
    void FreeBuffers();

    VosContext* m_soundContext = nullptr;
    VosFxFormat m_ownFormat{};
    int32_t m_on = 0;
    int32_t m_recompute = 0;
    int32_t m_frequencyScale = 0;
    Band m_bands[kMaxBands]{};
    int32_t m_bandCount = 0;
    int32_t m_step = 0;
    int32_t m_lowestBand = 0;
    int32_t m_divisor = 0;
    int32_t m_inverseDivisor = 0;
    int32_t m_outputLevel = 0;
    int32_t m_outputGain = 0;
    int32_t m_omega0 = 0;
    int32_t* m_buffers[4] = {};
    int32_t m_bufferFrames = 0;
    int32_t m_usable = 0;
};
