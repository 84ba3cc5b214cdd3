#pragma once
// How a note heard from the host maps onto a listening voice.
#include <cstdint>

// Host pitch 1..127 spread over the voice's range (1 gives voicePitch, 127 gives
// voicePitch + pitchRange), then moved up, at most 12 semitones, to the first
// pitch class above root that the scale weighs above 0 (weights by semitone
// above the root; classes past weightCount weigh 0). Without such a class, or
// without a scale (null), the spread pitch is kept. The result is 0..127.
int GemvaneMapListenedPitch(int hostPitch, int voicePitch, int pitchRange, int root, const int32_t* scaleWeights,
                            int weightCount);
