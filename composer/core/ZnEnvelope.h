#pragma once
// Evaluation of 101-point envelopes (16.16 points, index = percent of the piece).
#include <cstdint>

// percent is 8.24. <= 0: point 0; >= 100: point 100; else point i plus, unless stepped,
// the linear part toward point i + 1. Returns the integer level (value >> 16).
// Null points give 0. Any thread, allocates nothing.
int ZnEnvelopeValue(const int32_t* points, int32_t percent, bool stepped = false);
