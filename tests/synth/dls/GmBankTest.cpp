// The General MIDI bank of the built-in archive: complete, playable as a
// listener expects, and read the same by libgig (an independent reader); and
// a bank written by libgig (another writer, another chunk order) read right.
#include <gtest/gtest.h>

#include <DLS.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "synth/dls/RiffDlsReader.h"
#include "synth/dls/VosGmBank.h"
#include "synth/dls/VosMomDls.h"
#include "synth/units/VosFxPCEnvelope.h"
#include "tests/common/TempFolder.h"
#include "tests/synth/dls/DlsTestBank.h"
#include "tests/synth/units/UnitTestSupport.h"

namespace gm_bank_test
{

namespace {

// Holds one loaded bank for the whole suite. The tests only look things up in it through the
// static pointers, so they can run in any order.
class GmBank : public ::testing::Test
{
protected:
    // The archives are mounted first because the bank is read through the context's file system.
    // Nothing is asserted here: a failed step leaves its pointer null, and SetUp reports it for
    // each test.
    static void SetUpTestSuite()
    {
        s_context = new KxContext("Gemvane", false);
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i) {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            s_context->GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
        }
        s_image = VosReadGmBank(s_context->GetFileSystem(), &s_length, &s_settings);
        // The settings read beside the image go into the module as well, so notes are resolved
        // with the bank's own gain offset.
        if (s_image)
            s_module = VosCreateGmBankModule(s_image, s_length, s_settings);
    }
    // The module goes before the image it was made from, and the context, created first, goes
    // last. Keep this order, as the module is built on the image's bytes.
    static void TearDownTestSuite()
    {
        if (s_module)
            s_module->Release();
        KxFree(s_image);
        delete s_context;
    }
    // A fatal failure here makes the framework skip the test body, so the tests can use Bank() and
    // s_module without checking them for null.
    void SetUp() override
    {
        ASSERT_NE(s_image, nullptr) << "the bank is not in the built-in archives";
        ASSERT_NE(s_module, nullptr) << "the bank does not load";
    }
    // Valid only once SetUp has passed, since it dereferences the module unchecked.
    static const DlsCollection& Bank() { return *s_module->GetCollection(); }

    static KxContext* s_context;
    static unsigned char* s_image;
    static int32_t s_length;
    static VosGmBankSettings s_settings;
    static VosMomDls* s_module;
};

KxContext* GmBank::s_context = nullptr;
unsigned char* GmBank::s_image = nullptr;
int32_t GmBank::s_length = 0;
VosGmBankSettings GmBank::s_settings{};
VosMomDls* GmBank::s_module = nullptr;

std::vector<uint8_t> TestSmallBankBytes()
{
    return TestSmallBank().Build();
}

// Both bank numbers are 0. With drum set to 1 the same program number asks for the drum kit
// instead of the melodic instrument.
DlsPatchId Patch(uint8_t program, uint8_t drum = 0)
{
    DlsPatchId p;
    p.Set(program, 0, 0, drum);
    return p;
}

}  // namespace

TEST_F(GmBank, HasEveryProgramAndTheDrumKit)
{
    EXPECT_EQ(s_settings.reducedBank, 0);
    // The converter leaves the polyphony headroom to the bank's gain offset
    // (-14 dB, less what regions lifted by their layers needed moved to it).
    EXPECT_LE(s_settings.gainDb, 0);
    EXPECT_GE(s_settings.gainDb, -14);
    // 128 melodic programs and one drum kit.
    EXPECT_EQ(Bank().instrumentCount, 129u);
    for (int program = 0; program < 128; ++program) {
        // The false turns off the fallback to another instrument, so a missing program gives null
        // here instead of passing with a substitute.
        const DlsInstrument* i = s_module->FindInstrument(Patch(static_cast<uint8_t>(program)), false);
        ASSERT_NE(i, nullptr) << program;
        EXPECT_EQ(i->bank, 0u);
        // Every key sounds, at soft and loud velocities.
        for (int key = 0; key <= 127; ++key)
            for (int velocity : {1, 64, 127}) {
                DlsNoteData note;
                DlsNoteArticulationInfo a;
                // GetNoteData returns 0 when a region covers the key and velocity, and -999 when
                // none does, so a gap in the key map stops the test at the exact key.
                ASSERT_EQ(s_module->GetNoteData(i, key, velocity, &note, kDlsGroupsChannel, &a), 0)
                    << program << " key " << key;
                // A result of 0 is not enough: a region whose cue matches no wave still resolves,
                // but with a null wave format, and would be silent.
                ASSERT_NE(note.waveFormat, nullptr);
                EXPECT_GT(note.lengthFrames, 0);
            }
    }
    const DlsInstrument* kit = s_module->FindInstrument(Patch(0, 1), false);
    ASSERT_NE(kit, nullptr);
    // The top bit of the bank number marks a drum instrument in DLS.
    EXPECT_EQ(kit->bank, 0x80000000u);
    // Program 0 exists both as a melodic instrument and as the kit; the drum flag alone must tell
    // them apart.
    EXPECT_NE(kit, s_module->FindInstrument(Patch(0), false));
    // Keys 35 to 81 are the General MIDI percussion range. Unlike the melodic programs, the kit
    // need not cover the keys outside it.
    for (int key = 35; key <= 81; ++key) {
        DlsNoteData note;
        DlsNoteArticulationInfo a;
        ASSERT_EQ(s_module->GetNoteData(kit, key, 100, &note, kDlsGroupsChannel, &a), 0) << key;
        EXPECT_GT(note.lengthFrames, 0) << key;
    }
}

