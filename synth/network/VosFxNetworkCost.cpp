#include "synth/network/VosFxNetworkCost.h"

#include "synth/units/VosFxEffectLimits.h"

#include <cstring>

namespace {

// Object, parameter tables and small state of any unit.
constexpr int64_t kUnitFixedBytes = 16 * 1024;
// Block-sized buffers a unit may keep (dry copy, scratch, junction sums).
constexpr int64_t kUnitBlocks = 4;

// Bytes of lines of the given length in 8.24 seconds, one per channel.
int64_t LineBytes(const VosFxFormat& format, int64_t span)
{
    const int64_t rate = format.sampleRate > 0 ? format.sampleRate : 0;
    const int64_t channels = format.channels == 1 ? 1 : 2;
    return (((rate * span) >> 24) + 1) * channels * static_cast<int64_t>(sizeof(int32_t));
}

}  // namespace

int64_t VosFxUnitCostBytes(const std::string& kind, const VosFxFormat& format)
{
    const int64_t blockBytes = format.bytesPerBlock > 0 ? format.bytesPerBlock : 0;
    int64_t bytes = kUnitFixedBytes + kUnitBlocks * blockBytes;
    if (kind == "delay")
        bytes += LineBytes(format, kVosDelayMaxLineSpan);
    else if (kind == "fastreverb")
        bytes += LineBytes(format, kVosFastReverbMaxTime);
    else if (kind == "reverb")
        bytes += LineBytes(format, kVosReverbMaxPreDelay + (int64_t(1) << 24));  // pre-delay, combs, all-passes
    else if (kind == "chorus")
        bytes += LineBytes(format, int64_t(2) << 24);
    return bytes;
}

namespace {

// Nanoseconds per stereo frame at the units' default settings.
struct UnitWork
{
    const char* kind;
    int64_t nanosPerFrame;
};
const UnitWork kUnitWork[] = {
    {"amplifier", 4},    {"c/amplifier", 2}, {"c/envelope", 2},  {"c/random", 2},    {"c/lfo", 2},
    {"delay", 8},        {"distortion", 10}, {"overdrive", 12},  {"filter", 12},     {"equaliser", 30},
    {"compressor", 20},  {"chorus", 20},     {"fastreverb", 40}, {"reverb", 80},     {"tg/osc", 20},
    {"tg/dsynth", 40},   {"tg/particle", 80}, {"tg", 40},
};
// Kinds not in the table (new or unknown units) are taken as dear as a reverb.
constexpr int64_t kUnknownNanosPerFrame = 80;
// One Process call: dispatch, parameter smoothing, junction bookkeeping.
constexpr int64_t kNanosPerCall = 500;

}  // namespace

int64_t VosFxUnitCostNanos(const std::string& kind, const VosFxFormat& format)
{
    int64_t perFrame = kUnknownNanosPerFrame;
    for (const UnitWork& work : kUnitWork)
        if (kind == work.kind)
            perFrame = work.nanosPerFrame;
    const int64_t rate = format.sampleRate > 0 ? format.sampleRate : 0;
    const int64_t frames = format.framesPerBlock > 0 ? format.framesPerBlock : 1;
    const int64_t channels = format.channels > 2 ? format.channels : 2;
    return perFrame * rate * channels / 2 + kNanosPerCall * ((rate + frames - 1) / frames);
}
