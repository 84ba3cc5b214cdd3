/*
 * Checks that ZnEnvelopeValue reads a curve of 101 points, one per percent, clamps positions
 * outside 0 to 100 and returns a whole level. Points hold the level shifted left by 16 bits.
 */
#include <gtest/gtest.h>

#include "composer/core/ZnEnvelope.h"

namespace {

constexpr int32_t kPercent = 1 << 24; // 1 % in 8.24

struct EnvelopeCase
{
    const char* name;
    int32_t percent;
    bool stepped;
    int expected;
};

TEST(ZnEnvelopeValue, PointsAndInterpolation)
{
    int32_t points[101];
    for (int i = 0; i < 101; ++i)
        points[i] = (i * 2) << 16; // level 2 per percent
    // A last segment from 10 to 20 sets the modes apart: at 99.5 % interpolation gives 10 + 10 / 2
    // = 15, while stepped holds the 10 of point 99.
    points[99] = 10 << 16;
    points[100] = 20 << 16;
    const EnvelopeCase cases[] = {
        {"zero", 0, false, 0},
        {"negative", -5 * kPercent, false, 0},
        {"exactly 100", 100 * kPercent, false, 20},
        {"beyond 100", 120 * kPercent, false, 20},
        {"99.5 halfway", 99 * kPercent + kPercent / 2, false, 15},
        {"99.5 stepped", 99 * kPercent + kPercent / 2, true, 10},
        {"10 %", 10 * kPercent, false, 20},
        {"10.5 %", 10 * kPercent + kPercent / 2, false, 21},
        {"10.25 % truncates", 10 * kPercent + kPercent / 4, false, 20},
        {"largest percent", INT32_MAX, false, 20},
    };
    for (const EnvelopeCase& c : cases)
        EXPECT_EQ(ZnEnvelopeValue(points, c.percent, c.stepped), c.expected) << c.name;
}

TEST(ZnEnvelopeValue, FallingSegmentAndNullPoints)
{
    int32_t points[101] = {};
    points[0] = 100 << 16;
    points[1] = 0;
    // The slope is negative here: halfway from 100 to 0 is 50.
    EXPECT_EQ(ZnEnvelopeValue(points, kPercent / 2), 50);
    EXPECT_EQ(ZnEnvelopeValue(nullptr, kPercent), 0);
}

} // namespace
