/*
 * Renders one percussive mono note at a time from two sine oscillators that bend each other's
 * pitch plus filtered noise. NoteOn picks the base frequency and gain, and a velocity above 0
 * starts all three voices on one shared clock, m_time. Render copies the stored parameters, adds
 * the control inputs, derives per-block constants and filter coefficients, then runs the voices
 * sample by sample. Once the three envelopes have ended it marks the drum idle and writes zeros
 * until the next trigger. Pitch and timing steps come from the sample rate, so SetFormat has to
 * come before rendering.
 */
#include "synth/tonegen/HvSynthDrum.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "sound/dsp/VosDspTables.h"
#include "synth/engine/HvSynthUtil.h"

namespace {

constexpr int32_t kDrumOne = 0x1000000;

constexpr int32_t Fix(double v) { return static_cast<int32_t>(v * 16777216.0); }

// 8.24 product held to the int32 range: parameters from texts are unbounded.
int32_t DrumMul(int64_t a, int64_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>((static_cast<__int128>(a) * b) >> 24),
                                                    INT32_MIN, INT32_MAX));
}
int32_t DrumClamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
int32_t Div(int64_t a, int64_t b)
{
    return b != 0 ? static_cast<int32_t>(std::clamp<int64_t>((a * 16777216) / b, INT32_MIN, INT32_MAX)) : 0;
}
int32_t FromReal(double v)
{
    return static_cast<int32_t>(std::clamp(v * 16777216.0, -2147483648.0, 2147483647.0));
}
double ToReal(int32_t v)
{
    return v / 16777216.0;
}

// Equal temperament on A = 440 Hz, with the table's rounded rows.
struct KeyTable
{
    float hz[128];
    KeyTable()
    {
        for (int k = 0; k < 128; ++k)
            hz[k] = static_cast<float>(440.0 * std::pow(2.0, (k - 69) / 12.0));
        hz[0] = 8.175940f;
        hz[60] = 261.63f;
        hz[69] = 440.007f;
        hz[127] = 12544.1f;
    }
};

// Parameter slots of the 24 control inputs, in control-id order.
constexpr int32_t kInputTarget[24] = {1281, 1282, 1283, 1284, 1285, 1286, 1287, 1288, 1291, 1292, 1293, 1294,
                                      1295, 1296, 1297, 1298, 1299, 1300, 1301, 1302, 1303, 1304, 1305, 1306};

}  // namespace

float HvSynthDrum::KeyFrequency(int32_t key)
{
    static const KeyTable table;
    return table.hz[std::clamp(key, 0, 127)];
}

HvSynthDrum::HvSynthDrum()
{
    m_random1.SetSeed(0);
    m_random2.SetSeed(0);
    m_sine = GetDspTable4096();
    ResetParameters();
    SetFormat(44100, 0);
}

void HvSynthDrum::ResetParameters()
{
    auto set = [&](int32_t id, int32_t v) { m_p[id - 1280] = v; };
    set(kClick, 0);
    set(kNoiseLevel, Fix(0.5));
    set(kNoiseAttack, 0);
    set(kNoiseDecay, Fix(0.1));
    set(kNoiseDelay, Fix(0.005));
    set(kFilterEnvMod, 0);
    set(kFilterFrequency, 6000);
    set(kFilterQ, Fix(0.3));
    set(kNoiseRate, Fix(0.05));
    set(kFilterType, 2);
    set(kNotes, 1);
    set(kLevel1, 0);
    set(kAttack1, 0);
    set(kDecay1, 0);
    set(kDelay1, 0);
    set(kEnvMod1, 0);
    set(kOscMod1, Fix(0.1));
    set(kRate1, Fix(0.1));
    set(kLevel2, Fix(0.75));
    set(kAttack2, Fix(0.01));
    set(kDecay2, Fix(0.2));
    set(kDelay2, Fix(0.005));
    set(kEnvMod2, Fix(0.2));
    set(kRatio2, Fix(2.0));
    set(kOscMod2, Fix(0.1));
    set(kRate2, Fix(0.2));
    // 1296 (fixed frequency) and the pitch offsets keep their values.
}

