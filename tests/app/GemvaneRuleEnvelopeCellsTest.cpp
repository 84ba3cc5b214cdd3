// The rule and envelope cells in a real table on the virtual display: bars,
// labels and note lights of the rule cell and its mouse edits through real
// X input; the envelope cell's operations over fresh cells, its keys, its
// freehand drawing and its play-position line.
#include <cmath>

#include "composer/runtime/NoteEventFeedback.h"
#include "editor/cells/ParameterCell_Envelope.h"
#include "editor/cells/ParameterCell_Rule.h"
#include "tests/app/GemvaneCellWindow.h"

namespace gemvane_rule_envelope_test
{
using namespace gemvane_cell_window;

// Each test takes the live rule cell out of the table and compares up to three views of one value:
// the number in the parameter instance, the cell's own accessors and the pixels of a snapshot. A
// cell that stores a weight but paints it wrongly therefore still fails.
class RuleCellTest : public CellWindowTest
{
protected:
    // Gives null when column 1 of the first row holds another kind of cell, because Cell casts
    // dynamically. Callers assert on the result before using it, and fetch the cell again after
    // switching the table to another type.
    ParameterCell_Rule* Rule(const char* type)
    {
        Show(type, "");
        return Cell<ParameterCell_Rule>(1, 0);
    }
};

TEST_F(RuleCellTest, EachRuleShowsItsElementsWithTheirLabels)
{
    // The position of a label in its list is the element index used by GetLabel, GetElementSpan
    // and GetRuleElement, so the order matters as much as the texts.
    struct Case
    {
        const char* type;
        std::vector<const char*> labels;
    } cases[] = {
        {"Rhythm Rule", {"1", "1/2.", "1/2", "1/4.", "1/4", "1/8.", "1/8", "Tr", "1/16"}},
        {"Next Note Rule", {"0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9", "+10", "+11"}},
        {"Harmony Rule", {"Ove", "m2", "M2", "m3", "M3", "4", "b5", "5", "m6", "M6", "m7", "M7"}},
        {"Scale Rule", {"Ove", "m2", "M2", "m3", "M3", "4", "b5", "5", "m6", "M6", "m7", "M7"}},
    };
    for (const Case& c : cases)
    {
        ParameterCell_Rule* cell = Rule(c.type);
        ASSERT_NE(nullptr, cell) << c.type;
        // This has to stop the test rather than just report: the next loop indexes the labels by
        // the cell's own count and would read past the list if the cell had more elements.
        ASSERT_EQ(static_cast<int>(c.labels.size()), cell->GetElementCount()) << c.type;
        for (int i = 0; i < cell->GetElementCount(); ++i) EXPECT_STREQ(c.labels[i], cell->GetLabel(i)) << c.type;
        const juce::Image image = Snap(*cell, (std::string("rule_") + c.type).c_str());
        Gemvane_File_ParameterInstance* value = cell->GetParameterInstance();
        for (int i = 0; i < cell->GetElementCount(); ++i)
        {
            int x0 = 0, x1 = 0;
            // The span gives the left and right x of the element. Sampling half way between them
            // keeps the pixel off the borders of the column.
            cell->GetElementSpan(i, x0, x1);
            // A bar is (1 - weight) x height below the top; low weights round to a pixel or none.
            const double weight = value->GetRuleElement(i);
            // Bars stand on the bottom edge, so the last row but one tells whether there is a bar
            // at all. In a cell 50 pixels high a weight of 0.2 starts at y = 40, which puts row 48
            // inside the bar. Weights between 0 and 0.2 are left unchecked because of the
            // rounding.
            const juce::uint32 bottom = image.getPixelAt((x0 + x1) / 2, image.getHeight() - 2).getARGB();
            if (weight == 0.0) { EXPECT_EQ(ParameterCell_Rule::kBackground, bottom) << c.type << " " << i; }
            if (weight >= 0.2) { EXPECT_EQ(ParameterCell_Rule::kBar, bottom) << c.type << " " << i; }
        }
    }
}

TEST_F(RuleCellTest, AClickSetsTheElementUnderItAndADragKeepsThatElement)
{
    ParameterCell_Rule* cell = Rule("Harmony Rule");
    ASSERT_NE(nullptr, cell);
    Gemvane_File_ParameterInstance* value = cell->GetParameterInstance();
    int x0 = 0, x1 = 0;
    cell->GetElementSpan(3, x0, x1);
    const int mid = (x0 + x1) / 2;
    KxUndoManager& undo = Document()->GetUndoManager();
    undo.Clear();

    // The top row of the cell stands for the weight 1.0, and the bottom for 0.0.
    ASSERT_TRUE(ClickAt(*cell, mid, 0));
    // The wait only gives the click time to arrive. Its result is not used, since after a timeout
    // the check below fails and prints the weight actually found.
    PumpUntil([&] { return value->GetRuleElement(3) == 1.0; });
    EXPECT_DOUBLE_EQ(1.0, value->GetRuleElement(3));
    const juce::Image image = Snap(*cell, "rule_click_top");
    // CountColour compares exact ARGB values, so the blended edge pixels of the text do not count.
    // That is why a handful of pure blue pixels is enough.
    EXPECT_GT(CountColour(image, {x0 + 2, 0, x1 - x0 - 4, 14}, ParameterCell_Rule::kPercent), 5) << "100% in blue";
    // The bar fills the element's column from its top; its two texts cover
    // some of it (a bar of half the height fills at most half).
    const juce::Rectangle<int> column(x0 + 1, 0, x1 - x0 - 1, cell->getHeight());
    // Multiplying before dividing keeps the integer arithmetic exact enough: a column of 20 by 100
    // pixels asks for more than 2000 * 6 / 10 = 1200 bar pixels.
    EXPECT_GT(CountColour(image, column, ParameterCell_Rule::kBar), column.getWidth() * column.getHeight() * 6 / 10)
        << "a full bar";

    // Taken after the click and before the drag, so that any change in the other eleven elements
    // can only come from the drag.
    std::vector<double> before;
    for (int i = 0; i < 12; ++i) before.push_back(value->GetRuleElement(i));
    const int count = undo.Count();
    // The press lands in element 3, and the path then crosses its neighbours to the right edge and
    // leaves the cell 30 pixels below the bottom. JUCE keeps sending a drag to the component that
    // was pressed, so the last point still arrives and has to be limited to 0.0.
    ASSERT_TRUE(DragThrough(*cell, {{mid, 20}, {mid + 60, 30}, {cell->getWidth() - 5, 40}, {cell->getWidth() - 5, cell->getHeight() + 30}}));
    for (int i = 0; i < 12; ++i)
    {
        if (i != 3) { EXPECT_DOUBLE_EQ(before[i], value->GetRuleElement(i)) << i; }
    }
    EXPECT_DOUBLE_EQ(0.0, value->GetRuleElement(3)) << "dragged below the cell";
    // One press and three moves make at least four events. It is a lower bound because more mouse
    // events than these may reach the cell.
    EXPECT_GE(undo.Count() - count, 4) << "one entry per mouse event";
    EXPECT_STREQ("Set Value", undo.GetUndoName().GetText());
}

TEST_F(RuleCellTest, ANarrowCellDrawsOnePixelElements)
{
    ParameterCell_Rule* cell = Rule("Scale Rule");
    ASSERT_NE(nullptr, cell);
    // Twelve elements do not fit into 5 pixels. Each still gets a width of one pixel at x = its
    // index, so elements 5 to 11 lie beyond the right edge and no span is empty or reversed.
    cell->setSize(5, cell->getHeight());
    for (int i = 0; i < 12; ++i)
    {
        int x0 = 0, x1 = 0;
        cell->GetElementSpan(i, x0, x1);
        EXPECT_EQ(i, x0);
        EXPECT_EQ(1, x1 - x0);
    }
    // Nothing is compared here; the snapshot makes the cell paint at this width.
    Snap(*cell, "rule_narrow");
}

TEST_F(RuleCellTest, SoundingNotesLightTheirElementsAndANoteOffOnlyItsOwn)
{
    ParameterCell_Rule* cell = Rule("Harmony Rule");
    ASSERT_NE(nullptr, cell);
    NoteEventFeedback a, b;
    a.harmonyRule = b.harmonyRule = Instance(3, 1);
    a.sounding = b.sounding = 1;
    a.voiceType = b.voiceType = 2;
    // The index of a chord flag is the index of the element it lights. The two notes together must
    // light 0, 4 and 7, so the second feedback adds to the first and does not replace it.
    a.chordFlags[0] = a.chordFlags[4] = 1;
    b.chordFlags[7] = 1;
    cell->OnNoteFeedback(&a);
    cell->OnNoteFeedback(&b);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(i == 0 || i == 4 || i == 7, cell->IsLit(i)) << i;
    int x0 = 0, x1 = 0;
    cell->GetElementSpan(7, x0, x1);
    EXPECT_EQ(0xFF4EC0EDu, Snap(*cell, "rule_lit").getPixelAt((x0 + x1) / 2, cell->getHeight() - 2).getARGB());
    // The same object reports the note off, with its flags for 0 and 4 still set. The cell has to
    // go by the sounding state, and must keep 7 lit because the other note still holds it.
    a.sounding = 0;
    cell->OnNoteFeedback(&a);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(i == 7, cell->IsLit(i)) << i;
    // An index from outside the elements lights nothing; the stop clears all.
    Show("Rhythm Rule", "");
    ParameterCell_Rule* rhythm = Cell<ParameterCell_Rule>(1, 0);
    NoteEventFeedback odd;
    odd.sounding = 1;
    // The rhythm rule has nine elements, 0 to 8, so 40 is out of range. The same note then moves
    // to 2, which shows that the bad index did not upset the lights that follow.
    odd.rhythmIndex = 40;
    rhythm->OnNoteFeedback(&odd);
    odd.rhythmIndex = 2;
    rhythm->OnNoteFeedback(&odd);
    EXPECT_TRUE(rhythm->IsLit(2));
    // A null feedback stands for the stop; no separate note off for the sounding note is needed.
    rhythm->OnNoteFeedback(nullptr);
    EXPECT_FALSE(rhythm->IsLit(2));
}

// The tests work in two ways. Those that call operations directly use a separate cell from Fresh
// with a known size and level, while those with real keys and mouse use the table's own cell in
// column 2, which has the focus and the place on screen.
class EnvelopeCellTest : public CellWindowTest
{
protected:
    // A new cell over a voice's velocity envelope, all points at the level.
    std::unique_ptr<ParameterCell_Envelope> Fresh(const char* text = "0-100%=64")
    {
        Show("Voice", "Env - Velocity");
        ComponentCell* record = m_table->GetCell(2, 0);
        // The text form sets a range of points at once: "0-100%=64" puts all 101 points at 64.
        // Going through the document makes undo entries, so the undo list is cleared next and a
        // test counts only its own steps.
        Document()->SetParameterValueWithUndo(record->GetParameterInstance(), text, 2);
        Document()->GetUndoManager().Clear();
        auto cell = std::make_unique<ParameterCell_Envelope>(record);
        cell->SetCell(record);
        // The size makes the numbers easy to follow. At 127 pixels high one pixel is one level, so
        // a single step up takes 64 to 65; at 200 pixels wide one percent is two pixels.
        cell->setSize(200, 127);
        return cell;
    }
    double P(ParameterCell_Envelope& cell, int i) { return cell.GetParameterInstance()->GetEnvelopePoint(i); }
};

TEST_F(EnvelopeCellTest, OperationsOverTheWholeEnvelope)
{
    // Levels run from 0 to 127 and points from 0 to 100. Inverting 100 gives 127 - 100 = 27. The
    // rows that step up from 127 and down from 0 check that a step stops at the limit.
    struct Case
    {
        int operation;
        const char* start;
        int point;
        double expected;
    } cases[] = {
        {ParameterCell_Envelope::kRampUp, "0-100%=64", 0, 0.0},
        {ParameterCell_Envelope::kRampUp, "0-100%=64", 100, 127.0},
        {ParameterCell_Envelope::kRampDown, "0-100%=64", 0, 127.0},
        {ParameterCell_Envelope::kNormalCurveUp, "0-100%=64", 50, 127.0},
        {ParameterCell_Envelope::kNormalCurveUp, "0-100%=64", 0, 0.0},
        {ParameterCell_Envelope::kNormalCurveUp, "0-100%=64", 100, 0.0},
        {ParameterCell_Envelope::kNormalCurveDown, "0-100%=64", 50, 0.0},
        {ParameterCell_Envelope::kCurveRampUp, "0-100%=64", 100, 127.0},
        {ParameterCell_Envelope::kCurveRampDown, "0-100%=64", 0, 127.0},
        {ParameterCell_Envelope::kCurveRampDown, "0-100%=64", 100, 0.0},
        {ParameterCell_Envelope::kMinimum, "0-100%=64", 40, 0.0},
        {ParameterCell_Envelope::kMaximum, "0-100%=64", 40, 127.0},
        {ParameterCell_Envelope::kZeroDb, "0-100%=64", 40, 90.0},
        {ParameterCell_Envelope::kCenter, "0-100%=0", 40, 64.0},
        {ParameterCell_Envelope::kUp, "0-100%=127", 40, 127.0},
        {ParameterCell_Envelope::kDown, "0-100%=0", 40, 0.0},
        {ParameterCell_Envelope::kUp, "0-100%=64", 40, 65.0},
        {ParameterCell_Envelope::kInvert, "0-100%=100", 40, 27.0},
    };
    for (const Case& c : cases)
    {
        // A new cell and a reset envelope for each row, so no selection, last operation or level
        // carries over from the row before.
        auto cell = Fresh(c.start);
        cell->SetSelection(0.0f, 100.0f);
        // ApplyOperation takes no argument: it runs the operation set last over the current
        // selection, so both must be set before it.
        cell->SetLastOperation(c.operation);
        cell->ApplyOperation();
        EXPECT_NEAR(c.expected, P(*cell, c.point), 0.01) << c.operation << " at " << c.point;
    }
}

TEST_F(EnvelopeCellTest, EveryChangedPointIsOneUndoStepAndANarrowSelectionChangesNothing)
{
    auto cell = Fresh();
    // No whole percent lies between 10.2 and 10.8, so there is no point to change and no undo
    // entry may appear.
    cell->SetSelection(10.2f, 10.8f);
    cell->SetLastOperation(ParameterCell_Envelope::kRampUp);
    cell->ApplyOperation();
    EXPECT_EQ(0, Document()->GetUndoManager().Count());
    EXPECT_NEAR(64.0, P(*cell, 10), 0.01);
    cell->SetSelection(-20.0f, 150.0f);
    // Still the ramp set above. The selection is cut to 0 to 100, which holds 101 points, and each
    // makes its own undo entry.
    cell->ApplyOperation();
    EXPECT_EQ(101, Document()->GetUndoManager().Count()) << "the selection is limited to the envelope";
    EXPECT_STREQ("Set Velocity", Document()->GetUndoManager().GetUndoName().GetText());
}

TEST_F(EnvelopeCellTest, RandomIsSeededPerCellAndDrawsAgainEachTime)
{
    auto a = Fresh();
    a->SetRandomSeed(12345);
    a->SetSelection(0.0f, 100.0f);
    a->SetLastOperation(ParameterCell_Envelope::kRandom);
    a->ApplyOperation();
    std::vector<double> first;
    for (int i = 0; i <= 100; ++i) first.push_back(P(*a, i));
    // The generator is not seeded again, so it runs on from where the first draw ended. Single
    // points may still land on the same value, hence the small allowance.
    a->ApplyOperation();
    int same = 0;
    for (int i = 0; i <= 100; ++i) same += P(*a, i) == first[static_cast<size_t>(i)] ? 1 : 0;
    EXPECT_LT(same, 5) << "a second Random differs";
    // Fresh sets the shared envelope back to 64 everywhere, so equal values below come from the
    // new draw and are not left over from the first cell.
    auto b = Fresh();
    b->SetRandomSeed(12345);
    b->SetSelection(0.0f, 100.0f);
    b->SetLastOperation(ParameterCell_Envelope::kRandom);
    b->ApplyOperation();
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(first[static_cast<size_t>(i)], P(*b, i)) << "the same seed, the same draw";
}

TEST_F(EnvelopeCellTest, KeysToggleTheModeAndCtrlArrowsNudgeTheWholeEnvelope)
{
    Show("Voice", "Env - Velocity");
    auto* cell = Cell<ParameterCell_Envelope>(2, 0);
    ASSERT_NE(nullptr, cell);
    Gemvane_File_ParameterInstance* value = cell->GetParameterInstance();
    ASSERT_TRUE(ClickAt(*Cell<juce::Component>(0, 0), 5, 5));
    m_table->SelectCell(2, 0);
    Pump(50);
    // Without the focus the keys would go elsewhere and each wait below would run to its full
    // time, so the test stops here.
    ASSERT_TRUE(cell->hasKeyboardFocus(false));
    EXPECT_TRUE(cell->IsFreehand());
    // A loaded display hands the keys over late: each is waited for, with a bound.
    ASSERT_TRUE(Keys({"space"}));
    PumpUntil([&] { return !cell->IsFreehand(); });
    EXPECT_FALSE(cell->IsFreehand()) << "Space right after creation";
    EXPECT_EQ(0.0f, cell->GetSelectionStart());
    EXPECT_EQ(100.0f, cell->GetSelectionEnd());
    ASSERT_TRUE(Keys({"space"}));
    PumpUntil([&] { return cell->IsFreehand(); });
    EXPECT_TRUE(cell->IsFreehand());

    const double before = value->GetEnvelopePoint(30);
    // One step is the height of one pixel in levels: in a cell 100 pixels high it is 1.27. The
    // value read at point 30 also serves for point 100, which relies on the envelope being flat at
    // the start.
    const double raised = before + 127.0 / cell->getHeight();
    ASSERT_TRUE(Keys({"ctrl+Up"}));
    PumpUntil([&] { return std::abs(raised - value->GetEnvelopePoint(100)) <= 0.01; });
    EXPECT_NEAR(raised, value->GetEnvelopePoint(30), 0.01);
    EXPECT_NEAR(raised, value->GetEnvelopePoint(100), 0.01);
    EXPECT_TRUE(cell->IsFreehand()) << "back in freehand";
    EXPECT_EQ(ParameterCell_Envelope::kFreehand, cell->GetLastOperation());
    ASSERT_TRUE(Keys({"ctrl+Down"}));
    // The tolerance is doubled because the way up and the way down may each be off by 0.01.
    PumpUntil([&] { return std::abs(before - value->GetEnvelopePoint(30)) <= 0.02; });
    EXPECT_NEAR(before, value->GetEnvelopePoint(30), 0.02);
}

TEST_F(EnvelopeCellTest, FreehandDrawingFollowsTheMouseAndTheMenuAppliesShapes)
{
    Show("Voice", "Env - Velocity");
    auto* cell = Cell<ParameterCell_Envelope>(2, 0);
    ASSERT_NE(nullptr, cell);
    Gemvane_File_ParameterInstance* value = cell->GetParameterInstance();
    const int w = cell->getWidth();
    const int h = cell->getHeight();
    // A drag along the top edge from 10 % to 50 % sets those points to 127.
    ASSERT_TRUE(DragThrough(*cell, {{w / 10, 0}, {w / 4, 0}, {w / 2, 0}}));
    PumpUntil([&] { return std::abs(127.0 - value->GetEnvelopePoint(40)) <= 0.01; });
    // The mouse stops at 10, 25 and 50 percent only. Points 20 and 40 lie between the stops, so
    // these checks also need the cell to fill in what the mouse jumped over.
    EXPECT_NEAR(127.0, value->GetEnvelopePoint(20), 0.01);
    EXPECT_NEAR(127.0, value->GetEnvelopePoint(40), 0.01);
    EXPECT_NEAR(64.0, value->GetEnvelopePoint(80), 0.01);
    const juce::Image drawn = Snap(*cell, "envelope_freehand");
    // Row 3 is just under the top edge. The drawn part at 30 percent shows the curve there, while
    // at 80 percent the level is still 64, about half way down, and leaves the background.
    EXPECT_EQ(ParameterCell_Envelope::kCurve, drawn.getPixelAt(w * 3 / 10, 3).getARGB());
    EXPECT_EQ(ParameterCell_Envelope::kBackground, drawn.getPixelAt(w * 8 / 10, 3).getARGB());

    // The menu: select all, then Ramp Down.
    EXPECT_EQ(17, cell->BuildMenu().getNumItems()) << "separators are not counted";
    // Selecting all leaves freehand mode and sets the range that Ramp Down then works on, so the
    // two picks must come in this order.
    ASSERT_TRUE(PickFromMenu(*cell, w / 2, h / 2, "Select All"));
    // A loaded display delivers the click late: waited for, with a bound.
    PumpUntil([&] { return !cell->IsFreehand(); });
    EXPECT_FALSE(cell->IsFreehand());
    ASSERT_TRUE(PickFromMenu(*cell, w / 2, h / 2, "Ramp Down"));
    PumpUntil([&] { return value->GetEnvelopePoint(100) < 0.01; });
    Pump(100);
    EXPECT_NEAR(127.0, value->GetEnvelopePoint(0), 0.01);
    EXPECT_NEAR(0.0, value->GetEnvelopePoint(100), 0.01);
    const juce::Image ramp = Snap(*cell, "envelope_selected_ramp");
    EXPECT_GT(CountColour(ramp, ramp.getBounds(), ParameterCell_Envelope::kSelectedCurve), 100);
    EXPECT_GT(CountColour(ramp, ramp.getBounds(), ParameterCell_Envelope::kSelectionBand), 100);

    // A selecting drag leftwards past its start moves the start; the band stays ordered.
    ASSERT_TRUE(DragThrough(*cell, {{w / 2, h / 2}, {w / 2 + 20, h / 2}, {w / 5, h / 2}}));
    // The start was 0 after Select All, so the old selection cannot satisfy this wait. A fifth of
    // the width is 20 percent, with one percent allowed for pixel rounding.
    PumpUntil([&] { return std::abs(cell->GetSelectionStart() - 20.0) <= 1.0; });
    EXPECT_LT(cell->GetSelectionStart(), cell->GetSelectionEnd());
    EXPECT_NEAR(20.0, cell->GetSelectionStart(), 1.0);
}

TEST_F(EnvelopeCellTest, ThePlayLineMovesOnlyOnAWholePercentChange)
{
    auto cell = Fresh();
    m_table->getParentComponent()->addAndMakeVisible(*cell);
    cell->setBounds(0, 0, 200, 60);
    cell->SetPlayPosition(30);
    juce::Image image = Snap(*cell, "envelope_play_line");
    // With 200 pixels for 100 percent, position 30 is drawn at x = 60 and 31 at x = 62. The pixel
    // at 62 is background first and line afterwards.
    EXPECT_EQ(ParameterCell_Envelope::kPlayLine, image.getPixelAt(60, 10).getARGB());
    EXPECT_EQ(ParameterCell_Envelope::kBackground, image.getPixelAt(62, 10).getARGB());
    cell->SetPlayPosition(31);
    image = Snap(*cell, "envelope_play_line_moved");
    EXPECT_EQ(ParameterCell_Envelope::kPlayLine, image.getPixelAt(62, 10).getARGB());
    EXPECT_EQ(31, cell->GetPlayPosition());
    m_table->SetEnvelopePosition(31);
    // The test owns the cell and the window only refers to it, so it is taken out before the
    // pointer goes out of scope.
    m_table->getParentComponent()->removeChildComponent(cell.get());
}
}  // namespace gemvane_rule_envelope_test
