/*
 * Splits the 8.24 step once, at construction, and on each call chooses between frame picking and
 * interpolation; both store into the destination.
 */
#include "sound/dsp/KxResample.h"

#include "sound/dsp/VosLinearResample.h"

KxResample::KxResample(int32_t channels, int32_t step)
    : m_channels(channels), m_step(step), m_stepInteger(step >> 24), m_stepFraction(step & 0xFFFFFF)
{
    Reset();
}

void KxResample::Reset()
{
    m_carry[0] = m_carry[1] = 0;
}

int32_t KxResample::Process(const int32_t* source, int32_t sourceFrames, int32_t* destination,
                            int32_t destinationFrames)
{
    // A whole step such as 0x2000000 needs no interpolation; this path neither reads nor updates
    // m_carry.
    if (m_stepFraction == 0)
        return vos_resample::Decimate(m_channels, source, sourceFrames, destination, destinationFrames,
                                      m_stepInteger, true);
    return vos_resample::Linear(m_channels, source, sourceFrames, destination, destinationFrames, m_step, m_carry,
                                true);
}
