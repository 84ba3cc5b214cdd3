#pragma once
// The linear interpolation core shared by KxDspLibSrconv and KxResample.
// Audio thread; no allocation.
#include <cstdint>

namespace vos_resample
{
// Resamples n input frames into at most m output frames at the 8.24 step s
// (input frames per output frame), 1 or 2 interleaved channels. The position
// starts at s - 1.0; outputs before frame 0 lean on the carried frame; the
// last output is the last input frame, which becomes the carry. When the
// block would run past its input (n + 0.5 < m x s) fewer outputs are made,
// and no read ever goes past frame n - 1. Store writes, otherwise adds.
// Returns the number of output frames written.
int32_t Linear(int32_t channels, const int32_t* x, int32_t n, int32_t* y, int32_t m, int32_t s, int32_t* carry,
               bool store);

// Frames 0, step, 2 step, ... of the input while they lie inside it, one
// output frame each, at most m. Returns the output frames written.
int32_t Decimate(int32_t channels, const int32_t* x, int32_t n, int32_t* y, int32_t m, int32_t step, bool store);
} // namespace vos_resample