TEST_F(GmBank, EveryRegionIsCompleteAndItsLoopInsideItsWave)
{
    // Destination codes of the volume envelope's connections. Each is looked up with 0 for the
    // other two keys, so a connection driven by a controller or another source does not count.
    const uint16_t eg1[] = {0x20B, 0x206, 0x20C, 0x207, 0x20A, 0x209};
    for (uint32_t i = 0; i < Bank().instrumentCount; ++i) {
        const DlsInstrument* ins = Bank().instruments[i];
        ASSERT_GT(ins->regionCount, 0u);
        for (uint32_t r = 0; r < ins->regionCount; ++r) {
            const DlsRegion* g = ins->regions[r];
            // Indices in the messages are instrument/region, in the order of the collection, not
            // program numbers.
            ASSERT_NE(g->ownWaveSample, nullptr) << i << "/" << r;
            ASSERT_NE(g->wave, nullptr);
            ASSERT_NE(g->articulator, nullptr);
            for (uint16_t d : eg1)
                EXPECT_NE(g->articulator->Find(0, 0, d), nullptr) << i << "/" << r << " lacks " << d;
            // A region may only lower its wave, never lift it above full level; a lift would eat
            // into the polyphony headroom.
            EXPECT_LE(g->ownWaveSample->attenuation, 0);
            EXPECT_LE(g->ownWaveSample->unityNote, 127);
            // The loop fields are checked only when there is a loop; a wave that plays once has
            // none to check.
            if (g->ownWaveSample->loopCount) {
                EXPECT_GT(g->ownWaveSample->loopLength, 0u);
                // The loop's end is exclusive, so it may equal the wave's length: start 10 with
                // length 54 fits a wave of 64 frames exactly.
                EXPECT_LE(g->ownWaveSample->loopStart + g->ownWaveSample->loopLength, g->wave->length);
            }
        }
    }
}

// Resolves one middle C per instrument and looks at the values a voice would receive, not at the
// connections in the file. Struck and plucked instruments must fall away while held; blown and
// bowed ones must stay up.
TEST_F(GmBank, EnvelopesDecayAndRelease)
{
    struct Case
    {
        const char* what;
        uint8_t program;
        bool decays;  // sustain below full level
    };
    const Case cases[] = {
        {"acoustic grand", 0, true}, {"vibraphone", 11, true}, {"nylon guitar", 24, true},
        {"church organ", 19, false}, {"string ensemble", 48, false}, {"flute", 73, false},
    };
    for (const Case& c : cases) {
        DlsNoteData note;
        DlsNoteArticulationInfo a;
        ASSERT_EQ(s_module->GetNoteData(s_module->FindInstrument(Patch(c.program), false), 60, 100, &note,
                                        kDlsGroupsChannel, &a),
                  0);
        const int32_t* v = a.values;
        // A value nothing in the bank has set holds kDlsValueAbsent. It has to be ruled out first,
        // or the range checks below would compare the marker as if it were a time or a level.
        for (int k : {kDlsArtEg1Delay, kDlsArtEg1Attack, kDlsArtEg1Hold, kDlsArtEg1Decay, kDlsArtEg1Release,
                      kDlsArtEg1Sustain})
            EXPECT_NE(v[k], kDlsValueAbsent) << c.what << " value " << k;
        EXPECT_GT(v[kDlsArtEg1Release], 20) << c.what << ": a release, not a click";
        // Times are in milliseconds, so a release has to lie between 20 ms and 20 s.
        EXPECT_LT(v[kDlsArtEg1Release], 20000) << c.what;
        if (c.decays) {
            EXPECT_LT(v[kDlsArtEg1Sustain], 100) << c.what;
            // The fall to the sustain level must take over 100 ms; a shorter one would be heard as
            // a drop right after the attack.
            EXPECT_GT(v[kDlsArtEg1Decay], 100) << c.what;
        } else {
            // Sustained instruments need not hold full level, only stay above half of the scale.
            EXPECT_GT(v[kDlsArtEg1Sustain], 50) << c.what;
        }
        // The channel filter holds one cutoff per note: it must not muffle the attack.
        if (v[kDlsArtFilterCutoff] != kDlsValueAbsent) {
            // An absent cutoff means no filter and passes; one that is set must be at least 1000
            // Hz.
            EXPECT_GE(v[kDlsArtFilterCutoff], 1000) << c.what;
        }
        EXPECT_GT(v[kDlsArtGain], 0) << c.what;
        // 1 << 24 is unity gain, so a note must be audible but not amplified.
        EXPECT_LE(v[kDlsArtGain], 1 << 24) << c.what;
    }
}

