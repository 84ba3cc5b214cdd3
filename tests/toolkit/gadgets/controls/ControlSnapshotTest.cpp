// The control gadgets on a real JUCE host component under a virtual display,
// with the built-in archives' images.
#include <gtest/gtest.h>

#include <memory>

#include "base/KxFileSystem.h"
#include "resources/GemvaneMountArchives.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace control_snapshot_test
{

namespace
{
// Paints the whole root white, so that the pixels around the gadgets are known and stay equal from
// one snapshot to the next.
class WhiteRoot : public KxWidget
{
public:
    using KxWidget::KxWidget;
    void Paint(KxGraphicsContext* ctx) override { ctx->FillRect(0, 0, 0xFFFFFF, GetWidth(), GetHeight()); }
};

KxWidget* MakeRoot(KxHostSurface* s)
{
    auto* w = new WhiteRoot(s);
    w->Construct();
    return w;
}

class ControlSnapshotTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }

    ControlSnapshotTest()
    {
        // The archives are mounted before the component starts and before any gadget is created,
        // so that their images can be found by then.
        mountBuiltInSkin(fx.context.get());
        mountBuiltInArchives(fx.context.get());
        component = std::make_unique<Kx2dComponent_Juce>(fx.context.get());
        component->setSize(320, 240);
        KxWidget_AppAdaptor* app = new KxWidget_AppAdaptor(fx.context.get());
        app->Init();
        app->SetRootFactory(&MakeRoot);
        component->Start(app);
        app->Release();
        surface = component->GetSurface();
        font = surface->GetGuiAdaptor()->GetFont(16, true);
    }
    ~ControlSnapshotTest() override
    {
        // The font came from the adaptor of the component's surface, so this reference is given
        // back before the component is destroyed.
        if (font) font->Release();
        component.reset();
    }
    KxGadget_Button* MakeButton(const char* text, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        KxGadgetParams_Button p;
        p.parent = surface->GetRoot();
        p.text = text;
        p.font = font;
        p.x = x, p.y = y, p.width = w, p.height = h;
        return KxGadget_Button::Create(surface, &p);
    }
    juce::Image Snapshot() { return component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f); }
    // Counts the pixels that are not exactly equal, each comparison adding 0 or 1. Right and
    // bottom are exclusive: {20, 20, 120, 40} covers x 20 to 139 and y 20 to 59.
    static int Differences(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x) n += a.getPixelAt(x, y) != b.getPixelAt(x, y);
        return n;
    }
    // Masks the alpha off, so that the result compares with a plain 0xRRGGBB value.
    static uint32_t Rgb(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y).getARGB() & 0xFFFFFF; }

    // Declared first so that JUCE starts before the component is made and shuts down after the
    // other members are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;
    std::unique_ptr<Kx2dComponent_Juce> component;
    KxHostSurface* surface = nullptr;
    KxFont* font = nullptr;
};
}  // namespace

TEST_F(ControlSnapshotTest, PressedAndReleasedButtonsLookDifferent)
{
    KxGadget_Button* plain = MakeButton("Press", 20, 20, 120, 40);
    // This label brings up and down images, while the first button is drawn as a bevel, so the
    // test covers both ways of showing a press.
    KxGadget_Button* stock = MakeButton("OK", 180, 20, 48, 48);
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, stock);
    ASSERT_NE(nullptr, stock->GetUpImage(0)) << "the built-in stock image";
    ASSERT_NE(nullptr, stock->GetDownImage(0));
    const juce::Image released = Snapshot();
    // Column 20 + 60 is the middle of the 120 wide button and row 20 + 39 is its last, so the
    // sample hits the outer ring well away from the corners.
    EXPECT_EQ(0xAAAAAAu, Rgb(released, 20 + 60, 20 + 39)) << "released outer bottom ring";
    EXPECT_EQ(0xD5D5D5u, Rgb(released, 20 + 60, 20)) << "released outer top ring";

    KxMouseEvent down;
    down.kind = KxMouseEvent::kDown;
    plain->OnMouseDown(&down);
    ASSERT_TRUE(plain->IsPressed());
    const juce::Image pressed = Snapshot();
    // Asked again after the snapshot, because the image only counts as the pressed look if
    // painting did not release the button.
    ASSERT_TRUE(plain->IsPressed());
    EXPECT_EQ(0x666666u, Rgb(pressed, 20 + 60, 20 + 39)) << "pressed outer bottom ring";
    EXPECT_EQ(0xAAAAAAu, Rgb(pressed, 20 + 60, 20));
    EXPECT_GT(Differences(released, pressed, {20, 20, 120, 40}), 200) << "bevel and text move";
    // This area starts at y 100, below both buttons, which end at y 60 and y 68.
    EXPECT_EQ(0, Differences(released, pressed, {0, 100, 320, 140})) << "nothing else changes";

    // Pressing the stock button takes the focus, which releases the first.
    stock->OnMouseDown(&down);
    const juce::Image stockPressed = Snapshot();
    EXPECT_FALSE(plain->IsPressed());
    EXPECT_EQ(0, Differences(released, stockPressed, {20, 20, 120, 40}));
    EXPECT_GT(Differences(released, stockPressed, {180, 20, 48, 48}), 200) << "the down image replaces the up image";

    KxMouseEvent up;
    up.kind = KxMouseEvent::kUp;
    // The point lies inside the stock button, 180 to 228 by 20 to 68, so this is a release over
    // the button and not outside it.
    up.x = 190, up.y = 30;
    stock->OnMouseUp(&up);
    // The whole 320 by 240 image must match the first one, so a full press and release leaves no
    // changed pixel on either button.
    EXPECT_EQ(0, Differences(released, Snapshot(), {0, 0, 320, 240})) << "released again";
}

TEST_F(ControlSnapshotTest, NineSliceAndCheckBoxDrawFromTheGenericSkin)
{
    KxGadget_Button* frame = MakeButton("np=1;m=Apply;f=16;c=0xFFFFFF;t=2", 20, 100, 150, 50);
    ASSERT_NE(nullptr, frame);
    // Indices 0 to 8 are the nine pieces of the frame, and each must have loaded for the frame to
    // be drawn whole.
    for (int i = 0; i < 9; ++i) ASSERT_NE(nullptr, frame->GetSliceImage(i)) << i;
    KxGadgetParams_Toggle t;
    t.parent = surface->GetRoot();
    t.text = "Loop";
    t.fontSize = 16;
    t.x = 200, t.y = 110, t.width = 100, t.height = 24;
    KxGadget_Checkbox* box = KxGadget_Checkbox::Create(surface, &t);
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->HasImages());
    const juce::Image unchecked = Snapshot();
    // The dark frame fills the middle; the white message sits on it.
    const juce::Colour middle = unchecked.getPixelAt(30, 125);
    EXPECT_LT(middle.getBrightness(), 0.4f);
    int white = 0;
    // The loops cover exactly the button, x 20 to 169 and y 100 to 149. A wider area would count
    // the white root as message ink.
    for (int y = 100; y < 150; ++y)
        for (int x = 20; x < 170; ++x) white += unchecked.getPixelAt(x, y).getBrightness() > 0.9f;
    EXPECT_GT(white, 20) << "message ink";
    box->SetChecked(true);
    // Only the 24 by 24 square at the left end is compared, which keeps the test on the box image
    // and off most of the label.
    EXPECT_GT(Differences(unchecked, Snapshot(), {200, 110, 24, 24}), 20) << "the checked image";
}

}  // namespace control_snapshot_test
