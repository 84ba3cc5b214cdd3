#pragma once
// The particle DSP of the particle tone generator: up to 20 sine grains
// ("elements") run in a repeating cycle of attack, sustain, decay and pause;
// each grain restarts at a random harmonic of the base frequency with its
// start staggered across the cycle. 8.24 fixed point; envelopes once per
// block, ramped linearly. Its generator seeds itself from its own address
// (KxRandomSetSelfSeedHook makes it repeatable). Owned by VosFxPTgParticle;
// calls come under the sound lock, Render on the audio thread (no allocation).
#include <cstdint>

#include "base/KxRandom.h"

class HvSynthParticle
{
public:
    static constexpr int32_t kMaxElements = 20;
    enum : int32_t
    {
        kFrequency = 1280,  // integer hertz
        kHarmonics = 1281,
        kSweep = 1282,
        kAmplitude = 1283,
        kAttack = 1284,
        kSustain = 1285,
        kDecay = 1286,
        kPause = 1287,
        kOctave = 1288,     // integer
        kSemitone = 1289,   // integer
        kFine = 1290,       // 8.24 semitones
        kElements = 1291,   // integer
        kNotes = 1292,      // integer, stored only
        kFirstInput = 1293,
        kLastInput = 1301,
    };

    struct Element
    {
        int32_t step = 0;         // cycles per sample, 8.24
        int32_t phase = 0;        // 24-bit fraction
        int32_t sweepFactor = 0;  // per sample, 8.24
        int32_t attack = 0, sustain = 0, decay = 0, pause = 0;  // seconds, 8.24
        int32_t attackReciprocal = 0, decayReciprocal = 0;
        int64_t startOffset = 0, attackEnd = 0, sustainEnd = 0, decayEnd = 0, cycle = 0;
        int32_t envelope = 0;     // at the end of the last block
        int64_t time = 0;         // within its cycle
        int32_t restarts = 0;
    };

    HvSynthParticle();
    virtual ~HvSynthParticle() = default;

    void ResetParameters();
    // 0 when the id is the particle DSP's, else -1.
    int32_t SetParameter(int32_t id, int32_t value);
    int32_t GetParameter(int32_t id) const;
    void SetFormat(int32_t sampleRate, int32_t framesPerBlock, int32_t samplesPerBlock, int32_t channels);
    // Base frequency from the key table, velocity gain = velocity << 17.
    void NoteOn(int32_t key, int32_t velocity);
    // Every element from the start, silent until the next note-on.
    void Restart();
    // Adds n mono samples into out.
    void Render(int32_t* out, int32_t n);

    const Element& GetElement(int32_t i) const { return m_elements[i]; }
    int32_t GetBasePhaseStep() const;
    int32_t GetBlockDuration() const { return m_blockDuration; }
    int64_t GetTextureTime() const { return m_textureTime; }
    int32_t GetVelocityGain() const { return m_velocityGain; }
    double GetBaseFrequency() const { return m_frequency; }

private:
    void UpdatePitchRatio();

    Element m_elements[kMaxElements];
    double m_frequency = 400.0;
    int32_t m_harmonics = 0, m_sweep = 0, m_amplitude = 0, m_attack = 0, m_sustain = 0, m_decay = 0, m_pause = 0;
    int32_t m_elementCount = 10, m_notes = 1;
    int32_t m_octave = 0, m_semitone = 0, m_fine = 0;
    double m_pitchRatio = 1.0;
    int32_t m_velocityGain = 0;
    int64_t m_textureTime = 0;

    int32_t m_rate = 44100;
    int32_t m_framesPerBlock = 0;
    int32_t m_blockDuration = 0;  // seconds, 8.24
    int32_t m_channels = 1;
    const int32_t* m_sine = nullptr;
    KxRandom m_random;

    bool m_inputPending = false;
    int32_t m_input[9] = {};
};
