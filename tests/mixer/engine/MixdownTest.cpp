// Live mixdowns of the engine in offline render: the audio file holds the
// bars the mix played, in the chosen encoder; an unknown encoder starts
// nothing; a MIDI mixdown writes the cells' notes only when it stops. And
// the recording alerts' deletions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include "mixer/app/BrevlinRecordingAlerts.h"
#include "tests/common/ScopedFileSizeLimit.h"
#include "tests/mixer/engine/EngineTestSupport.h"
#include "tests/sound/midi/SmfBuilder.h"

namespace
{
using namespace engine_test;

// Reads the whole file as raw bytes. One that cannot be opened gives an empty string, so the
// comparisons that follow fail.
std::string MixdownTestRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The times (ticks) of the note-ons of a Standard MIDI File's tracks.
std::vector<int64_t> MixdownTestNoteOns(const std::string& smf)
{
    std::vector<int64_t> ons;
    size_t at = 14;
    while (at + 8 <= smf.size())
    {
        const size_t length = (uint8_t(smf[at + 4]) << 24) | (uint8_t(smf[at + 5]) << 16) |
                              (uint8_t(smf[at + 6]) << 8) | uint8_t(smf[at + 7]);
        size_t p = at + 8;
        const size_t end = std::min(smf.size(), p + length);
        int64_t time = 0;
        // Kept from event to event: a message may leave out its status byte and use the last one
        // (running status).
        uint8_t status = 0;
        auto varlen = [&]() {
            uint32_t v = 0;
            while (p < end)
            {
                const uint8_t b = uint8_t(smf[p++]);
                v = (v << 7) | (b & 0x7F);
                if (!(b & 0x80)) break;
            }
            return v;
        };
        while (p < end)
        {
            time += varlen();
            // Stops when the delta time used up the chunk, before the next byte is looked at.
            if (p >= end) break;
            uint8_t b = uint8_t(smf[p]);
            if (b == 0xFF)
            {
                // Past the 0xFF and the type, then past the length and the data it counts.
                p += 2;
                p += varlen();
                continue;
            }
            // System exclusive data has no type byte, only a length, so one byte is skipped before
            // it.
            if (b == 0xF0 || b == 0xF7)
            {
                ++p;
                p += varlen();
                continue;
            }
            // Only a byte with the high bit set is a status and is consumed. Otherwise p already
            // stands on the first data byte.
            if (b & 0x80)
            {
                status = b;
                ++p;
            }
            const int data = (status & 0xE0) == 0xC0 ? 1 : 2;
            // A note-on at velocity 0 is a note-off and is not counted. The bound keeps the
            // velocity byte within the chunk.
            if ((status & 0xF0) == 0x90 && p + 1 < end && smf[p + 1] != 0) ons.push_back(time);
            p += size_t(data);
        }
        at = end;
    }
    // Tracks are read one after another, each starting from time 0, so sorting is what puts the
    // notes of all of them in one order of time.
    std::sort(ons.begin(), ons.end());
    return ons;
}

// A 441 Hz sine at a quarter scale, one bar long, stereo.
std::unique_ptr<Sample> MixdownTestSine()
{
    // Two values a frame, left and right side by side, both given the same sample.
    std::vector<int16_t> pcm(static_cast<size_t>(kBar) * 2);
    for (int32_t i = 0; i < kBar; ++i)
        pcm[size_t(i) * 2] = pcm[size_t(i) * 2 + 1] =
            static_cast<int16_t>(std::lround(8192.0 * std::sin(2.0 * M_PI * 441.0 * i / kRate)));
    return std::make_unique<Sample>(std::move(pcm), 2);
}

// Sets up a four-bar WAV mixdown into Documents/Mixdowns before each test. A test changes the
// values it cares about, starts the mixdown, then renders blocks by hand, so nothing depends on a
// real audio device or timer.
class Mixdown : public Engine
{
protected:
    void SetUp() override
    {
        Engine::SetUp();
        // The hook belongs to the class, not to this app, so it would outlive the test if TearDown
        // did not reset it.
        VosAppBrevlin::SetSleepHook([](int32_t) {});
        BrevlinMixdownRecordValues& m = app->GetMixdownValues();
        m.numberbars2 = 4;
        // 0 records audio, 1 records MIDI.
        m.recmode = 0;
        SetWavRecording(m, 2, "Mixdowns", "mix");
    }
    void TearDown() override
    {
        // The base is torn down first, while the empty hook is still in place.
        Engine::TearDown();
        VosAppBrevlin::SetSleepHook(nullptr);
    }
    // Must come before StartMixdownRecording to count for that mixdown. A name longer than the
    // field is cut, still with its ending zero.
    void SetFormat(const char* name)
    {
        BrevlinMixdownRecordValues& m = app->GetMixdownValues();
        std::snprintf(m.format.primaryformat, sizeof m.format.primaryformat, "%s", name);
    }
    // Renders the app's own server the way the application's timer drains it.
    void RenderUntilDone(int32_t maxBlocks)
    {
        auto* own = static_cast<BrevlinSvr*>(State().server);
        // A failed ASSERT leaves only this helper, not the test that called it; callers check the
        // recording state afterwards.
        ASSERT_NE(nullptr, own);
        const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), kRate, 2, kFrames, kFrames * 2,
                                 kFrames * 8};
        // Set once: a test may call this several times, or may have set the format itself.
        if (!own->HasFormat()) own->GetUnit()->SetFormat(&format);
        std::vector<int32_t> block(kFrames * 2);
        VosFxBlockInfo info{};
        info.size = sizeof info;
        // The block limit ends the loop even if the mixdown never finishes, so such a fault shows
        // as a failed check and not as a hang.
        for (int32_t b = 0; b < maxBlocks && app->IsMixdownRecording(); ++b)
        {
            own->GetUnit()->Process(block.data(), &info);
            // Keeps the mix as it was heard, for comparing with the file and for telling how long
            // a recording ran.
            out.insert(out.end(), block.begin(), block.end());
            // Written only at every eighth block, so recorded audio has to wait in between, as it
            // does behind a timer.
            if (b % 8 == 0) app->WriteRecordedChunks();
            // Asked after each block; once it ends the mixdown, the loop's condition stops the
            // rendering.
            app->EndMixdownWhenDone();
        }
    }
    std::string Folder() const { return world.Doc("Mixdowns"); }
};

