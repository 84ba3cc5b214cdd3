// Converts a General MIDI SoundFont into the system's DLS bank and its
// description: sf2_to_dls INPUT.sf2 OUTPUT.dls OUTPUT.xml
//
// The bank holds bank 0 programs 0-127 and the drum kit (bank 0x80000000,
// program 0), one region per key and velocity range of each sounding zone.
// Every region carries its own wave-sample record (root key, tuning,
// attenuation, loop) and a complete articulation, so nothing falls back to
// defaults that would never decay or release. Times and levels are written
// for the system's envelope: it plays sustain as a fraction of the amplitude
// and falls 48 dB (eight halvings) over a decay or release time, where a
// SoundFont envelope falls 100 dB; decays and releases are scaled to keep the
// SoundFont's slope in dB per second.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/KxSafeFile.h"
#include "tools/sf2_to_dls/Sf2Reader.h"

namespace {

using sf2::Zone;

// SoundFont banks were voiced on hardware that attenuates 0.4 dB per
// "decibel" of initialAttenuation; players follow it, and so do we.
constexpr double kAttenuationFactor = 0.4;
// SoundFont samples are normalised near full scale and their players leave
// the headroom for polyphony to a master gain (FluidSynth's default is 0.2,
// -14 dB); the synthesizer's own output stage keeps none (unity at the
// centre pan, -3 dB master), so the bank carries it as its gain offset "g",
// added to every region when the bank is loaded. Without it a dense General
// MIDI file is about five times louder than FluidSynth's render and clips.
constexpr int kBankGainDb = -14;
// The drum kit against the melodic programs: measured side by side with
// FluidSynth on the same SoundFont, the kit sat this much low.
constexpr double kDrumKitGainDb = 1.0;
// A curved attack as long as a straight one reaches half the amplitude at
// the square root of a half of its time (its curve is about the square).
const double kCurvedAttackShare = std::sqrt(0.5);
// A held note's length, over which layers are weighed against each other.
constexpr double kNoteSeconds = 0.6;
// Attacks up to this long keep their time.
constexpr double kFastAttackSeconds = 0.05;
// The time over which a note's filter cutoff is taken as its mean.
constexpr double kFilterSettleSeconds = 0.35;
// A layer sounds the key's pitch when at least this share of its sample's
// power from 0.7 of the frequency that plays at the key to eight times it
// lies within kHarmonicCents of that frequency's harmonics: a layer a fifth
// up (a pad's) or a cluster between them (a shimmer) does not. An octave
// layer does: its partials cannot tell it.
constexpr double kHarmonicShare = 0.6;
constexpr double kHarmonicCents = 70.0;
// Our envelope falls 48.16 dB over its decay or release time; a SoundFont's 100 dB.
const double kEnvelopeTimeScaleTc = 1200.0 * std::log2(48.16 / 100.0);
// SoundFont players hold a release to at least 1/64 s: a shorter one clicks.
constexpr int kShortestReleaseTc = -7200;
// The synthesizer's release takes its time times the level it starts from,
// so a note released low falls faster; release times are lengthened for the
// level a held note has reached (kNoteSeconds), but by no more than this.
constexpr double kReleaseLevelFloorDb = -20.0;

class Riff
{
public:
    void Begin(const char* id, const char* type = nullptr)
    {
        m_open.push_back(m_bytes.size());
        Put(id);
        U32(0);
        if (type)
            Put(type);
    }
    void End()
    {
        const size_t start = m_open.back();
        m_open.pop_back();
        const uint32_t size = static_cast<uint32_t>(m_bytes.size() - start - 8);
        std::memcpy(&m_bytes[start + 4], &size, 4);
        if (size & 1)
            m_bytes.push_back(0);
    }
    void Put(const char* four) { m_bytes.insert(m_bytes.end(), four, four + 4); }
    void U16(uint16_t v) { m_bytes.push_back(v & 0xFF); m_bytes.push_back(v >> 8); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) m_bytes.push_back((v >> (8 * i)) & 0xFF); }
    void Bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Data() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_open;
};

struct Connection
{
    uint16_t source, control, destination, transform;
    int32_t scale;
};

struct WaveSample
{
    uint16_t unity;
    int16_t fine;
    int32_t attenuation;
    bool loop;
    uint32_t loopType, loopStart, loopLength;
};

struct Region
{
    int keyLow, keyHigh, velLow, velHigh;
    uint16_t keyGroup;
    uint32_t wave;
    WaveSample wsmp;
    std::vector<Connection> art;
};

struct Instrument
{
    std::string name;
    uint32_t bank, program;
    std::vector<Region> regions;
};

struct Wave
{
    uint32_t start, end, rate;
    WaveSample wsmp;
    std::string name;
};

int32_t Fixed(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }
int32_t Units(double v) { return static_cast<int32_t>(std::lround(v * 655360.0)); }

// Timecents below -12000 mean "instant" in SoundFont; keep 1 ms as the floor.
int32_t Tc(double timecents) { return Fixed(std::max(timecents, -12000.0)); }

void Add(std::vector<Connection>& art, uint16_t source, uint16_t control, uint16_t destination, int32_t scale,
         uint16_t transform = 0)
{
    art.push_back({source, control, destination, transform, scale});
}

double Seconds(int timecents) { return std::pow(2.0, std::max(timecents, -12000) / 1200.0); }

