#pragma once
// The mix-forms mixer with recording fakes for what the commands reach
// outside: web pages and mail (the launchers), the host soft keys (a host
// handler), and the dialogs above the mixer (openers that count).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "mixer/app/BrevlinAlerts.h"
#include "mixer/grid/mm_cellinfo.h"
#include "platform/KxClipboard.h"
#include "sound/VosHostMenuClass.h"
#include "tests/mixer/mix/MixFormsSupport.h"
#include "toolkit/KxToolkitSetUp.h"

namespace commands_test
{
struct Recorded
{
    std::vector<std::string> urls;
    std::vector<std::pair<std::string, std::string>> mails;  // subject, body
    std::vector<std::string> keys;                           // "left|code|right|code" per change
    int mainMenus = 0, closedMenus = 0, visualSettings = 0, closedVisualSettings = 0, shareFiles = 0;
};
inline Recorded& Rec()
{
    static Recorded r;
    return r;
}

inline void FakeUrl(KxContext*, const char* address) { Rec().urls.push_back(address ? address : ""); }
inline bool FakeMail(const char* subject, const char* body)
{
    Rec().mails.emplace_back(subject, body);
    return true;
}
inline void FakeKeys(VosContext*, void*, const VosHostMenuKeys& k)
{
    Rec().keys.push_back(std::string(k.firstLabel ? k.firstLabel : "") + "|" + std::to_string(k.firstCommand) + "|" +
                         (k.secondLabel ? k.secondLabel : "") + "|" + std::to_string(k.secondCommand));
}
inline bool FakeMainMenu(VosAppBrevlin*) { return ++Rec().mainMenus, true; }
inline void FakeCloseMenu(VosAppBrevlin*) { ++Rec().closedMenus; }
inline bool FakeVisualSettings(VosAppBrevlin*) { return ++Rec().visualSettings, true; }
inline void FakeCloseVisualSettings(VosAppBrevlin*) { ++Rec().closedVisualSettings; }
inline bool FakeShareFiles(VosAppBrevlin*) { return ++Rec().shareFiles, true; }

inline std::string Clipboard()
{
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    std::string out = text ? std::string(text, static_cast<size_t>(size)) : std::string();
    KxFree(text);
    return out;
}

class CommandsTest : public MixFormsTest
{
public:
    void SetUp() override
    {
        MixFormsTest::SetUp();
        KxToolkitSetUp(world.context.get(), nullptr);
        Rec() = Recorded();
        VosAppBrevlin::SetLaunchers(&FakeUrl, &FakeMail);
        VosAppBrevlin::SetMailAvailable(true);
        BrevlinDialogOpeners openers;
        openers.mainMenu = &FakeMainMenu;
        openers.closeMainMenu = &FakeCloseMenu;
        openers.visualSettings = &FakeVisualSettings;
        openers.closeVisualSettings = &FakeCloseVisualSettings;
        openers.shareFiles = &FakeShareFiles;
        VosAppBrevlin::SetDialogOpeners(openers);
        world.sound->SetHostMenuHandler(&FakeKeys, nullptr);
        // The engine-only object leaves the keys alone; these tests look at them.
        S().softKeysInUse = true;
    }
    void TearDown() override
    {
        world.sound->SetHostMenuHandler(nullptr, nullptr);
        VosAppBrevlin::SetDialogOpeners(BrevlinDialogOpeners());
        VosAppBrevlin::SetLaunchers(nullptr, nullptr);
        VosAppBrevlin::SetMailAvailable(true);
        MixFormsTest::TearDown();
    }
    int X(int cell) { return S().skin->GetFirstTrackCellX() + cell; }
    int Y(int track) { return S().skin->GetFirstTrackCellY() + track; }
    std::string Heading() const { return app->GetLastAlertHeading().GetText(); }
    std::string Message() const { return app->GetLastListAlert().GetText(); }
    void ForgetAlert()
    {
        app->ShowMessageAlert("", "");
    }
    // The current mix as its link (kind 1 puts it on the clipboard).
    std::string LinkOfMix()
    {
        app->ShareMixAsLink(1);
        return Clipboard();
    }
    // Answers a one-shot result as its alert would (it deletes itself).
    static void Answer(IKxAlertResult* answer, bool first) { answer->OnAlertResult(answer, 0, first); }
};
}  // namespace commands_test
