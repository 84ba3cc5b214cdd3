#pragma once
// Constant tables of the fixed-point kernels (8.24 values, 1.0 = 0x1000000):
// sine, MIDI gain, exponentials, power of ten, tangent and the pan curve.
// Each table is computed once, on the first call of any getter (thread-safe
// static initialisation), and never changes afterwards. Call
// VosDspTablesWarmUp from set-up code so that the audio thread never pays
// for the first computation. Any thread, audio thread included, after that.
#include <cstdint>

constexpr int32_t kVosSineTableSize = 4096;      // one whole period
constexpr int32_t kVosMidiGainTableSize = 128;   // MIDI volume 0..127
constexpr int32_t kVosExpTableSize = 4096;       // e^(i/1024)
constexpr int32_t kVosPow10TableSize = 4096;     // 10^(i/2048)
constexpr int32_t kVosTanTableSize = 256;        // tan(pi i / 256)
constexpr int32_t kVosPanCurveSize = 129;        // cos(i pi / 256), i 0..128

// Each getter returns the first entry of its table.
const int32_t* GetDspTable4096();      // sine
const int32_t* GetMidiGainTable();     // 0 for 0, 40 log10(v/127) dB turned into amplitude
const int32_t* GetDspExpTable();       // e^(i/1024)
const int32_t* GetDspExpNegTable();    // e^(-i/1024)
const int32_t* GetDspPow10Table();     // 10^(i/2048)
const int32_t* GetDspTanTable();       // entry 128 (the pole) is 0x7FFFFFFF
const int32_t* GetDspPanCurve();       // quarter cosine; entry 0 equals entry 1

// Builds every table now. Allocates nothing; call it from set-up code.
void VosDspTablesWarmUp();
