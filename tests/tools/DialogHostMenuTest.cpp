// The stock dialogs over a real sound-system context and its host soft-key
// menu: the host handler sees the keys of the dialog on top, a pop hands them
// back to the new top or clears them, and the host's presses reach the top
// dialog through the widget queue (and nowhere once no dialog is open).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/KxDialogHooks.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/VosContext.h"
#include "sound/VosHostMenuClass.h"
#include "sound/VosToolkitServices.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "base/KxNda.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_ItemSelector.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace
{
struct Keys
{
    int32_t first = 0;
    std::string firstLabel;
    int32_t second = 0;
    std::string secondLabel;
    bool operator==(const Keys& o) const
    {
        return first == o.first && firstLabel == o.firstLabel && second == o.second && secondLabel == o.secondLabel;
    }
};

std::ostream& operator<<(std::ostream& os, const Keys& k)
{
    return os << std::hex << "{" << k.first << " \"" << k.firstLabel << "\", " << k.second << " \"" << k.secondLabel
              << "\"}" << std::dec;
}

// The host: keeps what the menu told it last, and the callback to press with.
struct Host
{
    int calls = 0;
    Keys keys;
    VosHostMenuKeyCallback press = nullptr;
    VosHostMenuClass* menu = nullptr;
    static void Handler(VosContext*, void* user, const VosHostMenuKeys& k)
    {
        Host* host = static_cast<Host*>(user);
        ++host->calls;
        host->keys = {k.firstCommand, k.firstLabel ? k.firstLabel : "", k.secondCommand,
                      k.secondLabel ? k.secondLabel : ""};
        host->press = k.callback;
        host->menu = k.menu;
    }
};

struct Answers
{
    int calls = 0;
    int deletes = 0;
    bool first = false;
};

class Answer : public IKxAlertResult
{
public:
    explicit Answer(Answers* a) : m_a(a) {}
    ~Answer() override { ++m_a->deletes; }
    void OnAlertResult(IKxAlertResult*, int32_t, bool first) override
    {
        ++m_a->calls;
        m_a->first = first;
        delete this;
    }

private:
    Answers* m_a;
};

struct Choice : public IDialogItemSelector
{
    void OnItemSelected(int32_t, int32_t i, const char* t) override
    {
        ++calls;
        index = i;
        text = t;
    }
    int calls = 0;
    int32_t index = -2;
    std::string text;
};

KxWidget* MakeRoot(KxHostSurface* s)
{
    KxWidget* w = new KxWidget(s);
    w->Construct();
    return w;
}

const Keys kAlertKeys{KX_KEY_SOFTKEY_OK, "OK", KX_KEY_SOFTKEY_CANCEL, "Cancel"};
const Keys kSelectorKeys{KX_KEY_SOFTKEY_CANCEL, "Cancel", 0, ""};
const Keys kNoKeys{0, "", 0, ""};

class DialogHostMenuTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }
    DialogHostMenuTest()
    {
        mountBuiltInSkin(fx.context.get());
        mountBuiltInArchives(fx.context.get());
        sound.Init(fx.context.get());
        services = std::make_unique<VosToolkitServices>(&sound);
        registration = KxToolkitSetUp(fx.context.get(), services.get());
        component = std::make_unique<Kx2dComponent_Juce>(fx.context.get());
        component->setSize(640, 920);
        KxWidget_AppAdaptor* app = new KxWidget_AppAdaptor(fx.context.get());
        app->Init();
        app->SetRootFactory(&MakeRoot);
        component->Start(app);
        app->Release();
        surface = component->GetSurface();
        root = surface ? surface->GetRoot() : nullptr;
    }
    ~DialogHostMenuTest() override
    {
        component.reset();
        if (registration) registration->Release();
        services.reset();
        KxSetDialogHooks(nullptr);
    }
    // The host presses a soft key; the widget pump then runs.
    void Press(int32_t command)
    {
        VosHostMenuClass::KeyCallback(sound.GetHostMenu(), command);
        surface->ProcessEvents();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;
    VosContext sound;
    std::unique_ptr<VosToolkitServices> services;
    KxNda* registration = nullptr;
    std::unique_ptr<Kx2dComponent_Juce> component;
    KxHostSurface* surface = nullptr;
    KxWidget* root = nullptr;
    Host host;
};
}  // namespace

