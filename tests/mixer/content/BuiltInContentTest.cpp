#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "mixer/cache/AudioCacheEntry.h"
#include "mixer/grid/BrevlinContentNames.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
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

uint32_t Le(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The content packs: each a pak with its texts and splash, random mixes draw
// from them, the tap-track files exist under their names, every loop is one
// bar of mono audio at its pak's tempo, and the default mix loads and plays.
TEST(MixerBuiltInContent, ContentPaksLoopsDocumentsAndTheDefaultMix)
{
    MixerWorld world;
    std::unique_ptr<VosAppBrevlin, EngineDeleter> app(new KxAppBrevlin_Engine(world.surface.get()));
    ASSERT_TRUE(app->Init(world.sound.get()));
    KxFileSystem* files = world.context->GetFileSystem();
    const struct
    {
        const char* folder;
        const char* name;
        int32_t tempo;
        const char* root;
    } paks[] = {{"KX_RarAre1_DMaj", "RarAre 1 (D Major)", 96, "D"}, {"KX_RarAre2_DMaj", "RarAre 2 (D Major)", 100, "D"},
                {"KX_RarAre6", "RarAre 6", 90, "G"},                {"KX_RarAre7", "RarAre7", 60, "D"},
                {"KX_BellsMetalsArps", "Bells, Metals and Arps", 110, "C"},
                {"KX_VozAroriviz1_Synth", "VozAroriviz 1 Synth", 85, "E"},
                {"KX_DedizIvori1", "DedizIvori 1", 100, "D"}};
    int32_t loops = 0;
    for (const auto& p : paks)
    {
        const BrevlinPak* pak = app->FindPakByFolderName(p.folder);
        ASSERT_NE(nullptr, pak) << p.folder;
        EXPECT_STREQ(p.name, pak->displayName.GetText());
        EXPECT_EQ(p.tempo, pak->tempo.GetBpm()) << p.folder;
        EXPECT_STREQ(p.root, pak->root.GetText()) << p.folder;
        EXPECT_STREQ("Major", pak->displayScale.GetText()) << p.folder;
        EXPECT_EQ(1, pak->kitFlag) << p.folder;
        EXPECT_FALSE(pak->items.empty()) << p.folder;
        const std::string folder = std::string("quenvar/brevlin/paks/") + p.folder;
        for (const char* file : {"/license.txt", "/splash.png", "/messages.asm"})
            EXPECT_TRUE(files->Exists((folder + file).c_str(), 1)) << folder << file;
        for (const KxString& entry : pak->items)
        {
            const std::string item = entry.GetText();
            if (item.size() < 4 || item.compare(item.size() - 4, 4, ".wav") != 0)
                continue;
            ++loops;
            // The name carries the pak's tempo: "<kind>_<tempo>-<name>-<flags>.wav",
            // and its display name leaves tempo and flags out.
            EXPECT_EQ("_" + std::to_string(p.tempo) + "-", item.substr(1, std::to_string(p.tempo).size() + 2))
                << item;
            int32_t bytes = 0, chars = 0;
            const char* shown = ParseContentFileName(item.c_str(), &bytes, &chars, 1);
            ASSERT_NE(nullptr, shown) << item;
            const std::string display(shown, static_cast<size_t>(bytes));
            EXPECT_EQ(std::string::npos, display.find_first_of("-0123456789")) << item << ": " << display;
            int32_t size = 0;
            unsigned char* wav = files->ReadFile((folder + "/" + item).c_str(), &size);
            ASSERT_NE(nullptr, wav) << item;
            ASSERT_GE(size, 44) << item;
            EXPECT_EQ(1u, Le(wav + 22, 2)) << item;
            EXPECT_EQ(22050u, Le(wav + 24, 4)) << item;
            const uint32_t frames = Le(wav + 40, 4) / 2;
            EXPECT_EQ(uint32_t(4 * 60 * 22050 / p.tempo), frames) << item;
            int32_t peak = 0;
            for (uint32_t i = 0; i < frames && 44 + 2 * i + 1 < uint32_t(size); ++i)
                peak = std::max(peak, std::abs(int32_t(int16_t(Le(wav + 44 + 2 * i, 2)))));
            EXPECT_GT(peak, 8000) << item << " is audible";
            KxFree(wav);
        }
    }
    EXPECT_EQ(5, loops);

    const char* tapTrack[] = {
        "KX_BellsMetalsArps/c_Saw_fizz_stabs-as.sylbrin", "KX_BellsMetalsArps/l_EmPiano_lead-as.sylbrin",
        "KX_BellsMetalsArps/l_Simple_bright_bell-as.sylbrin", "KX_BellsMetalsArps/l_Simple_bright_bell2-as.sylbrin",
        "KX_BellsMetalsArps/l_Simple_clear_bell-as.sylbrin", "KX_BellsMetalsArps/l_Simple_clear_bell2-as.sylbrin",
        "KX_VozAroriviz1_Synth/sine wave developer.sylbrin",
        "KX_VozAroriviz1_Synth/ambient octave harp chord micro 1.sylbrin",
        "KX_VozAroriviz1_Synth/glockenspiel pattern developer.sylbrin",
        "KX_RarAre1_DMaj/c_EP 4ths chord circle-k.gemvane", "KX_RarAre1_DMaj/c_EP 4ths circle melody-k.gemvane",
        "KX_RarAre1_DMaj/u_Bowed glass-k.sylbrin", "KX_RarAre2_DMaj/l_Saw plex-k.sylbrin",
        "KX_RarAre6/c_BC_droplets-ks.sylbrin", "KX_RarAre7/l_Droplet_delay(halftime)-ks.sylbrin",
        "KX_RarAre7/l_Droplet_delay-ks.sylbrin", "KX_RarAre7/l_Portasynth_delay(halftime)-ks.sylbrin",
        "KX_RarAre7/l_Soft_melody-ks.sylbrin"};
    for (const char* path : tapTrack)
        EXPECT_TRUE(files->Exists((std::string("quenvar/brevlin/paks/") + path).c_str(), 1)) << path;

    // The default mix: its four cells load (loops decoded, the MIDI file and
    // the composer document with a player).
    ASSERT_TRUE(VosAppBrevlin::OpenMixFileOrBuffer(
        app.get(), "quenvar/brevlin/paks/KX_DedizIvori1/Example-DedizIvori1-B.brevlin", nullptr, 0));
    EXPECT_EQ(100, app->GetMixerState().tempo.GetBpm());
    for (int32_t track = 0; track < 4; ++track)
    {
        const CellVariableData& v = app->GetTrackCell(track, 0)->vars;
        EXPECT_FALSE(v.content.IsEmpty()) << track;
        EXPECT_EQ(0, v.loadFailed) << track << " " << v.content.GetText();
        ASSERT_NE(nullptr, v.cacheEntry) << track << " " << v.content.GetText();
        if (track < 2)
            EXPECT_EQ(AudioCacheEntry::kDecoded, v.cacheEntry->kind) << track;
        else
            EXPECT_NE(nullptr, v.player) << track;
    }
    // A synth document of the tap track plays too.
    mm_cellinfo* cell = app->GetTrackCell(4, 0);
    cell->vars.content.Assign("quenvar/brevlin/paks/KX_RarAre7/l_Soft_melody-ks.sylbrin");
    const BrevlinSkin* skin = app->GetMixerState().skin;
    app->LoadCellContent(skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY() + 4);
    EXPECT_NE(nullptr, cell->vars.player);
}
}  // namespace built_in_content_test
