#pragma once
#include <cstdint>

// Test hook: replaces the clock behind KxGetTickCount (platform/KxPlatform.h)
// so that tests can move time, wrap included, without sleeping. Null
// restores the monotonic clock. Set it before the code under test runs.
using KxTickCountSource = uint32_t (*)();
void KxSetTickCountSource(KxTickCountSource source);
