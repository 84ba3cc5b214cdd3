// The network editor's view arithmetic: where unit boxes stand for a view
// size and unit count, and the gain and scale knobs' values and labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound_dialogs/fxm/VosFxmView.h"
#include "tests/sound_dialogs/fxm/FxmTestSupport.h"

// Checks plain arithmetic, with no window open. Table rows go through VosFxmLayoutBoxes and are
// compared as whole lists of boxes, while the scaling and knob functions are called directly. The
// last test carries knob values on through an editor model into the written network text. The
// stream operator makes a failed comparison print boxes as {x,y wxh} instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const VosFxmBox& b)
{
    return os << "{" << b.x << "," << b.y << " " << b.w << "x" << b.h << "}";
}

using fxmtest::FxmTest;

namespace {

struct BoxCase
{
    const char* name;
    int32_t viewW, viewH, boxW, boxH;
    // One entry per unit: 0 puts its box in the upper half of the view, 1 in the lower half.
    std::vector<int32_t> controlRate;
    std::vector<VosFxmBox> expected;
};

class FxmBoxes : public ::testing::TestWithParam<BoxCase>
{
};

} // namespace

TEST_P(FxmBoxes, Case)
{
    const BoxCase& c = GetParam();
    EXPECT_EQ(c.expected, VosFxmLayoutBoxes(c.viewW, c.viewH, c.boxW, c.boxH, c.controlRate)) << c.name;
}

// The expected numbers fit a margin of 10 at each side. In the second case the step is (600 - 20)
// / 3 = 193, so the first box starts at 10 + (193 - 64) / 2 = 74, and its top is (200 - 64) / 2 =
// 68.
INSTANTIATE_TEST_SUITE_P(
    Views, FxmBoxes,
    ::testing::Values(
        BoxCase{"no units", 600, 400, 64, 64, {}, {}},
        BoxCase{"audio above, control below", 600, 400, 64, 64, {0, 1, 0},
                {{74, 68, 64, 64}, {267, 268, 64, 64}, {460, 68, 64, 64}}},
        BoxCase{"boxes narrower than their step", 300, 200, 64, 48, {0, 0, 0, 0, 0, 0},
                {{15, 26, 36, 48}, {61, 26, 36, 48}, {107, 26, 36, 48}, {153, 26, 36, 48}, {199, 26, 36, 48},
                 {245, 26, 36, 48}}},
        BoxCase{"never narrower than 10, never above the view", 100, 100, 64, 64, std::vector<int32_t>(3, 0),
                {{15, 2, 16, 46}, {41, 2, 16, 46}, {67, 2, 16, 46}}},
        BoxCase{"a box taller than half the view keeps its proportions", 640, 100, 120, 60, {0, 1},
                {{119, 2, 92, 46}, {429, 52, 92, 46}}},
        BoxCase{"steps of 4 give boxes of 10", 100, 100, 64, 64, std::vector<int32_t>(20, 1),
                [] {
                    std::vector<VosFxmBox> boxes;
                    // With 20 units the step is (100 - 20) / 20 = 4, less than the minimum width
                    // of 10, so neighbouring boxes overlap and the first starts at 10 + (4 - 10) /
                    // 2 = 7.
                    for (int32_t k = 0; k < 20; ++k)
                        boxes.push_back({7 + 4 * k, 75 + 23 - 46, 10, 46});
                    return boxes;
                }()},
        BoxCase{"integer division throughout", 640, 301, 50, 33, {1}, {{295, 208, 50, 33}}}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return "case" + std::to_string(info.index); });

TEST(FxmView, BoxSizeFollowsTheDialogSize)
{
    int32_t w = 0, h = 0;
    // Half the reference size halves the box: 64 * 320 / 640 = 32 and 48 * 460 / 920 = 24.
    VosFxmScaleBox(64, 48, 320, 460, 640, 920, &w, &h);
    EXPECT_EQ(32, w);
    EXPECT_EQ(24, h);
    // A reference size of 0 cannot be divided by, so the box keeps its own size.
    VosFxmScaleBox(64, 48, 1000, 1000, 0, 0, &w, &h);
    EXPECT_EQ(64, w);
    EXPECT_EQ(48, h);
}

TEST(FxmView, KnobValuesAndLabels)
{
    struct Row
    {
        int32_t position, value;
        const char* label;
    };
    // Position 2000 is the centre and 1000 positions make 1.0. One position either side gives
    // 16777 and -16777, so the scale is symmetrical.
    const Row rows[] = {
        {2000, 0, "0.000"},        {4000, 2 * fxmtest::kOne, "2.000"}, {0, -2 * fxmtest::kOne, "-2.000"},
        {2001, 16777, "0.001"},    {1999, -16777, "-0.001"},           {3000, fxmtest::kOne, "1.000"},
        {2500, fxmtest::kOne / 2, "0.500"},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(r.value, VosFxmKnobToValue(r.position)) << r.position;
        EXPECT_EQ(r.label, VosFxmKnobLabel(r.value)) << r.position;
    }
    // Values beyond the knob's range stop at its ends instead of overflowing.
    EXPECT_EQ(4000, VosFxmValueToKnob(INT32_MAX));
    EXPECT_EQ(0, VosFxmValueToKnob(INT32_MIN));
}

TEST(FxmView, EveryKnobPositionComesBackFromItsValue)
{
    // Setting the knob from a stored value must not shift it. The <= takes in the far end too.
    for (int32_t p = 0; p <= kVosFxmKnobPositions; ++p)
        ASSERT_EQ(p, VosFxmValueToKnob(VosFxmKnobToValue(p))) << p;
}

TEST_F(FxmTest, KnobEndsAreWrittenAsTheNetworkTextWritesThem)
{
    VosFxmEditorModel model;
    ASSERT_EQ(kVosFxmEditDone, model.InsertUnit(-1, "j"));
    for (int32_t position : {4000, 2000, 0})
        model.GetUnit(0)->inputs.push_back({0, 0, 0, 0, VosFxmKnobToValue(position), 0});
    // The network text drops trailing zeros but keeps the point, so 2.0 is "2." here and "2.000"
    // on the knob's label.
    EXPECT_EQ("<fxm><unit t=\"j\" i=\"0,2.;0,0.;0,-2.\"/></fxm>\n", Written(model));
}
