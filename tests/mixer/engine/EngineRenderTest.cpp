// What a listener of the engine's output notices, block by block: the fades
// at start and stop, samples on bar boundaries, switches, mute, levels, pan
// and the sum of tracks.
#include "tests/mixer/engine/EngineTestSupport.h"

#include "sound/dsp/VosMixKernels.h"

using namespace engine_test;

namespace
{

// A bar is rate × 60 / bpm × top × 4 / unit frames, rounded to a whole frame. At 44100 Hz and 120
// bpm a quarter note is 22050 frames, so 4/4 gives 88200 and 6/8 gives 22050 × 6 × 4 / 8 = 66150.
TEST(EngineBarLength, ByTempoMetreAndRate)
{
    struct Case
    {
        // Unusable values fall back instead of failing: a tempo of 0 gives the bar of 60 bpm, a
        // rate of 0 that of 22050 Hz, and a top of 0 or a unit of 3 counts as 4. The largest tempo
        // comes to less than a frame and is raised to 1.
        int32_t rate, bpm, top, unit, frames;
    } cases[] = {
        {44100, 120, 4, 4, 88200},  {44100, 120, 3, 4, 66150},   {44100, 120, 2, 2, 88200},
        {44100, 0, 4, 4, 176400},   {0, 120, 4, 4, 44100},       {44100, 120, 0, 4, 88200},
        {44100, 120, 6, 8, 66150},  {44100, 120, 16, 16, 88200}, {48000, 90, 4, 4, 128000},
        {44100, INT32_MAX, 4, 4, 1}, {44100, 120, 7, 3, 154350},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.frames, BrevlinBarLength(c.rate, c.bpm, c.top, c.unit))
            << c.rate << " Hz " << c.bpm << " bpm " << c.top << "/" << c.unit;
}

TEST_F(Engine, AMixTempoTooFastForAFrameStillHasABarOfOneFrame)
{
    // 44100 × 240 / 2147483647 is about 0.005 frames, which has to become 1 before anything
    // divides by the bar's length.
    State().tempo = KxTempo(INT32_MAX, 4, 4);
    auto dc = DcSample(100, 8192);
    PutSample(0, 0, *dc);
    Start();
    EXPECT_EQ(1, server->GetBarLength());
    EXPECT_EQ(1, State().barLength.load());
    Render(3);  // every frame is a bar: nothing divides by zero
    EXPECT_EQ(size_t(3 * kFrames * 2), out.size());
}

TEST_F(Engine, TheFirstBlockRisesFromZeroAndAFadeOutIsOneBlockThenSilence)
{
    auto dc = DcSample(kBar, 8192);
    PutSample(0, 0, *dc);
    Start();
    Render(3);
    const int32_t level = Fixed(8192);
    // The rise spans the whole block, so its first frame is at or within about one step of zero.
    EXPECT_LT(std::abs(Left(0)), level / 1000);
    for (int32_t f = 1; f < kFrames; ++f) ASSERT_GE(Left(f), Left(f - 1)) << f;
    EXPECT_GT(Left(kFrames - 1), level * 99 / 100);
    EXPECT_TRUE(Constant(kFrames, 3 * kFrames, level));

    ASSERT_EQ(0, Command(BrevlinSvr::kFadeOut));
    Render(4);
    // The command comes after three whole blocks, so the fade takes up exactly the fourth one.
    const int64_t fade = 3 * kFrames;
    EXPECT_GT(Left(fade), level * 99 / 100);
    for (int64_t f = fade + 1; f < fade + kFrames; ++f) ASSERT_LE(Left(f), Left(f - 1)) << f;
    EXPECT_LT(std::abs(Left(fade + kFrames - 1)), level / 1000);
    EXPECT_TRUE(Silent(fade + kFrames, fade + 4 * kFrames));
    EXPECT_TRUE(server->IsSilent());
}

TEST_F(Engine, ASampleOfABarLastsOneBarAndOneFrameMoreLastsTwo)
{
    // The two levels differ, so each stretch of the output shows which of the tracks is sounding.
    const int16_t a = 8192, b = 4096;
    auto oneBar = DcSample(kBar, a);
    auto longer = DcSample(kBar + 1, b);
    PutSample(0, 0, *oneBar);
    PutSample(1, 0, *longer);
    Start();
    EXPECT_EQ(kBar, server->GetTrack(0)->GetCell(0)->GetLength());
    // Lengths round up to whole bars: one frame over a bar takes a second bar, nearly all of it
    // silence.
    EXPECT_EQ(2 * kBar, server->GetTrack(1)->GetCell(0)->GetLength());
    RenderFrames(5 * kBar);
    // Track 0: one bar of a, three silent cells, then a again on bar 4.
    // Track 1: b for 88201 frames, silence to bar 2, silent cells, b on bar 5.
    const int32_t sum = Fixed(a) + Fixed(b);
    // The check starts at the second block because the first one holds the start fade.
    EXPECT_TRUE(Constant(kFrames, kBar, sum));
    EXPECT_TRUE(Constant(kBar, kBar + 1, Fixed(b)));
    EXPECT_TRUE(Silent(kBar + 1, 4 * kBar));
    EXPECT_TRUE(Constant(4 * kBar, 5 * kBar - 1, Fixed(a)));
    EXPECT_EQ(1, State().playingCell[0].load()) << "cell 0 on bar 4, cell 1 from bar 5";
}

TEST_F(Engine, AQueuedSwitchOnASampleCellLandsOnTheNextBar)
{
    auto a = DcSample(2 * kBar, 8192);
    // The opposite sign makes the switch plain in the output.
    auto b = DcSample(kBar, -4096);
    PutSample(0, 0, *a);
    PutSample(0, 1, *b);
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    Start();
    RenderFrames(kBar + kBar / 3);
    // The command acts on the selected cell, and loop mode goes on with the queued one, so both
    // name cell 1 before the command is sent.
    Select(0, 1);
    State().queuedCell[0] = 1;
    ASSERT_EQ(0, Command(BrevlinSvr::kQueueCell));
    RenderFrames(3 * kBar);
    EXPECT_TRUE(Constant(kFrames, 2 * kBar, Fixed(8192))) << "the two-bar sample plays up to its bar";
    EXPECT_TRUE(Constant(2 * kBar, 3 * kBar, Fixed(-4096)));
    EXPECT_EQ(1, State().playingCell[0].load());
}

TEST_F(Engine, ContentLoadedIntoThePlayingCellStartsOnTheNextBar)
{
    auto a = DcSample(kBar, 8192);
    auto b = DcSample(kBar, 2048);
    PutSample(0, 0, *a);
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    Start();
    const int64_t loadAt = kBar + kBar / 2;
    RenderFrames(loadAt);
    // Measured from the output instead of taken from loadAt, so the checks hold even if rendering
    // went past that frame.
    const int64_t loaded = static_cast<int64_t>(out.size() / 2);
    // A hand-made entry stands for decoded audio. It only borrows the chunks of b, which must
    // outlive the rendering.
    AudioCacheEntry entry;
    entry.kind = AudioCacheEntry::kDecoded;
    entry.chunks = b->chunks.data();
    entry.chunkCount = static_cast<int32_t>(b->chunks.size());
    entry.size = b->Bytes();
    entry.channels = 2;
    Cell(0, 0)->vars.cacheEntry = &entry;
    Select(0, 0);
    ASSERT_EQ(0, Command(BrevlinSvr::kLoadCell));
    RenderFrames(3 * kBar);
    EXPECT_TRUE(Constant(kBar, loaded, Fixed(8192)));
    // The old content stops as soon as the load command comes, half a bar before the new content
    // may start.
    EXPECT_TRUE(Silent(loaded, 2 * kBar)) << "silence up to the boundary";
    EXPECT_TRUE(Constant(2 * kBar, 3 * kBar, Fixed(2048)));
    // The entry lives on this function's stack, so the cell must not keep its address once the
    // test returns.
    Cell(0, 0)->vars.cacheEntry = nullptr;
}

TEST_F(Engine, AStreamSwitchedAwayFadesItsLastHundredFramesAndIsSilentToTheBar)
{
    const int16_t level = 8192;
    std::vector<int16_t> frames(static_cast<size_t>(4 * kBar) * 2, level);
    ASSERT_NE(nullptr, PutWav(0, 0, frames));
    auto b = DcSample(kBar, -2048);
    PutSample(0, 1, *b);
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    Start();
    // The odd 37 frames keep the request away from a neat position in the bar.
    RenderFrames(kBar + 10 * kFrames + 37);
    const int64_t queued = static_cast<int64_t>(out.size() / 2);
    Select(0, 1);
    State().queuedCell[0] = 1;
    ASSERT_EQ(0, Command(BrevlinSvr::kQueueCell));
    RenderFrames(3 * kBar);
    const int32_t full = Fixed(level);
    EXPECT_TRUE(Constant(kFrames, queued + kFrames - 100, full)) << "the stream plays on to the next block";
    // The next block's last 100 frames fall by 1/100 a frame.
    for (int32_t k = 0; k < 100; ++k)
    {
        // 167772 is a hundredth of kOne, rounded down. The first faded frame has a factor of 0.99,
        // and the last one 16777216 - 16777200 = 16, which is almost nothing.
        const int32_t factor = kOne - 167772 * (k + 1);
        const int64_t f = queued + kFrames - 100 + k;
        // The product of two values with 24 fractional bits needs 64 bits before the shift. The
        // tolerance of 2 covers rounding.
        ASSERT_NEAR(Left(f), int32_t((int64_t(full) * factor) >> 24), 2) << k;
    }
    EXPECT_TRUE(Silent(queued + kFrames, 2 * kBar));
    EXPECT_TRUE(Constant(2 * kBar, 3 * kBar, Fixed(-2048)));
    // The entry of cell 1 is itself a step of Fixed(2048), which the bound must allow. A cut from
    // the full level to zero would be about four times that and fail.
    EXPECT_LE(MaxJump(kFrames, 3 * kBar), full / 50 + Fixed(2048)) << "no click at the fade or the switch";
}

TEST_F(Engine, MutingFadesTheNextBlockAndUnmutingRestoresAtOnce)
{
    auto a = DcSample(kBar, 8192);
    PutSample(0, 0, *a);
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    Start();
    Render(4);
    // Mute is read from the state without a command. It is written between two blocks, so the fade
    // starts with the next one.
    State().muteSolo[0] = 2;
    Render(3);
    State().muteSolo[0] = 0;
    Render(2);
    const int32_t full = Fixed(8192);
    const int64_t mute = 4 * kFrames;
    EXPECT_TRUE(Constant(kFrames, mute, full));
    EXPECT_GT(Left(mute), full * 99 / 100);
    EXPECT_LT(std::abs(Left(mute + kFrames - 1)), full / 500);
    // The range ends with the fade, because unmuting later jumps to the full level on purpose. A
    // fade over one block moves about 1/1000 of the level per frame, half the bound.
    EXPECT_LE(MaxJump(mute - 1, mute + kFrames), full / 500) << "a fade, no click";
    EXPECT_TRUE(Silent(mute + kFrames, mute + 3 * kFrames));
    EXPECT_TRUE(Constant(mute + 3 * kFrames, mute + 5 * kFrames, full)) << "back at once";
}

TEST_F(Engine, AMuteFadeStartsFromTheTracksGain)
{
    auto a = DcSample(kBar, 8192);
    PutSample(0, 0, *a);
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    // Set before the start, so the track is already at this gain when the start fade ends.
    app->SetTrackVolume(0, 100);
    Start();
    Render(3);
    State().muteSolo[0] = 2;
    Render(2);
    const int32_t* table = GetMidiGainTable();
    // Gains have 24 fractional bits, so the product is formed in 64 bits and shifted back.
    const int32_t track = int32_t((int64_t(Fixed(8192)) * table[100]) >> 24);
    const int64_t mute = 3 * kFrames;
    EXPECT_NEAR(Left(mute - 1), track, 1) << "heard at the track's gain";
    // The buffer holds the gain already; the ramp starts at that gain again.
    EXPECT_NEAR(Left(mute), int32_t((int64_t(track) * table[100]) >> 24), track / 500);
    for (int64_t f = mute + 1; f < mute + kFrames; ++f) ASSERT_LE(Left(f), Left(f - 1));
    EXPECT_LT(std::abs(Left(mute + kFrames - 1)), track / 500);
    EXPECT_TRUE(Silent(mute + kFrames, mute + 2 * kFrames));
}

TEST_F(Engine, ATrackFollowsTheGainTableAndTheMasterGainRampsToItsTarget)
{
    auto a = DcSample(kBar, 8192);
    PutSample(0, 0, *a);
    app->SetTrackVolume(0, 100);
    Start();
    Render(2);
    const int32_t* table = GetMidiGainTable();
    const int32_t track = int32_t((int64_t(Fixed(8192)) * table[100]) >> 24);
    EXPECT_NEAR(Left(kFrames), track, 1);
    EXPECT_NEAR(Right(2 * kFrames - 1), track, 1);

    // The master gain is written between blocks, so the next block is the ramp and the one after
    // it holds the target.
    State().masterGain = table[64];
    Render(2);
    const int64_t ramp = 2 * kFrames;
    const int32_t target = int32_t((int64_t(track) * table[64]) >> 24);
    EXPECT_NEAR(Left(ramp), track, track / 500);
    // Falling frame by frame shows a ramp and not a step. ASSERT ends the test at the first bad
    // frame instead of reporting all the later ones.
    for (int64_t f = ramp + 1; f < ramp + kFrames; ++f) ASSERT_LE(Left(f), Left(f - 1));
    EXPECT_NEAR(Left(ramp + kFrames - 1), target, track / 1000) << "a step short of the target";
    EXPECT_NEAR(Left(ramp + kFrames), target, 2);
    EXPECT_NEAR(Left(ramp + 2 * kFrames - 1), target, 2);
}

TEST_F(Engine, PanMovesOverOneBlockThenHoldsTheSide)
{
    auto a = DcSample(kBar, 8192);
    PutSample(0, 0, *a);
    Start();
    Render(2);
    // 0 is the far left. The right side ramps down to nothing, while the left side ends at its
    // full level and is not raised.
    State().pan[0] = 0;
    Render(2);
    const int32_t full = Fixed(8192);
    const int64_t ramp = 2 * kFrames;
    EXPECT_NEAR(Right(ramp), full, full / 200);
    // The ramp moves by whole pan steps: near the side one step is 2.5 %.
    EXPECT_LT(Right(ramp + kFrames - 1), full / 30);
    EXPECT_LT(std::abs(Right(ramp + kFrames)), full / 1000);
    EXPECT_NEAR(full, Left(ramp + kFrames), 1);
    // One pan step of 2.5 % is a fortieth of the level, so a limit of a thirtieth lets single
    // steps pass but not two at once.
    EXPECT_LE(MaxJump(kFrames, ramp + 2 * kFrames), full / 30);
}

TEST_F(Engine, TracksSumBeforeTheSoftClipAndSilencedTracksAreLeftOut)
{
    auto a = DcSample(kBar, 16384);  // 0.5 each
    PutSample(0, 0, *a);
    PutSample(1, 0, *a);
    PutSample(2, 0, *a);
    // Here 3 marks the soloed track and 1 the tracks that its solo silences. Track 2 keeps its 1
    // to the end, so the second half sums only tracks 0 and 1.
    State().muteSolo[1] = 3;
    State().muteSolo[0] = 1;
    State().muteSolo[2] = 1;
    Start();
    Render(2);
    // A single track at 0.5 comes through the soft clip unchanged, so equality holds exactly.
    EXPECT_EQ(Fixed(16384), Left(kFrames)) << "only the soloed track";
    State().muteSolo[0] = 0;
    State().muteSolo[1] = 0;
    Render(2);
    // Two tracks at 0.5 are 1.0 before the clip, which bends it.
    const int32_t clipped = SoftClipSample(2 * Fixed(16384));
    // Clipping each track before the sum would leave both at 0.5 and give exactly 1.0, which the
    // next check rules out.
    EXPECT_EQ(clipped, Left(3 * kFrames));
    EXPECT_LT(clipped, kOne);
    EXPECT_GT(clipped, Fixed(16384));
}

TEST_F(Engine, ASampleLoopedOverItsBarHasNoClickAtTheBoundary)
{
    // Whole periods of a 441 Hz sine fill the bar exactly.
    std::vector<int16_t> pcm(static_cast<size_t>(kBar) * 2);
    // 441 Hz at 44100 Hz has a period of 100 frames, so the bar of 88200 frames holds 882 periods
    // and its end meets its start.
    for (int32_t f = 0; f < kBar; ++f)
        pcm[size_t(f) * 2] = pcm[size_t(f) * 2 + 1] = int16_t(12000 * std::sin(2 * M_PI * 441.0 * f / kRate));
    Sample sine(pcm, 2);
    PutSample(0, 0, sine);
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    Start();
    RenderFrames(3 * kBar + kFrames);
    // The steepest slope of the sine per frame, in output units of 512 for each 16-bit step, plus
    // one such step for the truncation to whole numbers.
    const int32_t sineStep = int32_t(12000 * 512 * 2 * M_PI * 441.0 / kRate) + 512;
    EXPECT_LE(MaxJump(kFrames, 3 * kBar + kFrames), sineStep);
    EXPECT_EQ(Left(kBar), Left(0 + 2 * kBar));
    // pcm[2] is the left value of the sample's second frame. Finding it one frame after the bar
    // line shows that no frame is lost or repeated there.
    EXPECT_EQ(pcm[2] * 512, Left(kBar + 1));
}

TEST_F(Engine, AMonoSampleFeedsBothChannelsAndAReadStopsAtTheBytesGiven)
{
    std::vector<int16_t> mono(3000, 4000);
    Sample sample(mono, 1, 600);  // chunks of 300 frames
    PutSample(0, 0, sample);
    // 5000 bytes are 2500 mono frames: eight chunks of 300 and 100 frames of the ninth. The chunks
    // hold 3000, so a reader going by them would sound 500 frames too many.
    Cell(0, 0)->vars.sampleBytes = 5000;  // the cache gave fewer bytes than the chunks hold
    Start();
    Render(4);
    // The shorter sound still takes up a whole bar, and silence fills the rest.
    EXPECT_EQ(kBar, server->GetTrack(0)->GetCell(0)->GetLength());
    EXPECT_TRUE(Constant(kFrames, 2500, Fixed(4000))) << "both channels, across chunk boundaries";
    EXPECT_TRUE(Silent(2500, 4 * kFrames)) << "nothing past the 2500 frames given";
}


// A sample shorter than a block, started at every place in an output block:
// the bar's length at each tempo puts the second pass's start there.
struct SampleStart
{
    int32_t bpm;
    // Checked against the real bar length in the test, since it depends on how the bar is rounded
    // and on the block size.
    int32_t offset;  // of the second pass in its block
    bool disk;       // a disk audio stream, else decoded in memory
};

// Joins the engine fixture with the parameter interface, so each case runs on an engine of its
// own.
class ShortSampleStart : public Engine, public ::testing::WithParamInterface<SampleStart>
{
};

// Loop mode repeats a 512-frame sample on every bar. The test listens to the second pass, because
// the first lies wholly inside the block of the start fade and would be heard too quietly.
TEST_P(ShortSampleStart, SoundsWholeWhereverItStartsInABlock)
{
    const SampleStart c = GetParam();
    constexpr int32_t kLength = 512;
    std::vector<int16_t> saw(kLength * 2);
    double energy = 0;
    for (int32_t f = 0; f < kLength; ++f)
    {
        // Runs from -8000 to exactly 8000 at f = 511. Neither end is zero, so the search below can
        // find the first and the last frame.
        const int16_t v = static_cast<int16_t>(-8000 + 16000 * f / (kLength - 1));
        saw[size_t(f) * 2] = saw[size_t(f) * 2 + 1] = v;
        // Counted twice for the two equal channels. The squares are far beyond 32 bits, so they
        // are formed as doubles.
        energy += 2.0 * double(Fixed(v)) * Fixed(v);
    }
    // Declared outside the branch, because the cell reads from it during the rendering below.
    Sample memory(saw, 2);
    if (c.disk)
        ASSERT_NE(nullptr, PutWav(0, 0, saw));
    else
        PutSample(0, 0, memory);
    // The tempo has to be in place before the start, which works out the bar's length from it.
    State().tempo = KxTempo(c.bpm, 4, 4);
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    Start();
    const int32_t bar = server->GetBarLength();
    // If the rounding of a bar or the block size ever changed, the case would fail here instead of
    // quietly testing another offset.
    ASSERT_EQ(c.offset, bar % kFrames) << c.bpm << " bpm";
    RenderFrames(2 * int64_t(bar) + kFrames);
    // What sounds in the second pass: where it starts and ends, and its energy.
    int64_t first = -1, last = -1;
    double heard = 0;
    // The window ends before the third pass, which would otherwise count as part of the second.
    for (int64_t f = bar; f < 2 * int64_t(bar); ++f)
    {
        if (Left(f) == 0 && Right(f) == 0) continue;
        if (first < 0) first = f;
        last = f;
        heard += double(Left(f)) * Left(f) + double(Right(f)) * Right(f);
    }
    EXPECT_EQ(bar, first) << c.bpm << " bpm";
    EXPECT_EQ(int64_t(bar) + kLength - 1, last) << c.bpm << " bpm: the whole sample, then silence";
    // The first and last frames cannot show a gap or a doubled stretch in between, but the energy
    // does.
    EXPECT_NEAR(1.0, heard / energy, 0.01) << c.bpm << " bpm";
}

// At 136 bpm a bar is 10584000 / 136, rounded to 77824 = 76 × 1024 frames, so the pass starts on a
// block's first frame. At 68 bpm it is 155647, one short of 152 blocks, and a single frame falls
// in the first block. At 110 bpm 38 frames fit before the block ends and 474 spill over.
INSTANTIATE_TEST_SUITE_P(OffsetsAndTempos, ShortSampleStart,
                         ::testing::Values(SampleStart{136, 0, false}, SampleStart{136, 0, true},
                                           SampleStart{689, 1, false}, SampleStart{689, 1, true},
                                           SampleStart{68, kFrames - 1, false}, SampleStart{68, kFrames - 1, true},
                                           SampleStart{100, 368, true}, SampleStart{110, 986, true},
                                           SampleStart{120, 136, true}, SampleStart{130, 519, true},
                                           SampleStart{140, 848, true}, SampleStart{110, 986, false}),
                         [](const ::testing::TestParamInfo<SampleStart>& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores. The suffix keeps the disk and memory cases of one
                             // tempo apart.
                             return std::to_string(info.param.bpm) + "bpm_at" + std::to_string(info.param.offset) +
                                    (info.param.disk ? "_disk" : "_memory");
                         });

}  // namespace
