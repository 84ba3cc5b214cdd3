#pragma once
// What the mixer dialog fixtures stand on: a virtual display, a relocated
// home with the offline audio device and English texts, and the program's
// set-ups with the contexts and services a mixer window needs (made by
// MakeContexts, released by ReleaseContexts in the reverse order).
// Message thread.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
#include "toolkit/core/KxWidget.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

class MixerHostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }

    void SetEnvironment()
    {
        m_env.Set("HOME", home.Path().c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", home.MakeFolder("Documents").c_str());
        m_env.Set("XDG_CONFIG_HOME", home.MakeFolder("config").c_str());
        m_env.Set("GEMVANE_AUDIO", "offline");
        m_env.Set("LANG", "en_GB.UTF-8");
    }
    // The set-ups, the contexts and the services; beforeServices runs once
    // the sound context is initialised.
    void MakeContexts(const std::function<void()>& beforeServices = {})
    {
        VosSynthSetUp();
        VosSoundDialogsSetUp();
        BrevlinMixerDialogsSetUp();
        context = std::make_unique<KxContext>("Brevlin", false);
        mountBuiltInSkin(context.get());
        mountBuiltInArchives(context.get());
        sound = std::make_unique<VosContext>();
        sound->Init(context.get());
        if (beforeServices) beforeServices();
        services = std::make_unique<VosToolkitServices>(sound.get());
        registration = KxToolkitSetUp(context.get(), services.get());
        mixerServices = std::make_unique<BrevlinMixerServices>(context.get());
    }
    void ReleaseContexts()
    {
        mixerServices.reset();
        if (registration) registration->Release();
        services.reset();
        sound.reset();
        context.reset();
    }
    // The mixer in a new 640 x 920 window: surface and app set (app null
    // when the mixer did not start).
    void StartMixerWindow()
    {
        component = std::make_unique<Kx2dComponent_Juce>(context.get());
        component->setSize(640, 920);
        auto* adaptor = new BrevlinMixerAppAdaptor(context.get(), sound.get());
        adaptor->Init();
        component->Start(adaptor);
        adaptor->Release();
        surface = component->GetSurface();
        app = dynamic_cast<VosAppBrevlin*>(surface ? surface->GetRoot() : nullptr);
    }
    // A key for the dialog, as the host delivers it.
    static bool Key(KxWidget* dialog, int32_t code)
    {
        KxKeyEvent e;
        e.code = code;
        return dialog->OnKey(&e);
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
