#pragma once
// A small synthetic DLS bank for the engine and the wavetable voice: a few
// melodic instruments in banks 0/0, 0/2 and 2/7, a drum kit, sine waves with
// forward loops, one-shot and type-1 loops, 8-bit and 16-bit data. Built with
// the test bank writer and read by the real reader.
#include <cmath>
#include <cstdint>
#include <vector>

#include "../dls/DlsTestBank.h"
#include "synth/dls/VosMomDls.h"
#include "synth/engine/HvSynthEngine.h"

namespace synth_fixture {

// Samples per cycle and rate of the test waves: 440 Hz exactly.
constexpr int32_t kPeriod = 100;
constexpr uint32_t kWaveRate = 44000;

inline std::vector<uint8_t> Sine16(int32_t frames, double amplitude = 0.5)
{
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < frames; ++i) {
        const int16_t s = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * i / kPeriod)));
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

inline std::vector<uint8_t> Sine8(int32_t frames, double amplitude = 0.5)
{
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < frames; ++i)
        bytes.push_back(static_cast<uint8_t>(128 + std::lround(amplitude * 127.0 * std::sin(2.0 * M_PI * i / kPeriod))));
    return bytes;
}

// Wave pool indices.
enum Wave : uint32_t
{
    kLooped16 = 0,   // 10 cycles, loop over all of them
    kOneShot16 = 1,  // 2 s of sine, no loop
    kLooped8 = 2,
    kOneShot8 = 3,
    kReleaseLoop16 = 4,  // type-1 loop over cycles 2..4 of 10, then the rest
    kHalfRate16 = 5,     // 22050 Hz wave for the second instrument
};

inline TestRegion Region(uint32_t pool, uint16_t low, uint16_t high, uint16_t unity = 69)
{
    TestRegion r;
    r.keyLow = low;
    r.keyHigh = high;
    r.pool = pool;
    r.wsmp.unity = unity;
    return r;
}

inline TestRegion LoopedRegion(uint32_t pool, uint16_t low, uint16_t high, uint32_t start, uint32_t length,
                               uint32_t type = 0)
{
    TestRegion r = Region(pool, low, high);
    r.wsmp.loops = 1;
    r.wsmp.loopType = type;
    r.wsmp.loopStart = start;
    r.wsmp.loopLength = length;
    return r;
}

// Programs of bank 0/0 and what they play.
enum : uint32_t
{
    kProgramLooped16 = 0,
    kProgramOneShot16 = 1,
    kProgramLooped8 = 2,
    kProgramOneShot8 = 3,
    kProgramReleaseLoop = 4,
    kProgramOther = 16,  // plays the 22050 Hz wave
    kProgramVibrato = 5, // looped, with vibrato depth and delay in its articulation
};