// The SoundFont modulation envelope's attack is convex: applied to a cutoff
// in cents it rises linearly in hertz, so it is most of the way up after a
// small part of the attack time (a 2 s attack opens a filter in about 0.1 s).
// The curve is 40/96 of the fraction's decibels above 1, from 0 at -48 dB.
double ConvexAttack(double fraction)
{
    return fraction <= 0 ? 0.0 : std::clamp(1.0 + (40.0 / 96.0) * std::log10(fraction), 0.0, 1.0);
}

// The SoundFont modulation envelope's mean level (0..1) over `seconds` from
// the end of its delay (a delayed sweep is heard after the delay, not as the
// unmoved start): convex attack, hold, then a linear fall that would take
// the decay time over the whole range, to the sustain level.
double MeanModEnvelope(const int* g, double seconds)
{
    const double sustain = 1.0 - std::clamp(g[sf2::kSustainModEnv], 0, 1000) / 1000.0;
    const double attack = Seconds(g[sf2::kAttackModEnv]);
    const double hold = Seconds(g[sf2::kHoldModEnv]), decay = Seconds(g[sf2::kDecayModEnv]) * (1.0 - sustain);
    const int steps = 1000;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        double t = (i + 0.5) * seconds / steps;
        double level = 0;
        if (t < attack)
            level = ConvexAttack(t / attack);
        else if ((t -= attack) < hold)
            level = 1;
        else if ((t -= hold) < decay)
            level = 1.0 - (1.0 - sustain) * t / decay;
        else
            level = sustain;
        sum += level;
    }
    return sum / steps;
}

// A SoundFont volume envelope's level (dB) on `key`, `seconds` after note
// on: up its attack (a line), then down its decay; during the hold, 0.
double HeldLevelDb(const int* g, int key, double seconds)
{
    const double attack = Seconds(g[sf2::kAttackVolEnv]);
    const double intoAttack = seconds - Seconds(g[sf2::kDelayVolEnv]);
    if (intoAttack < attack)
        return intoAttack > 0 ? 20.0 * std::log10(intoAttack / attack) : -100.0;
    const double t = intoAttack - attack - Seconds(g[sf2::kHoldVolEnv] + (60 - key) * g[sf2::kKeynumToVolEnvHold]);
    if (t <= 0)
        return 0.0;
    const double sustainDb = -std::clamp(g[sf2::kSustainVolEnv], 0, 1440) / 10.0;
    return std::max(-100.0 * t / Seconds(g[sf2::kDecayVolEnv] + (60 - key) * g[sf2::kKeynumToVolEnvDecay]),
                    sustainDb);
}

// RMS (0..1) of a SoundFont volume envelope over a held note's first
// `seconds`: delay, linear attack, hold, then a fall of 100 dB per decay time
// to the sustain level. Layers that fade early (a chiff over a sustained
// tone) count for what they add to a note, not for their first moment.
double VolumeEnvelopeRms(const int* g, double seconds)
{
    const double delay = Seconds(g[sf2::kDelayVolEnv]), attack = Seconds(g[sf2::kAttackVolEnv]);
    const double hold = Seconds(g[sf2::kHoldVolEnv]), decay = Seconds(g[sf2::kDecayVolEnv]);
    const double sustainDb = -std::clamp(g[sf2::kSustainVolEnv], 0, 1440) / 10.0;
    const int steps = 1000;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        double t = (i + 0.5) * seconds / steps - delay;
        double level = 0;
        if (t < 0)
            level = 0;
        else if (t < attack)
            level = t / attack;
        else if ((t -= attack) < hold)
            level = 1;
        else
            level = std::pow(10.0, std::max(-100.0 * (t - hold) / decay, sustainDb) / 20.0);
        sum += level * level;
    }
    return std::sqrt(sum / steps);
}