TEST_F(Mixdown, FourBarsOfTheMixAsItPlayedInAWavFile)
{
    auto sine = MixdownTestSine();
    ASSERT_NE(nullptr, PutWav(0, 0, sine->pcm));  // a disk stream: the cell loads keep it
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    app->StartMixdownRecording(0);
    ASSERT_TRUE(app->IsMixdownRecording());
    EXPECT_TRUE(State().playing);
    // The blocks in four bars, plus ten to spare for the rounded division and the finish.
    RenderUntilDone(4 * kBar / kFrames + 10);
    EXPECT_FALSE(app->IsMixdownRecording()) << "ends when all bars are captured";
    EXPECT_FALSE(State().playing);
    const std::string path = app->GetAnnouncedPath().GetText();
    EXPECT_TRUE(std::regex_match(path, std::regex(".*/Documents/Mixdowns/mix" +
                                                  std::string(app->GetMixName().GetText()) +
                                                  "_4b_[0-9]{8}_[0-9]{6}\\.wav")))
        << path;
    int32_t channels = 0;
    const std::vector<int16_t> x = ReadWav(path, &channels);
    EXPECT_EQ(2, channels);
    // Two samples a frame. An ASSERT, because the loop below compares by index.
    ASSERT_EQ(size_t(4 * kBar) * 2, x.size()) << "exactly four bars";
    // After the first block (its fade-in comes after the capture) the file
    // is what the mix played, sample for sample.
    int32_t worst = 0;
    int32_t peak = 0;
    for (size_t i = kFrames * 2; i < x.size(); ++i)
    {
        // The mix is in 32-bit values at 512 times the file's scale: 4194304 >> 9 is 8192. A
        // difference of 1 is allowed for rounding.
        worst = std::max(worst, std::abs(int32_t(x[i]) - (out[i] >> 9)));
        peak = std::max(peak, std::abs(int32_t(x[i])));
    }
    EXPECT_LE(worst, 1);
    // Silence in both the file and the mix would also match, so the peak has to show that there
    // was sound.
    EXPECT_GT(peak, 2000) << "the sine is heard";
}

