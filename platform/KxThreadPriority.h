#pragma once
// Thread scheduling behind the platform layer: real-time scheduling for the audio
// callback thread, and nice values that let one thread set another's priority.
// Any thread. Nothing here blocks or allocates.
#include <cstdint>

// Asks first-in-first-out real-time scheduling for the calling thread. False, with the
// thread left as it was, when the system refuses (no privilege or real-time limit).
bool KxRequestRealtimeForCurrentThread();

// The calling thread's id as the scheduler knows it (for KxSetThreadNice).
int64_t KxCurrentThreadId();

// Sets a thread's nice value (-20 highest .. 19 lowest; outside values are clamped).
// False when refused: raising a thread above its current nice needs privilege.
bool KxSetThreadNice(int64_t threadId, int32_t nice);
