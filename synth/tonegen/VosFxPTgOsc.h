#pragma once
// The oscillator tone generator ("tg/osc"): renders one cycle of its waveform
// (sine, two saws, triangle, pulse, saw-triangle-square, or noise) into a
// 128-sample table and plays it through the tone-generator base as a looped
// 16-bit sample with unity note 60 at 33487 Hz (128 samples at that rate are
// one period of key 60). It adds ring modulation of its input and, in control
// mode, a rate locked to the composer's tempo-sync time. The control LFO
// ("c/lfo", VosFxPCLfo) is this class in control mode, one value per block,
// its rate from the frequency parameter rather than a key.
//
// Threads: under the sound lock; Process on the audio thread allocates
// nothing (the ring buffer is sized when the format or ring mode is set).
#include <cstdint>

#include "base/KxRandom.h"
#include "synth/dls/DlsNoteRecords.h"
#include "synth/tonegen/VosFxPTg.h"

class KxTempoSync;

class VosFxPTgOsc : public VosFxPTg
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    enum : int32_t
    {
        kParamWaveform = 1280,
        kParamAmplitude = 1281,
        kParamPhase = 1282,
        kParamUpDown = 1283,
        kParamSquare = 1284,
        kParamSlant = 1285,
        kParamMinimum = 1288,
        kParamMaximum = 1289,
        kParamSquareInput = 1290,
        kParamAmplitudeInput = 1292,
        kParamUpDownInput = 1293,
        kParamSlantInput = 1294,
        kParamMinimumInput = 1295,
        kParamMaximumInput = 1296,
        kParamRing = 1297,
        kParamSyncRate = 1346,
        kParamSyncRandom = 1347,
    };
    static constexpr int32_t kTableSize = 128;
    static constexpr int32_t kTableRate = 33487;
    static constexpr int32_t kSyncRateCount = 23;
    // Cycle of each tempo-synchronised rate choice, in tempo-sync time units (0: not synchronised).
    static const int32_t kSyncCycle[kSyncRateCount];

    VosFxPTgOsc();
    ~VosFxPTgOsc() override;

    bool Init(const VosFxInitRecord* record) override;
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

    // Tests: the single-cycle table (rebuilt at the next Process when dirty).
    const int16_t* GetTable() const { return m_table; }
    // The waveform at phase a (8.24 of a cycle), -1.0..1.0; 0 for noise and unknown waveforms.
    int32_t WaveformAt(int32_t a) const;
    // Tests: the tempo-synchronised cycle in force.
    int64_t GetCycleStart() const { return m_cycleStart; }
    int64_t GetCycleEnd() const { return m_cycleEnd; }

private:
    void ComputeShape();
    void RebuildTable();
    int32_t TempoSyncedValue();
    bool EnsureRingBuffer();
    void FreeRingBuffer();

    KxTempoSync* m_tempoSync = nullptr;
    int64_t m_lastTime = -1;
    int32_t m_syncRate = 0;
    int32_t m_syncRandom = 0;
    int64_t m_cycleStart = 0;
    int64_t m_cycleEnd = -1;
    int32_t m_cycleLow = 0;
    int32_t m_cycleHigh = 0;

    int16_t m_table[kTableSize] = {};
    DlsWaveFormat m_waveFormat{};
    DlsWaveSample m_waveSample{};
    DlsNoteData m_noteData;
    DlsNoteArticulationInfo m_articulation;

    bool m_oscControlMode = false;
    int32_t m_phaseOffset = 0;   // 1/4096 of a cycle
    int32_t m_amplitude = 0x1000000;
    int32_t m_minimum = -0x1000000;
    int32_t m_maximum = 0x1000000;
    bool m_inputPending = false;
    int32_t m_amplitudeInput = 0, m_upDownInput = 0, m_squareInput = 0, m_slantInput = 0;
    int32_t m_minimumInput = 0, m_maximumInput = 0;
    int32_t m_upDown = 50 << 24, m_square = 50 << 24, m_slant = 50 << 24;
    int32_t m_pulseWidth = 0, m_squarePart = 0, m_riseLength = 0, m_fallLength = 0, m_riseEnd = 0,
            m_riseEndTwice = 0;
    int32_t m_waveform = 0;
    bool m_ring = false;
    int32_t* m_ringBuffer = nullptr;
    int32_t m_ringSamples = 0;
    KxRandom m_random;  // state 0, never reseeded: every oscillator gives the same noise
    bool m_dirty = true;
};

// The control LFO ("c/lfo"): the oscillator in control mode with note pitch
// and envelope off; notes are ignored, it runs freely.
class VosFxPCLfo : public VosFxPTgOsc
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    bool Init(const VosFxInitRecord* record) override;
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;

private:
    VosFxFormat m_lfoFormat{};
};
