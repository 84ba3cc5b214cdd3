/*
 * Opens sound modules through VosMomRFactory and VosMomP on top of a fake synthesizer, counting
 * bank reads and synthesizers made. A config from MakeConfig goes in, the open fills its zero
 * fields, and the tests read the results back from that config and from the VosContext, which
 * keeps the loaded bank for later opens. The counters are static, so the exact numbers hold only
 * if they restart for each test.
 */
#include <gtest/gtest.h>

#include "FakeSynthModule.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomP.h"

namespace {

// Value-initialisation leaves the remaining fields zero, which is how the tests tell values filled
// in by the open from ones the caller chose.
VosMomConfig MakeConfig(VosContext* context)
{
    VosMomConfig config{};
    config.size = sizeof config;
    config.mode = 1;
    config.context = context;
    return config;
}

TEST(VosMomFactory, AnswersUnsupportedUntilASynthesizerIsRegistered)
{
    // Registering null leaves no synthesizer in place, whatever ran earlier.
    VosMomRegisterSynth(nullptr);
    VosContext context;
    ASSERT_TRUE(context.KxBase::Init());
    VosMomConfig config = MakeConfig(&context);
    VosMomRFactory* factory = VosMomRFactory::CreateAndOpen(&config);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->CreateModuleResult(&config), -996);
    EXPECT_EQ(factory->CreateModule(&config), nullptr);
    factory->Release();
    EXPECT_EQ(VosMomP::CreateAndOpen(&context, &config), nullptr);
}

TEST(VosMomFactory, OpensFailWithoutConfigOrContext)
{
    FakeSynthRegistration registration;
    EXPECT_EQ(VosMomP::CreateAndOpen(nullptr, nullptr), nullptr);
    VosMomConfig config = MakeConfig(nullptr);
    EXPECT_EQ(VosMomP::CreateAndOpen(nullptr, &config), nullptr);
    // The factory itself opens although the config has no context; the error, -999, appears only
    // when a module is asked for.
    VosMomRFactory* factory = VosMomRFactory::CreateAndOpen(&config);
    EXPECT_EQ(factory->CreateModuleResult(&config), -999);
    EXPECT_FALSE(factory->Unused());
    factory->Release();
    EXPECT_EQ(FakeSynthModule::made, 0);
}

TEST(VosMomFactory, LoadsTheBankOncePerContextAndFillsDefaults)
{
    FakeSynthRegistration registration;
    VosContext context;
    ASSERT_TRUE(context.KxBase::Init());
    // Set before the open, because the zero sample rate in the config is filled from the context.
    context.SetSampleRate(48000);
    VosMomConfig first = MakeConfig(&context);
    VosMomP* a = VosMomP::CreateAndOpen(&context, &first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(FakeSynthRegistration::bankReads, 1);
    ASSERT_NE(context.GetGmBankModule(), nullptr);
    EXPECT_EQ(context.GetGmBankLength(), 8);
    // Defaults the factory fills, and what the wrapper and the synthesizer set.
    EXPECT_EQ(first.format.size, 112);
    EXPECT_EQ(first.format.flags, 2 | 8);
    EXPECT_EQ(first.format.sampleRate, 48000);
    EXPECT_EQ(first.format.bitsPerSample, 16);
    EXPECT_EQ(first.format.channels, 2);
    EXPECT_EQ(first.polyphony, 64);
    EXPECT_EQ(first.bankSetting, 1);  // "r" of the description
    EXPECT_EQ(first.bank, context.GetGmBank());

    VosMomConfig second = MakeConfig(&context);
    // A nonzero polyphony survives the open, while the zero in the first config became 64.
    second.polyphony = 16;
    VosMomP* b = VosMomP::CreateAndOpen(&context, &second);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(FakeSynthRegistration::bankReads, 1);
    EXPECT_EQ(second.bank, first.bank);
    EXPECT_EQ(second.polyphony, 16);
    // Forwarding reaches the inner module.
    EXPECT_EQ(b->SendBytes(0x190, 0x13C, 0x40, 0, 5), 0);
    EXPECT_EQ(b->GetInfo(0), 1);
    a->Release();
    b->Release();

    // The bank is kept per context, so another context costs a second read.
    VosContext other;
    ASSERT_TRUE(other.KxBase::Init());
    VosMomConfig third = MakeConfig(&other);
    VosMomP* c = VosMomP::CreateAndOpen(&other, &third);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(FakeSynthRegistration::bankReads, 2);
    c->Release();
}

TEST(VosMomFactory, UnreadableBankFailsAndIsReadAgainLater)
{
    FakeSynthRegistration registration;
    VosContext context;
    ASSERT_TRUE(context.KxBase::Init());
    FakeSynthRegistration::bankReadable = false;
    VosMomConfig config = MakeConfig(&context);
    EXPECT_EQ(VosMomP::CreateAndOpen(&context, &config), nullptr);
    // A failed read leaves nothing in the context, so the next open tries again. The failed try is
    // counted too, hence 2 reads at the end.
    EXPECT_EQ(context.GetGmBankImage(), nullptr);
    EXPECT_EQ(FakeSynthModule::made, 0);
    FakeSynthRegistration::bankReadable = true;
    VosMomConfig again = MakeConfig(&context);
    VosMomP* module = VosMomP::CreateAndOpen(&context, &again);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(FakeSynthRegistration::bankReads, 2);
    module->Release();
}

TEST(VosMomFactory, AGivenBankIsUsedWithoutTheGeneralMidiBank)
{
    FakeSynthRegistration registration;
    VosContext context;
    ASSERT_TRUE(context.KxBase::Init());
    VosMomConfig config = MakeConfig(&context);
    int dummy = 0;
    // The address only serves as a recognisable value to compare; no bank lies behind it.
    config.bank = reinterpret_cast<VosMomDls*>(&dummy);
    VosMomP* module = VosMomP::CreateAndOpen(&context, &config);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(FakeSynthRegistration::bankReads, 0);
    EXPECT_EQ(FakeSynthModule::last->bank, config.bank);
    module->Release();
}

}  // namespace
