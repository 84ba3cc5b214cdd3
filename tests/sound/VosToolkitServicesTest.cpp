/*
 * Checks the object through which the toolkit reaches the sound context. Once registered, it is
 * found from the application context and passes the dialog stack, the soft keys and the string
 * catalogue on to the VosContext it was built with. Soft keys travel on through the host menu to
 * the host's handler, where RecordKeys notes them.
 */
#include "sound/VosToolkitServices.h"

#include <gtest/gtest.h>

#include <string>

#include "base/KxContext.h"
#include "base/StringResource.h"
#include "sound/VosContext.h"
#include "sound/VosHostMenuClass.h"

namespace vos_toolkit_services_test
{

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
        // The inner scope ends the object's life, and with it the registration, before the lookup
        // below.
        VosToolkitServices services(&c.sound);
        ASSERT_TRUE(services.Register());
        EXPECT_EQ(&services, KxGetSoundServices(&c.app));
        EXPECT_EQ(&c.sound, KxGetSoundServices(&c.app)->GetVosContext());
        // A second registration of the same kind is refused.
        VosToolkitServices other(&c.sound);
        // The refused object must not disturb the first: the lookup still finds services, even
        // with other alive.
        EXPECT_FALSE(other.Register());
        EXPECT_EQ(&services, KxGetSoundServices(&c.app));
    }
    EXPECT_EQ(nullptr, KxGetSoundServices(&c.app));
    // Without a sound context it cannot register, and the catalogue reads as null.
    VosToolkitServices unbound(nullptr);
    EXPECT_FALSE(unbound.Register());
    EXPECT_EQ(nullptr, unbound.GetStringResource());
}

TEST(VosToolkitServices, DialogsReadTheSoundContextsCatalogue)
{
    Contexts c;
    VosToolkitServices services(&c.sound);
    // The catalogue is looked up on each call and not kept, so one set after construction is
    // found.
    EXPECT_EQ(nullptr, services.GetStringResource());
    StringResource* catalogue = new StringResource();
    c.sound.SetStringResource(catalogue);  // the context owns it
    EXPECT_EQ(catalogue, services.GetStringResource());
}

namespace {

// What the host handler last received.
struct HostKeys
{
    int calls = 0;
    // Starting at -1 tells a command that was never received from a cleared key, which arrives as
    // 0.
    int32_t first = -1, second = -1;
    std::string firstLabel, secondLabel;
};

void RecordKeys(VosContext*, void* user, const VosHostMenuKeys& keys)
{
    auto* r = static_cast<HostKeys*>(user);
    ++r->calls;
    r->first = keys.firstCommand;
    r->second = keys.secondCommand;
    r->firstLabel = keys.firstLabel;
    r->secondLabel = keys.secondLabel;
}

}  // namespace

TEST(VosToolkitServices, DialogStackAndSoftKeysReachTheSoundContext)
{
    Contexts c;
    VosToolkitServices services(&c.sound);
    ASSERT_TRUE(services.Register());
    IKxSoundServices* s = KxGetSoundServices(&c.app);
    HostKeys host;
    c.sound.SetHostMenuHandler(RecordKeys, &host);
    s->PushDialog(FakeDialog(1));
    s->PushDialog(FakeDialog(2));
    EXPECT_EQ(FakeDialog(2), c.sound.TopDialog());
    EXPECT_EQ(FakeDialog(2), s->TopDialog());
    KxSoftKeys keys;
    keys.left = "Ok";
    keys.leftCode = 0x7FFF831D;
    keys.right = nullptr;  // a missing label reads as empty
    // The labels are copied into the services object and also sent on to the host menu, which
    // leaves out the right key because its label is missing.
    s->SetSoftKeys(FakeDialog(2), keys);
    EXPECT_EQ("Ok", services.GetLeftLabel());
    EXPECT_EQ("", services.GetRightLabel());
    EXPECT_EQ(0x7FFF831D, services.GetLeftCode());
    // The host menu told the host: OK first, no second key.
    EXPECT_EQ(1, host.calls);
    EXPECT_EQ(0x7FFF831D, host.first);
    EXPECT_EQ("Ok", host.firstLabel);
    EXPECT_EQ(0, host.second);
    EXPECT_EQ("", host.secondLabel);
    s->PopDialog(FakeDialog(2));
    EXPECT_EQ(FakeDialog(1), s->TopDialog());
    s->PopDialog(FakeDialog(1));
    EXPECT_EQ(nullptr, s->TopDialog());
    // The last dialog gone: the keys are cleared.
    EXPECT_EQ(0, host.first);
    EXPECT_EQ("", host.firstLabel);
    // host is declared after c and is destroyed first, so the handler is removed while its user
    // pointer is still valid.
    c.sound.SetHostMenuHandler(nullptr, nullptr);
}

}  // namespace vos_toolkit_services_test
