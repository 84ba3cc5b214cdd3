/*
 * Checks the conversions between DLS units (timecents, absolute pitch, decibels) and milliseconds,
 * millihertz and fixed-point gains. One test walks a table of exact results; the other feeds
 * values far outside the musical range and asks only that each result saturates or keeps its sign.
 */
#include <gtest/gtest.h>

#include "synth/dls/DlsUnits.h"

TEST(DlsUnits, ConversionsGiveTheirKnownValues)
{
    struct Case
    {
        const char* what;
        int32_t got;
        int32_t expected;
    };
    // Fixed arguments are 16.16, so -1200 * 65536 is -1200 timecents: 2^(-1200/1200) s, or 500 ms.
    // Gains have 24 fraction bits, and -6 dB gives exactly 1 << 23, so a doubling counts as 6 dB,
    // not 6.02.
    const Case cases[] = {
        {"0 timecents is one second", DlsTimecentsToMs(0), 1000},
        {"1200 timecents is two seconds", DlsTimecentsToMs(1200), 2000},
        {"zero time reads as 0 ms", DlsFixedTimecentsToMs(kDlsZeroTime), 0},
        {"-1200 fixed timecents is half a second", DlsFixedTimecentsToMs(-1200 * 65536), 500},
        // The fixed-point steps do not round-trip exactly.
        {"5 Hz back from absolute pitch", DlsAbsPitchToMilliHz(DlsHzToAbsPitch(5.0)), 4999},
        {"0.01 s back from timecents", DlsFixedTimecentsToMs(DlsSecondsToTimecents(0.01)), 9},
        {"0.015 s back from timecents", DlsFixedTimecentsToMs(DlsSecondsToTimecents(0.015)), 14},
        {"6900 cents is 440 Hz", DlsAbsPitchToMilliHz(6900 * 65536), 440000},
        {"0 dB is unity gain", DlsDbToGain(0.0), 1 << 24},
        {"-6 dB halves", DlsDbToGain(-6.0), 1 << 23},
        {"+6 dB doubles", DlsDbToGain(6.0), 1 << 25},
        {"-96 dB in gain units", DlsDbToGainUnits(-96.0), -96 * 655360},
        {"100 percent in units", DlsDbToGainUnits(100.0), 65536000},
        {"cents to 16.16", DlsRealToFixed(12800.0), 12800 * 65536},
        {"0 seconds is zero time", DlsSecondsToTimecents(0.0), kDlsZeroTime},
        {"2^0 in 12.20", DlsExp2Interpolated(0.0), 1048576},
        {"2^1 in 12.20", DlsExp2Interpolated(1.0), 2097152},
        {"2^-1 in 12.20", DlsExp2Interpolated(-1.0), 524288},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    // The argument is 12.20 fixed point, so 1 << 20 stands for 1.0 and its logarithm is 0.
    EXPECT_DOUBLE_EQ(DlsLog2(1 << 20), 0.0);
    EXPECT_DOUBLE_EQ(DlsLog2(1 << 21), 1.0);
    // Zero has no logarithm; a large finite negative value comes back instead of minus infinity.
    EXPECT_EQ(DlsLog2(0), -1000000.0);
}

TEST(DlsUnits, ExtremeInputsStayInRange)
{
    EXPECT_EQ(DlsTimecentsToMs(-1.0e9), 0);
    // An overflow that wrapped would turn these huge times negative.
    EXPECT_GT(DlsTimecentsToMs(1.0e9), 0);
    EXPECT_GT(DlsFixedTimecentsToMs(INT32_MAX), 0);
    EXPECT_EQ(DlsDbToGain(-1000.0), 0);
    EXPECT_EQ(DlsDbToGain(1000.0), 0x7FFFFFFF);
    EXPECT_GT(DlsAbsPitchToMilliHz(INT32_MAX), 0);
    EXPECT_GE(DlsAbsPitchToMilliHz(INT32_MIN + 1), 0);
}
