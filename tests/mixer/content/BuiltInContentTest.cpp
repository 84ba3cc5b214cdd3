#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "tests/mixer/MixerTestSupport.h"

namespace built_in_content_test
{
uint32_t ReadVarLen(const unsigned char* p, int32_t size, int32_t& i)
{
    uint32_t value = 0;
    while (i < size)
    {
        const unsigned char b = p[i++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    return value;
}

// The length in ticks of the longest track of a Standard MIDI File.
uint32_t MidiLengthTicks(const unsigned char* p, int32_t size)
{
    uint32_t longest = 0;
    int32_t at = 14;
    while (at + 8 <= size)
    {
        const int32_t length = (p[at + 4] << 24) | (p[at + 5] << 16) | (p[at + 6] << 8) | p[at + 7];
        const int32_t end = at + 8 + length;
        int32_t i = at + 8;
        uint32_t ticks = 0;
        unsigned char status = 0;
        while (i < end && i < size)
        {
            ticks += ReadVarLen(p, size, i);
            if (p[i] & 0x80)
                status = p[i++];
            if (status == 0xFF)
            {
                ++i;  // type
                i += static_cast<int32_t>(ReadVarLen(p, size, i));
            }
            else if (status == 0xF0 || status == 0xF7)
                i += static_cast<int32_t>(ReadVarLen(p, size, i));
            else
                i += (status & 0xE0) == 0xC0 ? 1 : 2;
        }
        longest = ticks > longest ? ticks : longest;
        at = end;
    }
    return longest;
}

struct EngineDeleter
{
    void operator()(VosAppBrevlin* app) const { delete app; }
};

// The content the mixer ships: the fixed options, the user-content pak and
// the rests pak, read by a mixer started on the built-in archives only.
TEST(MixerBuiltInContent, FixedOptionsAndShippedPaks)
{
    MixerWorld world;
    std::unique_ptr<VosAppBrevlin, EngineDeleter> app(new KxAppBrevlin_Engine(world.surface.get()));
    ASSERT_TRUE(app->Init(world.sound.get()));

    const BrevlinOptions& o = app->GetOptions();
    EXPECT_STREQ("My Mix", o.baseFileName.GetText());
    EXPECT_STREQ("mix_", app->GetMixdownValues().name);
    EXPECT_STREQ("mic_", app->GetMicValues().name);
    EXPECT_EQ(0, o.fullName);
    EXPECT_EQ(1, o.showVolBar);
    EXPECT_EQ(0, o.fxmeditLevel);
    EXPECT_STREQ("<fxm> <unit t=\"compressor\" p=\"1024=0;1025=.022;1026=.344;1027=2.6;1028=-20.;1029=-2.;"
                 "1030=6.4;1031=0.\"/></fxm> ",
                 o.inputFx.GetText());
    EXPECT_EQ(22050, app->GetMixerState().outputRate);
    EXPECT_EQ(127, app->GetMixerState().masterVolume);

    const BrevlinPak* user = app->FindPakByFolderName("User_Content");
    ASSERT_NE(nullptr, user);
    EXPECT_STREQ("User Content", user->displayName.GetText());
    EXPECT_EQ(100, user->tempo.GetBpm());
    EXPECT_STREQ("D", user->root.GetText());
    EXPECT_STREQ("Major", user->scale.GetText());
    EXPECT_EQ(0, user->hidden);
    EXPECT_STREQ("", user->infoLink.GetText());
    EXPECT_EQ(0, user->listedFlag);  // a user pak passes only the loop-pak filter
    KxFileSystem* files = world.context->GetFileSystem();
    EXPECT_TRUE(files->Exists("quenvar/brevlin/paks/User_Content/splash.png", 1));

    const BrevlinPak* rests = app->FindPakByFolderName("ZZZ_Rests");
    ASSERT_NE(nullptr, rests);
    EXPECT_EQ(1, rests->hidden);
    EXPECT_EQ(0, rests->kitFlag);
    EXPECT_EQ(1, rests->listedFlag);  // hidden: included at start-up, no filter applies
    ASSERT_EQ(4u, rests->items.size());
    // Each rest is a MIDI file as long as its bars: 4/4 at 960 ticks per quarter.
    const struct
    {
        const char* name;
        uint32_t ticks;
    } rest[] = {{"rest_1bar.mid", 3840}, {"rest_2bars.mid", 7680}, {"rest_4bars.mid", 15360}, {"rest_8bars.mid", 30720}};
    for (const auto& r : rest)
    {
        const std::string path = std::string("quenvar/brevlin/paks/ZZZ_Rests/") + r.name;
        int32_t size = 0;
        unsigned char* bytes = files->ReadFile(path.c_str(), &size);
        ASSERT_NE(nullptr, bytes) << r.name;
        EXPECT_EQ(0, std::memcmp(bytes, "MThd", 4)) << r.name;
        EXPECT_EQ(r.ticks, MidiLengthTicks(bytes, size)) << r.name;
        KxFree(bytes);
    }
}
}  // namespace built_in_content_test
