#pragma once
// One note (or rest) a voice decided on; also input notes and the tempo-sync board's copies.
#include <cstdint>
#include <new>

#include "base/KxNodePool.h"

class Voice;

// Duration of a held-open note: it lasts until a later held-open note ends it.
constexpr int64_t kZnHeldOpenDuration = 0x1FFFFF;
// Notes up to this long are found by start time in a voice's harmony index; longer
// ones are kept apart.
constexpr int64_t kZnHarmonyShortNoteTicks = 256;

class VoiceComposedNote
{
public:
    VoiceComposedNote(int32_t documentId, int64_t time, int64_t bar, int64_t position, int32_t pitch,
                      int64_t duration, bool pitched, bool sounding, int32_t velocity, Voice* voice);
    VoiceComposedNote(const VoiceComposedNote&) = default;
    VoiceComposedNote& operator=(const VoiceComposedNote&) = default;
    virtual ~VoiceComposedNote();

    // Made for every composed note on the audio thread.
    KX_NODE_POOL_ALLOCATION

    bool IsHeldOpen() const { return duration == kZnHeldOpenDuration; }
    int64_t End() const { return time + duration; }

    int32_t documentId;
    int64_t time;     // ticks
    int64_t bar;
    int64_t position; // ticks in bar
    int32_t pitch;
    int64_t duration; // ticks
    bool pitched;     // counts for harmony
    bool sounding;    // a note, not a rest
    int32_t velocity;
    Voice* voice;     // not owned
    int64_t order = 0; // rank among the voice's composed notes
};
