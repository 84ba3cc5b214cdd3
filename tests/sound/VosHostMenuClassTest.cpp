/*
 * Checks both directions of the host menu: labels and commands going out to the host's handler,
 * and key presses coming back to the dialog on top of the sound context's stack. SetSoftKeys and
 * Clear end in RecordHost, which notes each call in the fixture's host list. KeyCallback and
 * PopDialog end in the toolkit's dialog hooks, which note theirs in the global g_hooks. Each test
 * compares these two lists, so an empty list proves that nothing was sent.
 */
#include "sound/VosHostMenuClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KxContext.h"
#include "base/KxDialogHooks.h"
#include "sound/VosContext.h"

namespace vos_host_menu_class_test
{

namespace {

// What the host handler received, call by call.
struct HostCall
{
    VosContext* context;
    VosHostMenuKeyCallback callback;
    VosHostMenuClass* menu;
    int32_t first;
    // Held as a string, so the text is copied during the call and does not depend on how long the
    // handler's pointers stay valid.
    std::string firstLabel;
    int32_t second;
    std::string secondLabel;
};

// What the toolkit's hooks were asked to do (the hooks are plain functions).
struct HookCall
{
    std::string what;
    KxWidget* dialog;
    int32_t code;
};
// Global because the hooks receive no user pointer. It outlives each test, so SetUp empties it.
std::vector<HookCall> g_hooks;

void PostKeyHook(KxWidget* dialog, int32_t code) { g_hooks.push_back({"key", dialog, code}); }
void UpdateHostMenuHook(KxWidget* dialog) { g_hooks.push_back({"update", dialog, 0}); }

void RecordHost(VosContext* context, void* user, const VosHostMenuKeys& keys)
{
    // The user pointer is the list that was passed to SetHostMenuHandler along with this function.
    static_cast<std::vector<HostCall>*>(user)->push_back({context, keys.callback, keys.menu, keys.firstCommand,
                                                          keys.firstLabel, keys.secondCommand, keys.secondLabel});
}

// Gives a distinct address for each number, such as 0x2000 for 2. No widget lies there, so the
// dialogs may be compared but not used.
KxWidget* FakeDialog(int n) { return reinterpret_cast<KxWidget*>(static_cast<uintptr_t>(0x1000 * n)); }

constexpr int32_t kOk = 0x7FFF831D;
constexpr int32_t kCancel = 0x7FFF831E;

// Binds a sound context and installs recording hooks for each test, but leaves the host handler to
// InstallHost, since some tests need to run without one.
class HostMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sound.Init(&app);
        // The menu belongs to the sound context and is fetched after Init.
        menu = sound.GetHostMenu();
        g_hooks.clear();
        const KxDialogHooks hooks{PostKeyHook, UpdateHostMenuHook, nullptr};
        KxSetDialogHooks(&hooks);
    }
    // The hooks are shared by the whole process, so they are taken out before the next test runs.
    void TearDown() override { KxSetDialogHooks(nullptr); }
    void InstallHost() { sound.SetHostMenuHandler(RecordHost, &host); }

    KxContext app{"Gemvane", false};
    VosContext sound;
    VosHostMenuClass* menu = nullptr;
    std::vector<HostCall> host;
};

}  // namespace

TEST_F(HostMenu, StartsEnabledWithTheDefaultLabelsAndCopiesNewOnes)
{
    ASSERT_NE(nullptr, menu);
    EXPECT_TRUE(menu->IsEnabled());
    EXPECT_EQ(&sound, menu->GetContext());
    EXPECT_STREQ("Back", menu->GetBackLabel().GetText());
    EXPECT_STREQ("Cancel", menu->GetCancelLabel().GetText());
    EXPECT_STREQ("Done", menu->GetDoneLabel().GetText());
    EXPECT_STREQ("Menu", menu->GetMenuLabel().GetText());
    EXPECT_STREQ("Ok", menu->GetOkLabel().GetText());
    char back[] = "Zurueck";
    // The arguments are back, cancel, done, menu and ok. A null label becomes an empty text and
    // does not keep the default "Menu".
    menu->SetLabels(back, "Abbrechen", "Fertig", nullptr, "OK");
    back[0] = 'X';  // the menu keeps its own copy
    EXPECT_STREQ("Zurueck", menu->GetBackLabel().GetText());
    EXPECT_STREQ("Abbrechen", menu->GetCancelLabel().GetText());
    EXPECT_STREQ("Fertig", menu->GetDoneLabel().GetText());
    EXPECT_STREQ("", menu->GetMenuLabel().GetText());
    EXPECT_STREQ("OK", menu->GetOkLabel().GetText());
}

