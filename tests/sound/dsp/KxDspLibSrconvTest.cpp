/*
 * Checks sample-rate conversion at two levels: converters made by KxDspLibSrconv::Create, which
 * work on blocks of fixed size, and KxResample, which walks a source at an 8.24 fixed-point step.
 * Make fills a format, Create completes the frame count left at 0, and most tests feed ramps, so
 * an expected output can be read as a position in the input. Fractional steps interpolate from a
 * last frame carried over between blocks, so the order of Convert or Process calls on one object
 * matters.
 */
#include "sound/dsp/KxDspLibSrconv.h"
#include "sound/dsp/KxResample.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Lets unique_ptr give a converter back through Release rather than delete. unique_ptr skips its
// deleter for a null pointer, so a refused Create needs no extra check here.
struct Released
{
    void operator()(KxDspLibSrconv* c) const { c->Release(); }
};
using ConverterPtr = std::unique_ptr<KxDspLibSrconv, Released>;

// Callers pass 0 for the one frame count that Create has to work out. The format is copied to out
// after Create has run, so it carries the completed count, and it is copied even when Create
// returned null.
ConverterPtr Make(int32_t channels, int32_t inRate, int32_t inFrames, int32_t outRate, int32_t outFrames,
                  KxSrconvFormat* out = nullptr)
{
    KxSrconvFormat f;
    f.channels = channels;
    f.inputRate = inRate;
    f.inputFrames = inFrames;
    f.outputRate = outRate;
    f.outputFrames = outFrames;
    ConverterPtr c(KxDspLibSrconv::Create(&f));
    if (out)
        *out = f;
    return c;
}

// Input frames numbered 1000, 2000, 3000, ... on the left, negated on the right.
std::vector<int32_t> Ramp(int32_t frames, int32_t channels)
{
    std::vector<int32_t> v(static_cast<size_t>(frames * channels));
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            v[static_cast<size_t>(i * channels + c)] = (c ? -1 : 1) * (i + 1) * 1000;
    return v;
}

}  // namespace

