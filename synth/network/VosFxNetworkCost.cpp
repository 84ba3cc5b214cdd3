#include "synth/network/VosFxNetworkCost.h"

#include "synth/units/VosFxEffectLimits.h"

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
