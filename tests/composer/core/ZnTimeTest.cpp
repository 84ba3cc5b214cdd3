/*
 * Checks the integer conversions between ticks, pulses, milliseconds and seconds. A beat is 60
 * ticks or kPpq pulses, and tempo is passed as pulses per minute. Conversions from time to ticks
 * go through pulses, and results are cut toward zero.
 */
#include <gtest/gtest.h>

#include "composer/core/ZnTime.h"

namespace {

constexpr int64_t kPpq = 960;
constexpr int64_t kRate60 = 60 * kPpq;   // 60 bpm in pulses per minute
constexpr int64_t kRate120 = 120 * kPpq;

struct ConversionCase
{
    const char* name;
    int64_t (*fn)(int64_t, int64_t);
    // The meaning of a and b depends on the function: the tick conversions take pulses per beat
    // first, the others take the value first and the rate second.
    int64_t a, b, expected;
};

TEST(ZnTime, TwoArgumentConversions)
{
    // For example, 5 ticks are 5 * 960 / 60 = 80 pulses, and -17 pulses are -17 * 60 / 960, cut to
    // -1. A zero divisor counts as 1, so 10 pulses at zero ppq give 10 * 60 = 600.
    const ConversionCase cases[] = {
        {"ticks from a beat of pulses", ZnToTicks, kPpq, 960, 60},
        {"ticks truncate toward zero", ZnToTicks, kPpq, 15, 0},
        {"ticks truncate negative toward zero", ZnToTicks, kPpq, -17, -1},
        {"controller step in pulses", ZnFromTicks, kPpq, 5, 80},
        {"bar of 4:4 in pulses", ZnFromTicks, kPpq, 240, 3840},
        {"pulses from 1000 ms at 60 bpm", TimeMsToTicks, 1000, kRate60, 960},
        {"pulses from 500 ms at 120 bpm", TimeMsToTicks, 500, kRate120, 960},
        {"pulses from 2 s at 60 bpm", ZnSecondsToPulses, 2, kRate60, 1920},
        {"ms from a beat at 60 bpm", ZnPulsesToMs, 960, kRate60, 1000},
        {"ms from a beat at 120 bpm", ZnPulsesToMs, 960, kRate120, 500},
        {"ms truncates", ZnPulsesToMs, 1, kRate60, 1},
        // Rates from documents can be 0; the conversion must not divide by it.
        {"ms with a zero rate", ZnPulsesToMs, 960, 0, 57600000},
        {"ticks with a zero ppq", ZnToTicks, 0, 10, 600},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(c.fn(c.a, c.b), c.expected) << c.name;
}

struct ThreeArgumentCase
{
    const char* name;
    int64_t (*fn)(int64_t, int64_t, int64_t);
    int64_t value, rate, expected;
};

TEST(ZnTime, TickConversionsThroughPulses)
{
    // 250 ms at 60 bpm are 240 pulses, hence 15 ticks; 1 ms is 0.96 pulse and already becomes 0 at
    // the first step.
    const ThreeArgumentCase cases[] = {
        {"300 s at 60 bpm", ZnSecondsToTicks, 300, kRate60, 18000},
        {"1 s at 120 bpm", ZnSecondsToTicks, 1, kRate120, 120},
        {"1 s at 1 bpm", ZnSecondsToTicks, 1, 1 * kPpq, 1},
        {"250 ms at 60 bpm", ZnMsToTicks, 250, kRate60, 15},
        {"1 ms at 60 bpm truncates", ZnMsToTicks, 1, kRate60, 0},
    };
    for (const ThreeArgumentCase& c : cases)
        EXPECT_EQ(c.fn(c.value, kPpq, c.rate), c.expected) << c.name;
}

TEST(ZnTime, RoundTripOfWholeTicks)
{
    // The trip is exact because one tick is a whole 16 pulses at this ppq. The largest value needs
    // more than 32 bits on the way.
    for (int64_t ticks : {0, 1, 5, 59, 60, 240, 18000, 123456789})
        EXPECT_EQ(ZnToTicks(kPpq, ZnFromTicks(kPpq, ticks)), ticks);
}

} // namespace