int32_t HvSynthDrum::SetParameter(int32_t id, int32_t value)
{
    // 1296 lies inside the kClick to kRate2 range, so it is tested first; otherwise the value
    // would land in m_p, where Render does not look for it.
    if (id == kFrequency1)
    {
        m_fixedMillihertz = value;
        return 0;
    }
    if (id >= kClick && id <= kRate2)
    {
        m_p[id - kClick] = value;
        return 0;
    }
    if (id >= kFirstInput && id <= kLastInput)
    {
        // Held until a sounding Render adds it once and clears it; a second write before then
        // replaces the first.
        m_input[id - kFirstInput] = value;
        m_inputPending = true;
        return 0;
    }
    switch (id)
    {
        case kSemitone: m_semitone = value; return 0;
        case kOctave: m_octave = value; return 0;
        case kFine: m_fine = value; return 0;
        default: return -1;
    }
}

int32_t HvSynthDrum::GetParameter(int32_t id) const
{
    if (id == kFrequency1)
        return m_fixedMillihertz;
    if (id >= kClick && id <= kRate2)
        return m_p[id - kClick];
    return 0;
}

void HvSynthDrum::SetFormat(int32_t sampleRate, int32_t samplesPerBlock)
{
    m_rate = std::max(sampleRate, 1);
    m_rateReal = m_rate;
    m_highestFilter = m_rateReal * 0.333;
    m_samplesPerBlock = samplesPerBlock;
    // The rate is not among the values DesignFilter compares, so the cached coefficients have to
    // be dropped here.
    m_filterValid = false;
}

void HvSynthDrum::NoteOn(int32_t key, int32_t velocity)
{
    m_baseFrequency = m_p[kNotes - kClick] == 1 ? KeyFrequency(key) : m_fixedMillihertz / 1000.0;
    // The shift maps 127 to 127/128 of 1.0. A velocity of 0 gives a gain of 0, which mutes the
    // voices while their envelopes run on.
    m_velocityGain = std::clamp(velocity, 0, 127) << 17;
    if (velocity > 0)
        Trigger();
}

void HvSynthDrum::Trigger()
{
    m_idle = false;
    for (Voice* v : {&m_osc1, &m_osc2, &m_noise})
    {
        v->active = true;
        v->output = 0;
        v->phase = 0;
        v->envLevel = 0;
    }
    m_clicked = false;
    // Makes Render fade out m_lastOutput under the new note, since zeroing the envelopes would
    // otherwise cut the old one off with a jump.
    m_declickPending = true;
    m_time = 0;
}

void HvSynthDrum::Reset()
{
    for (Voice* v : {&m_osc1, &m_osc2, &m_noise})
    {
        v->active = false;
        v->output = 0;
        v->envLevel = 0;
    }
    m_idle = true;
    m_n1 = m_y1a = m_y1b = m_y2a = m_y2b = 0;
    m_declickPending = false;
    m_lastOutput = 0;
    m_time = 0;
    m_clicked = false;
    m_noiseEnvelope = 0;
}

// Gives the level at time t since the trigger. It must run once per sample, because the decay
// shrinks envLevel on each call. With delay 0.005, attack 0.01 and decay 0.2 the voice is silent
// to 0.005, rises to 0.015 and ends at 0.215 seconds.
int32_t HvSynthDrum::Voice::Envelope(int64_t t)
{
    const int64_t attackEnd = static_cast<int64_t>(delay) + attack;
    const int64_t end = attackEnd + decay;
    if (t > end)
    {
        active = false;
        return 0;
    }
    if (t > attackEnd)
    {
        // The decay is a straight line to zero times an exponential: envLevel starts from the last
        // attack level and is multiplied by decayFactor each sample, so a higher rate falls faster
        // at first.
        const int32_t e = DrumClamp32((static_cast<int64_t>(envLevel) * (end - t)) / std::max(decay, 1));
        envLevel = DrumMul(envLevel, decayFactor);
        return e;
    }
    if (t > delay)
    {
        envLevel = DrumMul(slope, t - delay);
        return envLevel;
    }
    return 0;
}