namespace {

// The voice envelope as a wavetable voice sets it from a resolved note, held
// for `heldSeconds` and released; the rate (dB/s) its release falls over its
// first 24 dB from where it started.
double ReleaseFallDbPerSecond(const DlsNoteArticulationInfo& a, double heldSeconds)
{
    // A failed creation returns 0.0, which the caller's comparison rejects, as the rates it
    // expects are far above zero.
    auto e = unit_test::Make<VosFxPCEnvelope>("c/envelope");
    if (!e)
        return 0.0;
    const VosFxFormat format = unit_test::Format(44100, 2, 441);
    e->SetFormat(&format);
    e->SetShapedSegments(true);
    // Replaces the absent marker by a default, so that the envelope is not given the marker itself
    // as a time or level.
    const auto value = [&](int index, int32_t absent) {
        return a.values[index] == kDlsValueAbsent ? absent : a.values[index];
    };
    // The segment values are all set before note-on, so the envelope starts with the note's own
    // shape.
    e->SetParameter(1040, value(kDlsArtEg1Delay, 0));
    e->SetParameter(1042, value(kDlsArtEg1Attack, 10));
    e->SetParameter(1044, value(kDlsArtEg1Hold, 10));
    e->SetParameter(1046, value(kDlsArtEg1Decay, 50));
    e->SetParameter(1052, value(kDlsArtEg1Release, 500));
    e->SetParameter(1056, value(kDlsArtEg1Sustain, 70));
    e->SetParameter(kVosFxParamNoteOn, 0);
    int32_t block = 0;
    // Blocks are 441 frames at 44100 Hz, or 10 ms, so holding for 0.6 s takes 60 calls.
    for (int i = 0; i < static_cast<int>(heldSeconds * 100); ++i)
        e->Process(&block, nullptr);
    e->SetParameter(kVosFxParamNoteOff, 0);
    // The release is measured from the time and level at this point. The level depends on how far
    // the note has decayed, so the rate is relative to it and not to full level.
    const int64_t off = e->GetTime();
    int32_t start = 0;
    e->GetValueAt(off, &start);
    // Steps of 44 frames are about 1 ms, fine enough for the caller's 25 percent tolerance; the
    // search gives up after 60 s.
    for (int64_t t = off; t < off + 44100 * 60; t += 44) {
        int32_t v = 0;
        // A sixteenth of the starting level is 20 * log10(16) = 24.08 dB down. Reached after 6479
        // frames (0.147 s), that is about 164 dB/s. A nonzero result from GetValueAt also ends the
        // search.
        if (e->GetValueAt(t, &v) || v <= start / 16)
            return 24.08 * 44100.0 / static_cast<double>(t - off);
    }
    // The level did not fall by 24 dB within a minute; 0 matches none of the expected rates.
    return 0.0;
}

}  // namespace