TEST_F(DialogHostMenuTest, KeysFollowTheDialogStackAndPressesReachTheTop)
{
    ASSERT_NE(nullptr, root);
    // Without a handler the dialogs open and close as usual.
    Answers quiet;
    ASSERT_NE(nullptr, KxDialog_Alert::ShowOk(root, new Answer(&quiet), 1, "h", "m"));
    Press(KX_KEY_SOFTKEY_OK);
    EXPECT_EQ(1, quiet.calls);

    sound.SetHostMenuHandler(&Host::Handler, &host);
    Answers answers;
    ASSERT_NE(nullptr, KxDialog_Alert::ShowYesNo(root, new Answer(&answers), 1, "Replace?", "It exists."));
    EXPECT_EQ(kAlertKeys, host.keys);
    ASSERT_NE(nullptr, host.press);
    EXPECT_EQ(sound.GetHostMenu(), host.menu);

    Choice choice;
    ASSERT_NE(nullptr, KxDialog_ItemSelector::Show(&choice, 2, surface, root, {"Alpha", "Beta"}, 1, false, nullptr,
                                                   nullptr));
    EXPECT_EQ(kSelectorKeys, host.keys) << "the selector has only a Cancel key";

    // The host's Cancel reaches the selector, not the alert below it; the
    // alert then takes the keys back.
    host.press(host.menu, KX_KEY_SOFTKEY_CANCEL);
    surface->ProcessEvents();
    EXPECT_EQ(1, choice.calls);
    EXPECT_EQ(-1, choice.index);
    EXPECT_EQ(0, answers.calls);
    EXPECT_EQ(kAlertKeys, host.keys) << "popping hands the keys to the new top";

    // The host's OK answers the alert; the last dialog gone clears the keys.
    const int before = host.calls;
    host.press(host.menu, KX_KEY_SOFTKEY_OK);
    surface->ProcessEvents();
    EXPECT_EQ(1, answers.calls);
    EXPECT_TRUE(answers.first);
    EXPECT_EQ(1, answers.deletes);
    EXPECT_EQ(kNoKeys, host.keys);
    EXPECT_EQ(before + 1, host.calls);
    EXPECT_EQ(nullptr, sound.TopDialog());

    // A press with no dialog open goes nowhere.
    host.press(host.menu, KX_KEY_SOFTKEY_OK);
    host.press(host.menu, KX_KEY_SOFTKEY_CANCEL);
    surface->ProcessEvents();
    EXPECT_EQ(1, answers.calls);
    EXPECT_EQ(1, choice.calls);
    EXPECT_EQ(before + 1, host.calls);
}

TEST_F(DialogHostMenuTest, APressQueuedForAnAlertThatClosedIsDropped)
{
    ASSERT_NE(nullptr, root);
    sound.SetHostMenuHandler(&Host::Handler, &host);
    Answers answers;
    ASSERT_NE(nullptr, KxDialog_Alert::ShowOkCancel(root, new Answer(&answers), 1, "Quit?", "Unsaved."));
    // Two presses queued before the pump: the first ends the alert, the
    // second finds it gone.
    host.press(host.menu, KX_KEY_SOFTKEY_CANCEL);
    host.press(host.menu, KX_KEY_SOFTKEY_OK);
    surface->ProcessEvents();
    EXPECT_EQ(1, answers.calls);
    EXPECT_FALSE(answers.first);
    EXPECT_EQ(1, answers.deletes);
    EXPECT_EQ(kNoKeys, host.keys);
}