// `key`: the middle of the region's keys, for key-scaled envelope times.
std::vector<Connection> Articulation(const Zone& z, int pan, int key)
{
    const int* g = z.gen;
    std::vector<Connection> a;
    // Volume envelope, complete.
    Add(a, 0, 0, 0x20B, Tc(g[sf2::kDelayVolEnv]));
    // The synthesizer's voices rise on a curve (about the square of a line),
    // a SoundFont's attack on a line: written as long, a slow attack stayed
    // 6-15 dB quieter through its first second. A slow attack is written
    // shorter, so both reach half the amplitude at the same moment, and the
    // hold takes the time saved, so the decay starts where the SoundFont's
    // does. A fast one (an onset) keeps its time: its level hardly differs,
    // and shortened it would start audibly earlier than the SoundFont's.
    double holdAdded = 0;
    const double attack = Seconds(g[sf2::kAttackVolEnv]);
    if (attack > kFastAttackSeconds) {
        const double written = std::max(kFastAttackSeconds, attack * kCurvedAttackShare);
        holdAdded = attack - written;
        Add(a, 0, 0, 0x206, Tc(1200.0 * std::log2(written)));
    } else {
        Add(a, 0, 0, 0x206, Tc(g[sf2::kAttackVolEnv]));
    }
    // Key scaling: SoundFont adds k x (60 - key) timecents; the DLS block adds
    // key / 127 x scale, so the base moves by 60 k and the scale is -127 k.
    const int holdKey = g[sf2::kKeynumToVolEnvHold];
    const int decayKey = g[sf2::kKeynumToVolEnvDecay];
    const double holdTc = g[sf2::kHoldVolEnv] + 60.0 * holdKey;
    Add(a, 0, 0, 0x20C,
        Tc(holdAdded > 0 ? 1200.0 * std::log2(std::pow(2.0, std::max(holdTc, -12000.0) / 1200.0) + holdAdded)
                         : holdTc));
    Add(a, 0, 0, 0x207, Tc(g[sf2::kDecayVolEnv] + kEnvelopeTimeScaleTc + 60.0 * decayKey));
    const int sustainCb = std::max(0, g[sf2::kSustainVolEnv]);
    const double sustainPercent = sustainCb >= 1000 ? 0.0 : 100.0 * std::pow(10.0, -sustainCb / 200.0);
    Add(a, 0, 0, 0x20A, Units(sustainPercent));
    // A SoundFont release falls at its own rate from wherever the note is;
    // the synthesizer's lasts its time times the level it starts from. Written
    // for the level a held note has reached (a guitar released at 0.6 s had
    // decayed to -5 dB and fell twice too fast, a marimba at -18 dB 8 times,
    // a pad still in its slow attack cut off); shorter notes release somewhat
    // slower, longer ones faster.
    const double releaseLevelDb = std::max(HeldLevelDb(g, key, kNoteSeconds), kReleaseLevelFloorDb);
    Add(a, 0, 0, 0x209,
        Tc(std::max(g[sf2::kReleaseVolEnv], kShortestReleaseTc) + kEnvelopeTimeScaleTc -
           1200.0 * std::log2(std::pow(10.0, releaseLevelDb / 20.0))));
    if (holdKey)
        Add(a, 3, 0, 0x20C, Fixed(-127.0 * holdKey));
    if (decayKey)
        Add(a, 3, 0, 0x207, Fixed(-127.0 * decayKey));
    // Modulation envelope, its pitch and filter depths.
    Add(a, 0, 0, 0x30F, Tc(g[sf2::kDelayModEnv]));
    Add(a, 0, 0, 0x30A, Tc(g[sf2::kAttackModEnv]));
    Add(a, 0, 0, 0x310, Tc(g[sf2::kHoldModEnv]));
    Add(a, 0, 0, 0x30B, Tc(g[sf2::kDecayModEnv]));
    Add(a, 0, 0, 0x30E, Units(std::clamp(100.0 - g[sf2::kSustainModEnv] / 10.0, 0.0, 100.0)));
    Add(a, 0, 0, 0x30D, Tc(g[sf2::kReleaseModEnv]));
    if (g[sf2::kModEnvToPitch])
        Add(a, 5, 0, 3, Fixed(g[sf2::kModEnvToPitch]));
    // LFOs: SoundFont absolute cents and DLS absolute pitch share 6900 = 440 Hz.
    Add(a, 0, 0, 0x104, Fixed(g[sf2::kFreqModLfo]));
    Add(a, 0, 0, 0x105, Tc(g[sf2::kDelayModLfo]));
    Add(a, 0, 0, 0x114, Fixed(g[sf2::kFreqVibLfo]));
    Add(a, 0, 0, 0x115, Tc(g[sf2::kDelayVibLfo]));
    if (g[sf2::kModLfoToPitch])
        Add(a, 1, 0, 3, Fixed(g[sf2::kModLfoToPitch]), 0x4000);
    if (g[sf2::kVibLfoToPitch])
        Add(a, 9, 0, 3, Fixed(g[sf2::kVibLfoToPitch]), 0x4000);
    // The modulation wheel's vibrato (SoundFont's default modulator: 50 cents).
    Add(a, 9, 0x81, 3, Fixed(50.0), 0x4000);
    if (g[sf2::kModLfoToVolume])
        Add(a, 1, 0, 1, Units(-g[sf2::kModLfoToVolume] / 10.0), 0x4000);
    if (g[sf2::kModLfoToFilterFc])
        Add(a, 1, 0, 0x500, Fixed(g[sf2::kModLfoToFilterFc]), 0x4000);
    // Filter: 13500 cents and above is open. The synthesizer's channel filter
    // holds one cutoff per note, so a SoundFont filter that its modulation
    // envelope moves is written at the envelope's mean level over 0.35 s
    // after its delay, where it settles towards its sustain: the peak
    // made piano, guitar and organ 10-20 dB too bright above 4 kHz, and the
    // sustain alone (the piano's 440 Hz) too dull while the note rings.
    const int fc = static_cast<int>(
        std::lround(g[sf2::kInitialFilterFc] + g[sf2::kModEnvToFilterFc] * MeanModEnvelope(g, kFilterSettleSeconds)));
    Add(a, 0, 0, 0x500, fc >= 13500 ? 0x7FFFFFFF : Fixed(std::max(fc, 1500)));
    Add(a, 0, 0, 0x501, Units(std::clamp(g[sf2::kInitialFilterQ], 0, 960) / 10.0));
    Add(a, 0, 0, 4, Units(std::clamp(pan, -500, 500) / 10.0));
    Add(a, 0, 0, 0x81, Units(std::clamp(g[sf2::kReverbEffectsSend], 0, 1000) / 10.0));
    Add(a, 0, 0, 0x80, Units(std::clamp(g[sf2::kChorusEffectsSend], 0, 1000) / 10.0));
    // Controllers 91 and 93 add to the sends as SoundFont's default modulators
    // do (20 % at full), not the whole bus as the DLS defaults would.
    Add(a, 0xDB, 0, 0x81, Units(20.0));
    Add(a, 0xDD, 0, 0x80, Units(20.0));
    return a;
}

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
}