inline TestBank MakeBank()
{
    TestBank bank;
    TestWave w;
    w.rate = kWaveRate;
    w.data = Sine16(10 * kPeriod);
    bank.waves.push_back(w);                 // kLooped16
    w.data = Sine16(2 * static_cast<int32_t>(kWaveRate));
    bank.waves.push_back(w);                 // kOneShot16
    TestWave w8 = w;
    w8.bits = 8;
    w8.data = Sine8(10 * kPeriod);
    bank.waves.push_back(w8);                // kLooped8
    w8.data = Sine8(2 * static_cast<int32_t>(kWaveRate));
    bank.waves.push_back(w8);                // kOneShot8
    w.data = Sine16(10 * kPeriod);
    bank.waves.push_back(w);                 // kReleaseLoop16
    TestWave half = w;
    half.rate = 22050;
    bank.waves.push_back(half);              // kHalfRate16

    auto melodic = [&](uint32_t msb, uint32_t lsb, uint32_t program, TestRegion region) {
        TestInstrument ins;
        ins.bank = msb << 7 | lsb;
        ins.program = program;
        ins.regions.push_back(region);
        bank.instruments.push_back(ins);
    };
    melodic(0, 0, kProgramLooped16, LoopedRegion(kLooped16, 0, 127, 0, 10 * kPeriod));
    melodic(0, 0, kProgramOneShot16, Region(kOneShot16, 0, 127));
    melodic(0, 0, kProgramLooped8, LoopedRegion(kLooped8, 0, 127, 0, 10 * kPeriod));
    melodic(0, 0, kProgramOneShot8, Region(kOneShot8, 0, 127));
    melodic(0, 0, kProgramReleaseLoop, LoopedRegion(kReleaseLoop16, 0, 127, 2 * kPeriod, 3 * kPeriod, 1));
    melodic(0, 0, kProgramOther, LoopedRegion(kHalfRate16, 0, 127, 0, 10 * kPeriod));
    {
        TestRegion r = LoopedRegion(kLooped16, 0, 127, 0, 10 * kPeriod);
        r.hasArt = true;
        // Vibrato depth 50 cents, wheel depth 25 cents, 5 Hz, 100 ms delay (timecents).
        r.art.push_back({kDlsSrcVibrato, kDlsSrcNone, kDlsDstPitch, 0, 50 * 65536});
        r.art.push_back({kDlsSrcVibrato, kDlsSrcCc1, kDlsDstPitch, 0, 25 * 65536});
        r.art.push_back({kDlsSrcNone, kDlsSrcNone, kDlsDstVibratoFrequency, 0,
                         static_cast<int32_t>((1200.0 * std::log2(5.0 / 440.0) + 6900.0) * 65536.0)});
        r.art.push_back({kDlsSrcNone, kDlsSrcNone, kDlsDstVibratoDelay, 0,
                         static_cast<int32_t>(1200.0 * std::log2(0.1) * 65536.0)});
        melodic(0, 0, kProgramVibrato, r);
    }
    // Bank-select targets: the same program 5 in banks 0/2 and 2/7.
    melodic(0, 2, 5, LoopedRegion(kHalfRate16, 0, 127, 0, 10 * kPeriod));
    melodic(2, 7, 5, LoopedRegion(kLooped8, 0, 127, 0, 10 * kPeriod));
    // Drum kit 0: keys 35..81, one region per key pair of the reduced map.
    TestInstrument kit;
    kit.bank = kDlsDrumBank;
    kit.program = 0;
    kit.regions.push_back(Region(kOneShot16, 35, 81));
    bank.instruments.push_back(kit);
    return bank;
}

// The bank module over bytes the caller keeps alive.
struct Bank
{
    std::vector<uint8_t> bytes;
    VosMomDls* module = nullptr;

    explicit Bank(const TestBank& bank) : bytes(bank.Build())
    {
        VosMomDlsOptions options{};
        options.size = sizeof options;
        module = VosMomDls::CreateAndOpen(bytes.data(), static_cast<int32_t>(bytes.size()), &options);
    }
    ~Bank()
    {
        if (module)
            module->Release();
    }
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;
};

// A patch as a channel holds it.
inline DlsPatchId Patch(uint8_t program, uint8_t msb = 0, uint8_t lsb = 0, uint8_t drum = 0)
{
    DlsPatchId p{};
    p.program = program;
    p.bankMsb = msb;
    p.bankLsb = lsb;
    p.drum = drum;
    p.defaultDrum = drum;
    return p;
}

// The records of one prepared note.
struct PreparedNote
{
    DlsSampleDataLookup lookup;
    DlsNoteData data;
    DlsNoteArticulationInfo articulation;
    VOS_FXSYNTH_NOTEINFO note;
    DlsSampleDataLookupControllers modulation;
    int32_t result = -1;
};

inline void Prepare(HvSynthEngine& engine, const DlsPatchId& patch, int32_t key, int32_t velocity,
                    PreparedNote* out, int32_t glideFrom = -1)
{
    engine.ResolveProgram(patch, 0, &out->lookup);
    out->result = engine.PrepareNote(&out->lookup, key, velocity, glideFrom, &out->data, &out->articulation,
                                     &out->note, &out->modulation);
}

}  // namespace synth_fixture
