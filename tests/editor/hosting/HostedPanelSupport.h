#pragma once
// The document panel's hosted trees in a real JUCE window under a private
// virtual display: the built-in archives, a sound-system context with the
// toolkit set up, a counting stand-in for the mixer's skin factory (the
// editor's tests cannot link the mixer) and the observers' records.
#include <gtest/gtest.h>

#include <memory>

#include <dlfcn.h>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "editor/dialogs/IGemvaneParameterGroupPanelDialog_Observer.h"
#include "editor/dialogs/IGemvaneTransportPanelDialog_Observer.h"
#include "editor/hosting/GemvaneHostSkins.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/VosContext.h"
#include "sound/VosToolkitServices.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"
#include "toolkit/skin/SkinBase.h"

// The toolkit's skin over the built-in description, standing in for the
// mixer's: counted, registered as the mixer's would be.
class CountingHostSkinFactory : public GemvaneToolkitHostSkinFactory
{
public:
    KxSkin* CreateHostSkin(VosContext* sound, KxContext* context, KxHostSurface* surface, const char* folder) override
    {
        ++made;
        folders.push_back(folder ? folder : "");
        return GemvaneToolkitHostSkinFactory::CreateHostSkin(sound, context, surface, folder);
    }
    int made = 0;
    std::vector<std::string> folders;
};

struct TransportRecord : IGemvaneTransportPanelDialog_Observer
{
    void OnTransportButton(const char* name) override { events.push_back(std::string("button ") + name); }
    void OnTransportList(const char* name, const KxString& text) override
    {
        events.push_back(std::string("list ") + name + " " + text.GetText());
    }
    void OnTransportCheckbox(const char* name, bool checked) override
    {
        events.push_back(std::string("box ") + name + (checked ? " on" : " off"));
    }
    std::vector<std::string> events;
};

struct GroupRecord : IGemvaneParameterGroupPanelDialog_Observer
{
    void OnParameterGroupChosen(const KxString& text) override { chosen.push_back(text.GetText()); }
    std::vector<std::string> chosen;
};

// The panel's stand-in: a component of the panel's design size in a window on the desktop.
class PanelWindow : public juce::DocumentWindow
{
public:
    PanelWindow() : DocumentWindow("Panel", juce::Colours::white, DocumentWindow::closeButton)
    {
        panel.setSize(800, 600);
        setContentNonOwned(&panel, true);
        setVisible(true);
    }
    ~PanelWindow() override { clearContentComponent(); }
    juce::Component panel;
};

class HostedPanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(EnsureTestDisplay());
        // JUCE opens the X libraries with dlopen and closes them at exit; held
        // here they stay mapped, so what they keep at exit is reported under
        // their names (and suppressed as system libraries' own).
        for (const char* library : {"libX11.so.6", "libXext.so.6", "libXrandr.so.2", "libXcursor.so.1",
                                    "libXinerama.so.1", "libXrender.so.1"})
            dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        // As in the program: JUCE handles X errors as a standalone application
        // only when a factory is set (it is never called). A bare display has
        // no window manager, and JUCE reads window-manager properties.
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    }
    static void TearDownTestSuite() { juce::JUCEApplicationBase::createInstance = nullptr; }

    explicit HostedPanelTest(bool withLayouts = true)
    {
        mountBuiltInSkin(fx.context.get());
        if (withLayouts) mountBuiltInArchives(fx.context.get());
        sound = std::make_unique<VosContext>();
        sound->Init(fx.context.get());
        services = std::make_unique<VosToolkitServices>(sound.get());
        registration = KxToolkitSetUp(fx.context.get(), services.get());
        skins = std::make_unique<GemvaneHostSkins>(fx.context.get(), &factory);
        window = std::make_unique<PanelWindow>();
    }
    ~HostedPanelTest() override
    {
        window.reset();
        skins.reset();
        if (registration) registration->Release();
        services.reset();
        sound.reset();
    }

    static juce::Image Snapshot(juce::Component* component, const char* name)
    {
        const juce::Image image = component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f);
        juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream out(file);
        if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
        return image;
    }
    static bool Near(juce::Colour a, uint32_t rgb, int tolerance = 12)
    {
        const juce::Colour b(0xff000000 | rgb);
        return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
               std::abs(a.getBlue() - b.getBlue()) <= tolerance;
    }
    static int Count(const juce::Image& image, int x, int y, int w, int h, uint32_t rgb, int tolerance = 40)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += Near(image.getPixelAt(i, j), rgb, tolerance);
        return n;
    }
    // A left click at a surface point, through the surface's queue as the host posts it.
    static void Click(Kx2dComponent_Juce* component, int x, int y)
    {
        for (KxMouseCallback callback : {KxMouseCallback::Down, KxMouseCallback::Up})
        {
            auto* event = new KxMouseEvent();
            KxTranslateMouse(callback, x, y, juce::ModifierKeys::leftButtonModifier, 0.0f, *event);
            component->GetSurface()->PostEvent(event);
            component->Pump();
        }
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;
    std::unique_ptr<VosContext> sound;
    std::unique_ptr<VosToolkitServices> services;
    KxNda* registration = nullptr;
    CountingHostSkinFactory factory;
    std::unique_ptr<GemvaneHostSkins> skins;
    std::unique_ptr<PanelWindow> window;
};