class Converter
{
public:
    explicit Converter(const sf2::File& file) : m_file(file) {}

    // One region per key and velocity range. A SoundFont layers zones over
    // a key (a stereo pair panned apart, a doubled sample, an octave pipe);
    // the synthesizer plays one region per note, so one layer plays for
    // all of them, at the level and pan of the whole layer set: layers
    // of its own sample add in amplitude, other samples in power, and the
    // pan is the set's balance (a left/right pair sits in the centre rather
    // than losing a side). Keys no zone covers take the nearest key's set.
    bool AddInstrument(const sf2::Preset& preset, uint32_t bank, uint32_t program, std::string* error)
    {
        const bool drums = (bank & 0x80000000u) != 0;
        std::vector<Layer> layers;
        for (const Zone& z : preset.zones) {
            Layer layer;
            if (!MakeLayer(z, &layer, error))
                return false;
            layers.push_back(std::move(layer));
        }
        if (layers.empty()) {
            *error = "preset \"" + preset.name + "\" has no sounding zone";
            return false;
        }
        // The key whose layers each key plays: itself, or for melodic
        // presets the nearest covered key (the SoundFont has gaps and ends).
        std::vector<int> source(128, -1);
        for (int key = 0; key < 128; ++key) {
            int best = -1, distance = 1000;
            for (const Layer& l : layers) {
                const int d = key < l.keyLow ? l.keyLow - key : (key > l.keyHigh ? key - l.keyHigh : 0);
                if (d < distance) {
                    distance = d;
                    best = d == 0 ? key : (key < l.keyLow ? l.keyLow : l.keyHigh);
                }
            }
            if (distance == 0 || (!drums && best >= 0))
                source[key] = best;
        }
        Instrument instrument{preset.name, bank, program, {}};
        std::vector<Planned> open;  // regions still growing over the keys
        for (int key = 0; key < 128; ++key) {
            std::vector<Planned> here;
            if (source[key] >= 0)
                here = PlanKey(layers, source[key]);
            std::vector<Planned> next;
            for (Planned& p : here) {
                // A zone whose pitch moves other than a semitone a key (scale
                // tuning) gets a region per key: the synthesizer tracks keys
                // by semitones, so each key's region carries its own tuning.
                const bool perKey = layers[p.played].zone.gen[sf2::kScaleTuning] != 100;
                auto it = perKey ? open.end()
                                 : std::find_if(open.begin(), open.end(), [&](const Planned& o) {
                                       return o.SameAs(p) || SameSound(layers, o, p);
                                   });
                if (it != open.end() && it->keyHigh == key - 1) {
                    it->keyHigh = key;
                    next.push_back(*it);
                    open.erase(it);
                } else {
                    p.keyLow = p.keyHigh = key;
                    next.push_back(p);
                }
            }
            for (const Planned& o : open)
                instrument.regions.push_back(Finish(layers, o, drums));
            open = std::move(next);
        }
        for (const Planned& o : open)
            instrument.regions.push_back(Finish(layers, o, drums));
        m_instruments.push_back(std::move(instrument));
        return true;
    }

    std::vector<uint8_t> Write() const
    {
        Riff f;
        f.Begin("RIFF", "DLS ");
        f.Begin("colh");
        f.U32(static_cast<uint32_t>(m_instruments.size()));
        f.End();
        f.Begin("vers");
        f.U32(0x00010000);
        f.U32(0x00000000);
        f.End();
        f.Begin("LIST", "lins");
        for (const Instrument& ins : m_instruments) {
            f.Begin("LIST", "ins ");
            f.Begin("insh");
            f.U32(static_cast<uint32_t>(ins.regions.size()));
            f.U32(ins.bank);
            f.U32(ins.program);
            f.End();
            f.Begin("LIST", "lrgn");
            for (const Region& r : ins.regions) {
                f.Begin("LIST", "rgn ");
                f.Begin("rgnh");
                f.U16(static_cast<uint16_t>(r.keyLow));
                f.U16(static_cast<uint16_t>(r.keyHigh));
                f.U16(static_cast<uint16_t>(r.velLow));
                f.U16(static_cast<uint16_t>(r.velHigh));
                f.U16(0);  // a key group cuts every note of the group, the same key too
                f.U16(r.keyGroup);
                f.End();
                WriteWsmp(f, r.wsmp);
                f.Begin("wlnk");
                f.U16(0);
                f.U16(0);
                f.U32(1);  // left channel
                f.U32(r.wave);
                f.End();
                f.Begin("LIST", "lar2");
                f.Begin("art2");
                f.U32(8);
                f.U32(static_cast<uint32_t>(r.art.size()));
                for (const Connection& c : r.art) {
                    f.U16(c.source);
                    f.U16(c.control);
                    f.U16(c.destination);
                    f.U16(c.transform);
                    f.U32(static_cast<uint32_t>(c.scale));
                }
                f.End();
                f.End();
                f.End();
            }
            f.End();
            f.Begin("LIST", "INFO");
            WriteText(f, "INAM", ins.name);
            f.End();
            f.End();
        }
        f.End();
        // Pool table: offsets of the wave lists from the first byte after "wvpl".
        Riff pool;
        std::vector<uint32_t> offsets;
        for (const Wave& w : m_waves) {
            offsets.push_back(static_cast<uint32_t>(pool.Size()));
            pool.Begin("LIST", "wave");
            pool.Begin("fmt ");
            pool.U16(1);
            pool.U16(1);
            pool.U32(w.rate);
            pool.U32(w.rate * 2);
            pool.U16(2);
            pool.U16(16);
            pool.End();
            WriteWsmp(pool, w.wsmp);
            pool.Begin("data");
            pool.Bytes(&m_file.samples16[w.start], (w.end - w.start) * 2u);
            pool.End();
            pool.Begin("LIST", "INFO");
            WriteText(pool, "INAM", w.name);
            pool.End();
            pool.End();
        }
        f.Begin("ptbl");
        f.U32(8);
        f.U32(static_cast<uint32_t>(offsets.size()));
        for (uint32_t o : offsets)
            f.U32(o);
        f.End();
        f.Begin("LIST", "wvpl");
        f.Bytes(pool.Data().data(), pool.Size());
        f.End();
        f.Begin("LIST", "INFO");
        WriteText(f, "INAM", "General MIDI bank");
        WriteText(f, "ICOP", "Converted from TimGM6mb.sf2 (GPL-2)");
        f.End();
        f.End();
        return f.Data();
    }

