// One node button of each class on a real JUCE host component under a
// virtual display, with the built-in skin's faces: face colours and label ink
// at known points. The snapshot is saved as "node_buttons.png" in the
// working folder for a look.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mixer/skin/BrevlinNodeButtons.h"
#include "mixer/skin/KxGadget_Button_Cells.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "tests/mixer/skin/NodeButtonsSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace
{
KxWidget* MakeView(KxHostSurface* s)
{
    auto* w = new TestNetworkView(s);
    w->Construct();
    return w;
}

// Face images are drawn 1 pixel in from the button's edges: buttons 2 pixels
// larger than their images show them unscaled.
constexpr int kVoiceW = 130, kFixedW = 98, kH = 66;

struct Placed
{
    const char* type;
    int x, y;
    uint32_t border;  // the face's colour (the tint is lighter)
};

class NodeButtonsSnapshot : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }

    NodeButtonsSnapshot() : side(fx.context.get()), document(fx.context.get())
    {
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            fx.context->GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
        }
        component = std::make_unique<Kx2dComponent_Juce>(fx.context.get());
        component->setSize(480, 320);
        KxWidget_AppAdaptor* app = new KxWidget_AppAdaptor(fx.context.get());
        app->Init();
        app->SetRootFactory(&MakeView);
        component->Start(app);
        app->Release();
        surface = component->GetSurface();
        view = dynamic_cast<TestNetworkView*>(surface->GetRoot());
        skin = std::make_unique<BrevlinSkin>(nullptr, fx.context.get(), surface, "quenvar/brevlin/skins");
        loaded = skin->Load(SkinBase::kBuiltInPath, "", false);
    }
    ~NodeButtonsSnapshot() override
    {
        if (view) view->cells.clear();
        skin.reset();
        component.reset();
    }
    juce::Image Snapshot() { return component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f); }
    static juce::Colour At(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y); }
    static bool Near(juce::Colour a, uint32_t rgb, int tolerance = 3)
    {
        const juce::Colour b(0xff000000 | rgb);
        return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
               std::abs(a.getBlue() - b.getBlue()) <= tolerance;
    }
    static uint32_t Tint(uint32_t colour)
    {
        return juce::Colour(0xff000000 | colour).interpolatedWith(juce::Colours::white, 0.65f).getARGB() & 0xFFFFFF;
    }
    static int Ink(const juce::Image& image, int x, int y, int w, int h)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
            {
                const juce::Colour c = image.getPixelAt(i, j);
                n += c.getRed() < 90 && c.getGreen() < 90 && c.getBlue() < 90;
            }
        return n;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;
    TestDocumentSide side;
    Gemvane_File document;
    std::unique_ptr<Kx2dComponent_Juce> component;
    KxHostSurface* surface = nullptr;
    TestNetworkView* view = nullptr;
    std::unique_ptr<BrevlinSkin> skin;
    int32_t loaded = -1;
};

