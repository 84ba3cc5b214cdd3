#pragma once
// KxDspLibSrconv: the block sample-rate converter. Configured with a channel
// count, both rates and the frame count of one side, it fixes the other
// side's frame count (a multiple of 4) and then turns every input block into
// one output block by linear interpolation in 8.24, carrying the last input
// frame into the next block. No filtering: an integer step keeps every n-th
// frame. The ratio is that of the frame counts, not of the rates.
//
// Create and Configure allocate nothing but the object; Create is for set-up
// code. Convert runs on the audio thread under the owner's lock.
#include <cstdint>

#include "base/KxBase.h"
#include "sound/dsp/VosPcmBlock.h"

// Largest frame count and rate the converter accepts on either side.
constexpr int32_t kSrconvMaxFrames = 1 << 20;
constexpr int32_t kSrconvMaxRate = 1000000;

struct KxSrconvFormat
{
    int32_t size = 24;  // a larger size is read as 24
    int32_t channels = 0;  // 1 or 2
    int32_t inputRate = 0;
    int32_t inputFrames = 0;   // exactly one of the two frame counts is given,
    int32_t outputRate = 0;
    int32_t outputFrames = 0;  // the other is 0 and is filled in
};

class KxDspLibSrconv : public KxBase
{
public:
    // A configured converter, or null when the format is refused; the format
    // comes back with the computed frame count.
    static KxDspLibSrconv* Create(KxSrconvFormat* format);

    using KxBase::Init;
    // False when both or neither frame count is given, a rate is missing, the
    // channels are not 1 or 2, or a count comes out 0 or above the limit.
    virtual bool Configure(KxSrconvFormat* format);
    // One block: input holds the input frames, output room for the output
    // frames. Mode 1 stores, 0 adds. Returns 0.
    virtual int32_t Convert(const int32_t* input, int32_t* output, int32_t mode);

    const KxSrconvFormat& GetFormat() const { return m_format; }
    int32_t GetStepInteger() const { return m_stepInteger; }
    int32_t GetStepFraction() const { return m_stepFraction; }

private:
    int32_t Resample(int32_t mode);

    KxSrconvFormat m_format;
    VosPcmBlock m_destination;
    VosPcmBlock m_source;
    int32_t m_stepInteger = 0;
    int32_t m_stepFraction = 0;
    int32_t m_carry[2] = {0, 0};
};
