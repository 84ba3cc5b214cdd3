#pragma once
// Engine time units: a pulse is 1/ppq of a beat (960 in documents), a tick 1/60 of a beat.
// Tempo arguments are pulses per minute. Integer arithmetic, multiplication first,
// truncating toward zero. A rate or ppq of 0 or less is taken as 1 so no caller can
// divide by zero with values that came from a document.
#include <cstdint>

int64_t ZnToTicks(int64_t ppq, int64_t pulses);                    // pulses -> ticks
int64_t ZnFromTicks(int64_t ppq, int64_t ticks);                   // ticks -> pulses
int64_t TimeMsToTicks(int64_t ms, int64_t ratePerMinute);          // ms -> pulses
int64_t ZnSecondsToPulses(int64_t seconds, int64_t ratePerMinute); // whole seconds -> pulses
int64_t ZnSecondsToTicks(int64_t seconds, int64_t ppq, int64_t ratePerMinute);
int64_t ZnMsToTicks(int64_t ms, int64_t ppq, int64_t ratePerMinute);
int64_t ZnPulsesToMs(int64_t pulses, int64_t ratePerMinute);       // pulses -> ms
