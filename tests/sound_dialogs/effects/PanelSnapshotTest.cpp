// Snapshots at 640 x 920 of the effects and voice-network panels over a
// playing stream node (line 3 sounding C4 and E4): written to the test's
// working folder; the checks look for the panel colour, the advice text, the
// line items and the activity row.
#include "tests/sound_dialogs/effects/PanelTestSupport.h"

namespace panel_snapshot_test
{
using namespace paneltest;

class PanelSnapshotTest : public PanelTest
{
protected:
    // The list row's rectangle in the window.
    juce::Rectangle<int> Row(const char* list, int32_t index) const
    {
        auto* l = VosGadget::AsList(G(list));
        KxPoint at = l->GetAbsolutePosition();
        return {at.x, at.y + l->GetItemTop(index), l->GetWidth(), l->GetItemHeight(index)};
    }
    int RowInk(const juce::Image& image, const char* list, int32_t index, int width) const
    {
        const juce::Rectangle<int> r = Row(list, index);
        return Ink(image, r.getX(), r.getY(), width, r.getHeight());
    }
};

TEST_F(PanelSnapshotTest, EffectsPanelWithAnActivityRow)
{
    ASSERT_NE(nullptr, MakeStream());
    const std::string text = "<effects a=\"1\">" + kAmp + "<fxline line=\"6\">" + kAmp + "</fxline></effects>";
    auto* p = OpenPanel<VosAppSylbrinDialog_Effects>("quenvar/sylbrin/effects", text.c_str());
    ASSERT_NE(nullptr, p);
    Render(4);
    p->ShowActivity();
    ASSERT_EQ("3:B:0,P:5: C4 E4", Item("linelist", 2));
    const juce::Image image = Snapshot("effects_panel.png");
    ASSERT_EQ(640, image.getWidth());
    ASSERT_EQ(920, image.getHeight());
    const juce::Colour panelColour = image.getPixelAt(630, 600);
    EXPECT_GT(int(panelColour.getBlue()) - int(panelColour.getGreen()), 40) << "the panel's violet";
    EXPECT_GT(Ink(image, 16, 700, 600, 130), 400) << "the advice text";
    // Short rows hold only their number; the activity row runs on.
    EXPECT_GT(RowInk(image, "linelist", 2, 300), 3 * RowInk(image, "linelist", 1, 300)) << "\"3:B:0,P:5: C4 E4\"";
    EXPECT_GT(RowInk(image, "linelist", 6, 300), RowInk(image, "linelist", 1, 300)) << "\"7 (fx)\"";
    EXPECT_GT(RowInk(image, "linelist", 15, 300), 5) << "\"16\"";
    EXPECT_GT(Ink(image, 440, 226, 190, 44), 40) << "\"Use FX\"";
}

TEST_F(PanelSnapshotTest, VoiceNetworkPanelWithAnActivityRow)
{
    ASSERT_NE(nullptr, MakeStream());
    const std::string text = "<fxms l=\"5\" p=\"8\">" + kAmp + "</fxms>";
    auto* p = OpenPanel<VosAppSylbrinDialog_Fxms>("quenvar/sylbrin/fxms", text.c_str());
    ASSERT_NE(nullptr, p);
    Render(4);
    p->ShowActivity();
    ASSERT_EQ("3:B:0,P:5: C4 E4", Item("linelist", 2));
    ASSERT_EQ("6 (sy)", Item("linelist", 5));
    const juce::Image image = Snapshot("fxms_panel.png");
    ASSERT_EQ(640, image.getWidth());
    EXPECT_GT(Ink(image, 16, 700, 600, 140), 400) << "the advice text";
    EXPECT_GT(RowInk(image, "linelist", 2, 300), 3 * RowInk(image, "linelist", 1, 300)) << "the activity row";
    EXPECT_GT(RowInk(image, "linelist", 5, 300), RowInk(image, "linelist", 1, 300)) << "\"6 (sy)\"";
    EXPECT_GT(RowInk(image, "polylist", 0, 200), 2 * RowInk(image, "polylist", 1, 200)) << "\"Wavetable\"";
    EXPECT_GT(RowInk(image, "polylist", 16, 200), 5) << "\"16\"";
}
}  // namespace panel_snapshot_test