    size_t RegionCount() const
    {
        size_t n = 0;
        for (const Instrument& i : m_instruments)
            n += i.regions.size();
        return n;
    }
    size_t WaveCount() const { return m_waves.size(); }

    // A region never gains over its sample: where a layer set lifts a zone
    // above 0 dB, every region comes down by the whole decibels it takes,
    // and the bank's gain offset goes up by as much. The decibels moved.
    int MoveHeadroomToBankGain()
    {
        int32_t highest = 0;
        for (const Instrument& i : m_instruments)
            for (const Region& r : i.regions)
                highest = std::max(highest, r.wsmp.attenuation);
        const int db = static_cast<int>(std::ceil(highest / 655360.0));
        for (Instrument& i : m_instruments)
            for (Region& r : i.regions)
                r.wsmp.attenuation -= Units(db);
        return db;
    }

private:
    struct Layer
    {
        Zone zone;
        Region region;  // as the zone alone would be written
        int keyLow, keyHigh, velLow, velHigh;
        double level;   // amplitude: attenuation x the sample's RMS x the envelope's
        int pan;        // 0.1 % units, -500 left to 500 right
        int keyPitch;   // its sample sounds the key's pitch: 1, or a fifth or a cluster off it: -1; 0 cannot tell
    };

    // A region decided for a key: which layer plays, its velocities, and
    // the level (0.1 dB) and pan the whole layer set gives it.
    struct Planned
    {
        size_t played;
        int velLow, velHigh;
        int gainTenthsDb, pan;
        int detune = 0;  // cents: the set's mean tuning against the played layer's
        int keyLow = 0, keyHigh = 0;
        bool SameAs(const Planned& o) const
        {
            return played == o.played && velLow == o.velLow && velHigh == o.velHigh &&
                   gainTenthsDb == o.gainTenthsDb && pan == o.pan && detune == o.detune;
        }
    };

    bool MakeLayer(const Zone& z, Layer* out, std::string* error)
    {
        const sf2::SampleHeader& s = m_file.samples[z.sample];
        const int* g = z.gen;
        const int64_t pool = static_cast<int64_t>(m_file.samples16.size());
        const int64_t start = s.start + g[sf2::kStartAddrsOffset] + 32768LL * g[sf2::kStartAddrsCoarseOffset];
        const int64_t end = s.end + g[sf2::kEndAddrsOffset] + 32768LL * g[sf2::kEndAddrsCoarseOffset];
        if (start < 0 || end > pool || end <= start) {
            *error = "sample \"" + s.name + "\" lies outside the sample pool";
            return false;
        }
        Region& r = out->region;
        r.keyLow = z.keyLow;
        r.keyHigh = z.keyHigh;
        r.velLow = z.velLow;
        r.velHigh = z.velHigh;
        r.keyGroup = static_cast<uint16_t>(std::clamp(g[sf2::kExclusiveClass], 0, 127));
        r.wave = WaveIndex(z.sample, static_cast<uint32_t>(start), static_cast<uint32_t>(end));
        const int root = g[sf2::kOverridingRootKey] >= 0 ? g[sf2::kOverridingRootKey]
                                                           : (s.originalPitch <= 127 ? s.originalPitch : 60);
        r.wsmp.unity = static_cast<uint16_t>(std::clamp(root, 0, 127));
        const int fine = s.pitchCorrection + g[sf2::kFineTune] + 100 * g[sf2::kCoarseTune];
        r.wsmp.fine = static_cast<int16_t>(std::clamp(fine, -12700, 12700));
        const double attenuationDb = kAttenuationFactor * std::clamp(g[sf2::kInitialAttenuation], 0, 1440) / 10.0;
        r.wsmp.attenuation = Units(-attenuationDb);
        const int mode = g[sf2::kSampleModes] & 3;
        const int64_t loopStart =
            s.startLoop + g[sf2::kStartloopAddrsOffset] + 32768LL * g[sf2::kStartloopAddrsCoarseOffset];
        const int64_t loopEnd = s.endLoop + g[sf2::kEndloopAddrsOffset] + 32768LL * g[sf2::kEndloopAddrsCoarseOffset];
        r.wsmp.loop = (mode == 1 || mode == 3) && loopStart >= start && loopEnd > loopStart && loopEnd <= end;
        r.wsmp.loopType = mode == 3 ? 1 : 0;
        r.wsmp.loopStart = r.wsmp.loop ? static_cast<uint32_t>(loopStart - start) : 0;
        r.wsmp.loopLength = r.wsmp.loop ? static_cast<uint32_t>(loopEnd - loopStart) : 0;
        out->zone = z;
        out->keyLow = z.keyLow;
        out->keyHigh = z.keyHigh;
        out->velLow = z.velLow;
        out->velHigh = z.velHigh;
        out->level = std::pow(10.0, -attenuationDb / 20.0) * WaveRms(r.wave, r.wsmp.loop) * VolumeEnvelopeRms(g, kNoteSeconds);
        out->pan = std::clamp(g[sf2::kPan], -500, 500);
        out->keyPitch = KeyPitch(r.wave, r.wsmp);
        return true;
    }

