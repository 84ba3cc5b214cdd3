// Cost of the wavetable voice per voice-sample: one note of a looped sine,
// 441-frame mono blocks at 44100 Hz (10 ms), from 16-bit and from 8-bit
// wave data, at the wave's own pitch and a fifth above (a fractional step,
// so every frame interpolates). "kernel" runs the sample kernel alone, "voice"
// the whole Process (envelope, gain ramp, pitch, kernel). The "per_sample"
// counter is the time of one output sample of one voice.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sound/dsp/DspLoopPlay.h"
#include "synth/VosSynthSetUp.h"
#include "synth/dls/DlsNoteRecords.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/tonegen/VosFxPTg.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = 441;
constexpr int32_t kWaveFrames = 4410;  // 44 cycles of a 100-sample period plus a part

struct Wave
{
    explicit Wave(bool sixteen)
    {
        for (int32_t i = 0; i < kWaveFrames; ++i) {
            const double s = 0.5 * std::sin(2.0 * M_PI * i / 100.0);
            w16.push_back(static_cast<int16_t>(s * 32767.0));
            w8.push_back(static_cast<uint8_t>(128 + static_cast<int>(s * 127.0)));
        }
        format = {1, 1, static_cast<uint32_t>(kRate), static_cast<uint32_t>(kRate * 2), 2,
                  static_cast<uint16_t>(sixteen ? 16 : 8)};
        sample = {69, 0, 0, 0, 1, 0, 0, kWaveFrames};
        data.waveFormat = &format;
        data.waveSample = &sample;
        data.sampleData = sixteen ? static_cast<const void*>(w16.data()) : static_cast<const void*>(w8.data());
        data.lengthFrames = kWaveFrames;
        for (int32_t& a : articulation.values)
            a = kDlsValueAbsent;
    }
    std::vector<int16_t> w16;
    std::vector<uint8_t> w8;
    DlsWaveFormat format{};
    DlsWaveSample sample{};
    DlsNoteData data;
    DlsNoteArticulationInfo articulation;
};

void PerSample(benchmark::State& state)
{
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(kFrames),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void Kernel(benchmark::State& state, bool sixteen, int32_t step)
{
    Wave wave(sixteen);
    std::vector<int32_t> out(kFrames);
    DspLoopPlayState st{};
    st.stepInteger = step >> 20;
    st.stepFraction = (step & 0xFFFFF) << 4;
    st.frames = kFrames;
    st.gain = 0x1000000;
    st.loopLength = kWaveFrames;
    st.loopEnd = kWaveFrames;
    for (auto _ : state) {
        if (sixteen)
            DspLoopPlay16(out.data(), wave.w16.data(), &st);
        else
            DspLoopPlay8(out.data(), wave.w8.data(), &st);
        benchmark::DoNotOptimize(out.data());
    }
    PerSample(state);
}

void Voice(benchmark::State& state, bool sixteen, int32_t key)
{
    VosSynthSetUp();
    Wave wave(sixteen);
    VosFxInitRecord record{};
    record.size = sizeof record;
    auto* tg = reinterpret_cast<VosFxP*>(VosFxCreateUnit("tg", &record));
    const VosFxFormat format{sizeof(VosFxFormat), kRate, 1, kFrames, kFrames, kFrames * 4};
    tg->SetFormat(&format);
    VOS_FXSYNTH_NOTEINFO note;
    note.key = key;
    note.glideFromKey = -1;
    note.velocity = 100;
    note.noteData = &wave.data;
    note.articulation = &wave.articulation;
    // Sustain at full level so the note never ends.
    wave.articulation.values[kDlsArtEg1Sustain] = 100;
    tg->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
    VoiceBlockControls controls{};
    controls.expressionGain = 0x1000000;
    controls.vibratoOffset = 0x1000;
    std::vector<int32_t> out(kFrames);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tg->Process(out.data(), &controls));
    }
    tg->Release();
    PerSample(state);
}

void BM_Kernel16_Unity(benchmark::State& s) { Kernel(s, true, 0x100000); }
void BM_Kernel16_Fifth(benchmark::State& s) { Kernel(s, true, 1571088); }
void BM_Kernel8_Unity(benchmark::State& s) { Kernel(s, false, 0x100000); }
void BM_Kernel8_Fifth(benchmark::State& s) { Kernel(s, false, 1571088); }
void BM_Voice16(benchmark::State& s) { Voice(s, true, 76); }
void BM_Voice8(benchmark::State& s) { Voice(s, false, 76); }

}  // namespace

BENCHMARK(BM_Kernel16_Unity);
BENCHMARK(BM_Kernel16_Fifth);
BENCHMARK(BM_Kernel8_Unity);
BENCHMARK(BM_Kernel8_Fifth);
BENCHMARK(BM_Voice16);
BENCHMARK(BM_Voice8);
