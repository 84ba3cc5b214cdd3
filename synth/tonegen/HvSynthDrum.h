#pragma once
// The drum DSP of the drum-synth tone generator: two sine oscillators that
// frequency-modulate each other and a noise source through two biquad
// stages, each voice with its own delay, linear attack and decaying release.
// 8.24 fixed point throughout except the filter design and the frequency
// set-up. Owned by VosFxPTgDsynth; every call comes under the sound lock,
// Render on the audio thread (no allocation).
#include <cstdint>

#include "base/KxRandom.h"

class HvSynthDrum
{
public:
    // Parameter ids (see VosFxPTgDsynth).
    enum : int32_t
    {
        kClick = 1280,
        kNoiseLevel = 1281,
        kNoiseAttack = 1282,
        kNoiseDecay = 1283,
        kNoiseDelay = 1284,
        kFilterEnvMod = 1285,
        kFilterFrequency = 1286,  // integer hertz
        kFilterQ = 1287,
        kNoiseRate = 1288,
        kFilterType = 1289,       // 1 high-pass, 2 band-pass, other low-pass
        kNotes = 1290,
        kLevel1 = 1291,
        kAttack1 = 1292,
        kDecay1 = 1293,
        kDelay1 = 1294,
        kEnvMod1 = 1295,
        kFrequency1 = 1296,       // thousandths of a hertz
        kOscMod1 = 1297,
        kRate1 = 1298,
        kLevel2 = 1299,
        kAttack2 = 1300,
        kDecay2 = 1301,
        kDelay2 = 1302,
        kEnvMod2 = 1303,
        kRatio2 = 1304,
        kOscMod2 = 1305,
        kRate2 = 1306,
        kFirstInput = 1307,
        kLastInput = 1330,
        kSemitone = 1343,
        kOctave = 1344,
        kFine = 1345,
    };

    HvSynthDrum();
    virtual ~HvSynthDrum() = default;

    // Every drum parameter to its default (not the fixed frequency or the pitch offsets).
    void ResetParameters();
    // 0 when the id is the drum's, else -1.
    int32_t SetParameter(int32_t id, int32_t value);
    int32_t GetParameter(int32_t id) const;
    void SetFormat(int32_t sampleRate, int32_t samplesPerBlock);
    // Base frequency from the key (notes mode) or the fixed frequency; a
    // velocity above 0 retriggers all three voices.
    void NoteOn(int32_t key, int32_t velocity);
    // Silences every voice and clears the histories.
    void Reset();
    // Writes n mono samples.
    void Render(int32_t* out, int32_t n);

    bool IsIdle() const { return m_idle; }
    double GetBaseFrequency() const { return m_baseFrequency; }
    int32_t GetVelocityGain() const { return m_velocityGain; }
    // The key frequency table (hertz), key held to 0..127.
    static float KeyFrequency(int32_t key);

private:
    struct Voice
    {
        int32_t level = 0;    // attack level (8.24)
        int32_t attack = 0;   // seconds 8.24
        int32_t decay = 0;
        int32_t delay = 0;
        int32_t rate = 0;     // decay curve
        bool active = false;
        int32_t envLevel = 0; // level reached, decaying
        int32_t output = 0;
        uint32_t phase = 0;   // 24-bit fraction of a cycle
        // Per block.
        int32_t slope = 0;
        int32_t decayFactor = 0;
        int32_t Envelope(int64_t t);
    };
    void Trigger();
    void DesignFilter(int32_t noiseEnvelope, int32_t type, double frequency, int32_t q, int32_t envMod);

    int32_t m_p[1307 - 1280] = {};  // parameters 1280..1306
    int32_t m_input[24] = {};
    bool m_inputPending = false;
    int32_t m_semitone = 0, m_octave = 0, m_fine = 0;
    int32_t m_fixedMillihertz = 0;

    double m_baseFrequency = 0.0;
    Voice m_osc1, m_osc2, m_noise;
    int32_t m_noiseEnvelope = 0;
    int32_t m_b0 = 0, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    int32_t m_noiseGain = 0;
    bool m_filterValid = false;
    int32_t m_cachedEnvelope = 0, m_cachedType = 0, m_cachedQ = 0, m_cachedEnvMod = 0;
    double m_cachedFrequency = 0.0;
    int32_t m_n1 = 0, m_y1a = 0, m_y1b = 0, m_y2a = 0, m_y2b = 0;
    KxRandom m_random1, m_random2;
    bool m_clicked = false;
    int32_t m_velocityGain = 0;
    int64_t m_time = 0;
    bool m_idle = true;
    bool m_declickPending = false;
    int32_t m_lastOutput = 0;

    int32_t m_rate = 44100;
    double m_rateReal = 44100.0;
    double m_highestFilter = 44100.0 * 0.333;
    int32_t m_samplesPerBlock = 0;
    const int32_t* m_sine = nullptr;
};
