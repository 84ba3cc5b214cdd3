// The built-in fixture dialog, built on a real JUCE host at two screen sizes:
// every item that the registered gadget families create sits at its scaled
// rectangle, and the snapshot shows the texts inside theirs.
#include <gtest/gtest.h>

#include <memory>

#include "resources/GemvaneMountArchives.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace fixture_dialog_snapshot_test
{

namespace
{
class WhiteRoot : public KxWidget
{
public:
    explicit WhiteRoot(KxHostSurface* s) : KxWidget(s) {}
    void Paint(KxGraphicsContext* ctx) override { ctx->FillRect(0, 0, 0xFFFFFF, GetWidth(), GetHeight()); }
};

KxWidget* MakeRoot(KxHostSurface* s)
{
    WhiteRoot* w = new WhiteRoot(s);
    w->Construct();
    return w;
}

struct Rect
{
    int x, y, w, h;
};

struct Item
{
    const char* name;
    Rect at640;  // built at 640 x 920: the design itself
    Rect at320;  // built at 320 x 460: half of it
};

// The portrait variant's items; the font floor lifts none of them.
const Item kItems[] = {
    {"background", {0, 0, 640, 920}, {0, 0, 320, 460}},
    {"heading", {0, 20, 640, 60}, {0, 10, 320, 30}},
    {"body", {40, 120, 560, 200}, {20, 60, 280, 100}},
    {"entry", {40, 360, 560, 60}, {20, 180, 280, 30}},
    {"option", {40, 460, 560, 48}, {20, 230, 280, 24}},
    {"level", {40, 560, 560, 48}, {20, 280, 280, 24}},
    {"okbutton", {40, 800, 260, 80}, {20, 400, 130, 40}},
    {"cancelbutton", {340, 800, 260, 80}, {170, 400, 130, 40}},
};

// The bounding box of the pixels close to a colour inside an area.
Rect PixelsNear(const juce::Image& image, Rect area, juce::Colour colour, int tolerance, int& count)
{
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    count = 0;
    for (int y = std::max(0, area.y); y < std::min(image.getHeight(), area.y + area.h); ++y)
        for (int x = std::max(0, area.x); x < std::min(image.getWidth(), area.x + area.w); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            if (std::abs(c.getRed() - colour.getRed()) > tolerance || std::abs(c.getGreen() - colour.getGreen()) > tolerance
                || std::abs(c.getBlue() - colour.getBlue()) > tolerance)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            ++count;
        }
    return {left, top, right - left + 1, bottom - top + 1};
}

class FixtureDialogSnapshotTest : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }
    FixtureDialogSnapshotTest()
    {
        mountBuiltInSkin(fx.context.get());
        mountBuiltInArchives(fx.context.get());
        KxToolkitSetUp(fx.context.get(), nullptr);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;
};
}  // namespace

TEST_P(FixtureDialogSnapshotTest, ItemsSitAtTheirScaledRectangles)
{
    const bool full = GetParam() == 640;
    const int W = full ? 640 : 320, H = full ? 920 : 460;
    auto component = std::make_unique<Kx2dComponent_Juce>(fx.context.get());
    component->setSize(W, H);
    KxWidget_AppAdaptor* app = new KxWidget_AppAdaptor(fx.context.get());
    app->Init();
    app->SetRootFactory(&MakeRoot);
    ASSERT_TRUE(component->Start(app));
    app->Release();
    KxHostSurface* surface = component->GetSurface();
    ASSERT_NE(nullptr, surface);
    KxWidget* root = surface->GetRoot();
    ASSERT_NE(nullptr, root);

    KxDialogBuildParams params;
    params.layoutPath = "quenvar/gadgets/fixture/gui.xml";
    KxDialog* dialog = new KxDialog(surface);
    // A family not registered yet fails its items (and the build's answer);
    // the rest must still stand where the layout puts them.
    const bool built = KxDialog::Build(dialog, root, &params);
    if (!built) std::printf("fixture build: %s\n", dialog->GetBuildError().c_str());
    ASSERT_FALSE(dialog->GetGadgets().empty());
    ASSERT_NE(nullptr, dialog->GetCatalogue());
    EXPECT_EQ(0, params.variant);
    KxDialog::OpenOn(dialog, root);
    EXPECT_EQ(W, dialog->GetWidth());
    EXPECT_EQ(H, dialog->GetHeight());

    for (const Item& item : kItems)
    {
        KxGadget* g = dialog->FindGadget(item.name);
        if (!g)
        {
            EXPECT_NE(std::string::npos, dialog->GetBuildError().find(std::string("\"") + item.name + "\""))
                << item.name << " is neither built nor reported";
            continue;
        }
        const Rect r = full ? item.at640 : item.at320;
        EXPECT_EQ(r.x, g->GetPosition().x) << item.name;
        EXPECT_EQ(r.y, g->GetPosition().y) << item.name;
        EXPECT_EQ(r.w, g->GetWidth()) << item.name;
        EXPECT_EQ(r.h, g->GetHeight()) << item.name;
    }
    ASSERT_NE(nullptr, dialog->FindText("heading"));
    EXPECT_STREQ("Fixture", dialog->FindText("heading")->GetText());
    EXPECT_STREQ("One dialog, three layouts", dialog->FindText("body")->GetText());

    const juce::Image image = component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f);
    ASSERT_EQ(W, image.getWidth());
    ASSERT_EQ(H, image.getHeight());
    juce::PNGImageFormat png;
    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile(
        juce::String("fixture_dialog_") + juce::String(W) + "x" + juce::String(H) + ".png"));
    if (out.openedOk())
    {
        out.setPosition(0);
        out.truncate();
        png.writeImageToStream(image, out);
    }

    // The heading's white ink lies inside its rectangle, centred, also when
    // looking around it within the background's dark top bar (96 of 920);
    // the body's grey lies inside the body's.
    int count = 0;
    const Rect heading = full ? kItems[1].at640 : kItems[1].at320;
    const int margin = full ? 10 : 5;
    const Rect around = {heading.x - 20, heading.y - margin, heading.w + 40, heading.h + 2 * margin};
    const Rect ink = PixelsNear(image, around, juce::Colours::white, 40, count);
    ASSERT_GT(count, 10);
    EXPECT_GE(ink.x, heading.x);
    EXPECT_GE(ink.y, heading.y);
    EXPECT_LE(ink.x + ink.w, heading.x + heading.w);
    EXPECT_LE(ink.y + ink.h, heading.y + heading.h);
    EXPECT_NEAR(heading.x + heading.w / 2.0, ink.x + ink.w / 2.0, W / 40.0) << "centred";
    const Rect body = full ? kItems[2].at640 : kItems[2].at320;
    const Rect grey = PixelsNear(image, {body.x, body.y, body.w, body.h}, juce::Colour(0xff404040), 90, count);
    ASSERT_GT(count, 10);
    EXPECT_LT(grey.x, body.x + body.w / 2) << "left-aligned";

    dialog->Release();
    component.reset();
}

INSTANTIATE_TEST_SUITE_P(Sizes, FixtureDialogSnapshotTest, ::testing::Values(640, 320));

}  // namespace fixture_dialog_snapshot_test
