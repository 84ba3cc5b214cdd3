/*
 * Checks the rule editor, which shows a text of weights as one bar per column and turns presses
 * and drags into a new text. The text is read into fixed-point weights in which 0x1000000 stands
 * for 1.0. After an edit the gadget writes the weights of all columns back as one text, keeps it
 * as its own and hands it to the observer; a text set by code is kept as given and not reported.
 * The rule kind decides how many columns there are and what their labels say.
 */
#include "editor/gadgets/KxGadget_GemvaneRuleEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/gadgets/IGemvaneRuleParameterChanged_Observer.h"
#include "tests/toolkit/gadgets/controls/ControlTestSupport.h"

namespace
{
// The largest weight is .127, not 1. Weights are shown relative to the largest, so .127 reads as
// 100% and .063 as .063 / .127, about 49.6%.
const char kDefaultScale[] = ".127 0 .063 0 .127 .063 0 .127 0 .063 0 .063";

struct RuleTexts : IGemvaneRuleParameterChanged_Observer
{
    void OnRuleParameterChanged(const KxString& text) override { texts.push_back(text.GetText()); }
    std::vector<std::string> texts;
};

class RuleEditorGadgetTest : public ControlFixture
{
protected:
    KxGadget_GemvaneRuleEditor* Make(int32_t kind, const char* text, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        KxGadgetParams_GemvaneRuleEditor p;
        p.parent = root;
        p.text = text;
        p.x = x, p.y = y, p.width = w, p.height = h;
        p.fontSize = 20;
        p.ruleKind = kind;
        KxGadget_GemvaneRuleEditor* g = KxGadget_GemvaneRuleEditor::Create(surface, &p);
        // The observer is attached after Create, which may answer null; the tests check the
        // returned pointer themselves.
        if (g) g->SetObserver(&observer);
        return g;
    }
    void PaintOnce(KxWidget* g)
    {
        KxGraphicsContext ctx(nullptr, surface, 640, 480);
        // Drops the calls recorded earlier, so the indices used by the tests count from the
        // background of this paint.
        surface->Clear();
        g->Paint(&ctx);
    }
    // The texts painted with a font, in order.
    static std::vector<std::string> Texts(KxFont* font)
    {
        std::vector<std::string> out;
        for (const FakeFont::Draw& d : static_cast<FakeFont*>(font)->draws) out.push_back(d.text);
        return out;
    }
    RuleTexts observer;
};

// Kind 8 has nine columns and the other kinds tried here have twelve. Kind 3 gets the same first
// and last labels as 5 and 7.
TEST_F(RuleEditorGadgetTest, LabelsFollowTheRuleKind)
{
    struct Case
    {
        int32_t kind, columns;
        const char *first, *last;
    } cases[] = {{5, 12, "Ove", "M7"}, {6, 12, "0", "+11"}, {7, 12, "Ove", "M7"}, {8, 9, "1", "1/16"}, {3, 12, "Ove", "M7"}};
    for (const Case& c : cases)
    {
        KxGadget_GemvaneRuleEditor* g = Make(c.kind, "", 0, 0, 240, 100);
        ASSERT_NE(nullptr, g);
        EXPECT_EQ(c.columns, g->GetColumnCount()) << c.kind;
        EXPECT_STREQ(c.first, g->GetColumnLabel(0)) << c.kind;
        EXPECT_STREQ(c.last, g->GetColumnLabel(c.columns - 1)) << c.kind;
        EXPECT_EQ(16, g->GetKind());
        root->RemoveChild(g);
        g->Release();
    }
}

TEST_F(RuleEditorGadgetTest, DefaultScaleShowsFullAndHalfBarsAndPaintsThem)
{
    KxGadget_GemvaneRuleEditor* g = Make(7, kDefaultScale, 0, 0, 600, 100);
    ASSERT_NE(nullptr, g);
    EXPECT_STREQ(kDefaultScale, g->GetText()) << "the text is kept unchanged";
    // Percentages are cut off, not rounded: 49.6 shows as 49%.
    const std::vector<std::string> expected = {"100%", "0%",   "49%", "0%", "100%", "49%",
                                               "0%",   "100%", "0%",  "49%", "0%",  "49%"};
    PaintOnce(g);
    EXPECT_EQ(expected, Texts(g->GetSmallFont()));
    const std::vector<std::string> labels = {"Ove", "m2", "M2", "m3", "M3", "4", "b5", "5", "m6", "M6", "m7", "M7"};
    EXPECT_EQ(labels, Texts(g->GetNormalFont()));
    // Background, then per column a bar filled from its top, its outline and the separator.
    const std::vector<DrawCall> fills = surface->Calls("fillrect");
    // One background and twelve bars, so column n is fills[n + 1]. Columns are 600 / 12 = 50
    // pixels wide.
    ASSERT_EQ(13u, fills.size());
    EXPECT_EQ((std::vector<int64_t>{0, 0, 600, 100}), fills[0].v);
    EXPECT_EQ(0xEEEEEEu, fills[0].colour);
    EXPECT_EQ((std::vector<int64_t>{0, 0, 50, 100}), fills[1].v) << "100 % fills the column";
    EXPECT_EQ((std::vector<int64_t>{100, 50, 50, 50}), fills[3].v) << "49.6 % starts at trunc(100 x .504)";
    EXPECT_EQ(0xACB6B9u, fills[3].colour);
    const std::vector<DrawCall> lines = surface->Calls("line");
    ASSERT_EQ(12u, lines.size());
    EXPECT_EQ((std::vector<int64_t>{50, 0, 50, 99, 1}), lines[1].v);
    const std::vector<DrawCall> rects = surface->Calls("rect");
    // Twelve bar outlines and then the outline of the gadget itself, painted last; that is why the
    // focus colour is read from back().
    ASSERT_EQ(13u, rects.size());
    EXPECT_EQ(0x000000u, rects.back().colour) << "no focus: black outline";
    EXPECT_EQ((std::vector<int64_t>{0, 0, 600, 100, 1}), rects.back().v);
}

TEST_F(RuleEditorGadgetTest, OneEditReportsEveryWeightRescaled)
{
    KxGadget_GemvaneRuleEditor* g = Make(7, kDefaultScale, 100, 50, 240, 100);
    ASSERT_NE(nullptr, g);
    // Column 1 (x 20..39) pressed at a quarter from the top: 75 %.
    EXPECT_TRUE(Down(100 + 25, 50 + 25));
    ASSERT_EQ(1u, observer.texts.size());
    // The weights were already scaled by the largest when the text was read, so changing one
    // column rewrites the others as well: .127 comes back as 1 and .063 as .4961.
    EXPECT_EQ("1 .75 .4961 0 1 .4961 0 1 0 .4961 0 .4961", observer.texts[0]);
    EXPECT_EQ(observer.texts[0], g->GetText());
    EXPECT_EQ(1, g->GetCurrentColumn());
    EXPECT_EQ(surface->GetFocus(), g) << "a press takes the focus";
}

TEST_F(RuleEditorGadgetTest, PressAndDragEdgesClampTheWeight)
{
    KxGadget_GemvaneRuleEditor* g = Make(8, "", 0, 0, 180, 100);
    ASSERT_NE(nullptr, g);
    EXPECT_TRUE(Down(45, 0));  // column 2 of 9 (20 px each), top row
    EXPECT_EQ("0 0 1 0 0 0 0 0 0", observer.texts.back());
    EXPECT_TRUE(Drag(45, -40));
    EXPECT_EQ("0 0 1 0 0 0 0 0 0", observer.texts.back()) << "above the gadget stays full";
    // The drag stays with the column that was pressed. At x 150 the pointer is over column 7, but
    // column 2 is the one that changes.
    EXPECT_TRUE(Drag(150, 300));  // sideways and below: the pressed column goes to 0
    EXPECT_EQ("0 0 0 0 0 0 0 0 0", observer.texts.back());
    EXPECT_EQ(2, g->GetCurrentColumn());
    EXPECT_TRUE(Drag(150, 50));
    EXPECT_EQ("0 0 .5 0 0 0 0 0 0", observer.texts.back());
    EXPECT_TRUE(Up(150, 50));
    // The press and three drags, including the drag that left the weights as they were. The
    // release reports nothing.
    EXPECT_EQ(4u, observer.texts.size());
}

// Twelve columns do not fit in 5 pixels, so the column width is held at 1 pixel instead of 5 / 12.
// Presses inside the gadget then reach columns 0 to 4 only.
TEST_F(RuleEditorGadgetTest, NarrowGadgetChoosesOnlyTheColumnsItShows)
{
    KxGadget_GemvaneRuleEditor* g = Make(7, "", 0, 0, 5, 100);
    ASSERT_NE(nullptr, g);
    EXPECT_DOUBLE_EQ(1.0, g->ColumnWidth());
    for (int32_t x = 0; x < 5; ++x)
    {
        Down(x, 10);
        EXPECT_EQ(x, g->GetCurrentColumn());
    }
    // A press reaching the gadget beyond its edge still picks the last column.
    KxMouseEvent e;
    e.localX = 40;
    e.localY = 10;
    // Sent to the gadget directly, since x 40 lies outside its 5 pixels. Column 40 does not exist,
    // so the choice is held at the last one, 11.
    g->OnMouseDown(&e);
    EXPECT_EQ(11, g->GetCurrentColumn());
}

// A height of 0 leaves nothing to divide y by, and the weight must still end between 0 and
// 0x1000000, which is 1.0.
TEST_F(RuleEditorGadgetTest, ZeroSizedGadgetKeepsWeightsInRange)
{
    KxGadget_GemvaneRuleEditor* g = Make(7, "", 0, 0, 0, 0);
    ASSERT_NE(nullptr, g);
    for (int32_t y : {-5, 0, 5})
    {
        KxMouseEvent e;
        e.localX = 3;
        e.localY = y;
        g->OnMouseDown(&e);
        EXPECT_GE(g->GetWeight(g->GetCurrentColumn()), 0) << y;
        EXPECT_LE(g->GetWeight(g->GetCurrentColumn()), 0x1000000) << y;
    }
    PaintOnce(g);
}

TEST_F(RuleEditorGadgetTest, TextSetByCodeTellsNobody)
{
    KxGadget_GemvaneRuleEditor* g = Make(5, "", 0, 0, 240, 100);
    ASSERT_NE(nullptr, g);
    // Fourteen numbers for twelve columns. The last two are ignored, also when the largest is
    // looked for: the divisor is 2, not 9, so column 0 becomes 2 / 2 = 1.0 and column 1 becomes 1
    // / 2 = 0x800000.
    EXPECT_TRUE(g->SetText("2 1 0 -3 1 1 1 1 1 1 1 1 1 9"));
    EXPECT_EQ(0x1000000, g->GetWeight(0)) << "the largest above 1.0 becomes 1.0";
    EXPECT_EQ(0x800000, g->GetWeight(1));
    EXPECT_EQ(0, g->GetWeight(3)) << "negatives read as 0";
    // A null text is refused, and the text set before it stays, with its extra and negative
    // numbers unchanged.
    EXPECT_FALSE(g->SetText(nullptr));
    EXPECT_STREQ("2 1 0 -3 1 1 1 1 1 1 1 1 1 9", g->GetText());
    EXPECT_TRUE(observer.texts.empty());
}

TEST_F(RuleEditorGadgetTest, PropertyQueryAndFocusOutline)
{
    KxGadgetParams_GemvaneRuleEditor p;
    p.parent = root;
    p.colourFlags = KX_GADGET_C1;
    p.colour = 0x123456;
    p.width = 120, p.height = 60;
    p.fontSize = 18;
    p.c3 = 7, p.c4 = 8, p.style = 12;
    KxGadget_GemvaneRuleEditor* g = KxGadget_GemvaneRuleEditor::Create(surface, &p);
    ASSERT_NE(nullptr, g);
    // The ids are single bits. 4 and 64 both answer the font size, and 1 and 128 answer 0.
    struct Case
    {
        int32_t id, value;
    } cases[] = {{2, 0x123456}, {4, 18}, {64, 18}, {8, 7}, {16, 8}, {32, 12}, {1, 0}, {128, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.value, g->Query(c.id)) << c.id;
    EXPECT_EQ(0xFF0000u, g->GetFocusColour());
    // The press gives the gadget the focus, which turns its outline from black to the focus colour
    // in the next paint.
    Down(10, 10);
    PaintOnce(g);
    EXPECT_EQ(0xFF0000u, surface->Calls("rect").back().colour) << "focused: the focus colour";
    KxGadgetParams_GemvaneRuleEditor small;
    small.size = 8;
    EXPECT_EQ(nullptr, KxGadget_GemvaneRuleEditor::Create(surface, &small)) << "a record smaller than its form";
}
}  // namespace
