/*
 * Presses, drags and paints the envelope editor and checks what reaches the volume value of a
 * voice: points 0 to 100 run across the width, levels 0 to 127 from the bottom edge to the top.
 * The gadget writes straight into the fixture's document, so results are read back from the value,
 * the undo manager and the observer, and painting from the draw calls the surface recorded. Some
 * tests press through the surface, others hand events to the gadget itself to reach positions
 * outside its bounds.
 */
#include "editor/gadgets/KxGadget_GemvaneEnvelopeEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composer/document/Gemvane_File.h"
#include "editor/gadgets/IGemvaneEnvelopeParameterChanged_Observer.h"
#include "tests/toolkit/gadgets/controls/ControlTestSupport.h"

namespace
{
constexpr int32_t kEnvelopeGadgetVoiceObject = 7;
constexpr int32_t kEnvelopeGadgetVolumeId = 70;

// Keeps the pointers it is given, so a test can check that the very value under edit was reported.
struct EnvelopeCalls : IGemvaneEnvelopeParameterChanged_Observer
{
    void OnEnvelopeParameterChanged(Gemvane_File_ParameterInstance* value) override { values.push_back(value); }
    std::vector<Gemvane_File_ParameterInstance*> values;
};

class EnvelopeEditorGadgetTest : public ControlFixture
{
protected:
    EnvelopeEditorGadgetTest()
    {
        volume = doc.GetObjectOfType(kEnvelopeGadgetVoiceObject)->GetInstance(1)->GetParameterInstanceById(
            kEnvelopeGadgetVolumeId);
        // A flat envelope at 0, so a level above 0 in a test comes from the gadget or from a text
        // the test sets itself.
        volume->SetValue("0-100%=0");
    }
    KxGadget_GemvaneEnvelopeEditor* Make(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        KxGadgetParams_GemvaneEnvelopeEditor p;
        p.parent = root;
        p.value = volume;
        p.x = x, p.y = y, p.width = w, p.height = h;
        p.fontSize = 16;
        p.observer = &observer;
        return KxGadget_GemvaneEnvelopeEditor::Create(surface, &p);
    }
    int32_t UndoCount() { return doc.GetUndoManager().Count(); }

    Gemvane_File doc{nullptr};
    Gemvane_File_ParameterInstance* volume = nullptr;
    EnvelopeCalls observer;
};

TEST_F(EnvelopeEditorGadgetTest, PressAtTheCentreSetsPointFiftyWithOneUndoEntry)
{
    KxGadget_GemvaneEnvelopeEditor* g = Make(20, 10, 200, 100);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(17, g->GetKind());
    // Down takes surface coordinates, hence the gadget's own 20 and 10. Inside the gadget, 100 of
    // 200 pixels is point 50, and 50 of 100 down is half of 127, or 63.5.
    EXPECT_TRUE(Down(20 + 100, 10 + 50));
    EXPECT_DOUBLE_EQ(63.5, volume->GetEnvelopePoint(50));
    EXPECT_DOUBLE_EQ(0.0, volume->GetEnvelopePoint(49));
    EXPECT_DOUBLE_EQ(0.0, volume->GetEnvelopePoint(51));
    EXPECT_EQ(1, UndoCount());
    EXPECT_EQ(std::string("Set ") + volume->GetDisplayName(), doc.GetUndoManager().GetUndoName().GetText());
    EXPECT_EQ((std::vector<Gemvane_File_ParameterInstance*>{volume}), observer.values);
    EXPECT_EQ(surface->GetFocus(), g);
    doc.Undo();
    EXPECT_DOUBLE_EQ(0.0, volume->GetEnvelopePoint(50));
}

// One move event can jump across the whole width, so the gadget has to fill in the points between
// the last position and the new one, in both directions. Positions beyond the edges count as
// points 0 and 100.
TEST_F(EnvelopeEditorGadgetTest, OneDragAcrossTheWidthSetsEveryPointEitherWay)
{
    struct Case
    {
        int32_t from, to;
    } cases[] = {{0, 200}, {200, 0}, {-50, 400}};  // the right edge is x = width
    for (const Case& c : cases)
    {
        volume->SetValue("0-100%=0");
        // Without this the entries of the previous case would be added to the count checked below.
        doc.GetUndoManager().Clear();
        KxGadget_GemvaneEnvelopeEditor* g = Make(0, 0, 200, 100);
        ASSERT_NE(nullptr, g);
        KxMouseEvent e;
        e.localX = c.from;
        e.localY = -20;  // above: full level
        g->OnMouseDown(&e);
        e.localX = c.to;
        g->OnMouseMove(&e);
        for (int32_t i = 0; i <= 100; ++i) EXPECT_DOUBLE_EQ(127.0, volume->GetEnvelopePoint(i)) << c.from << " " << i;
        // The press set one point, the drag every point from one end to the other.
        EXPECT_EQ(1 + 101, UndoCount()) << c.from;
        root->RemoveChild(g);
        g->Release();
    }
}

TEST_F(EnvelopeEditorGadgetTest, LevelsAndPointsAreClamped)
{
    KxGadget_GemvaneEnvelopeEditor* g = Make(0, 0, 200, 100);
    ASSERT_NE(nullptr, g);
    // Points are cut off, not rounded: 199 x 100 / 200 is 99.5 and gives 99, so point 100 needs x
    // = 200. Levels fall as y grows: y 25 of 100 gives 127 x 0.75 = 95.25.
    struct Case
    {
        int32_t x, y, point;
        double level;
    } cases[] = {{-10, -10, 0, 127.0}, {0, 0, 0, 127.0}, {199, 100, 99, 0.0}, {500, 300, 100, 0.0}, {2, 25, 1, 95.25}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.point, g->PointAt(c.x)) << c.x;
        EXPECT_DOUBLE_EQ(c.level, g->LevelAt(c.y)) << c.y;
    }
}

