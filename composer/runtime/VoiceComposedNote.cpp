/*
 * Keeps the constructor's arguments exactly as given, so a zero or held-open duration is stored
 * unchecked; order is not among them and starts at 0.
 */
#include "composer/runtime/VoiceComposedNote.h"

VoiceComposedNote::VoiceComposedNote(int32_t documentId_, int64_t time_, int64_t bar_, int64_t position_,
                                     int32_t pitch_, int64_t duration_, bool pitched_, bool sounding_,
                                     int32_t velocity_, Voice* voice_)
    : documentId(documentId_), time(time_), bar(bar_), position(position_), pitch(pitch_),
      duration(duration_), pitched(pitched_), sounding(sounding_), velocity(velocity_), voice(voice_)
{
}

VoiceComposedNote::~VoiceComposedNote() = default;
