// The chorus: its General MIDI 2 types and mappings, the model's line and
// sweep at a rate, values carried across a format change, and what it does to
// an impulse.
#include <gtest/gtest.h>

#include <vector>

#include "synth/units/VosFxPChorus.h"
#include "synth/units/VosFxUnitLimits.h"
#include "UnitTestSupport.h"

namespace chorus_test
{

using namespace unit_test;

namespace {

// Returns an empty pointer when creation fails, so callers can stop with ASSERT_TRUE. The format
// check is an EXPECT because gtest's ASSERT macros need a function returning void.
UnitPtr<VosFxPChorus> StartChorus(int32_t rate, int32_t channels, int32_t frames)
{
    UnitPtr<VosFxPChorus> unit = Make<VosFxPChorus>("chorus");
    if (!unit)
        return unit;
    const VosFxFormat format = Format(rate, channels, frames);
    EXPECT_EQ(0, unit->SetFormat(&format));
    return unit;
}

// Runs one block of silence, which gives values set on the unit their way into the model. The
// count is frames times channels and has to match the format: 441 stereo frames are 882 samples.
void RunBlock(VosFxPChorus* unit, int32_t samples)
{
    std::vector<int32_t> block(static_cast<size_t>(samples), 0);
    EXPECT_EQ(0, unit->Process(block.data(), nullptr));
}

// Types 0..5: feedback percent, speed (thousandths of a hertz), depth (us),
// and what the model makes of them at 44100 Hz after one block.
TEST(Chorus, TypesReachTheModel)
{
    struct Case
    {
        int32_t type, feedback, speed, depth, depthSamples;
    };
    // Depth in samples is rounded down: 6300 us at 44100 Hz is 277.83, so 277. The type 5 row has
    // to stay last, because the checks after the loop expect its values to be still in place.
    const Case cases[] = {
        {0, 0, 400, 1900, 83},   {1, 4, 1100, 6300, 277}, {2, 6, 400, 6300, 277},
        {3, 12, 1100, 5300, 233}, {4, 49, 200, 7800, 343}, {5, 86, 100, 1900, 83},
    };
    UnitPtr<VosFxPChorus> unit = StartChorus(44100, 2, 441);
    ASSERT_TRUE(unit);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        unit->SetParameter(1024, c.type);
        EXPECT_EQ(c.feedback, unit->GetFeedbackPercent());
        EXPECT_EQ(c.speed, unit->GetSpeed());
        EXPECT_EQ(c.depth, unit->GetDepth());
        // The unit's own getters show a new type at once, but the model is read only after a block
        // has run.
        RunBlock(unit.get(), 882);
        const ChorusModel* model = unit->GetModel();
        ASSERT_NE(nullptr, model);
        EXPECT_EQ(static_cast<int32_t>((int64_t(c.feedback) << 24) / 100), model->GetFeedback());
        EXPECT_EQ(c.speed * 4096 / 1000, model->GetSpeed());
        EXPECT_EQ(c.depthSamples, model->GetDepthSamples());
        // Voice 1 sweeps as if 10 samples deeper.
        const DspModDelayState& k = model->GetKernel();
        // The division comes before the multiplication, and its truncation is part of the expected
        // value. For type 1, (277 << 12) / 44100 is 25, times speed 4505 is 112625, and shifted
        // down by 12 gives 27; voice 1, with 287, gets 28.
        EXPECT_EQ(((int64_t(c.depthSamples) << 12) / 44100 * model->GetSpeed()) >> 12, k.increment[0]);
        EXPECT_EQ((((10 + int64_t(c.depthSamples)) << 12) / 44100 * model->GetSpeed()) >> 12, k.increment[1]);
    }
    // Anything else changes nothing.
    for (const int32_t type : {6, -1, 32, INT32_MIN})
    {
        // An unknown type still returns 0, so only the unchanged type 5 values show that it was
        // ignored.
        EXPECT_EQ(0, unit->SetParameter(1024, type));
        EXPECT_EQ(86, unit->GetFeedbackPercent());
        EXPECT_EQ(100, unit->GetSpeed());
        EXPECT_EQ(1900, unit->GetDepth());
    }
}

TEST(Chorus, GeneralMidiMappings)
{
    struct Case
    {
        int32_t value, speed, depth, feedback;
    };
    // The rows fit 122 thousandths of a hertz per step for speed, (value + 1) * 312.5 us for depth
    // and 0.763 percent per step for feedback, all rounded down. Value 64 thus gives 7808, 20312
    // and 48.
    const Case cases[] = {
        {0, 0, 312, 0}, {64, 7808, 20312, 48}, {127, 15494, 40000, 96},
        {-5, 0, 312, 0}, {1000, 15494, 40000, 96},  // MIDI data: held to 0..127
    };
    UnitPtr<VosFxPChorus> unit = StartChorus(44100, 2, 441);
    ASSERT_TRUE(unit);
    for (const Case& c : cases)
    {
        unit->SetParameter(1025, c.value);
        unit->SetParameter(1026, c.value);
        unit->SetParameter(1027, c.value);
        EXPECT_EQ(c.speed, unit->GetSpeed()) << c.value;
        EXPECT_EQ(c.depth, unit->GetDepth()) << c.value;
        EXPECT_EQ(c.feedback, unit->GetFeedbackPercent()) << c.value;
        // Also runs a block at each setting, so the extremes are shown to process without an
        // error.
        RunBlock(unit.get(), 882);
    }
}

TEST(Chorus, ModelLineAndDepthLimit)
{
    struct Case
    {
        int32_t rate, lineFrames, maxDepthSamples, defaultDepthSamples;
    };
    // Line length fits one second of frames plus the deepest sweep plus 100: 44100 + 2205 + 100 =
    // 46405. The deepest sweep is 50000 us at the rate, and the default depth matches 6300 us.
    const Case cases[] = {{44100, 46405, 2205, 277}, {48000, 50500, 2400, 302}, {8000, 8500, 400, 50}};
    for (const Case& c : cases)
    {
        ChorusModel model(1000, 50000, 1, c.rate, 2);
        ASSERT_EQ(0, model.GetError());
        EXPECT_EQ(c.lineFrames, model.GetLineFrames()) << c.rate;
        EXPECT_EQ(c.maxDepthSamples, model.GetMaxDepthSamples()) << c.rate;
        EXPECT_EQ(c.defaultDepthSamples, model.GetDepthSamples()) << c.rate;
        EXPECT_EQ(0, model.GetFeedback());
        // Voice 1 starts half the depth in, in 1/4096-sample units.
        EXPECT_EQ(0, model.GetKernel().phase[0]);
        EXPECT_EQ(c.defaultDepthSamples >> 1, model.GetKernel().phase[1]);
        // Above the 50000 us limit given to the constructor, so both the microseconds and the
        // samples have to stop at the limit.
        model.SetDepth(60000);
        EXPECT_EQ(50000, model.GetDepth());
        EXPECT_EQ(c.maxDepthSamples, model.GetDepthSamples());
    }
}

// A new format rebuilds the model; the values set before reach it again.
TEST(Chorus, FormatChangeKeepsTheValuesSet)
{
    UnitPtr<VosFxPChorus> unit = StartChorus(44100, 2, 441);
    ASSERT_TRUE(unit);
    unit->SetParameter(1024, 5);
    RunBlock(unit.get(), 882);
    const VosFxFormat format = Format(48000, 2, 480);
    ASSERT_EQ(0, unit->SetFormat(&format));
    // The rebuilt model is checked after a block at the new size. Depth separates a recalculation
    // from a copy: 1900 us is 83 samples at 44100 Hz but 91 at 48000 Hz.
    RunBlock(unit.get(), 960);
    EXPECT_EQ((int64_t(86) << 24) / 100, unit->GetModel()->GetFeedback());
    EXPECT_EQ(91, unit->GetModel()->GetDepthSamples());  // 1900 us at 48 kHz

    // Nothing set: the model keeps its own defaults.
    UnitPtr<VosFxPChorus> plain = StartChorus(44100, 1, 441);
    RunBlock(plain.get(), 441);
    EXPECT_EQ(277, plain->GetModel()->GetDepthSamples());
    EXPECT_EQ(1100 * 4096 / 1000, plain->GetModel()->GetSpeed());
}

// The wet signal is the average of two voices about 50 ms behind.
TEST(Chorus, ImpulseComesBackAboutFiftyMillisecondsLater)
{
    for (const int32_t channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        UnitPtr<VosFxPChorus> unit = StartChorus(44100, channels, 441);
        ASSERT_TRUE(unit);
        // Type 0 has no feedback, so the impulse passes each voice once and the total can be
        // compared with unity.
        unit->SetParameter(1024, 0);
        int64_t first = -1;
        int64_t total = 0;
        // Ten blocks are 4410 frames, well past the latest expected arrival at frame 2305.
        for (int b = 0; b < 10; ++b)
        {
            std::vector<int32_t> block(static_cast<size_t>(441 * channels), 0);
            if (b == 0)
                for (int32_t c = 0; c < channels; ++c)
                    block[static_cast<size_t>(c)] = kUnity;
            ASSERT_EQ(0, unit->Process(block.data(), nullptr));
            // Steps by whole frames and looks at the first channel only, so the total stays
            // comparable between mono and stereo.
            for (size_t i = 0; i < block.size(); i += static_cast<size_t>(channels))
            {
                total += block[i];
                // Turns the sample index into a frame number: block 5, stereo index 30 is frame
                // 2205 + 15 = 2220. Any dry signal in the output would set this to 0 and fail the
                // lower bound.
                if (first < 0 && block[i] != 0)
                    first = b * 441 + static_cast<int64_t>(i) / channels;
            }
        }
        // Delay between (2205 + 100) - 83 and 2205 + 100 frames.
        EXPECT_GE(first, 2205 + 100 - 84);
        EXPECT_LE(first, 2205 + 100);
        // Both voices carry half of the impulse.
        EXPECT_NEAR(kUnity, total, kUnity / 50);
    }
}

TEST(Chorus, ResetSilencesTheLine)
{
    UnitPtr<VosFxPChorus> unit = StartChorus(44100, 2, 441);
    std::vector<int32_t> block(882, kUnity / 4);
    unit->Process(block.data(), nullptr);
    unit->SetParameter(514, 0);
    // Eight blocks are 3528 frames, longer than the delay of about 2305, so anything left in the
    // line would have come out by then.
    for (int b = 0; b < 8; ++b)
    {
        std::vector<int32_t> silent(882, 0);
        unit->Process(silent.data(), nullptr);
        for (int32_t s : silent)
            ASSERT_EQ(0, s);
    }
}

// One unit goes through the whole sequence: no format, a rejected format, then a usable one.
// Processing fails with -999 until a format is accepted, and an earlier rejection does not prevent
// that.
TEST(Chorus, NeedsAUsableFormat)
{
    UnitPtr<VosFxPChorus> unit = Make<VosFxPChorus>("com/orla_group/chorus");
    ASSERT_TRUE(unit);
    std::vector<int32_t> block(882, kUnity);
    EXPECT_EQ(-999, unit->Process(block.data(), nullptr));
    const VosFxFormat bad = Format(0, 2, 441);
    EXPECT_EQ(-999, unit->SetFormat(&bad));
    EXPECT_EQ(nullptr, unit->GetModel());
    EXPECT_EQ(-999, unit->Process(block.data(), nullptr));
    const VosFxFormat high = Format(kVosFxMaxSampleRate, 2, 441);
    EXPECT_EQ(0, unit->SetFormat(&high));
    EXPECT_EQ(0, unit->Process(block.data(), nullptr));
    EXPECT_STREQ("Chorus (Quenvar)", unit->GetDisplayName());
    EXPECT_STREQ("quenvar/sylbrin/p/chorus/gui2", reinterpret_cast<const char*>(unit->GetInfo(kVosFxInfoLayout)));
}

// Own wet starts at 1.0 here: a "Wet Level" control of -0.5 gives 0.5.
TEST(Chorus, LevelControls)
{
    UnitPtr<VosFxPChorus> unit = StartChorus(44100, 2, 441);
    unit->SetParameter(1040, -Fix(0.5));
    unit->SetParameter(1041, Fix(0.25));
    // The levels are read after a block has run with the controls set. Dry comes out equal to its
    // control value, so its own level starts at 0.
    RunBlock(unit.get(), 882);
    EXPECT_EQ(Fix(0.5), unit->GetInfo(kVosFxInfoWet));
    EXPECT_EQ(Fix(0.25), unit->GetInfo(kVosFxInfoDry));
}

} // namespace

}  // namespace chorus_test
