#pragma once
// The hot block routines every audio path shares: the soft clipper, block
// gain (copy, scale, ramp, mix-add), pan and gain on interleaved stereo,
// 16-bit PCM to 8.24, stereo interleaving, a period search and the
// exponential lookup. Samples and gains are 8.24 (1.0 = 0x1000000); products
// are FixedMultiply (64-bit product shifted right 24, low 32 bits kept); sums
// wrap in 32 bits, they are not saturated. Gains of exactly 0 and 1.0 take
// paths without products.
//
// Any thread, audio thread included: re-entrant, no allocation, no checks of
// the arguments beyond n <= 0 doing nothing. Stereo routines count samples
// (n samples = n / 2 frames).
#include <cstdint>

constexpr int32_t kVosUnityGain = 0x1000000;
constexpr int32_t kVosPanCentre = 64;

// Soft clipper constants (8.24 truncations of the decimal values).
constexpr int32_t kSoftClipKnee = 13421772;       // 0.8
constexpr int32_t kSoftClipCurveEnd = 33632110;   // 2.00463
constexpr int32_t kSoftClipCeiling = 16659104;    // 0.99296
constexpr int32_t kSoftClipCoefficient = 2230866; // 0.13297
constexpr int32_t kSoftClipOuterSlope = 125;      // 7.49486416e-06

// Linear inside +-0.8, a parabola up to +-2.00463, then a nearly flat line:
// the output stays within about +-0.994. In place.
void SoftClip(int32_t* samples, int32_t n);
int32_t SoftClipSample(int32_t x);

// destination += source x gain.
void VosMixAdd(int32_t n, int32_t* destination, const int32_t* source, int32_t gain);
// samples x gain, in place.
void VosGainApply(int32_t n, int32_t* samples, int32_t gain);
// A linear ramp in single precision: sample k gets start + (k + 1) x step.
void VosGainRamp(int32_t n, int32_t* samples, int32_t startGain, int32_t endGain);
// destination = source x gain.
void VosGainCopy(int32_t n, int32_t* destination, const int32_t* source, int32_t gain);

// n 16-bit samples to 8.24 (shifted left 9), times the gain.
void VosPcm16ToFixed(int32_t n, int32_t* destination, const int16_t* source, int32_t gain);
// Mono 16-bit to n interleaved stereo samples: output k comes from source
// k / 2, so (n + 1) / 2 source samples are read.
void VosPcm16MonoToStereoFixed(int32_t n, int32_t* destination, const int16_t* source, int32_t gain);

// Frame i is (left[i], right[i]).
void DspInterleaveStereo(int32_t* frames, const int32_t* left, const int32_t* right, int32_t n);
void DspDeinterleaveStereo(const int32_t* frames, int32_t* left, int32_t* right, int32_t n);
// The buffer holds n mono samples and has room for 2n; returns it.
int32_t* DspMonoToStereoInPlace(int32_t n, int32_t* samples);

// The lag in minimumLag..maximumLag with the smallest sum of |x[i] - x[i-L]| >> 16
// (the first one on ties). The caller provides maximumLag samples of history
// before samples[0].
int32_t DspFindPeriod(const int32_t* samples, int32_t n, int32_t minimumLag, int32_t maximumLag);

// e^x (x in 8.24) from the negative and positive exponential tables in steps
// of 1/1024; above ln 127 the answer holds at 127.0.
int32_t DspExpLookup(const int32_t* negativeTable, const int32_t* positiveTable, int32_t x);

// Pan 0..127 (64 centre; values outside are held at the ends) to gains: the
// centre is 1.0 on both sides, moving away lowers only the far side along a
// quarter cosine. Returns the left gain.
int32_t PanToGains(int32_t pan, int32_t* rightGain);

// Pan and gain on interleaved stereo, in place.
void DspPanGain(int32_t n, int32_t* samples, int32_t pan, int32_t gain);
// Pan and gain moving linearly over the block; the first frame gets the start
// values exactly, the last stops one step short of the end values.
void DspPanGainRamp(int32_t n, int32_t* samples, int32_t endPan, int32_t startPan, int32_t endGain,
                    int32_t startGain);
