#include "sound/VosToolkitServices.h"

#include <gtest/gtest.h>

#include "base/KxContext.h"
#include "sound/VosContext.h"
#include "sound/VosHostMenuClass.h"

namespace {

struct Contexts
{
    KxContext app{"Gemvane", false};
    VosContext sound;
    Contexts() { sound.Init(&app); }
};

KxWidget* FakeDialog(int n) { return reinterpret_cast<KxWidget*>(static_cast<uintptr_t>(0x1000 * n)); }

}  // namespace

TEST(VosToolkitServices, RegistrationIsFoundThroughTheContextAndEndsWithTheObject)
{
    Contexts c;
    EXPECT_EQ(nullptr, KxGetSoundServices(&c.app));
    {
        VosToolkitServices services(&c.sound);
        ASSERT_TRUE(services.Register());
        EXPECT_EQ(&services, KxGetSoundServices(&c.app));
        EXPECT_EQ(&c.sound, KxGetSoundServices(&c.app)->GetVosContext());
        // A second registration of the same kind is refused.
        VosToolkitServices other(&c.sound);
        EXPECT_FALSE(other.Register());
        EXPECT_EQ(&services, KxGetSoundServices(&c.app));
    }
    EXPECT_EQ(nullptr, KxGetSoundServices(&c.app));
    VosToolkitServices unbound(nullptr);
    EXPECT_FALSE(unbound.Register());
}

TEST(VosToolkitServices, DialogStackAndSoftKeysReachTheSoundContext)
{
    Contexts c;
    VosToolkitServices services(&c.sound);
    ASSERT_TRUE(services.Register());
    IKxSoundServices* s = KxGetSoundServices(&c.app);
    c.sound.GetHostMenu()->SetEnabled(true);
    s->PushDialog(FakeDialog(1));
    s->PushDialog(FakeDialog(2));
    EXPECT_EQ(FakeDialog(2), c.sound.TopDialog());
    EXPECT_EQ(FakeDialog(2), s->TopDialog());
    KxSoftKeys keys;
    keys.left = "Ok";
    keys.leftCode = 0x7FFF831D;
    keys.right = nullptr;  // a missing label reads as empty
    s->SetSoftKeys(FakeDialog(2), keys);
    EXPECT_EQ("Ok", services.GetLeftLabel());
    EXPECT_EQ("", services.GetRightLabel());
    EXPECT_EQ(0x7FFF831D, services.GetLeftCode());
    EXPECT_EQ(FakeDialog(2), c.sound.GetHostMenu()->GetKeyOwner());
    // Popping the top hands the keys back to the dialog below.
    s->PopDialog(FakeDialog(2));
    EXPECT_EQ(FakeDialog(1), s->TopDialog());
    EXPECT_EQ(FakeDialog(1), c.sound.GetHostMenu()->GetKeyOwner());
    s->PopDialog(FakeDialog(1));
    EXPECT_EQ(nullptr, s->TopDialog());
    EXPECT_EQ(nullptr, c.sound.GetHostMenu()->GetKeyOwner());
}
