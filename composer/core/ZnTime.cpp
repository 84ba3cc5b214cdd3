/*
 * Converts among milliseconds, seconds, pulses and ticks in 64-bit integers, going through pulses
 * where seconds or milliseconds become ticks.
 */
#include "composer/core/ZnTime.h"

namespace {
inline int64_t AtLeastOne(int64_t v) { return v < 1 ? 1 : v; }
}

int64_t ZnToTicks(int64_t ppq, int64_t pulses) { return pulses * 60 / AtLeastOne(ppq); }

int64_t ZnFromTicks(int64_t ppq, int64_t ticks) { return ticks * ppq / 60; }

int64_t TimeMsToTicks(int64_t ms, int64_t ratePerMinute) { return ms * ratePerMinute / 60000; }

int64_t ZnSecondsToPulses(int64_t seconds, int64_t ratePerMinute)
{
    return (seconds * 1000) * ratePerMinute / 60000;
}

int64_t ZnSecondsToTicks(int64_t seconds, int64_t ppq, int64_t ratePerMinute)
{
    return ZnToTicks(ppq, ZnSecondsToPulses(seconds, ratePerMinute));
}

int64_t ZnMsToTicks(int64_t ms, int64_t ppq, int64_t ratePerMinute)
{
    // Both steps truncate. At 38400 pulses per minute and 960 ppq, 100 ms gives 64 pulses, then 4
    // ticks; 1 ms gives 0.
    return ZnToTicks(ppq, TimeMsToTicks(ms, ratePerMinute));
}

int64_t ZnPulsesToMs(int64_t pulses, int64_t ratePerMinute)
{
    return pulses * 60000 / AtLeastOne(ratePerMinute);
}