// A SoundFont release falls 100 dB over its time from wherever the note
// stands; the voice's lasts its time times the level it starts from, so a
// note released after it has decayed fell several times too fast.
TEST_F(GmBank, ReleasesFallAtTheirSoundFontRate)
{
    struct Case
    {
        const char* what;
        uint8_t program;
        double releaseSeconds;  // the SoundFont zone's, at A4
    };
    const Case cases[] = {
        {"nylon guitar (decays to about -5 dB)", 24, 0.610},
        {"marimba (to about -18 dB)", 12, 1.730},
        {"church organ (full sustain)", 19, 0.654},
    };
    for (const Case& c : cases) {
        DlsNoteData note;
        DlsNoteArticulationInfo a;
        ASSERT_EQ(s_module->GetNoteData(s_module->FindInstrument(Patch(c.program), false), 69, 100, &note,
                                        kDlsGroupsChannel, &a),
                  0);
        // The full 100 dB over the release time: 0.610 s gives about 164 dB/s and 1.730 s about 58
        // dB/s.
        const double expected = 100.0 / c.releaseSeconds;
        // Holding for 0.6 s lets the decaying instruments drop before the release, which is the
        // case where a release scaled by level would come out too fast. The organ, at full level,
        // is the control.
        EXPECT_NEAR(ReleaseFallDbPerSecond(a, 0.6), expected, 0.25 * expected) << c.what;
    }
}

namespace {

// Fundamental of a looped wave from the autocorrelation of its loop, played
// round a few times; hertz, or 0 when the loop is too short to tell.
double LoopFundamental(const int16_t* s, double rate, const DlsWaveSample& w, double expectedHz)
{
    // Expected period in samples: at 32000 Hz, 440 Hz gives 72.7.
    const double period = rate / expectedHz;
    const uint32_t n = w.loopLength;
    // The loop must hold three periods, and a period at least 8 samples. With a period of 72.7
    // samples, a loop shorter than 219 frames is not judged.
    if (n < 3 * period || period < 8)
        return 0.0;
    // The index wraps at the loop's length, so a shifted read past the end continues at the loop's
    // start, just as playback does.
    auto at = [&](uint32_t i) { return static_cast<double>(s[w.loopStart + i % n]); };
    // Correlation of the loop with itself shifted by lag samples, normalised to lie between -1 and
    // 1 so that loudness plays no part. The small constant keeps a silent loop from dividing zero
    // by zero.
    auto corr = [&](int lag) {
        double sum = 0, e1 = 0, e2 = 0;
        for (uint32_t i = 0; i < n; ++i) {
            sum += at(i) * at(i + lag);
            e1 += at(i) * at(i);
            e2 += at(i + lag) * at(i + lag);
        }
        return sum / std::sqrt(e1 * e2 + 1e-9);
    };
    int best = 0;
    double bestValue = -2;
    // Only lags within about 15 percent of the expected period are tried, 61 to 84 for a period of
    // 72.7. This keeps the search from settling on two whole periods, which correlate just as
    // well.
    for (int lag = static_cast<int>(period * 0.85); lag <= static_cast<int>(period * 1.15) + 1; ++lag) {
        const double c = corr(lag);
        if (c > bestValue) {
            bestValue = c;
            best = lag;
        }
    }
    // Below 0.8 the loop does not really repeat at any lag tried. The result is then 0, and
    // callers must test for it before taking a logarithm.
    if (bestValue < 0.8)
        return 0.0;
    // Fits a parabola through the best lag and its neighbours to find the peak between whole
    // samples. With 0.90, 0.98 and 0.94 the shift is -0.04 / -0.24, about 0.17 of a sample. At lag
    // 73 a whole sample is some 24 cents, too coarse for a 35 cent tolerance.
    const double l = corr(best - 1), m = bestValue, r = corr(best + 1);
    const double shift = (l - r) / (2 * (l - 2 * m + r));
    // Three equal values make the shift a division by zero; the whole-sample lag is then used as
    // it is.
    return rate / (best + (std::isfinite(shift) ? shift : 0.0));
}

// Reads the wave's data as 16-bit samples, so it must not be given a wave of another width.
double LoopFundamental(const DlsWaveClass& wave, const DlsWaveSample& w, double expectedHz)
{
    return LoopFundamental(static_cast<const int16_t*>(wave.data), wave.format.sampleRate, w, expectedHz);
}

}  // namespace

TEST_F(GmBank, RootKeysAndTuningGiveTheRightPitch)
{
    // Sustained, clearly pitched instruments: each looped region's recorded
    // pitch must be the unity note corrected by the fine tune, so that a key
    // played on it sounds at its own pitch.
    int measured = 0;
    for (uint8_t program : {16, 19, 40, 48, 52, 56, 68, 71, 73, 80, 81}) {
        const DlsInstrument* ins = s_module->FindInstrument(Patch(program), false);
        for (uint32_t r = 0; r < ins->regionCount; ++r) {
            const DlsRegion* g = ins->regions[r];
            const DlsWaveSample& w = *g->waveSample;
            // The measurement works on the loop alone, so a region that plays once is passed over.
            if (!w.loopCount)
                continue;
            // The fine tune corrects the recording, so its sign is reversed here: a wave with
            // unity note 69 and fine tune -12 was recorded 12 cents sharp, at about 443.1 Hz.
            const double expected = 440.0 * std::pow(2.0, (w.unityNote - 69) / 12.0) * std::pow(2.0, -w.fineTune / 1200.0);
            const double hz = LoopFundamental(*g->wave, w, expected);
            if (hz == 0.0)
                continue;
            ++measured;
            // The ratio is turned into cents, so 35 means about a third of a semitone whatever the
            // register.
            EXPECT_NEAR(1200.0 * std::log2(hz / expected), 0.0, 35.0)
                << "program " << int(program) << " region " << r << " unity " << w.unityNote << " fine " << w.fineTune;
        }
    }
    // Regions without a usable loop are skipped above. This floor keeps the test from passing with
    // nothing measured.
    EXPECT_GE(measured, 20);
}