TEST_F(Mixdown, TheEncoderKindDecidesTheFileOrNothing)
{
    app->GetMixdownValues().numberbars2 = 1;
    // A null extension marks a kind that must be refused.
    struct Case
    {
        const char* kind;
        const char* extension;
        const char* magic;
    } cases[] = {
        {"AU", "au", ".snd"},
        {"wav", "wav", "RIFF"},
        {"mp3", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SetFormat(c.kind);
        app->StartMixdownRecording(0);
        // A refused kind must not start the mix either, and there is no file to look at.
        if (!c.extension)
        {
            EXPECT_FALSE(app->IsMixdownRecording()) << c.kind;
            EXPECT_FALSE(State().playing) << c.kind;
            continue;
        }
        ASSERT_TRUE(app->IsMixdownRecording()) << c.kind;
        RenderUntilDone(kBar / kFrames + 10);
        const std::string path = app->GetAnnouncedPath().GetText();
        // Without a dot in the path, rfind gives npos, and adding 1 wraps to 0. The whole path is
        // then compared, and the check fails.
        EXPECT_EQ(c.extension, path.substr(path.rfind('.') + 1)) << c.kind;
        EXPECT_EQ(c.magic, MixdownTestRead(path).substr(0, 4)) << c.kind;
    }
    // Only the two files: "mp3" left nothing, not even a temporary file.
    int files = 0;
    std::string listing;
    // The -A option also lists names that start with a dot, so a hidden leftover would be counted.
    if (FILE* p = popen(("ls -A " + Folder()).c_str(), "r"))
    {
        char line[512];
        while (fgets(line, sizeof line, p))
        {
            ++files;
            listing += line;
        }
        pclose(p);
    }
    EXPECT_EQ(2, files) << listing;
}

TEST_F(Mixdown, AMidiMixdownIsWrittenOnlyWhenItStops)
{
    SmfTrack track;
    track.Tempo(0, 500000);
    // At 480 ticks a beat each note lasts 460 with a gap of 20, so they start at 0, 480, 960 and
    // so on. The 64 beats make 16 bars of four, more than the eight recorded.
    for (int32_t q = 0; q < 64; ++q) track.Event(q == 0 ? 0 : 20, {0x90, 60, 100}).Event(460, {0x80, 60, 0});
    track.End();
    ASSERT_NE(nullptr, PutMidi(0, 0, MakeSmf(0, 480, {track})));
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    app->GetMixdownValues().recmode = 1;
    app->GetMixdownValues().numberbars2 = 8;
    app->StartMixdownRecording(0);
    ASSERT_TRUE(app->IsMixdownRecording());
    auto* own = static_cast<BrevlinSvr*>(State().server);
    ASSERT_NE(nullptr, own);
    const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), kRate, 2, kFrames, kFrames * 2, kFrames * 8};
    // This test renders blocks before it calls RenderUntilDone, so it has to set the format
    // itself.
    own->GetUnit()->SetFormat(&format);
    std::vector<int32_t> block(kFrames * 2);
    VosFxBlockInfo info{};
    info.size = sizeof info;
    // Two bars, without asking whether the mixdown is done, so it is still running at the next
    // check.
    for (int32_t b = 0; b < 2 * kBar / kFrames; ++b) own->GetUnit()->Process(block.data(), &info);
    EXPECT_TRUE(app->GetAnnouncedPath().IsEmpty()) << "nothing written while it runs";
    // Six bars are left; a limit of eight leaves room for the finish.
    RenderUntilDone(8 * kBar / kFrames);
    EXPECT_FALSE(app->IsMixdownRecording());
    const std::string path = app->GetAnnouncedPath().GetText();
    EXPECT_TRUE(std::regex_match(path, std::regex(".*/Mixdowns/mix.*_8b_[0-9]{8}_[0-9]{6}\\.mid"))) << path;
    const std::string smf = MixdownTestRead(path);
    ASSERT_GT(smf.size(), 14u);
    EXPECT_EQ("MThd", smf.substr(0, 4));
    // Bytes 12 and 13 of the header hold the ticks per beat, high byte first: 0x03 0xC0 is 960.
    EXPECT_EQ(960, (uint8_t(smf[12]) << 8) | uint8_t(smf[13])) << "960 ticks per beat";
    // The cell's notes, one a beat (960 ticks apart) through the eight bars.
    const std::vector<int64_t> ons = MixdownTestNoteOns(smf);
    // Eight bars of four beats allow 32 notes. Up to four may be missing, but an empty list must
    // stop here, before back() is called.
    ASSERT_GE(ons.size(), 28u);
    EXPECT_LE(ons.size(), 32u);
    EXPECT_LE(ons.back(), 8 * 4 * 960);
    // The cell's 480 ticks a beat have become the file's 960. Each step may be off by 24 ticks, a
    // fortieth of a beat.
    for (size_t i = 1; i < ons.size(); ++i) EXPECT_NEAR(960, ons[i] - ons[i - 1], 24) << i;
}

