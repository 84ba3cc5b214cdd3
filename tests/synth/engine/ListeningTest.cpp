// What a listener hears when voices are stolen or a line's gains change: a
// stopped voice fades over one tick instead of being cut mid-wave (a click), a
// chord that replaces a full pool sounds whole instead of losing the notes
// past the four spare voices, and volume and pan jumps do not click.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "../units/UnitTestSupport.h"
#include "SoftSynthFixture.h"
#include "SynthNoteFixture.h"
#include "synth/engine/HvSynthDlsNotePool.h"
#include "synth/tonegen/VosFxPTg.h"

namespace listening_test
{

using namespace synth_fixture;

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kTick = 441;

// Largest sample-to-sample step over [begin, end), in 8.24 units.
double LargestStep(const std::vector<int32_t>& x, size_t begin, size_t end)
{
    double step = 0;
    for (size_t i = begin + 1; i < end && i < x.size(); ++i)
        step = std::max(step, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    return step;
}

double PeakOf(const std::vector<int32_t>& x, size_t begin, size_t end)
{
    double p = 0;
    for (size_t i = begin; i < end && i < x.size(); ++i)
        p = std::max(p, std::fabs(static_cast<double>(x[i])));
    return p;
}

class VoiceStop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, bank.module);
        engine.SetDlsBank(bank.module);
        engine.SetSampleRate(kRate);
        format.size = sizeof format;
        format.sampleRate = kRate;
        format.channels = 1;
        format.framesPerBlock = kTick;
        format.samplesPerBlock = kTick;
        format.bytesPerBlock = kTick * 4;
        ASSERT_NE(nullptr, voice);
        voice->SetFormat(&format);
        controls.expressionGain = 0x1000000;
        Prepare(engine, Patch(kProgramLooped16), 69, 127, &note);
        ASSERT_EQ(0, note.result);
    }
    int32_t Render(int32_t ticks)
    {
        int32_t r = 0;
        std::vector<int32_t> block(kTick);
        for (int32_t t = 0; t < ticks; ++t)
        {
            r = voice->Process(block.data(), &controls);
            out.insert(out.end(), block.begin(), block.end());
        }
        return r;
    }

    Bank bank{MakeBank()};
    HvSynthEngine engine{nullptr};
    PreparedNote note;
    VosFxFormat format{};
    VoiceBlockControls controls{};
    unit_test::UnitPtr<VosFxPTg> voice = unit_test::Make<VosFxPTg>("quenvar/sylbrin/p/tg/class");
    std::vector<int32_t> out;
};

}  // namespace

// The stop (515) the pool sends a stolen voice, at points of its contour: the
// wave goes on from where it stood and falls to nothing by the tick's end.
TEST_F(VoiceStop, StolenVoiceFadesOverOneTickInsteadOfStopping)
{
    struct Case
    {
        const char* name;
        int32_t ticksBefore;  // rendered before the stop
    };
    const Case cases[] = {
        {"in the attack's first tick", 1},
        {"at the attack level", 3},
        {"held on the sustain level", 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        out.clear();
        voice->SetParameter(kVosFxParamReset, 0);
        voice->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note.note));
        ASSERT_EQ(VosFxPTg::kProcessSounding, Render(c.ticksBefore));
        const size_t stop = out.size();
        voice->SetParameter(kVosFxParamRelease, 0);
        EXPECT_NE(0, voice->GetInfo(VosFxPTg::kInfoReleased));
        EXPECT_EQ(VosFxPTg::kProcessFinished, Render(1));
        const double before = PeakOf(out, stop - kTick / 2, stop);
        ASSERT_GT(before, 0);
        // The first frames carry on at the old level (a cut would drop to 0).
        EXPECT_GT(PeakOf(out, stop, stop + kTick / 8), 0.75 * before);
        EXPECT_LT(PeakOf(out, stop + kTick - kTick / 10, stop + kTick), 0.15 * before);
        // No step larger than the wave's own across the stop.
        EXPECT_LT(LargestStep(out, stop - 2, stop + 2), 1.5 * LargestStep(out, stop - kTick / 2, stop) + 1);
    }
}

// A voice stopped before it ever rendered has nothing to fade.
TEST_F(VoiceStop, StoppedBeforeItsFirstTickStaysSilent)
{
    voice->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note.note));
    voice->SetParameter(kVosFxParamRelease, 0);
    EXPECT_EQ(VosFxPTg::kProcessFinished, Render(1));
    EXPECT_EQ(0, PeakOf(out, 0, out.size()));
}