TEST_F(GmBank, LayerSetsPlayTheLayerThatSoundsTheKey)
{
    // The SoundFont layers these over one key with a layer off its pitch (a
    // fifth above, a shimmer cluster); one region plays per note, and it must
    // be the one whose wave repeats at the key's pitch.
    struct Case
    {
        const char* what;
        uint8_t program;
        int key;
    };
    const Case cases[] = {{"soundtrack", 97, 69}, {"soundtrack", 97, 60}, {"crystal", 98, 69}, {"crystal", 98, 60}};
    for (const Case& c : cases) {
        DlsNoteData note;
        DlsNoteArticulationInfo a;
        ASSERT_EQ(s_module->GetNoteData(s_module->FindInstrument(Patch(c.program), false), c.key, 100, &note,
                                        kDlsGroupsChannel, &a),
                  0);
        const DlsWaveSample& w = *note.waveSample;
        // Without a loop there is nothing for LoopFundamental to measure.
        ASSERT_GT(w.loopCount, 0u) << c.what;
        // This is the pitch of the wave as recorded, not of the key. If the wave repeats there,
        // the voice's shift from the unity note brings it to the key's pitch.
        const double expected =
            440.0 * std::pow(2.0, (w.unityNote - 69) / 12.0) * std::pow(2.0, -w.fineTune / 1200.0);
        const double hz = LoopFundamental(static_cast<const int16_t*>(note.sampleData), note.waveFormat->sampleRate, w,
                                          expected);
        // The wrong layer shows up here as 0. A wave a fifth above has a period two thirds as
        // long, so at the expected lag it is one and a half periods along, out of step with
        // itself, and correlates poorly.
        EXPECT_GT(hz, 0.0) << c.what << " key " << c.key << ": the played wave does not repeat at the key's pitch";
        if (hz > 0.0)
            EXPECT_NEAR(1200.0 * std::log2(hz / expected), 0.0, 35.0) << c.what << " key " << c.key;
    }
}

TEST_F(GmBank, ScaleTunedZonesSoundTheirOwnPitchOnEveryKey)
{
    // SoundFont zones whose pitch moves less than a semitone a key: the
    // synthesizer tracks keys by semitones, so each key must carry the rest.
    struct Case
    {
        const char* what;
        uint8_t program;
        // The fine tune is in cents at the root key, and centsPerKey is 100 for ordinary tuning.
        int root, fine, centsPerKey;  // as the SoundFont gives them
        int keys[4];
    };
    const Case cases[] = {
        {"helicopter", 125, 112, -24, 10, {0, 40, 69, 108}},
        {"wood block", 115, 104, 12, 50, {0, 36, 69, 72}},
    };
    for (const Case& c : cases) {
        for (int key : c.keys) {
            DlsNoteData note;
            DlsNoteArticulationInfo a;
            ASSERT_EQ(s_module->GetNoteData(s_module->FindInstrument(Patch(c.program), false), key, 100, &note,
                                            kDlsGroupsChannel, &a),
                      0);
            const DlsWaveSample& w = *note.waveSample;
            EXPECT_LE(std::abs(w.fineTune), 1200) << c.what << " key " << key << ": more than the voice takes";
            // Left is what the synthesizer plays, 100 cents a key plus the fine tune; right is
            // what the zone asks for. Helicopter at key 69 wants (69 - 112) * 10 - 24 = -454
            // cents, which a unity note of 73 with fine tune -54 gives: -400 - 54. The region
            // therefore has to differ from key to key.
            EXPECT_EQ((key - int(w.unityNote)) * 100 + w.fineTune, (key - c.root) * c.centsPerKey + c.fine)
                << c.what << " key " << key;
        }
    }
}