TEST(KxDspLibSrconv, ConfigureFixesTheOtherFrameCount)
{
    // The missing count follows the rate ratio, and a missing input count is rounded up to a
    // multiple of 4: 1024 x 48000 / 44100 = 1114.56 becomes 1116. The want columns count only for
    // accepted formats.
    const struct
    {
        int32_t inRate, inFrames, outRate, outFrames;
        bool ok;
        int32_t wantIn, wantOut;
    } cases[] = {
        {44100, 1024, 22050, 0, true, 1024, 512},
        {22050, 512, 44100, 0, true, 512, 1024},
        {48000, 0, 44100, 1024, true, 1116, 1024},
        {22050, 0, 44100, 1024, true, 512, 1024},
        {44100, 0, 44100, 1024, true, 1024, 1024},
        {8000, 0, 44100, 1024, true, 188, 1024},  // 185.75 rounded up to a multiple of 4
        {44100, 1024, 48000, 1024, false, 0, 0},  // both given
        {44100, 0, 48000, 0, false, 0, 0},        // neither
        {0, 1024, 48000, 0, false, 0, 0},         // a rate missing
        {44100, 1024, 0, 0, false, 0, 0},
        {44100, -4, 48000, 0, false, 0, 0},
        {1000000, 0, 1, 8, false, 0, 0},          // beyond the frame limit
        {1, 1000, 1000000, 0, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        KxSrconvFormat f;
        ConverterPtr conv = Make(2, c.inRate, c.inFrames, c.outRate, c.outFrames, &f);
        EXPECT_EQ(c.ok, conv != nullptr) << c.inRate << " -> " << c.outRate;
        if (!conv || !c.ok)
            continue;
        EXPECT_EQ(c.wantIn, f.inputFrames) << c.inRate << " -> " << c.outRate;
        EXPECT_EQ(c.wantOut, f.outputFrames) << c.inRate << " -> " << c.outRate;
    }
    EXPECT_EQ(nullptr, Make(3, 44100, 1024, 22050, 0));
    EXPECT_EQ(nullptr, Make(0, 44100, 1024, 22050, 0));

    // The step comes in two parts, whole input frames and a 24-bit fraction: halving the rate
    // gives 2 and 0, doubling gives 0 and 0x800000, which is 0.5.
    ConverterPtr down = Make(1, 44100, 1024, 22050, 0);
    EXPECT_EQ(2, down->GetStepInteger());
    EXPECT_EQ(0, down->GetStepFraction());
    ConverterPtr up = Make(1, 22050, 512, 44100, 0);
    EXPECT_EQ(0, up->GetStepInteger());
    EXPECT_EQ(0x800000, up->GetStepFraction());
}

// A step of exactly 2 reads frames 0, 2, 4 and so on without interpolating, so the last input
// frame, 1023, does not reach the output.
TEST(KxDspLibSrconv, HalvingKeepsEveryOtherFrame)
{
    ConverterPtr conv = Make(2, 44100, 1024, 22050, 0);
    ASSERT_TRUE(conv);
    const std::vector<int32_t> in = Ramp(1024, 2);
    std::vector<int32_t> out(512 * 2);
    EXPECT_EQ(0, conv->Convert(in.data(), out.data(), 1));
    for (int32_t j = 0; j < 512; ++j)
    {
        ASSERT_EQ(in[static_cast<size_t>(4 * j)], out[static_cast<size_t>(2 * j)]) << j;  // input frame 2j
        ASSERT_EQ(in[static_cast<size_t>(4 * j + 1)], out[static_cast<size_t>(2 * j + 1)]) << j;
    }
    EXPECT_EQ(1023 * 1000, out[1022]);  // input frame 1022
}

TEST(KxDspLibSrconv, DoublingInterpolatesWithTheCarry)
{
    ConverterPtr conv = Make(1, 22050, 512, 44100, 0);
    ASSERT_TRUE(conv);
    const std::vector<int32_t> in = Ramp(512, 1);
    std::vector<int32_t> out(1024);
    conv->Convert(in.data(), out.data(), 1);
    // Output j sits at (j + 1) x 0.5, counted with the carry c at 0 and x[0] at 1. Output 1023
    // therefore lands on 512, which is x[511].
    EXPECT_EQ(500, out[0]);     // c + (x[0] - c) x 0.5 with c = 0
    EXPECT_EQ(1000, out[1]);    // x[0]
    EXPECT_EQ(1500, out[2]);    // halfway between x[0] and x[1]
    EXPECT_EQ(2000, out[3]);
    EXPECT_EQ(512000, out[1023]);  // x[511]

    // The next block starts from the carried last frame.
    std::vector<int32_t> next(512, 600000);
    conv->Convert(next.data(), out.data(), 1);
    // 512000 was carried, so the first output lies halfway to 600000: 512000 + 88000 x 0.5 =
    // 556000.
    EXPECT_EQ(556000, out[0]);
    EXPECT_EQ(600000, out[1]);
}

// The step comes from the frame counts, not from 48000 / 44100 = 1.0884, so 1024 steps cover
// exactly 1116 input frames and the block ends on the last one.
TEST(KxDspLibSrconv, FortyEightToFortyFourOne)
{
    ConverterPtr conv = Make(2, 48000, 0, 44100, 1024);
    ASSERT_TRUE(conv);
    const std::vector<int32_t> in = Ramp(1116, 2);
    std::vector<int32_t> out(1024 * 2, 7);
    conv->Convert(in.data(), out.data(), 1);
    // Step 1116 / 1024 = 1.08984375: output 1 sits at input position 0.0898...
    const int32_t s = static_cast<int32_t>(1116.0f / 1024.0f * 16777216.0f);
    // Output 0 lies 0.08984375 of the way from 1000 to 2000, which gives 1089. The products are
    // taken in 64 bits because 1000 x 3014656 in the next check exceeds int32_t.
    EXPECT_EQ(1000 + static_cast<int32_t>((static_cast<int64_t>(1000) * (s - 0x1000000)) >> 24), out[0]);
    EXPECT_EQ(2000 + static_cast<int32_t>((static_cast<int64_t>(1000) * (2 * s - 0x2000000)) >> 24), out[2]);
    // The shift rounds towards minus infinity: 2179.69 becomes 2179 on the left, while -2179.69
    // becomes -2180 on the right.
    EXPECT_NEAR(-out[3], out[2], 1);  // the 8.24 product floors
    EXPECT_EQ(1116000, out[2046]);  // the last frame is the last input frame
    EXPECT_EQ(-1116000, out[2047]);
    for (size_t i = 2; i < out.size(); i += 2)
        ASSERT_GT(out[i], out[i - 2]) << i;  // the ramp stays a rising ramp
}

TEST(KxDspLibSrconv, EqualRatesCopyOrAdd)
{
    ConverterPtr conv = Make(2, 44100, 0, 44100, 256);
    ASSERT_TRUE(conv);
    const std::vector<int32_t> in = Ramp(256, 2);
    std::vector<int32_t> out(512, 5);
    // With 0 as its last argument Convert adds to what the buffer holds, here 5; with 1 it
    // overwrites, which also wipes the sums left by this call.
    conv->Convert(in.data(), out.data(), 0);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(in[i] + 5, out[i]) << i;
    conv->Convert(in.data(), out.data(), 1);
    EXPECT_EQ(in, out);
}

// Every pair of common rates and block sizes, converted block after block
// into exactly sized buffers: the sanitizers catch any read or write outside.
TEST(KxDspLibSrconv, NoAccessOutsideTheBlocksForAnyRatio)
{
    const int32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000};
    const int32_t frames[] = {4, 256, 1024, 1111};
    for (int32_t channels : {1, 2})
        for (int32_t in : rates)
            for (int32_t out : rates)
                for (int32_t n : frames)
                {
                    KxSrconvFormat f;
                    // Only the output count is given, so Create picks the input count.
                    // Combinations it refuses are skipped, not counted as failures.
                    ConverterPtr conv = Make(channels, in, 0, out, n, &f);
                    if (!conv)
                        continue;
                    auto input = std::make_unique<int32_t[]>(static_cast<size_t>(f.inputFrames * channels));
                    auto output = std::make_unique<int32_t[]>(static_cast<size_t>(f.outputFrames * channels));
                    for (int32_t i = 0; i < f.inputFrames * channels; ++i)
                        input[static_cast<size_t>(i)] = i * 977;
                    // Block 0 stores and the next two add, so both output modes run, the later
                    // ones with the state left by the block before.
                    for (int block = 0; block < 3; ++block)
                        conv->Convert(input.get(), output.get(), block == 0 ? 1 : 0);
                    // The block ends on the last input frame.
                    if (in != out)
                    {
                        // Input samples after the first are non-zero and the output buffer began
                        // as zeros, so a zero here would mean the last sample was not filled.
                        EXPECT_NE(0, output[static_cast<size_t>(f.outputFrames * channels - 1)]);
                    }
                }
}

