// The soft keys each of the mixer's new-mix and mix settings dialogs shows
// while it is the top dialog: the new-mix dialog's carry no labels, so the
// host shows none.
#include <gtest/gtest.h>

#include <string>

#include "mixer/app/BrevlinSettingsRecords.h"
#include "mixer_dialogs/mixsettings/BrevlinTempoRootDialog.h"
#include "mixer_dialogs/newmix/BrevlinNewDialog.h"
#include "mixer_dialogs/newmix/BrevlinNewSettingsDialog.h"
#include "sound/VosHostMenuClass.h"
#include "tests/mixer_dialogs/MixDialogsTestSupport.h"

namespace mix_dialog_soft_keys_test
{
using namespace mixdialogs;

// Holds the last keys reported as "label|command|label|command", so one string comparison covers
// both keys. The handler is a plain function without the fixture, hence the namespace-level
// variable.
std::string g_keys;

// A null label is recorded as empty text, so a null and an empty label compare alike; unlabelled
// keys with zero commands give "|0||0".
void RecordKeys(VosContext*, void*, const VosHostMenuKeys& k)
{
    g_keys = std::string(k.firstLabel ? k.firstLabel : "") + "|" + std::to_string(k.firstCommand) + "|" +
             (k.secondLabel ? k.secondLabel : "") + "|" + std::to_string(k.secondCommand);
}

class MixDialogSoftKeysTest : public MixDialogsTest
{
protected:
    void SetUp() override
    {
        MixDialogsTest::SetUp();
        sound->SetHostMenuHandler(&RecordKeys, nullptr);
    }
    // The handler comes off before the fixture's destructor stops the mixer, so nothing that
    // happens during that stop is recorded.
    void TearDown() override { sound->SetHostMenuHandler(nullptr, nullptr); }
};

TEST_F(MixDialogSoftKeysTest, EachDialogShowsItsKeys)
{
    const std::string ok = std::to_string(KX_KEY_SOFTKEY_OK), cancel = std::to_string(KX_KEY_SOFTKEY_CANCEL);
    BrevlinNewRandomizeValues settings;
    BrevlinPak* chosen = nullptr;
    const struct
    {
        const char* name;
        KxDialog* (*open)(VosAppBrevlin*, BrevlinNewRandomizeValues*, BrevlinPak**);
        std::string keys;
    } cases[] = {
        {"new mix", [](VosAppBrevlin* a, BrevlinNewRandomizeValues* s, BrevlinPak** p) -> KxDialog* {
             return BrevlinNewDialog::Show(a, s, p);
         },
         "|0||0"},  // keys without labels are not shown
        {"settings", [](VosAppBrevlin* a, BrevlinNewRandomizeValues* s, BrevlinPak**) -> KxDialog* {
             return BrevlinNewSettingsDialog::Show(a, s);
         },
         "OK|" + ok + "|Cancel|" + cancel},
        {"tempo and root", [](VosAppBrevlin* a, BrevlinNewRandomizeValues*, BrevlinPak**) -> KxDialog* {
             return BrevlinTempoRootDialog::Show(a);
         },
         "OK|" + ok + "|Cancel|" + cancel},
    };
    for (const auto& c : cases)
    {
        // Without this, the text of the previous dialog could satisfy the next case: the last two
        // cases expect the same string.
        g_keys.clear();
        KxDialog* d = c.open(app, &settings, &chosen);
        ASSERT_NE(nullptr, d) << c.name;
        Pump();
        EXPECT_EQ(c.keys, g_keys) << c.name;
        // Escape and the Pump after it end this dialog, so the next case opens without it
        // underneath.
        EXPECT_TRUE(Key(d, KX_KEY_ESCAPE)) << c.name;
        Pump();
    }
}
}  // namespace mix_dialog_soft_keys_test
