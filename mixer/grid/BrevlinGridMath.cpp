/*
 * Turns meter and tempo into bar lengths, in ticks or sample frames, and converts play times and
 * note names to and from display text. The functions keep no state and do not call each other; the
 * two bar functions share the default of four beats. Missing or out-of-range input gets a default
 * or a clamped value instead of an error.
 */
#include "mixer/grid/BrevlinGridMath.h"

#include <cstdio>

#include "mixer/app/KxTempo.h"

namespace
{
constexpr int32_t kTicksPerQuarter = 960;
constexpr int32_t kGridMathDefaultRate = 22050;
constexpr int32_t kGridMathDefaultTempo = 60;
constexpr int32_t kDefaultBeats = 4;
}  // namespace

int32_t TicksPerBar(const KxTempo& meter)
{
    const int64_t beats = meter.GetBeatsPerBar() ? meter.GetBeatsPerBar() : kDefaultBeats;
    // Worked in 64 bits so the product cannot overflow before the clamp. Four quarter beats give
    // 3840 ticks; six eighth beats give 5760 / 2 = 2880.
    int64_t ticks = beats * kTicksPerQuarter;
    switch (meter.GetBeatUnit())
    {
    case 8: ticks /= 2; break;
    case 16: ticks /= 4; break;
    default: break;
    }
    // A bar length divides later: never 0 or negative, never past int32.
    if (ticks < 1) return 1;
    return ticks > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ticks);
}

int32_t SamplesPerBar(int32_t rate, const KxTempo& meter)
{
    const float r = static_cast<float>(rate ? rate : kGridMathDefaultRate);
    int32_t tempo = meter.GetBpm() ? meter.GetBpm() : kGridMathDefaultTempo;
    // Zero has already become the default tempo, so this catches negative values and keeps the
    // divisor positive.
    if (tempo < 1) tempo = 1;
    const float beats = static_cast<float>(meter.GetBeatsPerBar() ? meter.GetBeatsPerBar() : kDefaultBeats);
    float product = r * 60.0f;
    switch (meter.GetBeatUnit())
    {
    case 2: product *= 2.0f; break;
    case 8: product /= 2.0f; break;
    case 16: product /= 4.0f; break;
    default: break;
    }
    // At 44100 Hz, tempo 120 and four quarter beats this is 2646000 * 4 / 120 = 88200; the added
    // half makes the cast round to nearest.
    const float frames = product * beats / static_cast<float>(tempo) + 0.5f;
    // Written as a negated test so that NaN also ends up as 1.
    if (!(frames >= 1.0f)) return 1;
    // The limit is the largest float below 2^31; casting anything beyond the int32 range would be
    // undefined.
    return frames >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(frames);
}

void FormatPlayTime(char* buffer, size_t size, int32_t ms, int32_t style)
{
    if (!buffer || size == 0) return;
    int32_t minutes = 0, seconds = 0;
    if (ms > 0)
    {
        seconds = ms / 1000;
        minutes = seconds / 60;
        seconds -= minutes * 60;
        if (seconds < 0) seconds = 0;
    }
    // 125000 ms prints "02:05" in style 1 and "2:05" otherwise. Part seconds are dropped, and
    // minutes run past 59 because there is no hour field.
    std::snprintf(buffer, size, style == 1 ? "%02d:%02d" : "%0d:%02d", static_cast<int>(minutes),
                  static_cast<int>(seconds));
}

int32_t NoteNameToMidiNote(const char* text)
{
    if (!text || !text[0]) return 60;
    // A and B lie below the C at 60, so the octave runs from A up to G.
    static const int32_t kNotes[7] = {57, 59, 60, 62, 64, 65, 67};  // A..G
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    int32_t note = (letter >= 'A' && letter <= 'G') ? kNotes[letter - 'A'] : 60;
    // The accidental also applies to the fallback note: "F#" gives 66, "Bb" 58 and "H#" 61. For a
    // single letter text[1] is the terminator, which matches neither.
    if (text[1] == '#') note += 1;
    else if (text[1] == 'b') note -= 1;
    return note;
}

// The tables start at A while pitch class 0 is C; 183 leaves remainder 3, the index of "C". Class
// 1 gives index 4, "C#" or "Db", and class -1 gives index 2, "B".
const char* PitchClassName(int32_t pitchClass, int32_t hint)
{
    static const char* const kSharps[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
    static const char* const kFlats[12] = {"A", "Bb", "B", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab"};
    // The hint only picks sharps or flats: adding it to the index would name
    // pitch class 1 "C" with flats rather than "Db". Worked in 64 bits, the
    // remainder made non-negative.
    const int64_t index = ((int64_t(pitchClass) + 183) % 12 + 12) % 12;
    return hint < 0 ? kFlats[index] : kSharps[index];
}