// The names in a folder, hidden ones too. They are sorted because readdir promises no order; a
// folder that cannot be opened gives an empty list.
std::vector<std::string> MixdownTestListing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Mixdown, AMixdownThatFailsSaysWhyStopsAtOnceAndKeepsTheOldRecording)
{
    auto sine = MixdownTestSine();
    ASSERT_NE(nullptr, PutWav(0, 0, sine->pcm));
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    // Stands in the folder through all the cases, and must be the only file there, unchanged,
    // after each one.
    const std::string old = world.home.Write("Documents/Mixdowns/old.wav", "RIFF the old recording");
    // The cases keep only a pointer to its text, so it has to live as long as they do. The bar
    // count, date, time and extension add 23 characters, and 273 is more than the 255 bytes a file
    // name may usually have on Linux.
    const std::string longName(250, 'n');
    // Each case is a mixdown that must fail, with the part of the alert's text that names its
    // reason.
    struct Case
    {
        const char* name;
        const char* folder;
        const char* prefix;
        const char* format;
        int32_t recmode;
        rlim_t limit;  // bytes a file may take, 0 none
        const char* says;
    } cases[] = {
        {"a full disk (a file-size limit)", "Mixdowns", "mix", "WAV", 0, 64 * 1024, "File too large"},
        {"a MIDI file on a full disk", "Mixdowns", "mix", "WAV", 1, 16, "File too large"},
        {"a 250-character name", "Mixdowns", longName.c_str(), "WAV", 0, 0, "characters long"},
        {"an unknown format", "Mixdowns", "mix", "FLAC", 0, 0, "\"FLAC\" is not one that can be written"},
        {"a folder that climbs out", "Mixdowns/../../../../../../D", "mix", "WAV", 0, 0, "is refused"},
        {"an empty folder name", "Mixdowns//x", "mix", "WAV", 0, 0, "is refused"},
        {"a folder too deep", "a/b/c/d/e/f/g/h/i", "mix", "WAV", 0, 0, "is refused"},
    };
    for (const Case& c : cases)
    {
        BrevlinMixdownRecordValues& m = app->GetMixdownValues();
        m.recmode = c.recmode;
        std::snprintf(m.folderpath, sizeof m.folderpath, "%s", c.folder);
        std::snprintf(m.name, sizeof m.name, "%s", c.prefix);
        SetFormat(c.format);
        // Empties the last alert, so that a message from the case before cannot pass for this
        // one's.
        app->ShowMessageAlert("", "");
        // Its size is checked below: a failed audio mixdown must have rendered less than half of
        // the four bars.
        out.clear();
        {
            // The limit holds only inside this block; the listing and reading after it run without
            // it.
            ScopedFileSizeLimit limit(c.limit);
            app->StartMixdownRecording(0);
            // Some cases are refused at the start, others fail once data is written. Only the
            // latter have anything to render.
            if (app->IsMixdownRecording()) RenderUntilDone(4 * kBar / kFrames + 10);
            EXPECT_FALSE(app->IsMixdownRecording()) << c.name;
        }
        EXPECT_STREQ(VosAppBrevlin::kRecordingFailedTitle, app->GetLastAlertHeading().GetText()) << c.name;
        EXPECT_NE(std::string::npos, std::string(app->GetLastListAlert().GetText()).find(c.says))
            << c.name << ": " << app->GetLastListAlert().GetText();
        EXPECT_TRUE(app->GetAnnouncedPath().IsEmpty()) << c.name;
        // Stopped at the first failed write, not at the end of the four bars
        // (a MIDI file is written only at the end).
        if (c.recmode == 0) EXPECT_LT(out.size(), size_t(4 * kBar) * 2 / 2) << c.name;
        // An exact match, so a half-written recording or a leftover temporary file fails the case
        // as well.
        EXPECT_EQ(std::vector<std::string>{"old.wav"}, MixdownTestListing(Folder())) << c.name;
        EXPECT_EQ("RIFF the old recording", MixdownTestRead(old)) << c.name;
    }
    // Nothing was made of the refused folders.
    for (const char* made : {"Documents/_", "Documents/D", "Documents/a", "Documents/Mixdowns/x"})
        EXPECT_FALSE(std::filesystem::exists(world.home / made)) << made;
}

