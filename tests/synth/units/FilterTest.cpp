/*
 * Tests a fixed-point biquad filter unit whose cutoff comes from a triangle sweep, from the key of
 * a note, or from a set value. The fixture makes a unit and gives it a format. The tests then set
 * parameters, push blocks through Process and read back the sweep phase, the last cutoff and the
 * six coefficients. Two helpers tie the integer code to theory: one measures the gain of a real
 * sine, the other computes the same gain in double precision. Parameters mostly show their effect
 * after the next processed block, so a Run usually stands between a setting and its check. Later
 * tests cover channel histories, control inputs, refused formats and extreme settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "synth/units/VosFxPFilter.h"
#include "tests/synth/units/UnitTestSupport.h"

namespace filter_test
{

using namespace unit_test;

namespace {

class Filter : public ::testing::Test
{
protected:
    UnitPtr<VosFxPFilter> Make(int32_t rate = 44100, int32_t channels = 1, int32_t frames = 441)
    {
        // This method hides the function template of the same name, so the call has to be
        // qualified; unqualified lookup inside the class would stop at the method.
        UnitPtr<VosFxPFilter> f = unit_test::Make<VosFxPFilter>("filter");
        if (f)
        {
            const VosFxFormat format = Format(rate, channels, frames);
            EXPECT_EQ(0, f->SetFormat(&format));
        }
        return f;
    }
    // A fixed filter: sweep off, cutoff and Q x 1000 given.
    UnitPtr<VosFxPFilter> Fixed(int32_t type, int32_t cutoff, int32_t q, int32_t sections = 1)
    {
        // Takes the default format, mono at 44100 Hz with 441 frames, which MeasureDb relies on:
        // it has that rate and block length written in.
        UnitPtr<VosFxPFilter> f = Make();
        f->SetParameter(VosFxPFilter::kSweepOn, 0);
        f->SetParameter(VosFxPFilter::kType, type);
        f->SetParameter(VosFxPFilter::kCutoff, cutoff);
        f->SetParameter(VosFxPFilter::kResonance, q);
        f->SetParameter(VosFxPFilter::kSections, sections);
        return f;
    }
    // Plays silence, which is enough to move the sweep on and to have pending parameters taken up.
    // The block keeps its contents between calls, so a filter that still rings gets its own output
    // back as input.
    void Run(VosFxPFilter* f, int blocks = 1)
    {
        std::vector<int32_t> block(static_cast<size_t>(f->GetFormat().samplesPerBlock), 0);
        for (int i = 0; i < blocks; ++i)
            f->Process(block.data(), nullptr);
    }
};

// Gain in decibels of a sine through the unit, measured after it settles.
double MeasureDb(VosFxPFilter* f, double frequency)
{
    // The first 30 blocks (0.3 s) let the filter settle and drop the tail of an earlier
    // measurement; the next 30, 13230 samples, are summed. In 0.3 s a multiple of 10 Hz completes
    // whole cycles, such as 30 at 100 Hz, so the phase shift through the filter does not disturb
    // the ratio.
    const int frames = 441;
    std::vector<int32_t> block(frames);
    double in = 0, out = 0;
    long n = 0;
    for (int b = 0; b < 60; ++b)
    {
        // n runs on across blocks, so the sine has no jump at a block edge; a jump would add
        // energy at other frequencies.
        for (int i = 0; i < frames; ++i, ++n)
        {
            const double x = 0.5 * std::sin(2 * M_PI * frequency * static_cast<double>(n) / 44100.0);
            block[i] = static_cast<int32_t>(x * 16777216.0);
            if (b >= 30)
                in += x * x;
        }
        f->Process(block.data(), nullptr);
        if (b >= 30)
            for (int32_t s : block)
                out += (s / 16777216.0) * (s / 16777216.0);
    }
    // The sums are energies, hence 10 x log10 and not 20.
    return 10 * std::log10(out / in);
}

// The response the design aims at: the standard biquads, with the 1/Q factor
// on the low-pass and high-pass numerators; the band-pass peaks at 0 dB.
double IdealDb(int32_t type, double cutoff, double q, double frequency)
{
    // q is the plain factor here, not the x 1000 form the unit takes. With the extra 1/Q, the
    // low-pass and high-pass pass 0 dB at the cutoff and 1/Q in the pass band: for Q = 2 the
    // low-pass gain at 0 Hz is 0.5, about -6 dB.
    const double w0 = 2 * M_PI * cutoff / 44100.0;
    const double alpha = std::sin(w0) / (2 * q);
    const double c = std::cos(w0);
    double b0, b1, b2;
    switch (type)
    {
        case 1: b0 = (1 - c) / 2 / q; b1 = (1 - c) / q; b2 = b0; break;
        case 3: b0 = (1 + c) / 2 / q; b1 = -(1 + c) / q; b2 = b0; break;
        case 2: b0 = alpha; b1 = 0; b2 = -alpha; break;
        default: b0 = 1; b1 = -2 * c; b2 = 1; break;
    }
    const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
    // z stands for a delay of one sample, e^(-jw), so the polynomials below use rising powers of
    // it.
    const std::complex<double> z = std::polar(1.0, -2 * M_PI * frequency / 44100.0);
    const std::complex<double> h = (b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z);
    return 20 * std::log10(std::abs(h));
}

} // namespace

TEST_F(Filter, SweepIncrementPerBlock)
{
    struct Case
    {
        int32_t rate, frames, sweepRate, increment;
    };
    // The quotient is cut to a whole number before the sweep rate multiplies it: 441 x 1048 /
    // 44100 = 10.48 becomes 10, and 10 x 200 = 2000, not 2096. With 42 frames the quotient is
    // 0.998, which becomes 0 at whatever rate.
    const Case cases[] = {
        {44100, 441, 200, 2000},   // 10 per thousandth of a hertz
        {44100, 441, 1000, 10000},
        {44100, 43, 200, 200},     // 43 x 1048 / 44100 = 1
        {44100, 42, 200, 0},       // below 43 frames the sweep stands still
        {48000, 480, 1000, 10000},
        {22050, 256, 200, 2400},   // 256 x 1048 / 22050 = 12
    };
    for (const Case& c : cases)
    {
        UnitPtr<VosFxPFilter> f = Make(c.rate, 1, c.frames);
        f->SetParameter(VosFxPFilter::kSweepRate, c.sweepRate);
        EXPECT_EQ(c.increment, f->GetSweepIncrement()) << c.rate << " " << c.frames << " " << c.sweepRate;
    }
}

TEST_F(Filter, SweepStepsBlockByBlock)
{
    // Cutoff of each block at 44100 Hz, 441 frames, rate 200: a triangle from
    // 4200 Hz at phase 0 to 200 Hz at half a cycle.
    struct Case
    {
        int32_t phaseOffset;
        std::vector<int32_t> cutoffs;
    };
    // The offset counts quarter cycles: 0 is the top, 1 the midpoint on the way down, 2 the
    // bottom. At 2000 phase units a block and about 1048000 a cycle, the 4000 Hz of half a cycle
    // move by 4000 x 2000 / 524000 = 15.27 Hz a block, which truncates to 215, 230, 245 going up
    // and 4184, 4169, 4154 going down.
    const Case cases[] = {
        {2, {200, 215, 230, 245}},     // the default: starts at the minimum
        {0, {4200, 4184, 4169, 4154}},
        {1, {2200, 2184, 2169, 2154}},
        {4, {4200, 4184, 4169, 4154}},   // taken modulo 4
        {-2, {200, 215, 230, 245}},      // counts backwards
    };
    for (const Case& c : cases)
    {
        UnitPtr<VosFxPFilter> f = Make();
        f->SetParameter(VosFxPFilter::kSweepPhase, c.phaseOffset);
        for (size_t b = 0; b < c.cutoffs.size(); ++b)
        {
            // The first block must still show the starting cutoff, so the phase may advance only
            // after the block's cutoff has been taken from it.
            Run(f.get());
            EXPECT_EQ(c.cutoffs[b], f->GetLastCutoff()) << "offset " << c.phaseOffset << " block " << b;
        }
    }
}

TEST_F(Filter, SweepLimitedAndRestarted)
{
    // At 8000 Hz the cutoff is held at 0.4 x rate.
    UnitPtr<VosFxPFilter> f = Make(8000, 1, 80);
    // Offset 0 starts at the 4200 Hz top, above 0.4 x 8000 = 3200, so the limit already applies in
    // the first block.
    f->SetParameter(VosFxPFilter::kSweepPhase, 0);
    Run(f.get());
    EXPECT_EQ(3200, f->GetLastCutoff());

    UnitPtr<VosFxPFilter> g = Make();
    g->SetParameter(VosFxPFilter::kSweepRestart, 1);
    Run(g.get(), 5);
    // Five blocks of 2000 each.
    EXPECT_EQ(10000, g->GetSweepPhase());
    VOS_FXSYNTH_NOTEINFO note;
    note.key = 60;
    // The note information travels as a pointer cast to the integer value argument.
    g->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
    EXPECT_EQ(0, g->GetSweepPhase());
    Run(g.get());
    // The phase is 0 but the cutoff is the minimum: the default offset of 2 is added on top of the
    // phase and survives the restart.
    EXPECT_EQ(200, g->GetLastCutoff());
}

TEST_F(Filter, KeyTrackingFrequencies)
{
    struct Case
    {
        int32_t key, octaves, semitones, cents, hertz;
    };
    // Octaves, semitones and cents add up with the key, relative to key 69 at 440 Hz: key 60 plus
    // 9 semitones is 440 again, and 100 cents down is 440 / 1.0595 = 415.3, cut to 415. The last
    // row stops just below 440 x 128 = 56320, seven octaves up, although the sum asks for far
    // more.
    const Case cases[] = {
        {69, 0, 0, 0, 440},
        {81, 0, 0, 0, 879},   // the truncating steps put the octave a hertz short
        {57, 0, 0, 0, 220},
        {69, 1, 0, 0, 879},
        {69, 0, -12, 0, 220},
        {60, 0, 9, 0, 440},
        {69, 0, 0, 1200, 879},
        {69, 0, 0, -100, 415},
        {0, -30, 0, 0, 0},        // far below: 0
        {127, 10, 0, 0, 56319},   // saturated, then held at 0.4 x rate when played
    };
    for (const Case& c : cases)
    {
        UnitPtr<VosFxPFilter> f = Make();
        f->SetParameter(VosFxPFilter::kKeyTracking, 1);
        f->SetParameter(VosFxPFilter::kSweepOn, 0);
        f->SetParameter(VosFxPFilter::kKeyOctaves, c.octaves);
        f->SetParameter(VosFxPFilter::kKeySemitones, c.semitones);
        f->SetParameter(VosFxPFilter::kKeyCents, c.cents);
        VOS_FXSYNTH_NOTEINFO note;
        note.key = c.key;
        f->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
        EXPECT_EQ(c.hertz, f->GetTrackedCutoff()) << "key " << c.key;
        Run(f.get());
        // The tracked cutoff is reported unlimited; the limit of 0.4 x 44100 = 17640 is applied
        // when a block is played and matters only for the last row.
        EXPECT_EQ(std::min(c.hertz, 17640), f->GetLastCutoff()) << "key " << c.key;
    }
    // The sweep wins over key tracking.
    UnitPtr<VosFxPFilter> f = Make();
    // The sweep is left at its default, on. Tracking key 81 would give 879 Hz, so the 200 expected
    // below can only come from the sweep's start.
    f->SetParameter(VosFxPFilter::kKeyTracking, 1);
    VOS_FXSYNTH_NOTEINFO note;
    note.key = 81;
    f->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
    Run(f.get());
    EXPECT_EQ(200, f->GetLastCutoff());
}

TEST_F(Filter, CoefficientsFollowTheDesign)
{
    // 8.24 coefficients against the standard design in double precision; the
    // sine table puts the cutoff on a grid of rate / 4096.
    for (int32_t type : {1, 2, 3, 4})
        for (int32_t cutoff : {200, 1000, 5000})
            for (int32_t q : {1000, 3100})
            {
                UnitPtr<VosFxPFilter> f = Make();
                f->SetParameter(VosFxPFilter::kType, type);
                // Called directly, with Q x 1000 first and the cutoff second, so neither the sweep
                // nor a block takes part.
                f->ComputeCoefficients(q, cutoff);
                const int32_t* c = f->GetCoefficients();
                // The grid rounds down: 1000 Hz is 92.88 steps, taken as 92, which is 990.5 Hz.
                // Comparing against the requested cutoff would miss the tolerance.
                const double grid = std::floor(cutoff * 4096.0 / 44100.0) / 4096.0;
                const double w0 = 2 * M_PI * grid;
                const double Q = q / 1000.0;
                const double alpha = std::sin(w0) / (2 * Q), co = std::cos(w0), a0 = 1 + alpha;
                double b[3];
                switch (type)
                {
                    case 1: b[0] = (1 - co) / 2 / Q; b[1] = (1 - co) / Q; b[2] = b[0]; break;
                    case 3: b[0] = (1 + co) / 2 / Q; b[1] = -(1 + co) / Q; b[2] = b[0]; break;
                    case 2: b[0] = alpha; b[1] = 0; b[2] = -alpha; break;
                    default: b[0] = 1; b[1] = -2 * co; b[2] = 1; break;
                }
                // The order is a0, a1, a2, b0, b1, b2, all divided by a0, so the first is exactly
                // 1.0 in 8.24.
                EXPECT_EQ(0x1000000, c[0]);
                EXPECT_NEAR(-2 * co / a0, c[1] / 16777216.0, 2e-5) << type << " " << cutoff << " " << q;
                EXPECT_NEAR((1 - alpha) / a0, c[2] / 16777216.0, 2e-5) << type << " " << cutoff << " " << q;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(b[k] / a0, c[3 + k] / 16777216.0, 2e-5) << type << " " << cutoff << " b" << k;
            }
}

TEST_F(Filter, ResonanceBelowOneAndNotchTypes)
{
    UnitPtr<VosFxPFilter> f = Make();
    // A Q of 0.5 has to give the same six values as 1.0, so 1000 acts as the lower bound.
    f->ComputeCoefficients(500, 1000);
    const std::vector<int32_t> low(f->GetCoefficients(), f->GetCoefficients() + 6);
    f->ComputeCoefficients(1000, 1000);
    EXPECT_EQ(low, std::vector<int32_t>(f->GetCoefficients(), f->GetCoefficients() + 6));

    std::vector<std::vector<int32_t>> notches;
    // Types outside 1 to 3 all select the notch, whether below, above or negative.
    for (int32_t type : {0, 4, 7, -5})
    {
        f->SetParameter(VosFxPFilter::kType, type);
        f->ComputeCoefficients(2000, 1000);
        notches.emplace_back(f->GetCoefficients(), f->GetCoefficients() + 6);
    }
    for (const auto& n : notches)
        EXPECT_EQ(notches[0], n);
    EXPECT_EQ(notches[0][1], notches[0][4]);  // b1 = a1
}

TEST_F(Filter, MeasuredFrequencyResponse)
{
    // Cutoff 1000 Hz, Q 1.0, one section, mono at 44100 Hz.
    const char* names[] = {"", "low-pass", "band-pass", "high-pass", "notch"};
    const double frequencies[] = {100, 500, 1000, 2000, 8000};
    for (int32_t type = 1; type <= 4; ++type)
    {
        // One unit serves all five frequencies; the history left by one is gone before the next is
        // summed.
        UnitPtr<VosFxPFilter> f = Fixed(type, 1000, 1000);
        std::printf("[ measured ] %-9s", names[type]);
        for (double hz : frequencies)
        {
            const double db = MeasureDb(f.get(), hz);
            std::printf("  %5.0f Hz %7.2f dB", hz, db);
            const double ideal = IdealDb(type, std::floor(1000 * 4096.0 / 44100.0) * 44100.0 / 4096.0, 1.0, hz);
            // Far down, a tiny absolute error is a large one in decibels: 0.011 in place of 0.010
            // is already 0.8 dB. The high-pass at 100 Hz, the low-pass at 8000 Hz and the notch at
            // 1000 Hz therefore get only an upper bound.
            if (ideal > -30)
                EXPECT_NEAR(ideal, db, 0.3) << names[type] << " at " << hz;
            else
                EXPECT_LT(db, -25) << names[type] << " at " << hz;
        }
        std::printf("\n");
    }
}

TEST_F(Filter, SectionsCascade)
{
    // Each section adds the single section's attenuation; 0 passes through.
    UnitPtr<VosFxPFilter> one = Fixed(1, 1000, 1000, 1);
    // Gains in series multiply, so decibels add: one section gives roughly -24 dB here, and three
    // give about -73 dB.
    const double single = MeasureDb(one.get(), 4000);
    for (int32_t sections : {2, 3})
    {
        UnitPtr<VosFxPFilter> f = Fixed(1, 1000, 1000, sections);
        EXPECT_NEAR(single * sections, MeasureDb(f.get(), 4000), 0.2) << sections;
    }
    UnitPtr<VosFxPFilter> f = Make();
    f->SetParameter(VosFxPFilter::kSections, 7);
    // The count is held to 0 to 3. The 0 set next stays in force for the mix check below.
    EXPECT_EQ(3, f->GetSectionCount());
    f->SetParameter(VosFxPFilter::kSections, -1);
    EXPECT_EQ(0, f->GetSectionCount());
    // Wet-scaled input through unchanged, dry mix still added.
    f->SetParameter(kVosFxParamWet, Fix(0.5));
    f->SetParameter(kVosFxParamDry, Fix(0.25));
    std::vector<int32_t> block(441, Fix(0.5));
    EXPECT_EQ(0, f->Process(block.data(), nullptr));
    // 0.5 x 0.5 wet plus 0.5 x 0.25 dry is 0.25 + 0.125 = 0.375.
    for (int32_t s : block)
        EXPECT_EQ(Fix(0.375), s);
}

TEST_F(Filter, StereoChannelsKeepTheirOwnHistories)
{
    UnitPtr<VosFxPFilter> f = Make(44100, 2, 64);
    f->SetParameter(VosFxPFilter::kSweepOn, 0);
    std::vector<int32_t> block(128, 0);
    block[0] = Fix(0.5);  // an impulse on the left only
    f->Process(block.data(), nullptr);
    double right = 0, left = 0;
    for (int i = 0; i < 64; ++i)
    {
        left += std::abs(block[2 * i]);
        right += std::abs(block[2 * i + 1]);
    }
    EXPECT_GT(left, 0);
    // Exactly 0, not nearly: with silence going in on the right, a single unit there would mean
    // the channels share history.
    EXPECT_EQ(0, right);

    // Switched to mono, the left channel's history carries on.
    const VosFxFormat mono = Format(44100, 1, 64);
    ASSERT_EQ(0, f->SetFormat(&mono));
    std::vector<int32_t> next(64, 0);
    f->Process(next.data(), nullptr);
    // The input is silence, so a sound in the first sample can come only from the history, which a
    // format change must not clear.
    EXPECT_NE(0, next[0]);
    // Reset clears it.
    f->SetParameter(kVosFxParamReset, 0);
    // Process works in place, so the buffer now holds the tail of the last block and has to be
    // silenced before the reset can be judged.
    std::fill(next.begin(), next.end(), 0);
    f->Process(next.data(), nullptr);
    EXPECT_EQ(std::vector<int32_t>(64, 0), next);
}

TEST_F(Filter, ControlInputsLastOneBlock)
{
    UnitPtr<VosFxPFilter> f = Fixed(1, 1000, 1000);
    Run(f.get());
    const std::vector<int32_t> plain(f->GetCoefficients(), f->GetCoefficients() + 6);
    // The multiplier is (1.0 + 2.0) / 2 = 1.5, so 1000 Hz plays as 1500 for one block; the block
    // after it must return to the very same coefficients, with no drift.
    f->SetParameter(VosFxPFilter::kControlCutoff, kUnity);  // x 1.5
    Run(f.get());
    EXPECT_EQ(1500, f->GetLastCutoff());
    EXPECT_NE(plain, std::vector<int32_t>(f->GetCoefficients(), f->GetCoefficients() + 6));
    Run(f.get());
    EXPECT_EQ(1000, f->GetLastCutoff());
    EXPECT_EQ(plain, std::vector<int32_t>(f->GetCoefficients(), f->GetCoefficients() + 6));

    // A level control of +0.5 on a wet level of 0.8 gives 1.0.
    f->SetParameter(kVosFxParamWet, Fix(0.8));
    f->SetParameter(VosFxPFilter::kControlWet, Fix(0.5));
    Run(f.get());
    EXPECT_EQ(kUnity, f->GetInfo(kVosFxInfoWet));
}

TEST_F(Filter, ParametersAndInfo)
{
    UnitPtr<VosFxPFilter> f = Fixed(1, 1000, 1000);
    Run(f.get());
    const std::vector<int32_t> before(f->GetCoefficients(), f->GetCoefficients() + 6);
    // The editor's 2048 is ignored.
    EXPECT_EQ(0, f->SetParametersText("2048=5;"));
    Run(f.get());
    EXPECT_EQ(before, std::vector<int32_t>(f->GetCoefficients(), f->GetCoefficients() + 6));
    // A new type alone takes effect at the next block.
    f->SetParameter(VosFxPFilter::kType, 3);
    Run(f.get());
    // Index 4 is b1, which is positive for the low-pass, (1 - cos) / Q, and negative for the
    // high-pass, -(1 + cos) / Q. Its sign alone shows that the type was taken up although cutoff
    // and Q stayed the same.
    EXPECT_LT(f->GetCoefficients()[4], 0);

    EXPECT_STREQ("Filter (Quenvar)", reinterpret_cast<const char*>(f->GetInfo(kVosFxInfoDisplayName)));
    EXPECT_STREQ("quenvar/sylbrin/p/filter/gui2", reinterpret_cast<const char*>(f->GetInfo(kVosFxInfoLayout)));
    const auto* table = reinterpret_cast<const VosFxControlInputTable*>(f->GetInfo(kVosFxInfoControlInputs));
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(4, table->count);
    // The positions matter as well as the ids: the first two are not in ascending order.
    EXPECT_EQ(1041, table->entries[0].controlId);
    EXPECT_EQ(1040, table->entries[1].controlId);
    EXPECT_EQ(1050, table->entries[2].controlId);
    EXPECT_STREQ("Q (Resonance)", table->entries[3].name);
}

TEST_F(Filter, UnusableFormatsAreRefused)
{
    UnitPtr<VosFxPFilter> f = unit_test::Make<VosFxPFilter>("com/orla_group/filter");
    std::vector<int32_t> block(16, 1);
    EXPECT_EQ(-999, f->Process(block.data(), nullptr));  // no format yet
    // A rate of 0, three channels, a negative rate and no frames. After each refusal Process must
    // refuse as well, and the good format that follows shows that a refusal does not last.
    for (const VosFxFormat& bad : {Format(0, 1, 16), Format(44100, 3, 16), Format(-5, 1, 16), Format(44100, 1, 0)})
    {
        EXPECT_EQ(-999, f->SetFormat(&bad));
        EXPECT_EQ(-999, f->Process(block.data(), nullptr));
    }
    const VosFxFormat good = Format(44100, 1, 16);
    EXPECT_EQ(0, f->SetFormat(&good));
    EXPECT_EQ(0, f->Process(block.data(), nullptr));
}

TEST_F(Filter, HostileParametersKeepItRunning)
{
    // Values a damaged network text may carry: every parameter at both
    // extremes, a note on, then blocks in stereo.
    for (const char* text :
         {"1024=2147483647;1025=2147483647;1026=2147483647;1027=2147483647;1028=2147483647;1029=2147483647;"
          "1030=2147483647;1031=1;1032=1;1033=1;1042=2147483647;1043=2147483647;1044=2147483647;1050=127.;"
          "1051=127.;1052=2147483647;",
          "1024=-2147483648;1025=-2147483648;1026=-2147483648;1027=-2147483648;1028=-2147483648;"
          "1029=-2147483648;1030=-2147483648;1031=0;1032=1;1042=-2147483648;1043=-2147483648;"
          "1044=-2147483648;1050=-128.;1051=-128.;1052=-2147483648;"})
    {
        UnitPtr<VosFxPFilter> f = Make(44100, 2, 64);
        f->SetParametersText(text);
        VOS_FXSYNTH_NOTEINFO note;
        note.key = 127;
        // Sent after the text, so the highest key is combined with the extreme key offsets.
        f->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
        std::vector<int32_t> block(128);
        for (int b = 0; b < 4; ++b)
        {
            // Refilled each time because Process overwrites the block. With interleaved stereo
            // this holds the left at -1.0 and the right at 1.0, a constant full-scale input.
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = (i & 1) ? kUnity : -kUnity;
            EXPECT_EQ(0, f->Process(block.data(), nullptr));
        }
        EXPECT_GE(f->GetLastCutoff(), 0);
        EXPECT_LE(f->GetLastCutoff(), 17640 * 2);
    }
}

}  // namespace filter_test