    // The layers over one key: one plays, and the others whose velocities
    // overlap it go into its level and pan; the rest (another velocity
    // range) make regions of their own.
    std::vector<Planned> PlanKey(const std::vector<Layer>& layers, int key) const
    {
        std::vector<size_t> left;
        for (size_t i = 0; i < layers.size(); ++i)
            if (layers[i].keyLow <= key && key <= layers[i].keyHigh)
                left.push_back(i);
        // The least attenuated layer plays (the church organ's main pipes, not
        // its faint octave; the strings' sustaining pair, not the ensemble
        // layer that fades under it), among those within 6 dB of the loudest
        // sample level (a faint sample would need a lift that is all noise);
        // the others set its level. Among those, a layer at the key's pitch
        // goes first where each can be told: a pad's fifth (soundtrack) or a
        // shimmer cluster (crystal) played alone sounded the wrong pitch.
        double loudest = 0;
        for (size_t i : left)
            loudest = std::max(loudest, layers[i].level);
        const auto near = [&](size_t i) { return layers[i].level >= loudest * 0.5; };
        const auto sure = [&](size_t i) { return near(i) && layers[i].keyPitch != 0; };
        const bool told = std::all_of(left.begin(), left.end(), [&](size_t i) { return !near(i) || sure(i); });
        std::stable_sort(left.begin(), left.end(), [&](size_t a, size_t b) {
            if (near(a) != near(b))
                return near(a);
            if (told && near(a) && layers[a].keyPitch != layers[b].keyPitch)
                return layers[a].keyPitch > layers[b].keyPitch;
            return layers[a].region.wsmp.attenuation > layers[b].region.wsmp.attenuation;
        });
        std::vector<Planned> out;
        while (!left.empty()) {
            const Layer& played = layers[left.front()];
            // Amplitude sums per sample (the same wave at the same pitch adds
            // coherently), then powers over the samples, per side.
            std::map<std::tuple<uint32_t, int, int>, std::pair<double, double>> sums;
            std::vector<size_t> rest;
            for (size_t i : left) {
                const Layer& l = layers[i];
                if (l.velHigh < played.velLow || l.velLow > played.velHigh) {
                    rest.push_back(i);
                    continue;
                }
                const double angle = (l.pan + 500) / 1000.0 * M_PI / 2;
                auto& side = sums[std::make_tuple(l.region.wave, int(l.region.wsmp.unity), int(l.region.wsmp.fine))];
                side.first += l.level * std::cos(angle);
                side.second += l.level * std::sin(angle);
            }
            // Layers detuned against each other (a chorus of one sample) are
            // heard at their mean pitch, weighted by power; octave and fifth
            // layers are left out of it.
            const auto tuning = [](const Layer& l) { return int(l.region.wsmp.fine) - 100 * int(l.region.wsmp.unity); };
            double detuneSum = 0, detuneWeight = 0;
            for (size_t i : left) {
                const Layer& l = layers[i];
                const int d = tuning(l) - tuning(played);
                if (l.velHigh < played.velLow || l.velLow > played.velHigh || std::abs(d) >= 50)
                    continue;
                detuneSum += d * l.level * l.level;
                detuneWeight += l.level * l.level;
            }
            double leftPower = 0, rightPower = 0;
            for (const auto& entry : sums) {
                leftPower += entry.second.first * entry.second.first;
                rightPower += entry.second.second * entry.second.second;
            }
            Planned p;
            p.played = left.front();
            p.velLow = played.velLow;
            p.velHigh = played.velHigh;
            p.detune = detuneWeight > 0 ? static_cast<int>(std::lround(detuneSum / detuneWeight)) : 0;
            const double own = played.level * played.level;
            p.gainTenthsDb = own > 0 ? static_cast<int>(std::lround(100.0 * std::log10((leftPower + rightPower) / own)))
                                     : 0;
            const double angle = std::atan2(std::sqrt(rightPower), std::sqrt(leftPower));
            p.pan = leftPower + rightPower > 0 ? static_cast<int>(std::lround(angle / (M_PI / 2) * 1000.0 - 500.0))
                                               : played.pan;
            out.push_back(p);
            left = std::move(rest);
        }
        return out;
    }

