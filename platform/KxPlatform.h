#pragma once
#include <cstdint>

// Clock and process identity. Safe from any thread, including the audio thread.

// Milliseconds of a monotonic clock, 32-bit and wrapping (about every 49.7 days).
uint32_t KxGetTickCount();

// The current process id.
int32_t KxGetProcessId();
