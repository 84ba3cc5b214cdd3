/*
 * Builds a texture of overlapping sine grains. Each element in use plays one grain after another:
 * when its cycle ends, Render gives it a random harmonic of the base pitch, the current timings
 * and a start offset that spreads the elements over the cycle. Envelopes are worked out once per
 * block from m_blockDuration and ramped across the samples, so the block size given to SetFormat
 * must match what Render is asked for. SetFormat restarts the texture with zero gain, and NoteOn
 * then supplies pitch and gain.
 */
#include "synth/tonegen/HvSynthParticle.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "sound/dsp/VosDspTables.h"
#include "synth/tonegen/HvSynthDrum.h"

namespace {

constexpr int32_t kParticleOne = 0x1000000;

constexpr int32_t ParticleFix(double v) { return static_cast<int32_t>(v * 16777216.0); }

// 8.24 product held to the int32 range: parameters from texts are unbounded.
int32_t ParticleMul(int64_t a, int64_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>((static_cast<__int128>(a) * b) >> 24),
                                                    INT32_MIN, INT32_MAX));
}
int32_t ParticleClamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
int64_t Mul64(int64_t a, int64_t b)
{
    return static_cast<int64_t>((static_cast<__int128>(a) * b) >> 24);
}
int32_t Reciprocal(int32_t v)
{
    // (1 << 48) / v is 1 / v in 8.24, so 0.05 gives about 20.0. Values under 1/128 stop at the
    // int32 limit.
    return v > 0 ? static_cast<int32_t>(std::min<int64_t>((1LL << 48) / v, INT32_MAX)) : 0;
}
int32_t ParticleFromReal(double v)
{
    return static_cast<int32_t>(std::clamp(v * 16777216.0, -2147483648.0, 2147483647.0));
}

}  // namespace

HvSynthParticle::HvSynthParticle()
{
    m_random.SetSeed(0);
    m_sine = GetDspTable4096();
    // Must precede SetFormat, whose Restart copies the frequency and timings into the elements.
    // The block size of 0 keeps element time at a standstill until a real format arrives.
    ResetParameters();
    SetFormat(44100, 0, 0, 1);
}

void HvSynthParticle::ResetParameters()
{
    m_frequency = 400.0;
    m_harmonics = ParticleFix(0.5);
    m_sweep = 0;
    m_amplitude = kParticleOne;
    m_attack = ParticleFix(0.05);
    m_sustain = ParticleFix(0.05);
    m_decay = ParticleFix(0.2);
    m_pause = 0;
    m_octave = m_semitone = m_fine = 0;
    m_elementCount = 10;
    m_notes = 1;
    UpdatePitchRatio();
}

void HvSynthParticle::UpdatePitchRatio()
{
    // A fine value of 1.0 is half a semitone, so octave 1 with fine 1.0 makes 12.5 semitones, a
    // ratio of about 2.06. Using 12.0 keeps a huge octave from overflowing an int before the
    // clamp.
    const double semitones = 12.0 * m_octave + m_semitone + (m_fine / 16777216.0) / 2.0;
    m_pitchRatio = std::pow(2.0, std::clamp(semitones, -120.0, 120.0) / 12.0);
}

int32_t HvSynthParticle::SetParameter(int32_t id, int32_t value)
{
    if (id >= kFirstInput && id <= kLastInput)
    {
        m_input[id - kFirstInput] = value;
        m_inputPending = true;
        return 0;
    }
    switch (id)
    {
        case kFrequency: m_frequency = value; return 0;
        case kHarmonics: m_harmonics = value; return 0;
        case kSweep: m_sweep = value; return 0;
        case kAmplitude: m_amplitude = value; return 0;
        case kAttack: m_attack = std::max(value, ParticleFix(0.01)); return 0;
        case kSustain: m_sustain = value; return 0;
        case kDecay: m_decay = std::max(value, ParticleFix(0.01)); return 0;
        case kPause: m_pause = value; return 0;
        case kOctave: m_octave = value; UpdatePitchRatio(); return 0;
        case kSemitone: m_semitone = value; UpdatePitchRatio(); return 0;
        case kFine: m_fine = value; UpdatePitchRatio(); return 0;
        case kElements: m_elementCount = value; return 0;
        case kNotes: m_notes = value; return 0;
        default: return -1;
    }
}

