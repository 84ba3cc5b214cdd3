#pragma once
// KxResample: steps through a buffer at a fixed 8.24 rate by linear
// interpolation (or by keeping every n-th frame for a whole step), carrying
// the last frame into the next call. For the pitch-shifting code of the
// effect units. Audio thread; no allocation.
#include <cstdint>

class KxResample
{
public:
    // channels 1 or 2; step in 8.24 input frames per output frame.
    KxResample(int32_t channels, int32_t step);
    virtual ~KxResample() = default;

    // Stores up to destinationFrames frames. A call never reads past the
    // source: when the step would run past it, fewer frames are written.
    // Returns the frames written.
    int32_t Process(const int32_t* source, int32_t sourceFrames, int32_t* destination, int32_t destinationFrames);
    // Clears the carried frame.
    void Reset();

    int32_t GetCarry(int32_t channel) const { return m_carry[channel & 1]; }

private:
    int32_t m_channels;
    int32_t m_step;
    int32_t m_stepInteger;
    int32_t m_stepFraction;
    int32_t m_carry[2] = {0, 0};
};
