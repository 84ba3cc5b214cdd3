#pragma once
// The stock dialogs on a real JUCE host under Xvfb, with the built-in
// archives mounted, every gadget family registered and recording sound
// services: a dialog stack whose pop hands the soft keys to the new top, or
// clears them when the last dialog leaves (as the sound system's does).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/KxHostServices.h"
#include "base/KxNda.h"
#include "resources/GemvaneMountArchives.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/dialogs/KxDialog_ItemSelector.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace stockdialogs
{
struct SoftKeys
{
    std::string left;
    int32_t leftCode = 0;
    std::string right;
    int32_t rightCode = 0;
    bool operator==(const SoftKeys& o) const
    {
        return left == o.left && leftCode == o.leftCode && right == o.right && rightCode == o.rightCode;
    }
};

inline std::ostream& operator<<(std::ostream& os, const SoftKeys& k)
{
    return os << "{\"" << k.left << "\" " << std::hex << k.leftCode << ", \"" << k.right << "\" " << k.rightCode
              << std::dec << "}";
}

class RecordingSoundServices : public IKxSoundServices
{
public:
    VosContext* GetVosContext() override { return nullptr; }
    void PushDialog(KxWidget* dialog) override { stack.push_back(dialog); }
    void PopDialog(KxWidget* dialog) override
    {
        for (auto it = stack.begin(); it != stack.end(); ++it)
            if (*it == dialog)
            {
                stack.erase(it);
                break;
            }
        if (stack.empty())
        {
            keys = SoftKeys();
            ++clears;
        }
        else
            stack.back()->UpdateHostMenu();
    }
    KxWidget* TopDialog() override { return stack.empty() ? nullptr : stack.back(); }
    void SetSoftKeys(KxWidget* owner, const KxSoftKeys& k) override
    {
        keys = {k.left ? k.left : "", k.leftCode, k.right ? k.right : "", k.rightCode};
        keyOwner = owner;
    }

    std::vector<KxWidget*> stack;
    SoftKeys keys;
    KxWidget* keyOwner = nullptr;
    int clears = 0;
};

class WhiteRoot : public KxWidget
{
public:
    explicit WhiteRoot(KxHostSurface* s) : KxWidget(s) {}
    void Paint(KxGraphicsContext* ctx) override { ctx->FillRect(0, 0, 0xFFFFFF, GetWidth(), GetHeight()); }
};

inline KxWidget* MakeWhiteRoot(KxHostSurface* s)
{
    WhiteRoot* w = new WhiteRoot(s);
    w->Construct();
    return w;
}

struct Rect
{
    int x, y, w, h;
};

// Pixels within tolerance of a colour inside an area.
inline int CountNear(const juce::Image& image, Rect area, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = std::max(0, area.y); y < std::min(image.getHeight(), area.y + area.h); ++y)
        for (int x = std::max(0, area.x); x < std::min(image.getWidth(), area.x + area.w); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            if (std::abs(c.getRed() - colour.getRed()) <= tolerance
                && std::abs(c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs(c.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

class StockDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }
    // withSetUp false: the program's one toolkit set-up is left out (a test
    // runs it later with SetUpToolkit).
    explicit StockDialogTest(bool withSetUp = true)
    {
        mountBuiltInSkin(fx.context.get());
        mountBuiltInArchives(fx.context.get());
        if (withSetUp) SetUpToolkit();
        component = std::make_unique<Kx2dComponent_Juce>(fx.context.get());
        component->setSize(640, 920);
        KxWidget_AppAdaptor* app = new KxWidget_AppAdaptor(fx.context.get());
        app->Init();
        app->SetRootFactory(&MakeWhiteRoot);
        started = component->Start(app);
        app->Release();
        surface = component->GetSurface();
        root = surface ? surface->GetRoot() : nullptr;
    }
    ~StockDialogTest() override
    {
        component.reset();
        if (m_block) m_block->Release();
        KxSetDialogHooks(nullptr);
        KxGadget_List::SetItemSelectorHook(nullptr);
    }
    void SetUp() override
    {
        ASSERT_TRUE(started);
        ASSERT_NE(nullptr, root);
    }

    // A press and a release at the middle of the widget, through the queue.
    void Click(KxWidget* w)
    {
        const KxPoint at = w->GetAbsolutePosition();
        ClickAt(at.x + w->GetWidth() / 2, at.y + w->GetHeight() / 2);
    }
    void ClickAt(int x, int y, bool pump = true)
    {
        for (int32_t kind : {KxMouseEvent::kDown, KxMouseEvent::kUp})
        {
            KxMouseEvent* e = new KxMouseEvent();
            e->kind = kind;
            e->x = x;
            e->y = y;
            surface->PostEvent(e);
        }
        if (pump) surface->ProcessEvents();
    }
    // A key press for the focused widget, through the queue.
    void Key(int32_t code, bool pump = true)
    {
        KxKeyEvent* e = new KxKeyEvent();
        e->code = code;
        surface->PostEvent(e);
        if (pump) surface->ProcessEvents();
    }
    // A snapshot of the host component, also written to the test folder.
    juce::Image Snapshot(const char* name)
    {
        component->repaint();
        const juce::Image image = component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f);
        juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile(name));
        if (out.openedOk())
        {
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        return image;
    }
    bool Alive(KxWidget* w) { return surface->IsWidgetAlive(w); }
    // The one toolkit set-up, with the recording services.
    void SetUpToolkit() { m_block = KxToolkitSetUp(fx.context.get(), &sound); }

    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;
    RecordingSoundServices sound;
    std::unique_ptr<Kx2dComponent_Juce> component;
    KxHostSurface* surface = nullptr;
    KxWidget* root = nullptr;
    bool started = false;

private:
    KxNda* m_block = nullptr;
};
}  // namespace stockdialogs