// With no width or height there is nothing to divide a position by. Only the ranges are checked
// here, and that a press and a paint get through.
TEST_F(EnvelopeEditorGadgetTest, ZeroSizedGadgetStaysInRange)
{
    KxGadget_GemvaneEnvelopeEditor* g = Make(0, 0, 0, 0);
    ASSERT_NE(nullptr, g);
    for (int32_t v : {-7, 0, 7})
    {
        EXPECT_GE(g->PointAt(v), 0);
        EXPECT_LE(g->PointAt(v), 100);
        EXPECT_GE(g->LevelAt(v), 0.0);
        EXPECT_LE(g->LevelAt(v), 127.0);
        KxMouseEvent e;
        e.localX = v;
        e.localY = v;
        g->OnMouseDown(&e);
    }
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    g->Paint(&ctx);
}

TEST_F(EnvelopeEditorGadgetTest, PaintsOneBarPerPoint)
{
    volume->SetValue("0-49%=127 50-100%=0");
    KxGadget_GemvaneEnvelopeEditor* g = Make(0, 0, 202, 100);
    ASSERT_NE(nullptr, g);
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    surface->Clear();
    g->Paint(&ctx);
    const std::vector<DrawCall> fills = surface->Calls("fillrect");
    // The background and then 101 bars, as points 0 and 100 both have one. That puts point n at
    // fills[n + 1].
    ASSERT_EQ(102u, fills.size());
    EXPECT_EQ((std::vector<int64_t>{0, 0, 202, 100}), fills[0].v);
    EXPECT_EQ((std::vector<int64_t>{0, 0, 3, 100}), fills[1].v) << "bar width 202 / 100 + 1";
    EXPECT_EQ((std::vector<int64_t>{101, 100, 3, 0}), fills[51].v) << "point 50 at trunc(202 x 50 / 100), empty";
    EXPECT_EQ(0xACB6B9u, fills[51].colour);
    EXPECT_EQ(0x000000u, surface->Calls("rect").back().colour);
}

TEST_F(EnvelopeEditorGadgetTest, WithoutObserverOrValueNothingBreaks)
{
    KxGadgetParams_GemvaneEnvelopeEditor p;
    p.parent = root;
    p.width = 100, p.height = 100;
    KxGadget_GemvaneEnvelopeEditor* g = KxGadget_GemvaneEnvelopeEditor::Create(surface, &p);
    ASSERT_NE(nullptr, g);
    // With neither value nor observer the press is still taken; there is just nothing to write to.
    EXPECT_TRUE(Down(50, 50));
    EXPECT_FALSE(g->SetText("x")) << "the envelope gadget has no text";
    p.value = volume;
    // Placed to the right of the first gadget, so the press at x 250 lands on this one, halfway
    // across and at the top: point 50 at full level.
    p.x = 200;
    KxGadget_GemvaneEnvelopeEditor* h = KxGadget_GemvaneEnvelopeEditor::Create(surface, &p);
    ASSERT_NE(nullptr, h);
    EXPECT_TRUE(Down(250, 0));
    EXPECT_DOUBLE_EQ(127.0, volume->GetEnvelopePoint(50)) << "the document changes without an observer";
}
}  // namespace