// Polyphony 8: eight held string notes, then a chord of eight other keys in one
// tick. Every key of the new chord gets a sounding voice (past the four spare
// voices, stopped voices are handed on), and the old notes are gone after it.
TEST(ChordReplacingAFullPool, EveryNewKeySounds)
{
    SoftSynthWorld world;
    VosMomRSoftDls1* synth = world.MakeSynth(0, 2, 8);
    ASSERT_NE(nullptr, synth);
    HvSynthEngine* engine = synth->GetEngine();
    HvSynthDlsNotePool* pool = engine->GetNotePool();
    ASSERT_NE(nullptr, pool);
    struct Case
    {
        const char* name;
        uint32_t program;  // channel 0's program
        int32_t firstOld, firstNew;
    };
    const Case cases[] = {
        {"strings", 48, 48, 72},
        {"piano", 0, 40, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine->DispatchShort(0x78B0);  // all sound off
        engine->DispatchShort(0xC0 | (c.program << 8));
        for (int32_t k = 0; k < 8; ++k)
            engine->DispatchShort(0x640090u | (static_cast<uint32_t>(c.firstOld + k) << 8));
        RenderBlocks(synth, 4);
        ASSERT_EQ(8, pool->CountActiveVoices());
        for (int32_t k = 0; k < 8; ++k)
            engine->DispatchShort(0x640090u | (static_cast<uint32_t>(c.firstNew + k) << 8));
        std::set<intptr_t> sounding;
        for (int32_t i = 0; i < pool->GetSlotCount(); ++i)
        {
            const HvSynthVoiceSlot& slot = pool->GetSlot(i);
            if (slot.owner && slot.voice && slot.voice->GetInfo(VosFxPTg::kInfoReleased) == 0)
                sounding.insert(slot.voice->GetInfo(VosFxPTg::kInfoKey));
        }
        std::set<intptr_t> expected;
        for (int32_t k = 0; k < 8; ++k)
            expected.insert(c.firstNew + k);
        EXPECT_EQ(expected, sounding);
        RenderBlocks(synth, 2);
        EXPECT_EQ(8, pool->CountActiveVoices());
        EXPECT_EQ(8, pool->GetAssignedCount());
        EXPECT_EQ(8, engine->GetLine(0)->GetVoiceCount());
    }
    synth->Release();
}

namespace {

// Largest error of predicting a frame of one channel of interleaved stereo
// from the two before it: a step or corner the wave's own slope does not explain.
double LargestStereoStep(const std::vector<int32_t>& x, size_t fromFrame, size_t toFrame, int channel)
{
    double step = 0;
    for (size_t f = fromFrame + 2; f < toFrame && 2 * f + 1 < x.size(); ++f)
        step = std::max(step, std::fabs(static_cast<double>(x[2 * f + channel]) - 2.0 * x[2 * (f - 1) + channel] +
                                        x[2 * (f - 2) + channel]));
    return step;
}

}  // namespace

// A held organ chord under volume and pan jumps: the change is ramped over a
// tick, so no step stands out from the wave's own (it clicked at the tick).
TEST(LineGainJumps, VolumeAndPanChangesDoNotClick)
{
    SoftSynthWorld world;
    VosMomRSoftDls1* synth = world.MakeSynth(0, 2, 64);
    ASSERT_NE(nullptr, synth);
    HvSynthEngine* engine = synth->GetEngine();
    engine->DispatchShort(0x13C0);  // church organ
    for (uint32_t key : {48u, 55u, 60u, 64u})
        engine->DispatchShort(0x6E0090u | (key << 8));
    RenderBlocks(synth, 20);
    struct Case
    {
        const char* name;
        uint32_t message;
    };
    const Case cases[] = {
        {"volume 127 to 30", 0x1E07B0}, {"volume 30 to 127", 0x7F07B0}, {"pan centre to left", 0x000AB0},
        {"pan left to right", 0x7F0AB0}, {"pan back to centre", 0x400AB0},
    };
    const size_t frames = static_cast<size_t>(synth->GetFramesPerBlock());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> before = RenderBlocks(synth, 2);
        engine->DispatchShort(c.message);
        const std::vector<int32_t> after = RenderBlocks(synth, 4);
        for (int channel = 0; channel < 2; ++channel)
        {
            const double wave = std::max(LargestStereoStep(before, 0, 2 * frames, channel),
                                         LargestStereoStep(after, 3 * frames, 4 * frames, channel));
            const double during = LargestStereoStep(after, 0, 3 * frames, channel);
            EXPECT_LE(during, 1.5 * wave + 2e3) << "channel " << channel << ": " << during / wave;
        }
    }
    synth->Release();
}

}  // namespace listening_test