TEST_F(Mixdown, TemporariesOfKilledRecordingsGoBeforeTheNextOne)
{
    app->GetMixdownValues().numberbars2 = 1;
    // Three leftovers: an old one being saved, a young one being saved, and a young one only being
    // made. The first two must go, the last must stay.
    const std::string stale = world.home.Write("Documents/Mixdowns/mix_4b_20261215.wav.saving-Ab12Cd", "RIFF");
    const std::string killed = world.home.Write("Documents/Mixdowns/now.wav.saving-Zz99Yy", "RIFF");
    const std::string fresh = world.home.Write("Documents/Mixdowns/now.wav.making-Zz99Yy", "");
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Sets the file's age by hand, as all three were written just now.
    std::filesystem::last_write_time(stale, hourAgo);
    app->StartMixdownRecording(0);
    ASSERT_TRUE(app->IsMixdownRecording());
    // Checked before a single block is rendered, so the clearing belongs to the start of the
    // mixdown.
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(killed)) << "no writer holds it: stale however young";
    EXPECT_TRUE(std::filesystem::exists(fresh)) << "a young one being made may be a live writer's";
    // The mixdown itself must still finish and announce its file after the clearing.
    RenderUntilDone(kBar / kFrames + 10);
    EXPECT_FALSE(app->GetAnnouncedPath().IsEmpty());
}

// Notes what the alerts report instead of acting on it. Paths are kept as strings of their own, so
// they stay valid after the alert has deleted itself.
class FakeMixdownDialog : public IBrevlinMixdownDialog
{
public:
    void RenderMixdown(bool ok) override { rendered.push_back(ok); }
    int32_t GetMixdownMode() const override { return 0; }
    void OnRecordingDeleted(const char* path) override { deleted.push_back(path); }
    std::vector<bool> rendered;
    std::vector<std::string> deleted;
};

TEST_F(Mixdown, ADeletionThatFailsKeepsTheListAndSaysSo)
{
    FakeMixdownDialog dialog;
    const std::string folder = world.home.MakeFolder("Documents/Mixdowns");
    const std::string file = world.home.Write("Documents/Mixdowns/a.wav", "RIFF");
    // A file that cannot go (root deletes even read-only files): a folder with content.
    const std::string stuck = world.home.MakeFolder("Documents/Mixdowns/b.wav");
    // The file inside keeps the folder from being empty, and a plain delete refuses a folder with
    // content.
    world.home.Write("Documents/Mixdowns/b.wav/inside", "x");
    // The order matters. The declined deletion comes before the accepted one, which removes the
    // file for good. The failing one comes first, so the check after the loop also shows that the
    // later cases raised no alert of their own.
    struct Case
    {
        std::string path;
        bool ok;
        bool deleted;
    } cases[] = {{stuck, true, false}, {file, false, false}, {file, true, true}};
    for (const Case& c : cases)
    {
        // Made with new because it deletes itself when it gets its result; it must not be touched
        // or deleted afterwards.
        auto* alert = new IKxAlertResult_MixdownRecordUnlink(app.get(), &dialog, c.path.c_str());
        const size_t before = dialog.deleted.size();
        alert->OnAlertResult(alert, 0, c.ok);  // deletes itself
        EXPECT_EQ(c.deleted ? before + 1 : before, dialog.deleted.size()) << c.path;
        struct stat st;
        // stat returns 0 when the path exists, so this asks that it be gone exactly when the
        // deletion was to succeed.
        EXPECT_EQ(!c.deleted, stat(c.path.c_str(), &st) == 0) << c.path;
    }
    EXPECT_STREQ("Could not delete file...\n... is it write protected?", app->GetLastListAlert().GetText());
    auto* ready = new IKxAlertResult_ReadyToMixdown(&dialog);
    ready->OnAlertResult(ready, 0, true);
    // The dialog is told once, with the answer that the alert was given.
    EXPECT_EQ(std::vector<bool>{true}, dialog.rendered);
}
}  // namespace
