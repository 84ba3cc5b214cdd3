#pragma once
// Unit conversions of the DLS model (any thread, audio thread included).
// 16.16 values carry timecents, absolute pitch (6900 = 440 Hz) and cents;
// gain and percent values carry dB x 655360 and percent x 655360.
#include <cstdint>

constexpr int32_t kDlsZeroTime = INT32_MIN;        // 0x80000000 timecents: no time at all
constexpr int32_t kDlsNoFilter = 0x7FFFFFFF;       // filter cutoff: no filter

// 2^x in 12.20 from a 65-entry table with linear interpolation.
int32_t DlsExp2Interpolated(double x);
// log2(a / 2^20) for a 12.20 value a; -1000000 for a < 1.
double DlsLog2(int32_t a);

double DlsGainUnitsToDb(int32_t units);
int32_t DlsDbToGainUnits(double db);
double DlsFixedToReal(int32_t value);
int32_t DlsRealToFixed(double value);
// dB to an 8.24 gain.
int32_t DlsDbToGain(double db);
int32_t DlsTimecentsToMs(double timecents);
// 16.16 timecents to milliseconds; kDlsZeroTime gives 0.
int32_t DlsFixedTimecentsToMs(int32_t timecents);
// 16.16 absolute pitch to thousandths of a hertz.
int32_t DlsAbsPitchToMilliHz(int32_t pitch);
int32_t DlsSecondsToTimecents(double seconds);
int32_t DlsHzToAbsPitch(double hertz);