int32_t HvSynthParticle::GetParameter(int32_t id) const
{
    switch (id)
    {
        case kFrequency: return static_cast<int32_t>(m_frequency);
        case kHarmonics: return m_harmonics;
        case kSweep: return m_sweep;
        case kAmplitude: return m_amplitude;
        case kAttack: return m_attack;
        case kSustain: return m_sustain;
        case kDecay: return m_decay;
        case kPause: return m_pause;
        case kOctave: return m_octave;
        case kSemitone: return m_semitone;
        case kFine: return m_fine;
        case kElements: return m_elementCount;
        case kNotes: return m_notes;
        default: return 0;
    }
}

void HvSynthParticle::SetFormat(int32_t sampleRate, int32_t framesPerBlock, int32_t, int32_t channels)
{
    m_rate = std::max(sampleRate, 1);
    m_framesPerBlock = std::max(framesPerBlock, 0);
    m_channels = channels;
    m_blockDuration = ParticleFromReal(static_cast<double>(m_framesPerBlock) / m_rate);
    Restart();
}

int32_t HvSynthParticle::GetBasePhaseStep() const
{
    return ParticleFromReal(m_frequency / m_rate);
}

void HvSynthParticle::NoteOn(int32_t key, int32_t velocity)
{
    m_frequency = HvSynthDrum::KeyFrequency(key);
    // Running elements follow the new gain from the next block, but take the new pitch only when
    // they next restart.
    m_velocityGain = std::clamp(velocity, 0, 127) << 17;
}

void HvSynthParticle::Restart()
{
    m_velocityGain = 0;
    m_sweep = 0;
    m_textureTime = 0;
    const int32_t step = GetBasePhaseStep();
    for (Element& e : m_elements)
    {
        e = Element{};
        e.step = step;
        e.sweepFactor = m_sweep;
        e.attack = m_attack;
        e.sustain = m_sustain;
        e.decay = m_decay;
        e.pause = m_pause;
        e.attackReciprocal = Reciprocal(m_attack);
        e.decayReciprocal = Reciprocal(m_decay);
        // These first boundaries leave out startOffset; Render adds it at each later restart.
        e.attackEnd = m_attack;
        e.sustainEnd = static_cast<int64_t>(m_attack) + m_sustain;
        e.decayEnd = e.sustainEnd + m_decay;
        e.cycle = e.decayEnd + m_pause;
    }
}

