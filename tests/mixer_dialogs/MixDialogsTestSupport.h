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

#include "mixer/app/BrevlinMixerAppAdaptor.h"
#include "mixer/app/VosAppBrevlin.h"
#include "tests/mixer_dialogs/MixerHostTest.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace mixdialogs
{
constexpr const char* kDefaultMix = "quenvar/brevlin/paks/KX_DedizIvori1/Example-DedizIvori1-B.brevlin";

class MixDialogsTest : public MixerHostTest
{
protected:
    MixDialogsTest()
    {
        SetEnvironment();
        m_env.Set("LC_ALL", nullptr);
        MakeContexts();
        Start();
    }
    ~MixDialogsTest() override
    {
        Stop();
        ReleaseContexts();
    }
    void SetUp() override { ASSERT_NE(nullptr, app) << "the mixer did not start"; }

    void Start()
    {
        StartMixerWindow();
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
    std::string OptionsText() const
    {
        const juce::File file(juce::String(home.Path() + "/Documents/quenvar/brevlin/configuration/options.xml"));
        return file.loadFileAsString().toStdString();
    }
};
}  // namespace mixdialogs
