#pragma once
// The sound-design dialogs on a real JUCE host under Xvfb: the built-in
// archives, every gadget family, a real sound-system context whose host
// soft-key menu reports to a recording host, the factories with the built
// kinds and the test kind (whose layout is found in the documents folder,
// tests/sound_dialogs/data/docs), and a recorder of an opener's callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxContext.h"
#include "base/KxDialogHooks.h"
#include "base/KxFileSystem.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/VosContext.h"
#include "sound/VosHostMenuClass.h"
#include "sound/VosToolkitServices.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/factory/VosSoundDialogsSetUp.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "tests/common/TempFolder.h"
#include "tests/sound_dialogs/fixture/FixtureFxDialog.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/core/KxDialogHooks_Toolkit.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace sounddialogs
{
// What the host's soft-key bar shows.
struct Keys
{
    int32_t left = 0;
    std::string leftLabel;
    int32_t right = 0;
    std::string rightLabel;
    bool operator==(const Keys& o) const
    {
        return left == o.left && leftLabel == o.leftLabel && right == o.right && rightLabel == o.rightLabel;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Keys& k)
{
    return os << std::hex << "{" << k.left << " \"" << k.leftLabel << "\", " << k.right << " \"" << k.rightLabel
              << "\"}" << std::dec;
}

const Keys kOkCancelKeys{KX_KEY_SOFTKEY_OK, "OK", KX_KEY_SOFTKEY_CANCEL, "Cancel"};
const Keys kNoKeys{0, "", 0, ""};

struct Host
{
    Keys keys;
    static void Handler(VosContext*, void* user, const VosHostMenuKeys& k)
    {
        static_cast<Host*>(user)->keys = {k.firstCommand, k.firstLabel ? k.firstLabel : "", k.secondCommand,
                                          k.secondLabel ? k.secondLabel : ""};
    }
};

// An opener's record of every callback, in order: "ok", "cancel", or
// "change:<non-default>|<all>".
struct Opener
{
    std::vector<std::string> calls;
    std::string lastNonDefault, lastAll;
    VosFxDialog* dialog = nullptr;

    static void OnOk(void* self, VosFxDialog*, void*) { static_cast<Opener*>(self)->calls.push_back("ok"); }
    static void OnCancel(void* self, VosFxDialog*, void*) { static_cast<Opener*>(self)->calls.push_back("cancel"); }
    static void OnChange(void* self, VosFxDialog*, void*, const char* nonDefault, const char* all)
    {
        Opener* o = static_cast<Opener*>(self);
        o->lastNonDefault = nonDefault;
        o->lastAll = all;
        o->calls.push_back(std::string("change:") + nonDefault + "|" + all);
    }
    VosFxDialogOpenParams Params(KxWidget* parent, const char* text)
    {
        VosFxDialogOpenParams p;
        p.parent = parent;
        p.parameterText = text;
        p.userData = this;
        p.onOk = &OnOk;
        p.onCancel = &OnCancel;
        p.onChange = &OnChange;
        return p;
    }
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

class SoundDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }
    SoundDialogTest()
    {
        m_env.Set("HOME", m_tmp.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", (m_tmp / "config").c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", GEMVANE_TEST_DATA "/docs");
        context = std::make_unique<KxContext>("Gemvane", false);
        mountBuiltInSkin(context.get());
        mountBuiltInArchives(context.get());
        sound.Init(context.get());
        sound.SetHostMenuHandler(&Host::Handler, &host);
        services = std::make_unique<VosToolkitServices>(&sound);
        registration = KxToolkitSetUp(context.get(), services.get());
        VosResetSoundDialogRoutes();
        VosSoundDialogsSetUp();
        VosAddFxDialogRoute(FixtureFxDialog::kUnitPath, &FixtureFxDialog::Make);
        component = std::make_unique<Kx2dComponent_Juce>(context.get());
        component->setSize(640, 920);
        KxWidget_AppAdaptor* app = new KxWidget_AppAdaptor(context.get());
        app->Init();
        app->SetRootFactory(&MakeWhiteRoot);
        started = component->Start(app);
        app->Release();
        surface = component->GetSurface();
        root = surface ? surface->GetRoot() : nullptr;
    }
    ~SoundDialogTest() override
    {
        component.reset();
        if (registration) registration->Release();
        services.reset();
        KxSetDialogHooks(nullptr);
        VosResetSoundDialogRoutes();
    }
    void SetUp() override
    {
        ASSERT_TRUE(started);
        ASSERT_NE(nullptr, root);
    }

    // Opens the test kind through the factory on a text.
    FixtureFxDialog* OpenFixture(Opener& opener, const char* text)
    {
        VosFxDialogOpenParams p = opener.Params(root, text);
        const intptr_t r = CreateFxDialogForUnit(FixtureFxDialog::kUnitPath, root, &p);
        if (VosSoundDialogFailed(r) || r == 0) return nullptr;
        opener.dialog = reinterpret_cast<FixtureFxDialog*>(r);
        return static_cast<FixtureFxDialog*>(opener.dialog);
    }
    // A user move of a slider to a position (reported like a drag step).
    static void Move(KxGadget* slider, int32_t position)
    {
        static_cast<KxGadget_Slider_Base*>(slider)->SetPosition(position, true);
    }
    // A key to the dialog as the host delivers it.
    static bool Key(KxWidget* dialog, int32_t code)
    {
        KxKeyEvent e;
        e.code = code;
        return dialog->OnKey(&e);
    }
    // The host presses a soft key; the widget pump then runs.
    void Press(int32_t code)
    {
        VosHostMenuClass::KeyCallback(sound.GetHostMenu(), code);
        surface->ProcessEvents();
    }
    // Closes a dialog as an opener does: off the stack now, released later.
    void CloseAndPump(KxDialog* dialog)
    {
        dialog->PopFromDialogStack();
        dialog->ReleaseLater();
        juce::Thread::sleep(20);
        surface->ProcessEvents();
    }
    size_t Children() const { return root->GetChildren().size(); }
    // Lets the surface handle what is queued.
    void Pump(int ms = 30)
    {
        juce::Thread::sleep(ms);
        surface->ProcessEvents();
    }
    // Paints the component and writes the picture to the test's working folder.
    juce::Image Snapshot(const char* name)
    {
        Pump();
        component->repaint();
        const juce::Image image = component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f);
        juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream out(file);
        if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
        return image;
    }
    // Dark pixels (text ink) in a rectangle.
    static int Ink(const juce::Image& image, int x, int y, int w, int h)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
            {
                const juce::Colour c = image.getPixelAt(i, j);
                if (c.getRed() < 0x70 && c.getGreen() < 0x70 && c.getBlue() < 0x70) ++n;
            }
        return n;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TempFolder m_tmp;
    ScopedEnv m_env;
    std::unique_ptr<KxContext> context;
    VosContext sound;
    Host host;
    std::unique_ptr<VosToolkitServices> services;
    KxNda* registration = nullptr;
    std::unique_ptr<Kx2dComponent_Juce> component;
    bool started = false;
    KxHostSurface_Juce* surface = nullptr;
    KxWidget* root = nullptr;
};
}  // namespace sounddialogs