TEST_F(NodeButtonsSnapshot, OneButtonOfEachClassShowsItsFaceAndLabels)
{
    ASSERT_EQ(0, loaded);
    ASSERT_NE(nullptr, view);
    KxSynthModel& model = side.model.GetSynthModel();
    ASSERT_TRUE(model.SetLineVoiceNetwork(2, 8, "<fxm><unit t=\"tg\"></unit></fxm>"));
    ASSERT_TRUE(model.SetLineEffects(2, "<fxm><unit t=\"reverb\"></unit></fxm>"));
    Gemvane_File_ObjectInstance* voice = AddVoice(document, "Bass", {{49, "3"}, {192, "2"}});
    ASSERT_NE(nullptr, voice);

    const Placed placed[] = {
        {"Rhythmic", 10, 10, 0xF8721D}, {"MIDI", 160, 10, 0x30C030},    {"Synth", 270, 10, 0x3F8FE0},
        {"Effects", 10, 100, 0x8050C0}, {"DLS", 120, 100, 0x8060D0},    {"Samples", 230, 100, 0x20A0A0},
        {"GlobFX", 340, 100, 0xC04060},
    };
    for (const Placed& p : placed)
    {
        const bool isVoice = p.type == placed[0].type;
        auto cell = isVoice ? MakeVoiceNode(&side, voice, p.type, float(p.x), float(p.y), kVoiceW, kH)
                            : MakeFixedNode(&side, p.type, 3, float(p.x), float(p.y), kFixedW, kH);
        ASSERT_NE(nullptr, BrevlinCreateNodeButton(view, cell.get(), *skin)) << p.type;
        ASSERT_NE(nullptr, cell->button->GetUpImage(0)) << p.type << ": the face image is shipped";
        view->cells.push_back(std::move(cell));
    }
    view->cells.back()->SetEnabled(false);  // the global effects node is dimmed
    const juce::Image image = Snapshot();
    {
        juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile("node_buttons.png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
    }

    for (size_t i = 0; i + 1 < std::size(placed); ++i)
    {
        const Placed& p = placed[i];
        const int w = i == 0 ? kVoiceW : kFixedW;
        // The border at mid-height of the left edge, the tint near the lower
        // left (an FX face's top is the dark strip of its title).
        EXPECT_TRUE(Near(At(image, p.x + 2, p.y + kH / 2), p.border)) << p.type << " border "
                                                                        << At(image, p.x + 2, p.y + kH / 2).toString();
        EXPECT_TRUE(Near(At(image, p.x + 10, p.y + kH * 3 / 4), Tint(p.border)))
            << p.type << " tint " << At(image, p.x + 10, p.y + kH * 3 / 4).toString();
        EXPECT_TRUE(Near(At(image, p.x + w / 2, p.y + kH + 5), 0xFFFFFF)) << p.type << ": the view below";
    }
    // The dimmed node: its face at 0.3 over the view's white.
    const Placed& glob = placed[6];
    const juce::Colour dimmed = juce::Colours::white.interpolatedWith(juce::Colour(0xff000000 | glob.border), 0.3f);
    EXPECT_TRUE(Near(At(image, glob.x + 2, glob.y + kH / 2), dimmed.getARGB() & 0xFFFFFF, 4))
        << At(image, glob.x + 2, glob.y + kH / 2).toString();

    // Labels: the voice's two lines in its halves, one centred line elsewhere,
    // black ink and none near the corners.
    const Placed& v = placed[0];
    EXPECT_GT(Ink(image, v.x + 10, v.y + 4, kVoiceW - 20, kH / 2 - 4), 15) << "the name";
    EXPECT_GT(Ink(image, v.x + 10, v.y + kH / 2, kVoiceW - 20, kH / 2 - 4), 40) << "MIDI:3 Chord";
    for (size_t i = 1; i < std::size(placed); ++i)
    {
        const Placed& p = placed[i];
        EXPECT_GT(Ink(image, p.x + 8, p.y + kH / 2 - 10, kFixedW - 16, 20), 10) << p.type << " label";
        // The synth and effects nodes wear FX cell faces, whose corner holds
        // the unit's title in white on a dark strip; the others' stays clear.
        const bool fxFace = std::string(p.type) == "Synth" || std::string(p.type) == "Effects";
        if (!fxFace)
            EXPECT_EQ(0, Ink(image, p.x + 5, p.y + 5, 12, 12)) << p.type << ": the corner stays clear";
    }
    // "MIDI:3 Chord" is wider than "Bass"; "Poly 8" wider than "DLS".
    EXPECT_GT(Ink(image, v.x + 20, v.y + kH / 2, 25, kH / 2 - 4), 0);
    EXPECT_EQ(0, Ink(image, v.x + 20, v.y + 4, 25, kH / 2 - 4));

    // The synth label follows the node: disabled it reads "Synth".
    view->cells[2]->SetEnabled(false);
    const juce::Image off = Snapshot();
    int changed = 0;
    for (int y = 10 + kH / 2 - 10; y < 10 + kH / 2 + 10; ++y)
        for (int x = 270; x < 270 + kFixedW; ++x) changed += image.getPixelAt(x, y) != off.getPixelAt(x, y);
    EXPECT_GT(changed, 100);
}
}  // namespace