    // Two zones that would write the same region (a key split into zones
    // that differ only in their keys) make one.
    static bool SameSound(const std::vector<Layer>& layers, const Planned& a, const Planned& b)
    {
        const Layer& x = layers[a.played];
        const Layer& y = layers[b.played];
        return a.velLow == b.velLow && a.velHigh == b.velHigh && a.gainTenthsDb == b.gainTenthsDb && a.pan == b.pan &&
               a.detune == b.detune &&
               x.zone.sample == y.zone.sample && std::equal(x.zone.gen, x.zone.gen + sf2::kGeneratorCount, y.zone.gen);
    }

    Region Finish(const std::vector<Layer>& layers, const Planned& p, bool drums) const
    {
        const Layer& l = layers[p.played];
        Region r = l.region;
        r.keyLow = p.keyLow;
        r.keyHigh = p.keyHigh;
        r.velLow = p.velLow;
        r.velHigh = p.velHigh;
        const double gainDb = p.gainTenthsDb / 10.0 + (drums ? kDrumKitGainDb : 0.0);
        r.wsmp.attenuation += Units(gainDb);
        // A per-key region of a scale-tuned zone: its key sounds (key - root) x
        // scale cents from the root, where the synthesizer plays 100 a key.
        const int scale = l.zone.gen[sf2::kScaleTuning];
        const int keyTuning = scale != 100 ? (p.keyLow - int(r.wsmp.unity)) * (scale - 100) : 0;
        int fine = r.wsmp.fine + p.detune + keyTuning;
        // The synthesizer takes a fine tuning of an octave at most: whole
        // semitones beyond it move the root key the other way.
        if (std::abs(fine) > 1200) {
            const int unity = std::clamp(int(r.wsmp.unity) - static_cast<int>(std::lround(fine / 100.0)), 0, 127);
            fine -= 100 * (int(r.wsmp.unity) - unity);
            r.wsmp.unity = static_cast<uint16_t>(unity);
        }
        r.wsmp.fine = static_cast<int16_t>(std::clamp(fine, -1200, 1200));
        r.art = Articulation(l.zone, p.pan, (p.keyLow + p.keyHigh) / 2);
        return r;
    }

    // Whether a wave played with this sample record sounds the key's pitch
    // (1) or not (-1), by the share of its power near the harmonics of the
    // frequency that plays at the key (the unity note, less the fine tune);
    // spectrum of 8192 frames as the voice reads them (round the loop) from
    // 50 ms in. 0 where it cannot tell: four harmonics do not fit under the
    // wave's Nyquist, a loop holds fewer than four periods, or it is silent.
    int KeyPitch(uint32_t wave, const WaveSample& ws)
    {
        const auto key = std::make_tuple(wave, int(ws.unity), int(ws.fine));
        auto it = m_keyPitch.find(key);
        if (it != m_keyPitch.end())
            return it->second;
        const Wave& w = m_waves[wave];
        const double hz = 440.0 * std::pow(2.0, (ws.unity - 69) / 12.0 - ws.fine / 1200.0);
        const size_t n = 8192;
        const double binHz = static_cast<double>(w.rate) / n;
        const double spread = std::pow(2.0, kHarmonicCents / 1200.0);
        int result = 0;
        const uint32_t period = static_cast<uint32_t>(w.rate / hz);
        if (4.0 * hz < w.rate / 2.0 && 0.7 * hz > 4.0 * binHz && (!ws.loop || ws.loopLength >= 4 * period)) {
            const uint32_t length = w.end - w.start;
            const uint32_t loopEnd = ws.loop ? ws.loopStart + ws.loopLength : length;
            uint32_t at = std::min<uint32_t>(w.rate / 20, ws.loop ? ws.loopStart : length);
            std::vector<std::complex<double>> x(n);
            for (size_t i = 0; i < n; ++i) {
                const double v = at < length ? m_file.samples16[w.start + at] : 0.0;
                x[i] = v * (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / (n - 1)));
                if (++at >= loopEnd && ws.loop)
                    at = ws.loopStart;
            }
            Fft(x);
            double near = 0, all = 0;
            const size_t a = static_cast<size_t>(0.7 * hz / binHz);
            const size_t b = std::min(n / 2, static_cast<size_t>(8.0 * hz * spread / binHz) + 1);
            for (size_t i = a; i < b; ++i) {
                const double f = i * binHz, power = std::norm(x[i]);
                const double h = std::max(1.0, std::round(f / hz));
                all += power;
                if (std::abs(1200.0 * std::log2(f / (h * hz))) <= kHarmonicCents)
                    near += power;
            }
            result = all <= 0 ? 0 : (near >= kHarmonicShare * all ? 1 : -1);
        }
        m_keyPitch[key] = result;
        return result;
    }

    // RMS of a wave's first half second (full scale 1), where its level is
    // heard. A wave played without a loop is silent after its end: a short
    // one counts for the part of the half second it fills, not as if it
    // went on (a bottle blow that stops outweighed the flute that sustains).
    double WaveRms(uint32_t wave, bool looped)
    {
        const auto key = std::make_pair(wave, looped);
        auto it = m_rms.find(key);
        if (it != m_rms.end())
            return it->second;
        const Wave& w = m_waves[wave];
        const uint32_t window = std::max<uint32_t>(w.rate / 2, 1);
        const uint32_t end = std::min<uint32_t>(w.end, w.start + window);
        double sum = 0;
        for (uint32_t i = w.start; i < end; ++i)
            sum += static_cast<double>(m_file.samples16[i]) * m_file.samples16[i];
        const uint32_t frames = looped ? end - w.start : window;
        const double rms = end > w.start ? std::sqrt(sum / frames) / 32768.0 : 0.0;
        m_rms[key] = rms;
        return rms;
    }

    static void WriteWsmp(Riff& f, const WaveSample& w)
    {
        f.Begin("wsmp");
        f.U32(20);
        f.U16(w.unity);
        f.U16(static_cast<uint16_t>(w.fine));
        f.U32(static_cast<uint32_t>(w.attenuation));
        f.U32(0);
        f.U32(w.loop ? 1 : 0);
        if (w.loop) {
            f.U32(16);
            f.U32(w.loopType);
            f.U32(w.loopStart);
            f.U32(w.loopLength);
        }
        f.End();
    }

    static void WriteText(Riff& f, const char* id, const std::string& text)
    {
        f.Begin(id);
        f.Bytes(text.c_str(), text.size() + 1);
        f.End();
    }

    uint32_t WaveIndex(int sample, uint32_t start, uint32_t end)
    {
        const auto key = std::make_tuple(sample, start, end);
        auto it = m_waveIndex.find(key);
        if (it != m_waveIndex.end())
            return it->second;
        const sf2::SampleHeader& s = m_file.samples[sample];
        Wave w{start, end, s.sampleRate, {}, s.name};
        w.wsmp.unity = static_cast<uint16_t>(s.originalPitch <= 127 ? s.originalPitch : 60);
        w.wsmp.fine = s.pitchCorrection;
        w.wsmp.loop = s.startLoop >= start && s.endLoop > s.startLoop && s.endLoop <= end;
        w.wsmp.loopStart = w.wsmp.loop ? s.startLoop - start : 0;
        w.wsmp.loopLength = w.wsmp.loop ? s.endLoop - s.startLoop : 0;
        const uint32_t index = static_cast<uint32_t>(m_waves.size());
        m_waves.push_back(w);
        m_waveIndex[key] = index;
        return index;
    }

    const sf2::File& m_file;
    std::vector<Instrument> m_instruments;
    std::vector<Wave> m_waves;
    std::map<std::tuple<int, uint32_t, uint32_t>, uint32_t> m_waveIndex;
    std::map<std::pair<uint32_t, bool>, double> m_rms;
    std::map<std::tuple<uint32_t, int, int>, int> m_keyPitch;
};

