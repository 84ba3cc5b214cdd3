/*
 * Reads a level out of a 101-point envelope, in 64-bit arithmetic so the interpolation cannot
 * overflow.
 */
#include "composer/core/ZnEnvelope.h"

int ZnEnvelopeValue(const int32_t* points, int32_t percent, bool stepped)
{
    if (!points)
        return 0;
    int64_t value;
    if (percent <= 0) {
        value = points[0];
    } else {
        int32_t i = percent >> 24;
        if (i >= 100) {
            value = points[100];
        } else {
            value = points[i];
            if (!stepped) {
                // For 50.5 percent, i is 50 and the fraction 32768, so half the step to point 51
                // is added.
                int64_t fraction = (percent >> 8) - (static_cast<int64_t>(i) << 16);
                value += (fraction * (static_cast<int64_t>(points[i + 1]) - points[i])) >> 16;
            }
        }
    }
    return static_cast<int>(value >> 16);
}