TEST_F(GmBank, SlowAttacksAndSweepsKeepTheirTiming)
{
    // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value.
    const auto resolve = [](uint8_t program, int key) {
        DlsNoteData note;
        DlsNoteArticulationInfo a;
        EXPECT_EQ(s_module->GetNoteData(s_module->FindInstrument(Patch(program), false), key, 100, &note,
                                        kDlsGroupsChannel, &a),
                  0);
        return a;
    };
    // The voice's attack rises on a curve: a slow one is written shorter and
    // its hold takes the rest, so the decay starts as the SoundFont's (3.5 s).
    const DlsNoteArticulationInfo heli = resolve(125, 69);
    EXPECT_LT(heli.values[kDlsArtEg1Attack], 2600);
    EXPECT_GT(heli.values[kDlsArtEg1Attack], 2300);
    // The sum matters, not the split: with an attack of 2450 ms the hold has to be about 1050 ms
    // for the decay to start at 3.5 s.
    EXPECT_NEAR(heli.values[kDlsArtEg1Attack] + heli.values[kDlsArtEg1Hold], 3500, 40);
    // A fast attack keeps its time (the piano's few milliseconds).
    EXPECT_LE(resolve(0, 60).values[kDlsArtEg1Attack], 10);
    // A filter swept open by a slow modulation envelope after a delay: the
    // SoundFont's attack is convex (most of the way up early), so the held
    // cutoff sits well above the 195 Hz start that muffled the note.
    EXPECT_GT(resolve(101, 60).values[kDlsArtFilterCutoff], 400);
}

namespace {

// Returns what the command writes to its standard output. A command that cannot be started, or is
// not installed, gives an empty string, so the caller has to check for that.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

}  // namespace

TEST_F(GmBank, ReadTheSameByDlsdump)
{
    TempFolder folder;
    const std::string path = folder / "kx_gm.dls";
    // The stream is a temporary, closed at the end of the statement, so the whole file is on disk
    // before dlsdump opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(s_image), s_length);
    const std::string dump = RunCommand("dlsdump '" + path + "'");
    ASSERT_FALSE(dump.empty()) << "dlsdump (gigtools) must be installed";

    // Instruments and regions as dlsdump prints them.
    std::string theirs;
    // The second group, the program, goes into the comparison; the bank is matched but not
    // compared.
    const std::regex instrument(R"(Instrument \d+\) ".*",\s+MIDIBank=(\d+), MIDIProgram=(\d+))");
    const std::regex region(R"(Region \d+\) Sample: ".*", (\d+)Hz, KeyRange=(\d+)-(\d+), VelocityRange=(\d+)-(\d+))");
    const std::regex loops(R"(Loops=(\d+))");
    // Skips the listing before the instruments, so that loop lines printed there are not taken for
    // a region's.
    std::istringstream lines(dump.substr(dump.find("Available Instruments:")));
    std::string line;
    std::smatch m;
    int instruments = 0;
    // Relies on the order of the dump: a region line follows its instrument and a loop line its
    // region, so appending in order builds entries such as "I0 R32000:0-59/0-127 L1".
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, instrument)) {
            theirs += "\nI" + m[2].str();
            ++instruments;
        } else if (std::regex_search(line, m, region)) {
            theirs += " R" + m[1].str() + ":" + m[2].str() + "-" + m[3].str() + "/" + m[4].str() + "-" + m[5].str();
        } else if (std::regex_search(line, m, loops)) {
            theirs += " L" + m[1].str();
        }
    }
    // Must be built in exactly the format used above, since the two texts are compared as a whole.
    std::string ours;
    for (uint32_t i = 0; i < Bank().instrumentCount; ++i) {
        const DlsInstrument* ins = Bank().instruments[i];
        ours += "\nI" + std::to_string(ins->program);
        for (uint32_t r = 0; r < ins->regionCount; ++r) {
            const DlsRegion* g = ins->regions[r];
            ours += " R" + std::to_string(g->wave->format.sampleRate) + ":" + std::to_string(g->keyRange.low) + "-" +
                    std::to_string(g->keyRange.high) + "/" + std::to_string(g->velocityRange.low) + "-" +
                    std::to_string(g->velocityRange.high) + " L" + std::to_string(g->waveSample->loopCount);
        }
    }
    // Checked apart from the text so that a change in the dump's wording shows up as a wrong
    // count, not only as two long strings that differ.
    EXPECT_EQ(instruments, 129);
    EXPECT_EQ(theirs, ours);
}