bool WriteFile(const char* path, const void* data, size_t size)
{
    return KxSafeWriteFile(path, data, size) == KxSafeFile::kOk;
}

}  // namespace

int main(int argc, char** argv)
{
    // A program of its own: ended by a signal, it takes its writes' temporaries with it.
    KxRemoveTemporariesOnTermination();
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s INPUT.sf2 OUTPUT.dls OUTPUT.xml\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "sf2_to_dls: cannot read %s\n", argv[1]);
        return 1;
    }
    sf2::File file;
    std::string error;
    if (!sf2::Read(bytes.data(), bytes.size(), &file, &error)) {
        std::fprintf(stderr, "sf2_to_dls: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    auto find = [&](int bank, int program) -> const sf2::Preset* {
        for (const sf2::Preset& p : file.presets)
            if (p.bank == bank && p.program == program)
                return &p;
        return nullptr;
    };
    Converter converter(file);
    for (int program = 0; program < 128; ++program) {
        const sf2::Preset* p = find(0, program);
        if (!p) {
            std::fprintf(stderr, "sf2_to_dls: %s has no bank 0 program %d\n", argv[1], program);
            return 1;
        }
        if (!converter.AddInstrument(*p, 0, static_cast<uint32_t>(program), &error)) {
            std::fprintf(stderr, "sf2_to_dls: %s\n", error.c_str());
            return 1;
        }
    }
    const sf2::Preset* kit = find(128, 0);
    if (!kit || !converter.AddInstrument(*kit, 0x80000000u, 0, &error)) {
        std::fprintf(stderr, "sf2_to_dls: %s\n", kit ? error.c_str() : "no drum kit at bank 128 program 0");
        return 1;
    }
    const int bankGainDb = kBankGainDb + converter.MoveHeadroomToBankGain();
    const std::vector<uint8_t> dls = converter.Write();
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<kx_gm>\n  <data k=\"0\" r=\"0\" g=\"" +
                            std::to_string(bankGainDb) + "\"/>\n</kx_gm>\n";
    if (!WriteFile(argv[2], dls.data(), dls.size()) || !WriteFile(argv[3], xml.data(), xml.size())) {
        std::fprintf(stderr, "sf2_to_dls: cannot write the bank\n");
        return 1;
    }
    std::printf("sf2_to_dls: 129 instruments, %zu regions, %zu waves, %zu bytes, bank gain %d dB\n",
                converter.RegionCount(), converter.WaveCount(), dls.size(), bankGainDb);
    return 0;
}