void HvSynthDrum::DesignFilter(int32_t noiseEnvelope, int32_t type, double frequency, int32_t q, int32_t envMod)
{
    if (m_filterValid && noiseEnvelope == m_cachedEnvelope && type == m_cachedType && frequency == m_cachedFrequency &&
        q == m_cachedQ && envMod == m_cachedEnvMod)
        return;
    m_filterValid = true;
    m_cachedEnvelope = noiseEnvelope;
    m_cachedType = type;
    m_cachedFrequency = frequency;
    m_cachedQ = q;
    m_cachedEnvMod = envMod;

    const double qReal = ToReal(q);
    double cutoff = frequency + frequency * (ToReal(envMod) * ToReal(noiseEnvelope));
    // The inner max keeps the upper bound from dropping below 10 at very low sample rates, which
    // std::clamp does not allow.
    cutoff = std::clamp(cutoff, 10.0, std::max(m_highestFilter, 10.0));
    const double w = cutoff / m_rateReal;
    // k is 0 up to a tenth of the sample rate and reaches 1 at the 0.333 ceiling (0.233 *
    // 4.291846), which takes the compensation from 1.0 down to 0.6.
    const double k = w < 0.1 ? 0.0 : (w - 0.1) * 4.291846;
    const double qq = std::max(4.0 * qReal, 0.04);
    const double compensation = 1.0 - k * 0.4;
    // w is a fraction of a cycle, so it scales straight to a table index; the mask needs a
    // power-of-two table size. The cosine is the same table read a quarter cycle ahead.
    const int32_t phase = static_cast<int32_t>(w * kVosSineTableSize) & (kVosSineTableSize - 1);
    const double s = ToReal(m_sine[phase]);
    const double c = ToReal(m_sine[(phase + kVosSineTableSize / 4) & (kVosSineTableSize - 1)]);
    const double alpha = s / 2.0 / ((1.0 - k) * qq + k * (qq + 0.038));
    double b0, b1, b2;
    if (type == 1)
    {
        b0 = b2 = (1.0 + c) / 2.0;
        b1 = -(1.0 + c);
    }
    else if (type == 2)
    {
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
    }
    else
    {
        b0 = b2 = (1.0 - c) / 2.0;
        b1 = 1.0 - c;
    }
    const double norm = 1.0 + alpha;
    m_b0 = FromReal(b0 / norm);
    m_b1 = FromReal(b1 / norm);
    m_b2 = FromReal(b2 / norm);
    m_a1 = FromReal(-2.0 * c / norm);
    m_a2 = FromReal((1.0 - alpha) / norm);
    // Band-pass gain grows with Q while the other types are divided by it, the 0.01 covering a Q
    // of 0. The default settings at 44100 Hz give 1.3 * 0.938, about 1.22.
    m_noiseGain = FromReal(type == 2 ? (qReal + 1.0) * compensation : compensation / (qReal * 10.0 + 0.01));
}