TEST(LibgigWrittenBank, LoadsTheSameInstrumentsRegionsLoopsAndSamples)
{
    TempFolder folder;
    const std::string path = folder / "libgig.dls";
    // The waves differ in length and shape, a sine and a ramp, so a mixed-up pool order cannot go
    // unnoticed.
    std::vector<int16_t> first(200), second(120);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<int16_t>(std::lround(8000 * std::sin(i * 0.3)));
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<int16_t>(i * 37 - 2000);
    {
        // The file object lives in its own block, so libgig has closed the file before it is read
        // back below.
        DLS::File file;
        DLS::Sample* a = file.AddSample();
        DLS::Sample* b = file.AddSample();
        for (DLS::Sample* s : {a, b}) {
            s->Channels = 1;
            s->SamplesPerSecond = 32000;
            s->BitDepth = 16;
            s->FrameSize = 2;
            s->BlockAlign = 2;
            // 32000 frames a second of one 2-byte sample each.
            s->AverageBytesPerSecond = 64000;
        }
        // libgig reserves the room for the samples by these sizes when the file is saved, so they
        // must be set before Save.
        a->Resize(first.size());
        b->Resize(second.size());
        DLS::Instrument* melodic = file.AddInstrument();
        melodic->MIDIProgram = 3;
        melodic->IsDrum = false;
        DLS::Region* low = melodic->AddRegion();
        low->SetSample(a);
        low->SetKeyRange(0, 59);
        low->UnityNote = 48;
        low->FineTune = 7;
        // The last two fields are the start and length in samples: a loop from 40 up to, but not
        // including, 140.
        DLS::sample_loop_t loop{sizeof(DLS::sample_loop_t), 0, 40, 100};
        low->AddSampleLoop(&loop);
        DLS::Region* high = melodic->AddRegion();
        high->SetSample(b);
        high->SetKeyRange(60, 127);
        high->UnityNote = 72;
        DLS::Instrument* kit = file.AddInstrument();
        kit->MIDIProgram = 0;
        kit->IsDrum = true;
        DLS::Region* snare = kit->AddRegion();
        // Shares its sample with the upper melodic region, so that the reader's handling of a
        // shared wave is tested too.
        snare->SetSample(b);
        snare->SetKeyRange(38, 38);
        snare->UnityNote = 60;
        file.Save(path);
        // Sample data can be written only after Save has laid out the file; Write then fills the
        // space reserved for it.
        a->Write(first.data(), first.size());
        b->Write(second.data(), second.size());
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char* reason = nullptr;
    // The vector must outlive the collection, because loaded waves can point straight into its
    // bytes.
    std::unique_ptr<DlsCollection> c(
        LoadDlsCollection(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()), &reason));
    ASSERT_TRUE(c) << (reason ? reason : "");
    ASSERT_EQ(c->instrumentCount, 2u);

    const DlsInstrument* melodic = c->FindInstrument(false, 0, 0, 3);
    ASSERT_NE(melodic, nullptr);
    ASSERT_EQ(melodic->regionCount, 2u);
    const DlsRegion* low = melodic->regions[0];
    EXPECT_EQ(low->keyRange.low, 0);
    EXPECT_EQ(low->keyRange.high, 59);
    ASSERT_NE(low->waveSample, nullptr);
    EXPECT_EQ(low->waveSample->unityNote, 48);
    EXPECT_EQ(low->waveSample->fineTune, 7);
    EXPECT_EQ(low->waveSample->loopCount, 1u);
    EXPECT_EQ(low->waveSample->loopStart, 40u);
    EXPECT_EQ(low->waveSample->loopLength, 100u);
    ASSERT_NE(low->wave, nullptr);
    EXPECT_EQ(low->wave->length, first.size());
    EXPECT_EQ(low->wave->format.sampleRate, 32000u);
    // Two bytes per sample; the data must come back bit for bit.
    EXPECT_EQ(0, std::memcmp(low->wave->data, first.data(), first.size() * 2));
    const DlsRegion* high = melodic->regions[1];
    EXPECT_EQ(high->keyRange.low, 60);
    EXPECT_EQ(high->waveSample->unityNote, 72);
    EXPECT_EQ(high->waveSample->loopCount, 0u);
    ASSERT_NE(high->wave, nullptr);
    EXPECT_EQ(0, std::memcmp(high->wave->data, second.data(), second.size() * 2));

    const DlsInstrument* kit = c->FindInstrument(true, 0, 0, 0);
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(kit->regionCount, 1u);
    EXPECT_EQ(kit->regions[0]->keyRange.low, 38);
    // Same pointer, not just equal data: both regions refer to one entry of the wave pool.
    EXPECT_EQ(kit->regions[0]->wave, high->wave);
    DlsNoteData note;
    DlsNoteArticulationInfo a;
    EXPECT_EQ(kit->ResolveNote(38, 100, &note, kDlsGroupsChannel, &a), 0);
    EXPECT_EQ(note.lengthFrames, static_cast<int32_t>(second.size()));
}

