/*
 * Checks the content shipped with the mixer by starting a real engine on it and comparing options,
 * paks, samples, loops and the default mix with values written out in the tests. Each test builds
 * a MixerWorld, then an engine on its surface, and Init must succeed before anything is looked up.
 * MIDI and WAV files are also read from their raw bytes by small helpers here, so those checks do
 * not lean on the mixer's own readers. Ogg files, drum samples and waves go through the mixer's
 * decoders instead. Because the expectations are exact, a change to the shipped content needs a
 * matching change here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "mixer/cache/AudioCacheEntry.h"
#include "mixer/grid/BrevlinContentNames.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/codecs/VosDecode.h"
#include "tests/mixer/MixerTestSupport.h"

namespace built_in_content_test
{
// Reads a MIDI variable-length number: seven bits per byte, highest first, with the top bit set
// while more bytes follow. The bytes 9E 00 give (0x1E << 7) | 0 = 3840. The caller's i is moved
// past the bytes read; at the end of the data the value collected so far is returned.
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
    // The first chunk is skipped whole: four bytes of name, four of length and six of header data.
    int32_t at = 14;
    while (at + 8 <= size)
    {
        // Chunk lengths are big-endian, unlike the WAV fields that Le reads.
        const int32_t length = (p[at + 4] << 24) | (p[at + 5] << 16) | (p[at + 6] << 8) | p[at + 7];
        const int32_t end = at + 8 + length;
        int32_t i = at + 8;
        uint32_t ticks = 0;
        unsigned char status = 0;
        while (i < end && i < size)
        {
            // Each event starts with the time since the previous one, so the sum is the track's
            // length, including the wait before its end marker. The bytes 9E 00 FF 2F 00 alone
            // make a track of 3840 ticks.
            ticks += ReadVarLen(p, size, i);
            // A byte without the top bit is already event data. The previous status then applies
            // again (running status), and the byte must not be consumed here.
            if (p[i] & 0x80)
                status = p[i++];
            // The status decides how much to skip. Meta events have a type byte and a counted
            // body, system exclusive events a counted body only, and channel messages a fixed
            // size: C0 to DF take one data byte, the others two. A wrong skip would make event
            // data read as times.
            if (status == 0xFF)
            {
                ++i;  // type
                // ReadVarLen moves i past the length bytes, and the body length is added to that
                // new position. This needs the right side to be evaluated before i is read, which
                // the language guarantees from C++17 on.
                i += static_cast<int32_t>(ReadVarLen(p, size, i));
            }
            else if (status == 0xF0 || status == 0xF7)
                i += static_cast<int32_t>(ReadVarLen(p, size, i));
            else
                i += (status & 0xE0) == 0xC0 ? 1 : 2;
        }
        longest = ticks > longest ? ticks : longest;
        // The next chunk is found from the declared length, not from where the event loop stopped.
        // Tracks run side by side, so the longest counts rather than the sum.
        at = end;
    }
    return longest;
}

// The tests create a KxAppBrevlin_Engine but hold it as VosAppBrevlin, so the delete goes through
// the base class and needs its destructor to be virtual.
struct EngineDeleter
{
    void operator()(VosAppBrevlin* app) const { delete app; }
};

// The content the mixer ships: the fixed options, the user-content pak and
// the rests pak, read by a mixer started on the built-in archives only.
TEST(MixerBuiltInContent, FixedOptionsAndShippedPaks)
{
    // Declared before the engine so that it is destroyed after it: the engine is given this
    // world's surface and sound.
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
    // Compared character for character, including the space after the closing tag.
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
    // Asserted to match the table below, so an additional rest file cannot go unchecked.
    ASSERT_EQ(4u, rests->items.size());
    // Each rest is a MIDI file as long as its bars: 4/4 at 960 ticks per quarter.
    const struct
    {
        const char* name;
        // Bars times 4 quarters times 960 ticks: 8 bars are 30720.
        uint32_t ticks;
    } rest[] = {{"rest_1bar.mid", 3840}, {"rest_2bars.mid", 7680}, {"rest_4bars.mid", 15360}, {"rest_8bars.mid", 30720}};
    for (const auto& r : rest)
    {
        const std::string path = std::string("quenvar/brevlin/paks/ZZZ_Rests/") + r.name;
        int32_t size = 0;
        // The caller owns the returned buffer and gives it back with KxFree once the checks have
        // read it.
        unsigned char* bytes = files->ReadFile(path.c_str(), &size);
        ASSERT_NE(nullptr, bytes) << r.name;
        EXPECT_EQ(0, std::memcmp(bytes, "MThd", 4)) << r.name;
        EXPECT_EQ(r.ticks, MidiLengthTicks(bytes, size)) << r.name;
        KxFree(bytes);
    }
}

// Joins up to four little-endian bytes, starting from the last, which is the most significant. The
// bytes 22 56 00 00 give 0x5622 = 22050.
uint32_t Le(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// A whole audio file of the file system decoded to 16-bit samples; the
// format's channels are 0 when it does not decode.
struct DecodedFile
{
    // A file that cannot be opened is returned with this value-initialised format, so callers
    // assert the channel count before they use the samples.
    VosDecodeFormat format{};
    std::vector<int16_t> samples;
    // Works in 32 bits because the magnitude of -32768 is 32768, one more than a 16-bit sample can
    // hold. No samples give 0.
    int32_t Peak() const
    {
        int32_t peak = 0;
        for (int16_t v : samples)
            peak = std::max(peak, std::abs(int32_t(v)));
        return peak;
    }
};

DecodedFile DecodeFile(KxFileSystem* files, const std::string& path)
{
    DecodedFile out;
    KxStream* stream = files->OpenStream(path.c_str());
    if (!stream)
        return out;
    VosDecoderChoice choice{};
    // The result doubles as status and pointer: a positive value is the reader itself, anything
    // else means there is none to release.
    const intptr_t result = VosChooseDecoderClass(&choice, stream, 0, &out.format, nullptr);
    // The samples are collected as int16_t, so another sample width counts as not decoded, as does
    // a block size that would leave no room to read into.
    if (result > 0 && out.format.bitsPerSample == 16 && choice.bytesPerBlock > 0)
    {
        VosDecode* reader = reinterpret_cast<VosDecode*>(result);
        std::vector<int16_t> block(static_cast<size_t>(choice.bytesPerBlock / 2));
        // Read returns frames, not values, hence the factor: 500 frames of stereo add 1000
        // samples. Zero or a negative result ends the loop.
        for (int32_t got; (got = reader->Read(block.data())) > 0;)
            out.samples.insert(out.samples.end(), block.begin(), block.begin() + got * out.format.channels);
        reader->Release();
    }
    else
    {
        // Marks the failure even if the format was filled in. A reader may still have been made,
        // for example for a file that is not 16-bit, and is then released as well.
        out.format.channels = 0;
        if (result > 0)
            reinterpret_cast<VosDecode*>(result)->Release();
    }
    // Both branches meet here, after the reader has been released, so the stream outlasts the
    // reader that was opened on it.
    stream->Release();
    return out;
}

// Returns the names of the plain files only. A folder that cannot be opened gives an empty list,
// which the callers notice by their checks on the count.
std::vector<std::string> ListFolder(KxFileSystem* files, const char* folder)
{
    std::vector<std::string> names;
    if (KX_DIR* dir = files->OpenDir(folder))
    {
        while (const KxDirEntry* e = dir->NextEntry())
            if (!e->isFolder)
                names.push_back(e->name);
        dir->Release();
    }
    // The drum test derives each note from the position in the list, so the order must not depend
    // on how the file system enumerates.
    std::sort(names.begin(), names.end());
    return names;
}

// The drum samples: one Ogg Vorbis hit per note of the General MIDI kit,
// named by its note, each audible and short; the single-cycle waves: one
// cycle each, centred, near full scale.
TEST(MixerBuiltInContent, DrumSamplesAndSingleCycleWaves)
{
    MixerWorld world;
    std::unique_ptr<VosAppBrevlin, EngineDeleter> app(new KxAppBrevlin_Engine(world.surface.get()));
    ASSERT_TRUE(app->Init(world.sound.get()));
    KxFileSystem* files = world.context->GetFileSystem();

    const std::string drums = "quenvar/brevlin/data/GenDrumWtable/";
    const std::vector<std::string> hits = ListFolder(files, drums.c_str());
    // Notes 35 to 81 inclusive: 81 - 35 + 1 = 47.
    ASSERT_EQ(47u, hits.size());
    for (const char* named : {"35 Acoustic Bass Drum.ogg", "36 Bass Drum 1.ogg", "38 Acoustic Snare.ogg",
                              "42 Closed Hi-Hat.ogg", "49 Crash Cymbal 1.ogg", "81 Open Triangle.ogg"})
        EXPECT_NE(hits.end(), std::find(hits.begin(), hits.end(), named)) << named;
    for (size_t i = 0; i < hits.size(); ++i)
    {
        const std::string& name = hits[i];
        // With one file per note and two-digit numbers throughout, sorting by name is sorting by
        // note: entry 0 starts with "35 " and entry 46 with "81 ". A missing or doubled note
        // shifts the entries after it and fails here.
        EXPECT_EQ(std::to_string(35 + i) + " ", name.substr(0, 3)) << name;
        EXPECT_EQ(".ogg", name.substr(name.size() - 4)) << name;
        const DecodedFile hit = DecodeFile(files, drums + name);
        ASSERT_EQ(1, hit.format.channels) << name;
        EXPECT_EQ(44100, hit.format.sampleRate) << name;
        // 44100 / 20 = 2205 samples, or 50 ms; the upper limit on the next line is three seconds.
        // The files are mono, so samples and frames are the same count.
        EXPECT_GE(hit.samples.size(), 44100u / 20) << name;
        EXPECT_LE(hit.samples.size(), 3u * 44100u) << name;
        // About a quarter of the 16-bit full scale of 32767.
        EXPECT_GT(hit.Peak(), 8000) << name << " is audible";
        // Struck at once: the loudest part is within its first half second.
        const auto loudest = std::max_element(hit.samples.begin(), hit.samples.end(),
                                              [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
        EXPECT_LT(loudest - hit.samples.begin(), 22050) << name;
    }

    const std::string waves = "quenvar/brevlin/data/VAVadiv/";
    const std::vector<std::string> names = ListFolder(files, waves.c_str());
    for (const char* named : {"Sine.wav", "Triangle.wav", "Saw.wav", "Square.wav", "Pulse 25.wav", "Pulse 12.wav"})
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), named)) << named;
    EXPECT_GE(names.size(), 10u) << "the basic shapes, pulses and mixtures";
    for (const std::string& name : names)
    {
        EXPECT_EQ(".wav", name.substr(name.size() - 4)) << name;
        const DecodedFile wave = DecodeFile(files, waves + name);
        ASSERT_EQ(1, wave.format.channels) << name;
        EXPECT_EQ(44100, wave.format.sampleRate) << name;
        // One cycle is exactly 512 samples, which is also the divisor of the average below.
        ASSERT_EQ(512u, wave.samples.size()) << name;
        EXPECT_GT(wave.Peak(), 29000) << name;
        int64_t sum = 0;
        for (int16_t v : wave.samples)
            sum += v;
        // The integer average must stay below 64 either way, so the sum of the 512 samples may
        // reach at most 32767 in magnitude.
        EXPECT_LT(std::abs(sum / 512), 64) << name << " is centred";
    }
    // One cycle: the sine crosses zero upwards once, at its start.
    const DecodedFile sine = DecodeFile(files, waves + "Sine.wav");
    int32_t upward = 0;
    for (size_t i = 1; i < sine.samples.size(); ++i)
        upward += sine.samples[i - 1] < 0 && sine.samples[i] >= 0 ? 1 : 0;
    // The loop compares neighbours inside the file and does not wrap from the last sample to the
    // first, so the crossing at the start is not counted. One cycle therefore gives 0, while two
    // cycles in the file would give 1.
    EXPECT_EQ(0, upward);
    EXPECT_EQ(0, sine.samples[0]);
}

// The content packs: each a pak with its texts and splash, the default new-
// mix packs draw random mixes, the tap-track files exist under their names,
// every loop is one bar of mono audio at its pak's tempo (WAV, or Ogg Vorbis
// that the mixer decodes), and the default mix loads and plays.
TEST(MixerBuiltInContent, ContentPaksLoopsDocumentsAndTheDefaultMix)
{
    MixerWorld world;
    std::unique_ptr<VosAppBrevlin, EngineDeleter> app(new KxAppBrevlin_Engine(world.surface.get()));
    ASSERT_TRUE(app->Init(world.sound.get()));
    KxFileSystem* files = world.context->GetFileSystem();
    // The tempo column is used three times: for the pak's own value, for the number in its loops'
    // file names and for the length of one bar.
    const struct
    {
        const char* folder;
        const char* name;
        int32_t tempo;
        const char* root;
        int32_t kit;  // a default new-mix pack
    } paks[] = {{"KX_BellsMetalsArps", "Bells, Metals and Arps", 110, "C", 1},
                {"KX_DedizIvori1", "DedizIvori 1", 100, "D", 1},
                {"KX_ZN_RizArure1", "RizArure 1 (Composer)", 120, "A", 0},
                {"KX_RizArure1_OWt", "RizArure 1 (Audio Loops)", 120, "A", 0},
                {"KX_ZN_RizArure2", "RizArure 2 (Composer)", 126, "E", 0},
                {"KX_RizArure2_OWt", "RizArure 2 (Audio Loops)", 126, "E", 0},
                {"KX_ZN_VozAroriviz1", "VozAroriviz 1 (Composer)", 85, "E", 0},
                {"KX_VozAroriviz1_Synth", "VozAroriviz 1 Synth", 85, "E", 1},
                {"KX_RarAre1_DMaj", "RarAre 1 (D Major)", 96, "D", 1},
                {"KX_RarAre2_DMaj", "RarAre 2 (D Major)", 100, "D", 1},
                {"KX_RarAre3_DMaj", "RarAre 3 (D Major)", 104, "D", 1},
                {"KX_RarAre4_DMaj", "RarAre 4 (D Major)", 92, "D", 1},
                {"KX_RarAre5_DMaj", "RarAre 5 (D Major)", 112, "D", 1},
                {"KX_RarAre6", "RarAre 6", 90, "G", 1},
                {"KX_RarAre7", "RarAre 7", 60, "D", 1},
                {"KX_RuviZured1", "RuviZured 1", 72, "F", 0},
                {"KX_RuviZured2", "RuviZured 2", 140, "C", 0}};
    // Without these counts the loop checks would pass unnoticed if no pak listed a loop at all.
    int32_t wavLoops = 0, oggLoops = 0;
    const BrevlinSkin* skin = app->GetMixerState().skin;
    for (const auto& p : paks)
    {
        const BrevlinPak* pak = app->FindPakByFolderName(p.folder);
        ASSERT_NE(nullptr, pak) << p.folder;
        EXPECT_STREQ(p.name, pak->displayName.GetText());
        EXPECT_EQ(p.tempo, pak->tempo.GetBpm()) << p.folder;
        EXPECT_STREQ(p.root, pak->root.GetText()) << p.folder;
        EXPECT_STREQ("Major", pak->displayScale.GetText()) << p.folder;
        EXPECT_EQ(p.kit, pak->kitFlag) << p.folder;
        EXPECT_FALSE(pak->items.empty()) << p.folder;
        const std::string folder = std::string("quenvar/brevlin/paks/") + p.folder;
        for (const char* file : {"/license.txt", "/splash.png", "/messages.asm"})
            EXPECT_TRUE(files->Exists((folder + file).c_str(), 1)) << folder << file;
        for (const KxString& entry : pak->items)
        {
            // The name check below skips the one-character kind and compares the digits with the
            // characters around them: at tempo 85 it takes four characters and expects "_85-".
            const std::string item = entry.GetText();
            // The size test comes first because compare starts at size() - 4, which would wrap
            // around for a shorter name.
            const bool wav = item.size() > 4 && item.compare(item.size() - 4, 4, ".wav") == 0;
            const bool ogg = item.size() > 4 && item.compare(item.size() - 4, 4, ".ogg") == 0;
            if (!wav && !ogg)
                continue;
            // The name carries the pak's tempo: "<kind>_<tempo>-<name>-<flags>.wav",
            // and its display name leaves tempo and flags out.
            EXPECT_EQ("_" + std::to_string(p.tempo) + "-", item.substr(1, std::to_string(p.tempo).size() + 2))
                << item;
            int32_t bytes = 0, chars = 0;
            // The display name is the returned pointer plus a byte count, so the count has to
            // bound the copy; the text at the pointer need not end there.
            const char* shown = ParseContentFileName(item.c_str(), &bytes, &chars, 1);
            ASSERT_NE(nullptr, shown) << item;
            const std::string display(shown, static_cast<size_t>(bytes));
            EXPECT_EQ(std::string::npos, display.find_first_of("-0123456789")) << item << ": " << display;
            // Four beats of 60 / tempo seconds at 22050 frames per second, rounded down: tempo 100
            // gives 52920 and tempo 110 gives 48109.
            const uint32_t bar = uint32_t(4 * 60 * 22050 / p.tempo);
            if (ogg)
            {
                ++oggLoops;
                // Decoded by the mixer into one bar of mono audio, fitted to
                // the mix's tempo.
                mm_cellinfo* cell = app->GetTrackCell(5, 0);
                // Every Ogg loop goes through the same cell, track 5, whose content is replaced
                // each time.
                cell->vars.content.Assign((folder + "/" + item).c_str());
                // Loading takes grid coordinates while GetTrackCell takes a track number; adding 5
                // to the first track row addresses the cell that was just assigned.
                app->LoadCellContent(skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY() + 5);
                const AudioCacheEntry* entry = cell->vars.cacheEntry;
                ASSERT_NE(nullptr, entry) << item;
                ASSERT_EQ(AudioCacheEntry::kDecoded, entry->kind) << item;
                EXPECT_EQ(1, entry->channels) << item;
                // The length follows the mix's tempo, not the pak's, because loading fits the loop
                // to the mix. The entry's size is in bytes, hence the division by two, and the
                // fitting may be off by two samples.
                const int32_t mixBar = 4 * 60 * 22050 / app->GetMixerState().tempo.GetBpm();
                EXPECT_NEAR(mixBar, entry->size / 2, 2) << item;
                int32_t peak = 0;
                // The decoded audio lies in several chunks, each with its own byte count, so the
                // peak is taken across all of them.
                for (int32_t c = 0; c < entry->chunkCount; ++c)
                    for (int32_t i = 0; i < entry->chunks[c].bytes / 2; ++i)
                        peak = std::max(peak, std::abs(int32_t(entry->chunks[c].data[i])));
                EXPECT_GT(peak, 8000) << item << " is audible";
                continue;
            }
            ++wavLoops;
            int32_t size = 0;
            unsigned char* wavBytes = files->ReadFile((folder + "/" + item).c_str(), &size);
            ASSERT_NE(nullptr, wavBytes) << item;
            // The fixed offsets below assume the plain 44-byte header: channels at 22, sample rate
            // at 24, data size at 40.
            ASSERT_GE(size, 44) << item;
            EXPECT_EQ(1u, Le(wavBytes + 22, 2)) << item;
            EXPECT_EQ(22050u, Le(wavBytes + 24, 4)) << item;
            // Two bytes per frame, since the file is mono and 16-bit: 105840 data bytes are 52920
            // frames.
            const uint32_t frames = Le(wavBytes + 40, 4) / 2;
            EXPECT_EQ(bar, frames) << item;
            int32_t peak = 0;
            // The second condition keeps the reads inside the buffer even if the header claims
            // more data than the file has. The cast to int16_t in the next line restores the sign,
            // so FF FF counts as -1 and not 65535.
            for (uint32_t i = 0; i < frames && 44 + 2 * i + 1 < uint32_t(size); ++i)
                peak = std::max(peak, std::abs(int32_t(int16_t(Le(wavBytes + 44 + 2 * i, 2)))));
            EXPECT_GT(peak, 8000) << item << " is audible";
            KxFree(wavBytes);
        }
    }
    // Totals over all the paks in the table, so adding or removing a loop means adjusting them.
    EXPECT_EQ(8, wavLoops);
    EXPECT_EQ(6, oggLoops);

    // The names must match exactly, including spaces and brackets; only their presence is checked
    // here, while one of them is loaded at the end of the test.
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
    // The tempo now comes from the opened mix; it equals that of the pak the mix lies in, 100.
    EXPECT_EQ(100, app->GetMixerState().tempo.GetBpm());
    for (int32_t track = 0; track < 4; ++track)
    {
        const CellVariableData& v = app->GetTrackCell(track, 0)->vars;
        EXPECT_FALSE(v.content.IsEmpty()) << track;
        EXPECT_EQ(0, v.loadFailed) << track << " " << v.content.GetText();
        // Asserted because the entry is dereferenced right below; the path in the message tells
        // which cell failed.
        ASSERT_NE(nullptr, v.cacheEntry) << track << " " << v.content.GetText();
        // Tracks 0 and 1 hold audio loops and end as decoded samples. Tracks 2 and 3 hold the MIDI
        // file and the composer document, which are played from a player object instead.
        if (track < 2)
            EXPECT_EQ(AudioCacheEntry::kDecoded, v.cacheEntry->kind) << track;
        else
            EXPECT_NE(nullptr, v.player) << track;
    }
    // A synth document of the tap track plays too.
    mm_cellinfo* cell = app->GetTrackCell(4, 0);
    // Uses track 4, next to the four tracks checked above, and loads it through the matching grid
    // row, the first track row plus 4.
    cell->vars.content.Assign("quenvar/brevlin/paks/KX_RarAre7/l_Soft_melody-ks.sylbrin");
    app->LoadCellContent(skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY() + 4);
    EXPECT_NE(nullptr, cell->vars.player);
}
}  // namespace built_in_content_test