void HvSynthParticle::Render(int32_t* out, int32_t n)
{
    if (n <= 0)
        return;
    const int32_t* v = m_input;
    const bool in = m_inputPending;
    // Values for this block, each control input added for this block only.
    const int64_t countSum = static_cast<int64_t>(m_elementCount) + (in ? (Mul64(v[8], 10LL * kParticleOne) >> 24) : 0);
    // An input of 0.5 adds 5 elements. The lower bound protects the divisions by count, the upper
    // one the m_elements array.
    const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(countSum, 1, kMaxElements));
    const int32_t harmonics =
        std::max(ParticleClamp32(static_cast<int64_t>(ParticleMul(m_harmonics, 10LL * kParticleOne)) + (in ? ParticleMul(v[1], 10LL * kParticleOne) : 0)), kParticleOne);
    const int32_t amplitude = std::max(ParticleClamp32(static_cast<int64_t>(m_amplitude) + (in ? v[3] : 0)), 0);
    const int32_t sweep = ParticleClamp32(static_cast<int64_t>(m_sweep) + (in ? v[2] : 0));
    const double frequencyFactor = 1.0 + (in ? v[0] / 16777216.0 / 2.0 : 0.0);
    const int32_t attack = std::max(ParticleClamp32(static_cast<int64_t>(m_attack) + (in ? v[4] : 0)), ParticleFix(0.001));
    const int32_t sustain = std::max(ParticleClamp32(static_cast<int64_t>(m_sustain) + (in ? v[5] : 0)), 0);
    const int32_t decay = std::max(ParticleClamp32(static_cast<int64_t>(m_decay) + (in ? v[6] : 0)), ParticleFix(0.001));
    const int32_t pause = std::max(ParticleClamp32(static_cast<int64_t>(m_pause) + (in ? v[7] : 0)), ParticleFix(0.001));
    const int64_t cycle = static_cast<int64_t>(attack) + sustain + decay + pause;

    // Sharing the level among the elements keeps their sum within amplitude times velocity gain,
    // even when all of them peak together.
    const int32_t level = ParticleMul(ParticleMul(kParticleOne / count, m_velocityGain), amplitude);
    const int32_t baseStep = ParticleFromReal(m_frequency / m_rate * m_pitchRatio * frequencyFactor);
    const int64_t T = m_blockDuration;

    for (int32_t i = 0; i < count; ++i)
    {
        Element& e = m_elements[i];
        const int32_t e0 = e.envelope;
        e.envelope = 0;
        e.time += T;
        if (e.time > e.cycle + e.startOffset)
        {
            // The envelope stays 0 for this block, so whatever level was left ramps down to
            // silence while the new grain is set up.
            e.time = 0;
            const int32_t random = static_cast<int32_t>(m_random.Next() & 0xFFFFFF);
            // Takes the whole part of random times harmonics, plus 2. The default 0.5 becomes 5.0
            // above, so h runs from 2 to 6.
            const int32_t h = static_cast<int32_t>(Mul64(random, harmonics) >> 24) + 2;
            e.step = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(baseStep) * h, 0, INT32_MAX));
            e.sweepFactor = static_cast<int32_t>(sweep / m_rate);
            // Timings are latched here, so edits and inputs never reshape a grain already under
            // way.
            e.attack = attack;
            e.sustain = sustain;
            e.decay = decay;
            e.pause = pause;
            e.attackReciprocal = Reciprocal(attack);
            e.decayReciprocal = Reciprocal(decay);
            e.cycle = cycle;
            // Aims element i at its own slot of the shared cycle, measured from the current
            // texture time. With cycle 1.0, four elements and texture time 0.6, element 1 gets
            // 0.25 - 0.6 = -0.35, which wraps to 0.65. The second modulo is needed because % keeps
            // the sign.
            const int64_t spacing = static_cast<int64_t>(i) * (cycle / count) - m_textureTime;
            e.startOffset = ((spacing % cycle) + cycle) % cycle;
            e.attackEnd = e.startOffset + attack;
            e.sustainEnd = e.attackEnd + sustain;
            e.decayEnd = e.sustainEnd + decay;
            ++e.restarts;
        }
        else if (e.time <= e.decayEnd)
        {
            // Tested from the latest stage backwards. With 0.05 seconds left of a 0.2 decay, the
            // reciprocal 5.0 gives a quarter of level. Before startOffset and during the pause the
            // envelope stays 0.
            if (e.time > e.sustainEnd)
                e.envelope = ParticleMul(level, Mul64(e.decayEnd - e.time, e.decayReciprocal));
            else if (e.time > e.attackEnd)
                e.envelope = level;
            else if (e.time > e.startOffset)
                e.envelope = ParticleMul(level, Mul64(e.time - e.startOffset, e.attackReciprocal));
        }
        // Render, the amplitude moving from e0 to the new value over the block.
        if (e0 == 0 && e.envelope == 0)
        {
            // Silent: only the phase runs on.
            for (int32_t k = 0; k < n; ++k)
            {
                // Steps pitch and phase exactly as the audible loop does, so a grain that fades in
                // later continues an unbroken sweep.
                if (e.sweepFactor != 0)
                    e.step = ParticleClamp32(static_cast<int64_t>(e.step) + ParticleMul(e.step, e.sweepFactor));
                e.phase = static_cast<int32_t>((static_cast<int64_t>(e.phase) + e.step) & 0xFFFFFF);
            }
            continue;
        }
        // The division drops a remainder, but it does not build up: the next block starts from
        // e.envelope itself, not from where a ended.
        const int32_t slope = static_cast<int32_t>((static_cast<int64_t>(e.envelope) - e0) / n);
        int32_t a = e0;
        for (int32_t k = 0; k < n; ++k)
        {
            // Adds to what the buffer already holds, so the caller must pass initialised samples.
            out[k] = ParticleClamp32(static_cast<int64_t>(out[k]) + ParticleMul(a, m_sine[(e.phase >> 12) & 0xFFF]));
            a = ParticleClamp32(static_cast<int64_t>(a) + slope);
            if (e.sweepFactor != 0)
                e.step = ParticleClamp32(static_cast<int64_t>(e.step) + ParticleMul(e.step, e.sweepFactor));
            e.phase = static_cast<int32_t>((static_cast<int64_t>(e.phase) + e.step) & 0xFFFFFF);
        }
    }
    // Advanced only after the loop, so that elements restarting in the same block are spaced
    // against the same time.
    if (cycle > 0)
        m_textureTime = (m_textureTime + T) % cycle;
    std::fill(std::begin(m_input), std::end(m_input), 0);
    m_inputPending = false;
}