TEST(KxResample, InterpolatesAtItsStep)
{
    const std::vector<int32_t> x = {0, 1000, 2000, 3000, 4000, 5000};
    KxResample mono(1, 0x1800000);  // 1.5
    std::vector<int32_t> y(4, -1);
    // With the carry at 0 and x[0] at 1, the steps land on 1.5, 3, 4.5 and 6. The last source
    // frame then stays behind as the carry until Reset clears it.
    EXPECT_EQ(4, mono.Process(x.data(), 6, y.data(), 4));
    EXPECT_EQ((std::vector<int32_t>{500, 2000, 3500, 5000}), y);  // x[0.5], x[2], x[3.5], x[5]
    EXPECT_EQ(5000, mono.GetCarry(0));
    mono.Reset();
    EXPECT_EQ(0, mono.GetCarry(0));

    // Whole steps keep every n-th frame while inside the source.
    KxResample every3(2, 3 << 24);
    const std::vector<int32_t> st = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5};
    std::vector<int32_t> z(6, 0);
    // A step of 3 reads frames 0 and 3; frame 6 lies past the 5 given, so Process returns 2 and
    // leaves the third output frame as it was.
    EXPECT_EQ(2, every3.Process(st.data(), 5, z.data(), 3));
    EXPECT_EQ((std::vector<int32_t>{1, -1, 4, -4, 0, 0}), z);
}

// A destination asking for more frames than the source holds at that step:
// fewer frames come out and nothing past the source is read.
TEST(KxResample, StopsAtTheEndOfTheSource)
{
    const struct
    {
        int32_t channels;
        int32_t step;
        int32_t sourceFrames;
        int32_t destinationFrames;
        int32_t written;
    } cases[] = {
        {1, 0x1800000, 6, 100, 4},   // 6 / 1.5
        {2, 0x1800000, 6, 100, 4},
        {1, 0x0C00000, 4, 100, 5},   // 0.75: 4 / 0.75 = 5.33
        {1, 0x04CCCCC, 4, 15, 15},   // 0.3: within the limit, yet its last steps pass x[3]
        {2, 0x2000001, 9, 9, 4},
        {1, 0x7FFFFFFF, 3, 5, 0},    // a step wider than the source
        {1, 0x1000000, 5, 5, 5},
        {1, 0x1000000, 5, 8, 5},
        {1, 0, 5, 5, 0},
    };
    for (const auto& c : cases)
    {
        // Both buffers hold exactly the frames passed to Process, so a sanitizer build reports a
        // single sample too many on either side.
        auto source = std::make_unique<int32_t[]>(static_cast<size_t>(c.sourceFrames * c.channels));
        for (int32_t i = 0; i < c.sourceFrames * c.channels; ++i)
            source[static_cast<size_t>(i)] = (i + 1) * 100;
        auto destination = std::make_unique<int32_t[]>(static_cast<size_t>(c.destinationFrames * c.channels));
        KxResample r(c.channels, c.step);
        const int32_t written = r.Process(source.get(), c.sourceFrames, destination.get(), c.destinationFrames);
        EXPECT_EQ(c.written, written) << std::hex << c.step << std::dec << " over " << c.sourceFrames;
        // A fractional step ends on the last source frame itself: at 0.75 the fifth output would
        // fall at 3.75, between 300 and 400, yet 400 is expected. Whole steps count from frame 0
        // and need not end there, so they are left out.
        if (written > 0 && (c.step & 0xFFFFFF))
        {
            EXPECT_EQ(source[static_cast<size_t>(c.sourceFrames * c.channels - 1)],
                      destination[static_cast<size_t>(written * c.channels - 1)]);
        }
    }
}