void HvSynthDrum::Render(int32_t* out, int32_t n)
{
    if (n <= 0)
        return;
    if (m_idle)
    {
        std::fill(out, out + n, 0);
        return;
    }
    // Frequency.
    double c = m_p[kNotes - kClick] == 1 ? m_baseFrequency : m_fixedMillihertz / 1000.0;
    const int64_t d = static_cast<int64_t>(m_octave) * 12 + m_semitone;
    if (d != 0)
        c = c * SemitonesToRatio(static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(d) * 1048576, INT32_MIN, INT32_MAX))) /
            1048576.0;
    // A fine value of 100 is about one semitone: (244 + 4096) / 4096 = 1.0596.
    if (m_fine != 0)
        c = c * (static_cast<int64_t>(m_fine) * 244 / 100 + 4096) / 4096.0;

    // Parameters for this block, with the control inputs.
    int32_t p[1307 - 1280];
    // Works on a copy, so inputs and limits last for this block only and GetParameter still
    // returns what was set.
    std::copy(std::begin(m_p), std::end(m_p), p);
    auto at = [&](int32_t id) -> int32_t& { return p[id - kClick]; };
    double filterFrequency = at(kFilterFrequency);
    double ratio2 = ToReal(at(kRatio2));
    if (m_inputPending)
    {
        for (int32_t i = 0; i < 24; ++i)
        {
            const int32_t id = kInputTarget[i];
            const int32_t v = m_input[i];
            // A zero input skips the clamps below as well: a fixed 20 Hz stays 20 Hz until its
            // input is non-zero, and is then held to 30 Hz or more.
            if (v == 0)
                continue;
            switch (id)
            {
                case kFilterFrequency: filterFrequency = std::clamp(filterFrequency + ToReal(v) * 5000.0, 10.0, 15000.0); break;
                case kFilterQ: at(id) = FromReal(std::clamp(ToReal(at(id)) + ToReal(v) * 20.0, 0.3, 40.0)); break;
                case kFilterEnvMod: at(id) = DrumClamp32(std::clamp<int64_t>(static_cast<int64_t>(at(id)) + v, -2LL * kDrumOne, 2LL * kDrumOne)); break;
                case kNoiseRate:
                case kOscMod1:
                case kRate1:
                case kOscMod2:
                case kRate2: at(id) = DrumClamp32(std::clamp<int64_t>(static_cast<int64_t>(at(id)) + v, 0, kDrumOne)); break;
                case kEnvMod1:
                case kEnvMod2: at(id) = DrumClamp32(std::clamp<int64_t>(static_cast<int64_t>(at(id)) + v, -kDrumOne, kDrumOne)); break;
                case kFrequency1: c = std::clamp(c + ToReal(v) * 500.0, 30.0, 16000.0); break;
                case kRatio2: ratio2 = std::clamp(ratio2 + ToReal(v) * 5.0, 1.0, 10.0); break;
                case kNoiseLevel:
                case kLevel1:
                case kLevel2: at(id) = DrumClamp32(std::clamp<int64_t>(static_cast<int64_t>(at(id)) + v, 0, kDrumOne)); break;
                default: at(id) = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(at(id)) + v, INT32_MIN, INT32_MAX)); break;
            }
        }
    }
    // Applied after the inputs so that these cannot undo the limits. The attack and decay floors
    // also keep the divisors in setVoice and Envelope above zero.
    const int32_t minAttack = Fix(0.005), minDecay = Fix(0.01), maxDecay = Fix(10.0);
    at(kDelay1) = std::max(at(kDelay1), 0);
    at(kDelay2) = std::max(at(kDelay2), 0);
    at(kNoiseDelay) = std::max(at(kNoiseDelay), 0);
    at(kAttack1) = std::max(at(kAttack1), minAttack);
    at(kAttack2) = std::max(at(kAttack2), minAttack);
    at(kNoiseAttack) = std::max(at(kNoiseAttack), minAttack);
    at(kDecay1) = std::clamp(at(kDecay1), minDecay, maxDecay);
    at(kDecay2) = std::clamp(at(kDecay2), minDecay, maxDecay);
    at(kNoiseDecay) = std::max(at(kNoiseDecay), minDecay);

    // Per-voice constants.
    const int32_t dt = kDrumOne / m_rate;
    auto setVoice = [&](Voice& v, int32_t level, int32_t attack, int32_t decay, int32_t delay, int32_t rate) {
        v.level = level;
        v.attack = attack;
        v.decay = decay;
        v.delay = delay;
        v.rate = rate;
        // At 44100 Hz dt is 380. A rate of 0.2 squares to 0.04, which times dt leaves 15, and 200
        // * 15 = 3000 comes off 16777216: a factor of about 0.99982 per sample.
        v.decayFactor = DrumClamp32(kDrumOne - 200LL * DrumMul(DrumMul(rate, rate), dt));
        v.slope = Div(level, attack);
    };
    setVoice(m_osc1, at(kLevel1), at(kAttack1), at(kDecay1), at(kDelay1), at(kRate1));
    setVoice(m_osc2, at(kLevel2), at(kAttack2), at(kDecay2), at(kDelay2), at(kRate2));
    setVoice(m_noise, at(kNoiseLevel), at(kNoiseAttack), at(kNoiseDecay), at(kNoiseDelay), at(kNoiseRate));
    const int32_t step1 = FromReal(c / m_rateReal);
    const int32_t step2 = FromReal(c * ratio2 / m_rateReal);
    const int32_t depth1 = DrumClamp32(at(kOscMod1) * 5LL);
    const int32_t depth2 = DrumClamp32(at(kOscMod2) * 5LL);
    const int32_t envMod1 = at(kEnvMod1), envMod2 = at(kEnvMod2);
    // Runs once per block with the noise envelope left by the last sample rendered before it, so
    // the cutoff moves in block-sized steps.
    DesignFilter(m_noiseEnvelope, at(kFilterType), filterFrequency, at(kFilterQ), at(kFilterEnvMod));
    const bool noiseOn = at(kNoiseLevel) > 0;

    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t e1 = m_osc1.active ? m_osc1.Envelope(m_time) : 0;
        const int32_t e2 = m_osc2.active ? m_osc2.Envelope(m_time) : 0;
        const int32_t en = m_noise.active ? m_noise.Envelope(m_time) : 0;
        m_noiseEnvelope = en;

        // Oscillator 1 reads oscillator 2's previous sample, which breaks the circular dependency;
        // oscillator 2 then reads oscillator 1's new sample. The sum is a frequency multiplier
        // centred on 1.0.
        const int64_t f1 = kDrumOne + static_cast<int64_t>(DrumMul(m_osc2.output, depth1)) + DrumMul(e1, envMod1);
        m_osc1.phase = (m_osc1.phase + static_cast<uint32_t>(DrumMul(step1, DrumClamp32(f1)))) & 0xFFFFFF;
        m_osc1.output = DrumMul(m_sine[m_osc1.phase >> 12], e1);
        const int64_t f2 = kDrumOne + static_cast<int64_t>(DrumMul(m_osc1.output, depth2)) + DrumMul(e2, envMod2);
        m_osc2.phase = (m_osc2.phase + static_cast<uint32_t>(DrumMul(step2, DrumClamp32(f2)))) & 0xFFFFFF;
        m_osc2.output = DrumMul(m_sine[m_osc2.phase >> 12], e2);

        int32_t noise = 0;
        if (noiseOn)
        {
            const int32_t x = static_cast<int32_t>(m_random2.Next() & 0x1FFFFFF) - kDrumOne;
            const int64_t y1 = static_cast<int64_t>(DrumMul(m_b0, x)) + DrumMul(m_b1, x) + DrumMul(m_b2, m_n1) - DrumMul(m_a1, m_y1a) -
                               DrumMul(m_a2, m_y1b);
            m_n1 = x;
            const int32_t y1c = static_cast<int32_t>(std::clamp<int64_t>(y1, -64LL * kDrumOne, 64LL * kDrumOne));
            const int64_t y2 = static_cast<int64_t>(DrumMul(m_b0, y1c)) + DrumMul(m_b1, m_y1a) + DrumMul(m_b2, m_y1b) -
                               DrumMul(m_a1, m_y2a) - DrumMul(m_a2, m_y2b);
            // m_y1a and m_y1b serve as the first stage's output history and the second stage's
            // input history at once, so they may shift only after both stages have read them.
            m_y1b = m_y1a;
            m_y1a = y1c;
            const int32_t y2c = static_cast<int32_t>(std::clamp<int64_t>(y2, -64LL * kDrumOne, 64LL * kDrumOne));
            m_y2b = m_y2a;
            m_y2a = y2c;
            noise = DrumMul(DrumMul(y2c, m_noiseGain), en);
        }
        const int64_t sum = static_cast<int64_t>(m_osc1.output) + m_osc2.output + noise;
        out[i] = static_cast<int32_t>(std::clamp<int64_t>((sum * m_velocityGain) >> 24, INT32_MIN, INT32_MAX));
        m_time += dt;
    }

    // A retrigger fades the previous block's last sample out over this block.
    if (m_declickPending)
    {
        // For n = 256 the gain falls by 1/256 per sample, from 1.0 at the first to 1/256 at the
        // last.
        const int32_t gStep = kDrumOne / n;
        int32_t g = kDrumOne;
        for (int32_t i = 0; i < n; ++i, g -= gStep)
            out[i] = DrumClamp32(static_cast<int64_t>(out[i]) + DrumMul(m_lastOutput, g));
        m_declickPending = false;
    }
    // Comes after the velocity gain and the fade, so the two-sample pulse replaces the output at
    // full scale, once per trigger.
    if (at(kClick) == 1 && !m_clicked)
    {
        out[0] = kDrumOne;
        if (n > 1)
            out[1] = -kDrumOne;
        m_clicked = true;
    }
    m_lastOutput = out[n - 1];
    // Noise at level 0 still runs its envelope, so the drum turns idle only when the longest of
    // the three voices has ended.
    if (!m_osc1.active && !m_osc2.active && !m_noise.active && !m_declickPending)
        m_idle = true;
    std::fill(std::begin(m_input), std::end(m_input), 0);
    m_inputPending = false;
}
