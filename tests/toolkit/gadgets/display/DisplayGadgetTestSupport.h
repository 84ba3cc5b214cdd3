#pragma once
// Display gadgets on a real JUCE host: a started component whose root is one
// plain colour, PNG images made in memory and mounted into the context's file
// system, and offscreen renders of the whole tree into a juce::Image through
// the toolkit's image graphics context.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxGraphicsContext_JuceImage.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace display_test
{
constexpr uint32_t kRootColour = 0xC0C0C0;  // neither white nor any gadget colour
constexpr uint32_t kGrey = 0xFFC0C0C0;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlack = 0xFF000000;

class PlainRoot : public KxWidget
{
public:
    explicit PlainRoot(KxHostSurface* s) : KxWidget(s) {}
    void Paint(KxGraphicsContext* ctx) override { ctx->FillRect(0, 0, kRootColour, GetWidth(), GetHeight()); }
};

inline KxWidget* MakePlainRoot(KxHostSurface* s)
{
    PlainRoot* w = new PlainRoot(s);
    w->Construct();
    return w;
}

// A PNG of one colour, as bytes.
inline std::string SolidPng(int w, int h, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, w, h, false);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

class DisplayJuceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }

    void Start(int w, int h)
    {
        m_component = std::make_unique<Kx2dComponent_Juce>(fx.context.get());
        m_component->setSize(w, h);
        KxWidget_AppAdaptor* app = new KxWidget_AppAdaptor(fx.context.get());
        app->Init();
        app->SetRootFactory(&MakePlainRoot);
        m_component->Start(app);
        app->Release();
    }
    KxHostSurface* Surface() const { return m_component->GetSurface(); }
    KxWidget* Root() const { return Surface()->GetRoot(); }
    Kx2dComponent_Juce& Component() { return *m_component; }

    // The whole tree painted offscreen at the component's size.
    juce::Image Render()
    {
        juce::Image image(juce::Image::ARGB, m_component->getWidth(), m_component->getHeight(), true);
        {
            KxGraphicsContext_JuceImage ctx(Surface(), image);
            Surface()->Paint(&ctx);
        }
        return image;
    }
    static uint32_t Pixel(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y).getARGB(); }
    // Pixels whose every channel is at most limit inside an area.
    static int CountDark(const juce::Image& image, juce::Rectangle<int> area, int limit)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const juce::Colour c = image.getPixelAt(x, y);
                if (c.getRed() <= limit && c.getGreen() <= limit && c.getBlue() <= limit) ++n;
            }
        return n;
    }
    static int CountColour(const juce::Image& image, juce::Rectangle<int> area, uint32_t argb)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (Pixel(image, x, y) == argb) ++n;
        return n;
    }

    // A dialog filling the surface, designed at its size, as layouts make them.
    KxDialog* AddDialog()
    {
        KxDialog* d = new KxDialog(Surface());
        d->Construct();
        Root()->AddChild(d, 0);
        const KxPoint size = Surface()->GetSizeValue();
        d->SetDesignSize(size.x, size.y);
        d->SetBounds(0, 0, size.x, size.y);
        return d;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;

private:
    std::unique_ptr<Kx2dComponent_Juce> m_component;
};
}  // namespace display_test
