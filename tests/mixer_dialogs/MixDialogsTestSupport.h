#pragma once
// A whole mixer on a real JUCE host component under a virtual display, with
// the program's dialog set-ups, a relocated home and the offline audio
// device: the mixer's own dialogs open on it as in the desktop program.
// Restart() ends the mixer (as a quit does, options written) and starts
// another on the same home. Message thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxContext.h"
#include "base/KxNda.h"
#include "mixer/app/BrevlinMixerAppAdaptor.h"
#include "mixer/app/BrevlinMixerServices.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/VosContext.h"
#include "sound/VosToolkitServices.h"
#include "sound_dialogs/factory/VosSoundDialogsSetUp.h"
#include "synth/VosSynthSetUp.h"
#include "tests/common/TempFolder.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace mixdialogs
{
constexpr const char* kDefaultMix = "quenvar/brevlin/paks/KX_DedizIvori1/Example-DedizIvori1-B.brevlin";

class MixDialogsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }
    MixDialogsTest()
    {
        m_env.Set("HOME", home.Path().c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", home.MakeFolder("Documents").c_str());
        m_env.Set("XDG_CONFIG_HOME", home.MakeFolder("config").c_str());
        m_env.Set("GEMVANE_AUDIO", "offline");
        m_env.Set("LC_ALL", nullptr);
        m_env.Set("LANG", "en_GB.UTF-8");
        VosSynthSetUp();
        VosSoundDialogsSetUp();
        BrevlinMixerDialogsSetUp();
        context = std::make_unique<KxContext>("Brevlin", false);
        mountBuiltInSkin(context.get());
        mountBuiltInArchives(context.get());
        sound = std::make_unique<VosContext>();
        sound->Init(context.get());
        services = std::make_unique<VosToolkitServices>(sound.get());
        registration = KxToolkitSetUp(context.get(), services.get());
        mixerServices = std::make_unique<BrevlinMixerServices>(context.get());
        Start();
    }
    ~MixDialogsTest() override
    {
        Stop();
        mixerServices.reset();
        if (registration) registration->Release();
        services.reset();
        sound.reset();
        context.reset();
    }
    void SetUp() override { ASSERT_NE(nullptr, app) << "the mixer did not start"; }

    void Start()
    {
        component = std::make_unique<Kx2dComponent_Juce>(context.get());
        component->setSize(640, 920);
        auto* adaptor = new BrevlinMixerAppAdaptor(context.get(), sound.get());
        adaptor->Init();
        component->Start(adaptor);
        adaptor->Release();
        surface = component->GetSurface();
        app = dynamic_cast<VosAppBrevlin*>(surface ? surface->GetRoot() : nullptr);
        if (app && VosAppBrevlin::OpenMixFileOrBuffer(app, kDefaultMix, nullptr, 0) && app->IsSplashShown())
            app->EndSplash();
    }
    // Ends the mixer as a quit does: whatever is open goes with it.
    void Stop()
    {
        component.reset();
        surface = nullptr;
        app = nullptr;
    }
    void Restart()
    {
        Stop();
        Start();
    }
    // Lets the surface handle what is queued (releases after their delay).
    void Pump(int ms = 30)
    {
        juce::Thread::sleep(ms);
        if (surface) surface->ProcessEvents();
    }
    bool Alive(KxWidget* widget) const { return surface && surface->IsWidgetAlive(widget); }
    KxWidget* Top() const { return sound->TopDialog(); }
    std::string TopName() const { return Top() ? Top()->GetName() : ""; }
    static bool Key(KxWidget* dialog, int32_t code)
    {
        KxKeyEvent e;
        e.code = code;
        return dialog->OnKey(&e);
    }
    std::string OptionsText() const
    {
        const juce::File file(juce::String(home.Path() + "/Documents/quenvar/brevlin/configuration/options.xml"));
        return file.loadFileAsString().toStdString();
    }

    TempFolder home;
    ScopedEnv m_env;
    std::unique_ptr<KxContext> context;
    std::unique_ptr<VosContext> sound;
    std::unique_ptr<VosToolkitServices> services;
    KxNda* registration = nullptr;
    std::unique_ptr<BrevlinMixerServices> mixerServices;
    std::unique_ptr<Kx2dComponent_Juce> component;
    KxHostSurface* surface = nullptr;
    VosAppBrevlin* app = nullptr;
};
}  // namespace mixdialogs
