#pragma once
// The least stand-in for the wavetable tone generator that the oscillator,
// drum-synth and particle generators derive from, until the DLS voice itself
// is built: it keeps the note bookkeeping (key, velocity, held and active
// flags), takes a 16-bit sample through parameter 22 or a note's data, and
// plays it looped at the note's pitch (or at the frequency parameter when
// note-pitch mode is off) with linear interpolation, shaped by a control
// envelope it owns ("c/envelope"), in audio rate or one value per block.
// Left out: the one-block tail of a retriggered note, portamento glides,
// vibrato fade-in, 8-bit samples and self-resolved patches.
//
// Threads: everything under the sound lock; Process on the audio thread,
// no allocation there.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

class VosFxPCEnvelope;

// The semitone conversion: a pitch in semitones (12.20) to a ratio (12.20),
// from a 13-entry table with linear interpolation between semitones.
int32_t TgSemitonesToRatio(int32_t semitones);
// Frequency of a MIDI key in hertz x 4096 (key 60 gives 1071595); 0 below key 0.
int32_t TgKeyFrequency(int32_t key);

class VosFxPTgStandIn : public VosFxP
{
public:
    // Parameter ids of the base.
    enum : int32_t
    {
        kParamAccumulate = 13,
        kParamDirectSample = 22,
        kParamPortamento = 1026,
        kParamFrequency = 1028,       // thousandths of a hertz
        kParamFrequencyInput = 1029,
        kParamNotePitchMode = 1030,
        kParamEnvelopeMode = 1031,
        kParamSemitone = 1033,
        kParamOctave = 1034,
        kParamFine = 1035,
        kParamLevel = 1281,           // 8.24
        kParamStartOffset = 1282,     // 8.24 fraction of the end
        kParamLevelInput = 1292,
    };

    VosFxPTgStandIn() = default;
    ~VosFxPTgStandIn() override;

    bool Init(const VosFxInitRecord* record) override;
    int32_t SetFormat(const VosFxFormat* format) override;
    // 0 without a sample, 1 while the note sounds, 2 once it has finished.
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;
    void ReleaseNote() override;

    // Tests: the step in force (12.20 samples per output frame; per block in control mode).
    int32_t GetStep() const { return m_currentStep; }
    bool IsActive() const { return m_active; }

protected:
    bool m_controlMode = false;

private:
    void TakeSample(const DlsNoteData* data);
    void ComputeStep();
    int32_t RenderKernel(int32_t* block, int32_t frames, int32_t step, int32_t gain, int32_t increment);

    VosFxPCEnvelope* m_envelope = nullptr;
    bool m_accumulate = false;
    bool m_notePitch = true;
    bool m_envelopeMode = true;
    bool m_naturalPitch = false;
    bool m_active = false;
    bool m_keyHeld = false;
    bool m_released = true;
    bool m_firstBlock = false;

    const int16_t* m_sample = nullptr;
    int32_t m_sampleRate = 0;      // of the wave
    int32_t m_unityNote = 60;
    int32_t m_fineTune = 0;
    int32_t m_length = 0;
    int32_t m_loopStart = 0;
    int32_t m_loopEnd = 0;
    int32_t m_wrap = 0;
    bool m_stopAtEnd = true;
    bool m_loopUntilFinished = false;

    int32_t m_outputRate = 0;
    int32_t m_frames = 0;           // frames rendered per block
    int32_t m_noteFrequency = 0;    // hertz x 4096
    int32_t m_fixedFrequency = 0;   // from 1028, hertz x 4096
    int32_t m_currentStep = 0;
    int32_t m_semitone = 0, m_octave = 0, m_fine = 0;
    int32_t m_level = 0x1000000;
    int32_t m_previousLevel = 0x1000000;
    int32_t m_startOffset = 0;
    int32_t m_key = 0;
    int32_t m_velocity = 0;
    int32_t m_noteGain = 0;
    int32_t m_previousExpression = 0x1000000;

    bool m_inputPending = false;
    int32_t m_levelMultiplier = 0x1000000;
    int32_t m_pitchMultiplier = 0x1000000;

    int32_t m_position = 0;       // index of the next sample
    int32_t m_phase = 0;          // 24-bit fraction between position - 1 and position
};
