#pragma once
// Helpers shared by the voice's compose, pitch and setter files: the document values a
// voice reads while it plays, and small pitch arithmetic. Composer thread, under the
// document lock.
#include <cstdint>

class KxTempoSync;
class Voice;

// Pitch class of a value of any sign (0..11).
inline int ZnMod12(int64_t value)
{
    const int r = static_cast<int>(value % 12);
    return r < 0 ? r + 12 : r;
}

// A pitch moved by whole octaves into 0..127 (pitch classes are kept).
inline int ZnFoldPitch(int64_t pitch)
{
    if (pitch < 0)
        pitch += 12 * ((-pitch + 11) / 12);
    if (pitch > 127)
        pitch -= 12 * ((pitch - 127 + 11) / 12);
    return static_cast<int>(pitch);
}

// Saturates a 64-bit sum of document values to the 32-bit range the draws take.
inline int ZnClampInt(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(value);
}

inline int ZnClampRange(int64_t value, int lo, int hi)
{
    return static_cast<int>(value < lo ? lo : (value > hi ? hi : value));
}

// What the voice reads of its document (defaults when it has none): the id its notes
// carry, pulses per beat, the mixer cell settings and the live-rule switches.
int32_t ZnVoiceDocumentId(const Voice& voice);
int32_t ZnVoicePitchOffset(const Voice& voice);
int32_t ZnVoiceRootChoice(const Voice& voice);
bool ZnVoiceNoteFeedbackOn(const Voice& voice);
bool ZnVoiceLiveScaleBlocked(const Voice& voice);
bool ZnVoiceLiveHarmonyOn(const Voice& voice);
bool ZnVoiceLiveScaleOn(const Voice& voice);
bool ZnVoiceHarmonizesWithOthers(const Voice& voice);
bool ZnVoiceOthersHarmonizeWithMe(const Voice& voice);
int64_t ZnVoicePublishOffset(const Voice& voice);
// The context's tempo-sync board, or null.
KxTempoSync* ZnVoiceTempoSync(const Voice& voice);

// Lowest pitch of the voice's range: the document's pitch offset plus "Pitch", kept
// within a span where octave arithmetic cannot overflow.
int ZnVoiceLowestPitch(const Voice& voice);
// Tempo of the piece in pulses per minute (at least 1).

class Gemvane_File_ParameterInstance;
// A value instance's current text ("" without one), its 101 envelope points (null
// without) and its parameter id (0 without).
const char* ZnVoiceValueText(Gemvane_File_ParameterInstance* value);
const int32_t* ZnVoiceValueEnvelope(Gemvane_File_ParameterInstance* value);
int32_t ZnVoiceValueParameterId(Gemvane_File_ParameterInstance* value);