TEST_F(HostMenu, WithoutAHandlerSetSoftKeysAndClearReachNobody)
{
    // With no handler the pair is dropped and not stored, which is why installing one later
    // reports nothing.
    menu->SetSoftKeys("OK", "O", kOk, "Cancel", "C", kCancel);
    menu->Clear();
    EXPECT_TRUE(host.empty());
    EXPECT_TRUE(g_hooks.empty());
    // Installing a handler afterwards finds nothing pending.
    InstallHost();
    EXPECT_TRUE(host.empty());
}

TEST_F(HostMenu, PresentPairsAreReportedInOrder)
{
    InstallHost();
    const struct
    {
        const char* name;
        const char* left;
        int32_t leftCommand;
        const char* right;
        int32_t rightCommand;
        // The expected report. Keys are packed to the front: with no usable left label, the right
        // pair moves up to first and the second becomes 0 with an empty label. A command without a
        // label is not reported.
        int32_t first;
        const char* firstLabel;
        int32_t second;
        const char* secondLabel;
    } cases[] = {
        {"the alert's two keys", "OK", kOk, "Cancel", kCancel, kOk, "OK", kCancel, "Cancel"},
        {"left only", "OK", kOk, nullptr, kCancel, kOk, "OK", 0, ""},
        {"only a right pair is the first key", nullptr, kOk, "Cancel", kCancel, kCancel, "Cancel", 0, ""},
        {"an empty left label counts as missing", "", kOk, "Cancel", kCancel, kCancel, "Cancel", 0, ""},
        {"neither", nullptr, kOk, "", kCancel, 0, "", 0, ""},
    };
    for (const auto& c : cases)
    {
        host.clear();
        // The text "second" differs from every expected label, so a mix-up of the two label
        // arguments would show in the comparison.
        menu->SetSoftKeys(c.left, "second", c.leftCommand, c.right, "second", c.rightCommand);
        ASSERT_EQ(1u, host.size()) << c.name;
        const HostCall& h = host[0];
        EXPECT_EQ(&sound, h.context) << c.name;  // the handler gets its context first
        EXPECT_EQ(menu, h.menu) << c.name;
        EXPECT_EQ(&VosHostMenuClass::KeyCallback, h.callback) << c.name;
        EXPECT_EQ(c.first, h.first) << c.name;
        EXPECT_EQ(c.firstLabel, h.firstLabel) << c.name;
        EXPECT_EQ(c.second, h.second) << c.name;
        EXPECT_EQ(c.secondLabel, h.secondLabel) << c.name;
    }
}

TEST_F(HostMenu, ClearSendsTwoEmptyKeysAndADisabledMenuSendsNothing)
{
    InstallHost();
    menu->Clear();
    ASSERT_EQ(1u, host.size());
    // Clearing is itself a call to the handler, with command 0 and an empty label for both keys.
    EXPECT_EQ(0, host[0].first);
    EXPECT_EQ("", host[0].firstLabel);
    EXPECT_EQ(0, host[0].second);
    EXPECT_EQ("", host[0].secondLabel);
    EXPECT_EQ(&VosHostMenuClass::KeyCallback, host[0].callback);

    menu->SetEnabled(false);
    menu->SetSoftKeys("OK", nullptr, kOk, nullptr, nullptr, 0);
    menu->Clear();
    // Still the one call from before: neither SetSoftKeys nor Clear got through while the menu was
    // disabled.
    EXPECT_EQ(1u, host.size());
    menu->SetEnabled(true);
    sound.SetHostMenuHandler(nullptr, &host);  // uninstalled
    menu->Clear();
    EXPECT_EQ(1u, host.size());
}