// A bank opens whole or gives null. The cases cover input too short for a header, another
// container signature, and a valid start whose RIFF size runs past the bytes given.
TEST(VosMomDls, OpenRefusesWhatIsNoBank)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool opens;
    };
    const std::vector<uint8_t> bank = TestSmallBankBytes();
    const Case cases[] = {
        {"three bytes", {'R', 'I', 'F'}, false},
        {"RIFX", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'D', 'L', 'S', ' '}, false},
        {"a bank", bank, true},
        {"a truncated bank", std::vector<uint8_t>(bank.begin(), bank.begin() + 40), false},
    };
    for (const Case& c : cases) {
        VosMomDls* m = VosMomDls::CreateAndOpen(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), nullptr);
        EXPECT_EQ(m != nullptr, c.opens) << c.what;
        if (m)
            m->Release();
    }
}

TEST(VosMomDls, EmptyBankGainOffsetAndFallback)
{
    // No data at all is not an error: it gives an empty bank that can be queried and must be
    // released like any other.
    VosMomDls* empty = VosMomDls::CreateAndOpen(nullptr, 0, nullptr);
    ASSERT_NE(empty, nullptr);
    // Even with fallback allowed there is no instrument to fall back on.
    EXPECT_EQ(empty->FindInstrument(Patch(0), true), nullptr);
    EXPECT_EQ(empty->GetDescription(0), 0);
    EXPECT_NE(empty->GetCollection()->defaultConnections, nullptr);
    EXPECT_EQ(empty->BuildCustom(nullptr), -999);
    empty->Release();

    const std::vector<uint8_t> bank = TestSmallBankBytes();
    const VosMomDlsOptions quieter{16, -6, nullptr};
    VosMomDls* m = VosMomDls::CreateAndOpen(bank.data(), static_cast<int32_t>(bank.size()), &quieter);
    ASSERT_NE(m, nullptr);
    DlsPatchId wanted;
    // The small bank has program 5 only in bank 0, so this patch has no exact match: it is found
    // with fallback and refused without it.
    wanted.Set(5, 1, 2, 0);
    const DlsInstrument* i = m->FindInstrument(wanted, true);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(m->FindInstrument(wanted, false), nullptr);
    EXPECT_EQ(FindDlsInstrument(m, wanted, true), i);
    EXPECT_EQ(FindDlsInstrument(nullptr, wanted, true), nullptr);
    DlsNoteData note;
    DlsNoteArticulationInfo a;
    ASSERT_EQ(m->GetNoteData(i, 60, 100, &note, kDlsGroupsChannel, &a), 0);
    // Unity is 1 << 24, and each 6 dB cut halves it: two of them leave 1 << 22.
    EXPECT_EQ(a.values[kDlsArtGain], 1 << 22) << "-6 dB in the file and -6 dB offset";
    // No region covers key 100, and a null instrument fails the same way, with -999 and no crash.
    EXPECT_EQ(m->GetNoteData(i, 100, 100, &note, kDlsGroupsChannel, &a), -999);
    EXPECT_EQ(m->GetNoteData(nullptr, 60, 100, &note, kDlsGroupsChannel, &a), -999);
    EXPECT_EQ(m->GetDescription(1), 2);
    m->Release();
}

TEST(VosGmBank, DescriptionAttributes)
{
    struct Case
    {
        const char* text;
        int32_t r, g;
    };
    // Attributes left out or too large for the type read as 0. The near misses count: "database"
    // must not pass for "data", nor "nr" for "r", so names have to match whole.
    const Case cases[] = {
        {"<kx_gm><data k=\"1\" r=\"1\" g=\"-3\"/></kx_gm>", 1, -3},
        {"<data g=\"4\">", 0, 4},
        {"<database r=\"1\"/><data r=\"2\"/>", 2, 0},
        {"<data nr=\"5\" r=\"0\"/>", 0, 0},
        {"no element", 0, 0},
        {"<data r=\"99999999999999999999\"/>", 0, 0},
    };
    for (const Case& c : cases) {
        const VosGmBankSettings s = VosParseGmBankDescription(c.text, static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_EQ(s.reducedBank, c.r) << c.text;
        EXPECT_EQ(s.gainDb, c.g) << c.text;
    }
}

}  // namespace gm_bank_test