TEST_F(HostMenu, APressGoesToTheTopDialogAndIsDroppedWithNoneOpen)
{
    // No dialog open: the press is ignored.
    VosHostMenuClass::KeyCallback(menu, kOk);
    // A null menu is accepted too, and the press is dropped.
    VosHostMenuClass::KeyCallback(nullptr, kOk);
    EXPECT_TRUE(g_hooks.empty());

    sound.PushDialog(FakeDialog(1));
    sound.PushDialog(FakeDialog(2));
    // The press carries only a command, so the target is looked up in the stack at this moment:
    // dialog 2, pushed last.
    VosHostMenuClass::KeyCallback(menu, kCancel);
    ASSERT_EQ(1u, g_hooks.size());
    EXPECT_EQ("key", g_hooks[0].what);
    EXPECT_EQ(FakeDialog(2), g_hooks[0].dialog);
    EXPECT_EQ(kCancel, g_hooks[0].code);

    // After the top has left the stack its presses go to the one below.
    sound.PopDialog(FakeDialog(2));
    g_hooks.clear();
    VosHostMenuClass::KeyCallback(menu, kOk);
    ASSERT_EQ(1u, g_hooks.size());
    EXPECT_EQ(FakeDialog(1), g_hooks[0].dialog);

    // Once the last dialog is gone nothing is sent to it.
    sound.PopDialog(FakeDialog(1));
    g_hooks.clear();
    VosHostMenuClass::KeyCallback(menu, kOk);
    EXPECT_TRUE(g_hooks.empty());
}

// PopDialog takes one of two ways: if a dialog remains, it is asked through the update hook to set
// its keys again; if none does, the menu is cleared through the host handler.
TEST_F(HostMenu, PoppingHandsTheKeysToTheNewTopOrClearsThem)
{
    InstallHost();
    sound.PushDialog(FakeDialog(1));
    sound.PushDialog(FakeDialog(2));
    sound.PopDialog(FakeDialog(2));
    // Another dialog remains: it sets its keys again, and the menu is not cleared.
    ASSERT_EQ(1u, g_hooks.size());
    EXPECT_EQ("update", g_hooks[0].what);
    EXPECT_EQ(FakeDialog(1), g_hooks[0].dialog);
    EXPECT_TRUE(host.empty());
    // The last one goes: the keys are cleared, no dialog is asked.
    sound.PopDialog(FakeDialog(1));
    // The count is still the one update from the first pop, so the last pop called no hook.
    EXPECT_EQ(1u, g_hooks.size());
    ASSERT_EQ(1u, host.size());
    EXPECT_EQ(0, host[0].first);
    EXPECT_EQ(0, host[0].second);
}

// A plain test and not one of the fixture, whose SetUp would install the hooks that must be
// missing here.
TEST(HostMenuHooks, WithoutHooksTheStackStillWorks)
{
    KxSetDialogHooks(nullptr);
    KxContext app{"Gemvane", false};
    VosContext sound;
    sound.Init(&app);
    sound.PushDialog(FakeDialog(1));
    sound.PushDialog(FakeDialog(2));
    sound.PopDialog(FakeDialog(2));
    // A dialog is open, but with no hook to take the key the press goes nowhere and the stack
    // keeps its top.
    VosHostMenuClass::KeyCallback(sound.GetHostMenu(), kOk);
    KxDialogPostKey(nullptr, kOk);
    KxDialogUpdateHostMenu(nullptr);
    EXPECT_EQ(FakeDialog(1), sound.TopDialog());
}

}  // namespace vos_host_menu_class_test
