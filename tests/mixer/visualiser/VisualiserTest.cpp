/*
 * Drives the mixer's visualisers through a world with a settable clock, a recording surface and
 * recording bitmaps, and checks what they draw, play and keep. A test starts a kind by name, then
 * feeds it notes, touches, keys or sample buffers and reads back the recorded calls, the particle
 * list or the queued MIDI. Tick time moves where a test writes g_now, so an age or hold time is
 * set by changing it around a call. Recorded draw calls and queued MIDI pile up, so a test clears
 * the surface or calls TakeMidi before the step it wants to measure. Stopping the visualiser ends
 * its use of the particles and of the mix copy, hence the checks made after StopVisualiser.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mixer/visualiser/KxParticle.h"
#include "mixer/visualiser/KxVisualiserKinds.h"
#include "sound/modules/VosMomR.h"
#include "sound/modules/VosMomTypes.h"
#include "tests/mixer/visualiser/VisualiserSupport.h"

namespace visualiser_test
{
namespace
{
// Full scale in 8.24 fixed point: 0x1000000 is 2 to the 24th, so kOne / 2 stands for 0.5 in the
// sample buffers below.
constexpr int32_t kOne = 0x1000000;

// Indexes of the mix's visual values.
constexpr int32_t kWordDisplay = 2;
// Set to 0, notes of the mix make neither words nor drops.
constexpr int32_t kMusicEvents = 5;
constexpr int32_t kTapEvents = 6;

// Googletest builds a new fixture for each test, so each starts with its own world, the clock back
// at 100000 and the generators reseeded. No test depends on what an earlier one left behind.
class Visualiser : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a mixer
    // whose Init failed.
    void SetUp() override { ASSERT_TRUE(world.ok); }
    // Words off: notes and taps make rain drops only.
    void RainOnly() { world.Settings().values[kWordDisplay] = 0; }
    // In a line call v[0] and v[1] are the start point, v[2] and v[3] the end point.
    std::vector<DrawCall> Lines() { return world.surface->Calls("line"); }
    // The MIDI messages the touch instrument queued, as status, data1, data2.
    std::vector<std::vector<int32_t>> TakeMidi()
    {
        // Taking empties the queue, so a second call returns only what was queued in between.
        // Tests call this once and drop the result to get rid of earlier messages.
        std::vector<std::vector<int32_t>> out;
        VosMomR* midi = world.app->GetMidiOut();
        if (!midi) return out;
        VosMomEvent* events = midi->TakeDueEvents(-1, 0, 0);
        for (VosMomEvent* e = events; e; e = e->next)
            out.push_back({e->Bytes()[0], e->Bytes()[1], e->Bytes()[2]});
        // The bytes are copied out first, because the events go back to the same queue object here
        // and must not be read afterwards.
        if (events) midi->FreeEventList(events);
        return out;
    }

    VisualiserWorld world;
};

// ---- Pacing

TEST_F(Visualiser, AFrameIsDueOnlyWhenMoreThan39msHavePassedSinceThePaint)
{
    KxVisualiser* vis = world.Start("Black");
    ASSERT_NE(nullptr, vis);
    struct Case
    {
        // Both times are absolute clock values; the difference between them decides whether a
        // frame is due.
        uint32_t paintAt;
        uint32_t askAt;
        bool due;
    };
    // The first row group checks the edge: 39 ms is not enough, 40 is. In the wrapped rows the
    // unsigned difference counts: 0x17 - 0xFFFFFFF0 gives 0x27, which is 39, and 0x18 gives 40.
    // Comparing the two times directly would fail there.
    const Case cases[] = {
        {5000, 5000, false}, {5000, 5039, false}, {5000, 5040, true}, {5000, 9000, true},
        // The 32-bit wrap between the paint and the question.
        {0xFFFFFFF0u, 0x17, false}, {0xFFFFFFF0u, 0x18, true},
    };
    for (const Case& c : cases)
    {
        // The clock is set before Paint because Paint stores the current time as the last paint
        // time.
        g_now = c.paintAt;
        KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
        vis->Paint(&ctx);
        EXPECT_EQ(c.paintAt, vis->GetLastPaintTime());
        g_now = c.askAt;
        EXPECT_EQ(c.due, vis->IsFrameDue()) << c.paintAt << " " << c.askAt;
    }
}

TEST_F(Visualiser, TheTickRepaintsARunningVisualiserOnlyWhenAFrameIsDue)
{
    // The world marks the mix as playing without a server. Clearing the mark makes the start below
    // begin a real playback, which this test needs for Tick.
    world.app->SetPlaying(false);
    KxVisualiser* vis = world.Start("Black");  // starts the mix: a server exists
    ASSERT_NE(nullptr, vis);
    ASSERT_NE(nullptr, world.app->GetMixerState().server);
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    vis->Paint(&ctx);
    // The clock is put back after each round, so the rounds measure 10, 39 and 40 ms from the same
    // paint instead of adding up.
    for (uint32_t after : {10u, 39u, 40u})
    {
        const uint32_t painted = g_now;
        g_now = painted + after;
        // Drops a request left from before, so that the one read after Tick can only come from
        // Tick.
        world.surface->TakeRepaintRequest();
        world.app->Tick();
        EXPECT_EQ(after >= 40, world.surface->TakeRepaintRequest()) << after;
        g_now = painted;
    }
    // This test began a playback with a server, so it ends it itself before the world is taken
    // down.
    world.app->StopPlayback(true);
}

// ---- Notes of the mix

TEST_F(Visualiser, OnlyNoteOnsWithAVelocityReachTheVisualiserAsPostedNotes)
{
    RainOnly();
    KxVisualiser* vis = world.Start("Black");
    ASSERT_NE(nullptr, vis);
    struct Case
    {
        uint8_t status, note, velocity;
        int32_t length;
        bool particle;
    };
    // Accepted are three-byte messages with a status of 0x90 to 0x9F and a velocity above 0; 0x9F
    // with note 1 and velocity 1 is the far corner. A note-on with velocity 0 means note-off in
    // MIDI. The last two rows are valid notes spoiled only by their length.
    const Case cases[] = {
        {0x90, 60, 100, 3, true}, {0x9F, 1, 1, 3, true},  {0x90, 60, 0, 3, false},
        {0x80, 60, 100, 3, false}, {0xB0, 7, 100, 3, false}, {0x90, 60, 100, 5, false},
        {0x90, 60, 100, 2, false},
    };
    int32_t expected = 0;
    for (const Case& c : cases)
    {
        VosMomEvent e{};
        e.length = c.length;
        e.Bytes()[0] = c.status;
        e.Bytes()[1] = c.note;
        e.Bytes()[2] = c.velocity;
        // Counts are compared before and after because posted events stay on the surface from one
        // case to the next.
        const size_t before = world.surface->ImmediateCount();
        world.app->OnMidiEvent(&e);
        // The render thread's hook only posts.
        EXPECT_EQ(before + (c.particle ? 1u : 0u), world.surface->ImmediateCount());
        EXPECT_EQ(expected, vis->GetParticleCount());
        if (c.particle)
        {
            // The application's handler hands the posted note to the visualiser.
            auto* posted = static_cast<KxKeyEvent*>(world.surface->NewestImmediate());
            ASSERT_NE(nullptr, posted);
            EXPECT_EQ(0x7FFF86FB, posted->code);
            // Note and velocity travel in one number: note 60 at velocity 100 is 60 × 256 + 100 =
            // 15460. OnNoteMessage takes the same packing in the tests below.
            EXPECT_EQ(uint64_t(c.note) * 256 + c.velocity, posted->parameter);
            EXPECT_TRUE(world.app->OnKey(posted));
            ++expected;
        }
        EXPECT_EQ(expected, vis->GetParticleCount()) << int(c.status) << " " << int(c.velocity);
    }
    // The message sent next equals the first accepted case, so the missing visualiser is the one
    // thing that can keep it from being posted.
    world.app->StopVisualiser();
    VosMomEvent e{};
    e.length = 3;
    e.Bytes()[0] = 0x90;
    e.Bytes()[1] = 60;
    e.Bytes()[2] = 100;
    const size_t before = world.surface->ImmediateCount();
    world.app->OnMidiEvent(&e);
    EXPECT_EQ(before, world.surface->ImmediateCount()) << "no visualiser running: nothing posted";
}

// A particle that counts its own destruction, which shows that a released particle is really
// deleted and not just dropped from the list. The counter belongs to the test and must outlive
// every particle that points to it.
class CountedParticle : public VisualNoteOnParticle
{
public:
    CountedParticle(int32_t* gone) : VisualNoteOnParticle(nullptr, 100), m_gone(gone) {}
    ~CountedParticle() override { ++*m_gone; }

private:
    int32_t* m_gone;
};

TEST_F(Visualiser, The31stParticleReleasesTheOldestAndTheListStaysAt30)
{
    KxVisualiser* vis = world.Start("Black");
    ASSERT_NE(nullptr, vis);
    int32_t gone = 0;
    std::vector<VisualNoteOnParticle*> made;
    // AddParticle takes over the reference made by new, so the test releases none of these. The
    // 31st add pushes out made[0].
    for (int32_t i = 0; i < 31; ++i)
    {
        made.push_back(new CountedParticle(&gone));
        vis->AddParticle(made.back());
    }
    EXPECT_EQ(30, vis->GetParticleCount());
    EXPECT_EQ(1, gone);
    // made[0] is already deleted at this point; the remaining entries are compared as pointers.
    EXPECT_EQ(made[1], vis->GetParticles().front());
    EXPECT_EQ(made[30], vis->GetParticles().back());
    world.app->StopVisualiser();
    // One particle went when the list was full and the other 30 go with the visualiser: 1 + 30 =
    // 31.
    EXPECT_EQ(31, gone);
}

TEST_F(Visualiser, ADeadParticleLeavesOnlyFromTheFrontOfTheList)
{
    RainOnly();
    KxVisualiser* vis = world.Start("Black");
    ASSERT_NE(nullptr, vis);
    // Three drops; the middle one is drawn dead (old enough), the others not.
    for (int32_t i = 0; i < 3; ++i)
    {
        // A drop takes its birth time from the clock, so turning the clock back while it is made
        // gives it an age of 10000 ms without ageing its neighbours.
        if (i == 1) g_now -= 10000;
        vis->OnNoteMessage(60 << 8 | 127);
        if (i == 1) g_now += 10000;
    }
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    // Drawing also removes dead particles, but looks only at the front. The first drop is alive,
    // so the dead second one keeps its place and the count stays 3.
    vis->DrawParticlesAndWords(&ctx, 640, 920);
    EXPECT_EQ(3, vis->GetParticleCount()) << "a dead drop behind a living one waits";
}

// ---- Waveform

TEST_F(Visualiser, WaveformPointsAndTheirSpacing)
{
    KxVisualiser* vis = world.Start("Wave");
    ASSERT_NE(nullptr, vis);
    struct Case
    {
        int32_t width;
        int32_t values;
        int32_t points;
        int32_t step;
    };
    // The rows fit points = min(128, width / 4, values) and step = values / points in whole
    // numbers. A width of 200 gives 50 points and 2048 / 50 = 40; six values on 40 px give 6
    // points with a step of 1. A width of 3 gives 3 / 4 = 0 points, so nothing is drawn.
    const Case cases[] = {{640, 2048, 128, 16}, {200, 2048, 50, 40}, {40, 6, 6, 1}, {3, 2048, 0, 0}, {640, 0, 0, 0}};
    for (const Case& c : cases)
    {
        // Taken values are 1.0 and alternate ±0.5 by point; any other value
        // is far off: a wrong step shows in the heights.
        std::vector<int32_t> buffer(static_cast<size_t>(c.values) + 1, -20 * kOne);
        // The point counts are even, so the raised and lowered values average exactly 1.0. The
        // wave is drawn about that mean, which is why an offset this large does not show in the
        // heights. The step test keeps the rows without points from writing anything.
        for (int32_t i = 0; c.step > 0 && i < c.points; ++i)
            buffer[static_cast<size_t>(i * c.step)] = kOne + (i % 2 ? -kOne / 2 : kOne / 2);
        world.surface->Clear();
        KxGraphicsContext ctx(nullptr, world.surface.get(), c.width, 400);
        vis->DrawWaveform(&ctx, c.width, 400, 0x00FF0000, buffer.data(), c.values);
        const std::vector<DrawCall> lines = Lines();
        ASSERT_EQ(static_cast<size_t>(c.points), lines.size()) << c.width;
        for (int32_t i = 0; i < c.points; ++i)
        {
            const DrawCall& l = lines[static_cast<size_t>(i)];
            // Whole-number spacing over the width: 640 px with 128 points puts point i at 5 × i,
            // and 200 px with 50 points at 4 × i.
            EXPECT_EQ(i * c.width / c.points, l.v[2]) << "x of point " << i;
            // Half the height of 400 is full scale, so a deviation of 0.5 is 100 px from the
            // centre line at 200. Positive values go down to 300, negative ones up to 100.
            EXPECT_EQ(i % 2 ? 100 : 300, l.v[3]) << "y of point " << i;
            EXPECT_EQ(3, l.v[4]);
            EXPECT_EQ(0x00FF0000u, l.colour);
        }
        if (c.points > 0)
        {
            // The first segment comes in from just outside the left edge on the centre line, so
            // the wave has no gap at x = 0.
            EXPECT_EQ(-1, lines[0].v[0]);
            EXPECT_EQ(200, lines[0].v[1]);
        }
    }
    world.surface->Clear();
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 400);
    vis->DrawWaveform(&ctx, 640, 400, 0, nullptr, 2048);
    EXPECT_TRUE(Lines().empty()) << "no copy buffer: nothing";
}

// A constant buffer equals its own mean, so each deviation is 0 whatever the level. The straight
// wave then stays at y = 200 and the circular one shrinks to the centre at 320, 200.
TEST_F(Visualiser, SilenceAndAConstantOffsetDrawAFlatLineOrADot)
{
    for (const char* kind : {"Wave", "Vortex"})
        for (int32_t level : {0, kOne / 3, -kOne})
        {
            // The pointer is fetched again in each pass, as each start makes a visualiser that
            // takes the place of the one before.
            KxVisualiser* vis = world.Start(kind);
            ASSERT_NE(nullptr, vis);
            const std::vector<int32_t> buffer(2048, level);
            world.surface->Clear();
            KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 400);
            vis->DrawWaveform(&ctx, 640, 400, 0, buffer.data(), 2048);
            const std::vector<DrawCall> lines = Lines();
            ASSERT_EQ(128u, lines.size());
            // The circular style has no free x: with a radius of 0, both ends of each segment must
            // be at the centre. For the straight style only y is fixed.
            const bool circular = vis->GetWaveformStyle() == 1;
            for (const DrawCall& l : lines)
            {
                EXPECT_EQ(200, l.v[1]);
                EXPECT_EQ(200, l.v[3]);
                if (circular)
                {
                    EXPECT_EQ(320, l.v[0]) << kind;
                    EXPECT_EQ(320, l.v[2]) << kind;
                }
            }
        }
}

TEST_F(Visualiser, VortexPointsLieOnRaysAtFourTimesTheDeviation)
{
    KxVisualiser* vis = world.Start("Vortex");
    ASSERT_NE(nullptr, vis);
    // Four values about a mean of 0 on a 200 px square (r = 100): four points
    // a quarter turn apart at 4 × 0.5 × 100 from the centre, the first
    // segment starting at the centre.
    const std::vector<int32_t> buffer = {kOne / 2, -kOne / 2, kOne / 2, -kOne / 2};
    KxGraphicsContext ctx(nullptr, world.surface.get(), 200, 200);
    world.surface->Clear();
    vis->DrawWaveform(&ctx, 200, 200, 0, buffer.data(), 4);
    const std::vector<DrawCall> lines = Lines();
    ASSERT_EQ(4u, lines.size());
    // Point 0 lies at 100 + 200 = 300 on the x axis. Point 1 is a quarter turn on, but its value
    // is negative, so it lands on the opposite side of the centre at y = 300. Points may leave the
    // square: -100 is not clamped.
    const std::vector<std::vector<int64_t>> expected = {
        {100, 100, 300, 100}, {300, 100, 100, 300}, {100, 300, -100, 100}, {-100, 100, 100, -100}};
    // The tolerance of 4 px leaves room for rounding in the angle and radius.
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(expected[i][k], lines[i].v[k], 4) << i << " " << k;
}

TEST_F(Visualiser, TwoHorizonFramesAlternateBitmapsAndAThirdWritesIntoTheFirsts)
{
    KxVisualiser* vis = world.Start("Horizon");
    ASSERT_NE(nullptr, vis);
    EXPECT_STREQ("KxVisualiser_Horizon", vis->GetName());
    // The cast holds because the world's adaptor makes its drawable bitmaps as RecordingBitmap.
    auto* a = static_cast<RecordingBitmap*>(vis->GetFeedbackBitmap(0));
    auto* b = static_cast<RecordingBitmap*>(vis->GetFeedbackBitmap(1));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // The trail bitmaps have half the size of the 640 × 920 window on each axis.
    EXPECT_EQ(320, a->GetWidth());
    EXPECT_EQ(460, a->GetHeight());
    EXPECT_EQ(b, vis->RenderFeedbackFrame());
    EXPECT_EQ(a, vis->RenderFeedbackFrame());
    EXPECT_EQ(b, vis->RenderFeedbackFrame());
    // A context is made once for each frame rendered into a bitmap. Frames one and three went into
    // b and frame two into a, hence 1 and 2. The draws count the other way round, since each frame
    // reads from the bitmap it does not write.
    EXPECT_EQ(1, a->contexts);
    EXPECT_EQ(2, b->contexts);
    // Each frame draws the other bitmap 5 px larger on every side into it.
    ASSERT_EQ(2u, a->draws.size());
    EXPECT_EQ(b, a->draws[0].target);
    const RecordingBitmap::Drawn& d = a->draws[0];
    // The whole 320 × 460 source goes to a target 2 × 5 px wider and higher, starting at -5, -5.
    // The trail therefore grows outwards from the centre with each frame.
    EXPECT_EQ((std::vector<int32_t>{-5, -5, 330, 470, 0, 0, 320, 460}),
              (std::vector<int32_t>{d.x, d.y, d.w, d.h, d.sx, d.sy, d.sw, d.sh}));
    ASSERT_EQ(1u, b->draws.size());
    EXPECT_EQ(a, b->draws[0].target);

    // A whole frame: background, the newest trail scaled up to the screen.
    world.surface->Clear();
    KxGraphicsContext screen(nullptr, world.surface.get(), 640, 920);
    // This renders a fourth frame, which by the alternation goes into a. So a holds the newest
    // trail, and its last draw is the one to the screen.
    vis->DrawFrame(&screen);
    const std::vector<DrawCall> fills = world.surface->Calls("fillrect");
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(0x004050B0u, fills[0].colour);
    ASSERT_FALSE(a->draws.empty());
    const RecordingBitmap::Drawn& up = a->draws.back();
    // The screen context was made without a bitmap, so a null target tells this draw from those
    // between the two trails.
    EXPECT_EQ(nullptr, up.target);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 640, 920, 0, 0, 320, 460}),
              (std::vector<int32_t>{up.x, up.y, up.w, up.h, up.sx, up.sy, up.sw, up.sh}));
}

// ---- Touch instrument

TEST_F(Visualiser, TouchPlaysANoteFromItsHeightBendsAndPansTheTapTracks)
{
    RainOnly();
    KxVisualiser* vis = world.Start("Black");
    ASSERT_NE(nullptr, vis);
    BrevlinMixerState& s = world.app->GetMixerState();
    ASSERT_GE(s.trackCount, 12);
    // Play mode 9 makes track 11 follow the touch's pan. Track 3 keeps its mode and serves as the
    // counter-check: its pan must stay at 64.
    s.playMode[11] = 9;
    s.pan[3] = 64;
    // Empties the queue so that the first comparison sees only messages of the touch.
    TakeMidi();
    struct Case
    {
        int32_t y;
        int32_t note;
    };
    // The heights fit note = 127 - y × 127 / 920 in whole numbers: 919 gives 127 - 126 = 1, and
    // 460 gives 127 - 63 = 64. All three touches are at x = 320, between the two icons.
    for (const Case& c : {Case{0, 127}, Case{919, 1}, Case{460, 64}})
    {
        KxMouseEvent down;
        Place(down, 320, c.y);
        EXPECT_TRUE(vis->OnMouseDown(&down));
        EXPECT_EQ(c.note, vis->GetHeldNote());
        EXPECT_EQ(63, s.pan[11].load()) << "320 × 127 / 640";
        EXPECT_EQ(64, s.pan[3].load()) << "not a tap track";
        // The bend is set back to the middle before the note sounds, otherwise the note would
        // start with the bend of the last drag. The data bytes 0 and 64 mean 64 × 128 = 8192, the
        // centre.
        EXPECT_EQ((std::vector<std::vector<int32_t>>{{0xE0, 0, 64}, {0x90, c.note, 127}}), TakeMidi());
        // Dragging beyond the window's edges keeps the bend inside 0..16383.
        struct Drag
        {
            int32_t x, y;
            int32_t bend;
        };
        // Only height bends: the first drag moves to the right edge at the same y and stays at
        // 8192. The other two go 5000 px above and below, far enough to reach both limits from
        // each starting height.
        for (const Drag& d : {Drag{640, c.y, 8192}, Drag{0, c.y - 5000, 16383}, Drag{0, c.y + 5000, 0}})
        {
            KxMouseEvent move;
        Place(move, d.x, d.y);
            move.isDrag = 1;
            EXPECT_TRUE(vis->OnMouseMove(&move));
            // Pan follows x over the whole range during a drag: x = 640 gives 127 and x = 0 gives
            // 0.
            EXPECT_EQ(d.x * 127 / 640, s.pan[11].load());
            EXPECT_EQ((std::vector<std::vector<int32_t>>{{0xE0, d.bend & 127, d.bend >> 7}}), TakeMidi());
        }
        KxMouseEvent up;
        // The release is placed over the left icon on purpose. The press began as a note, so it
        // ends as that note's note-off, with the held note and not one worked out from the release
        // height.
        Place(up, 0, 0);
        EXPECT_TRUE(vis->OnMouseUp(&up));
        EXPECT_EQ(-1, vis->GetHeldNote());
        EXPECT_EQ((std::vector<std::vector<int32_t>>{{0x80, c.note, 127}}), TakeMidi());
    }
    // Every release moved its held drop into the list.
    EXPECT_EQ(nullptr, vis->GetHeldParticle());
    EXPECT_EQ(3, vis->GetParticleCount());
    // Dragging up bends up.
    KxMouseEvent down;
        Place(down, 100, 500);
    vis->OnMouseDown(&down);
    KxMouseEvent move;
        Place(move, 100, 400);
    move.isDrag = 1;
    vis->OnMouseMove(&move);
    const auto midi = TakeMidi();
    // Centre bend, note-on, then the bend of the drag; the last is at index 2.
    ASSERT_EQ(3u, midi.size());
    // Puts the 14-bit bend together again from its low and high seven bits.
    EXPECT_GT(midi[2][1] | midi[2][2] << 7, 8192);
}

TEST_F(Visualiser, AVisualiserInsideADialogPanelIgnoresTouchesAndDrawsNoIcons)
{
    RainOnly();
    // The panel hosts the visualiser instead of the whole window, which is what turns touches and
    // icons off.
    KxWidget* panel = KxWidget::Create(world.surface.get());
    ASSERT_NE(nullptr, panel);
    world.app->AddChild(panel, 0);
    panel->SetBounds(20, 30, 300, 200);
    world.Settings().visualiser.Assign("Black");
    world.app->StartVisualiser(panel);
    KxVisualiser* vis = world.app->GetVisualiser();
    ASSERT_NE(nullptr, vis);
    EXPECT_FALSE(vis->IsFullWindowVisualiser());
    EXPECT_EQ(300, vis->GetWidth());
    TakeMidi();
    // Two points near the top corners, where a full-window visualiser has its icons, and one in
    // the middle, where a touch would play a note.
    for (const KxPoint p : {KxPoint{5, 5}, KxPoint{150, 100}, KxPoint{299, 5}})
    {
        KxMouseEvent e;
        Place(e, p.x, p.y);
        // The touch still counts as handled although nothing comes of it.
        EXPECT_TRUE(vis->OnMouseDown(&e));
        EXPECT_TRUE(vis->OnMouseUp(&e));
    }
    EXPECT_EQ(0, vis->GetPressedIcon());
    EXPECT_EQ(-1, vis->GetHeldNote());
    EXPECT_TRUE(TakeMidi().empty());
    EXPECT_EQ(0, vis->GetParticleCount());
    EXPECT_EQ(vis, world.app->GetVisualiser());
    world.app->StopVisualiser();
}

// ---- Icons

TEST_F(Visualiser, IconPressesByHoldTime)
{
    // The last three numbers are the expected counts of menu, settings and new-mix requests. A
    // short press leaves the visualiser and asks for the menu (left) or the settings (right). A
    // long press asks for a new mix while it keeps running (left), or just leaves it (right).
    struct Case
    {
        int32_t x;
        uint32_t holdMs;
        bool stillRunning;
        int32_t menu, settings, newMix;
        // false: a busy program ran no check before the release, whose own
        // time (and the press's) then decides.
        bool checksRun = true;
    };
    // Left icon (0, 0, 100, 100) and right icon at x 540.
    const Case cases[] = {
        {10, 100, false, 1, 0, 0},
        {10, 600, true, 0, 0, 1},
        {600, 100, false, 0, 1, 0},
        {600, 600, false, 0, 0, 0},
        {10, 100, false, 1, 0, 0, false},
        {10, 600, true, 0, 0, 1, false},
        {600, 600, false, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        // Each case has its own world, because a press may stop the visualiser and the request
        // counters would carry over.
        VisualiserWorld w;
        ASSERT_TRUE(w.ok);
        KxVisualiser* vis = w.Start("Black");
        ASSERT_NE(nullptr, vis);
        EXPECT_EQ(540, vis->GetRightIconX());
        EXPECT_EQ(100, vis->GetLeftIcon().w) << "capped at 100";
        KxMouseEvent down;
        Place(down, c.x, 20);
        // The event's own time matters where no check runs: the release then measures the hold
        // from these stamps.
        if (!c.checksRun) down.time = g_now;
        const size_t timed = w.surface->TimedCount();
        vis->OnMouseDown(&down);
        EXPECT_EQ(c.x < 100 ? 1 : 2, vis->GetPressedIcon());
        EXPECT_EQ(timed + 1, w.surface->TimedCount()) << "the 50 ms check is posted";
        // The 50 ms checks until the hold time; one that finds 501 ms acts.
        if (!c.checksRun) g_now += c.holdMs;
        // Plays the posted checks by hand, 50 ms apart. In a 600 ms hold the check at 500 does
        // nothing yet and the one at 550 acts, before the release. The loop asks for the
        // visualiser anew each time, since a check may have stopped it.
        for (uint32_t t = 50; c.checksRun && t <= c.holdMs && w.app->GetVisualiser(); t += 50)
        {
            g_now += 50;
            KxKeyEvent check;
        check.code = kVisualiserIconCheck;
            w.app->GetVisualiser()->OnKey(&check);
        }
        // After a long press on the right icon there is nothing left to release. On the left one
        // the release still arrives and must do nothing more.
        if (KxVisualiser* still = w.app->GetVisualiser())
        {
            KxMouseEvent up;
        Place(up, c.x, 20);
            if (!c.checksRun) up.time = down.time + c.holdMs;
            still->OnMouseUp(&up);
        }
        EXPECT_EQ(c.stillRunning, w.app->GetVisualiser() != nullptr) << c.x << " " << c.holdMs;
        EXPECT_EQ(c.stillRunning, w.app->IsVisualiserRunning());
        EXPECT_EQ(c.menu, w.app->GetVisualiserRequests(0));
        EXPECT_EQ(c.settings, w.app->GetVisualiserRequests(1));
        EXPECT_EQ(c.newMix, w.app->GetVisualiserRequests(2));
        if (c.stillRunning)
        {
            EXPECT_EQ(0, w.app->GetVisualiser()->GetPressedIcon());
            EXPECT_EQ(-1, w.app->GetVisualiser()->GetHeldNote()) << "the release after a long press is no note";
        }
    }
}

TEST_F(Visualiser, TheLongPressSurvivesTheTickWrap)
{
    // Set before the start, 256 ms short of the wrap, so the hold below runs across it.
    g_now = 0xFFFFFF00u;
    KxVisualiser* vis = world.Start("Black");
    ASSERT_NE(nullptr, vis);
    KxMouseEvent down;
        Place(down, 10, 10);
    vis->OnMouseDown(&down);
    // The clock now reads 0x90, far below the press time, yet the unsigned difference is 400. That
    // is short of the limit, so the icon stays pressed.
    g_now += 400;  // wrapped
    KxKeyEvent check;
        check.code = kVisualiserIconCheck;
    vis->OnKey(&check);
    EXPECT_EQ(1, vis->GetPressedIcon());
    // 400 + 101 = 501 ms, the first value over the 500 ms limit.
    g_now += 101;
    vis->OnKey(&check);
    EXPECT_EQ(0, vis->GetPressedIcon());
    EXPECT_EQ(1, world.app->GetVisualiserRequests(2));
}

TEST_F(Visualiser, EscapeStopsTheVisualiserAndEveryKeyIsHandled)
{
    KxVisualiser* vis = world.Start("Shades");
    ASSERT_NE(nullptr, vis);
    KxKeyEvent other;
        other.code = 0x41;
    EXPECT_TRUE(vis->OnKey(&other));
    KxMouseEvent wheel;
        Place(wheel, 5, 5);
    EXPECT_TRUE(vis->OnMouseWheel(&wheel));
    EXPECT_EQ(vis, world.app->GetVisualiser());
    KxKeyEvent escape;
        escape.code = 0x7FFF831C;
    EXPECT_TRUE(vis->OnKey(&escape));
    // The visualiser stops itself from inside its own key handler, so from here it is looked up
    // through the application and vis is left alone.
    EXPECT_EQ(nullptr, world.app->GetVisualiser());
    EXPECT_FALSE(world.app->IsVisualiserRunning());
}

// ---- Names and starting

TEST_F(Visualiser, NamesAndTheButton)
{
    KxStringArray names;
    // With true the list opens with "None", which moves the five kinds up by one; with false it
    // starts at "Black".
    world.app->GetVisualiserNames(names, true);
    ASSERT_EQ(6, names.GetCount());
    EXPECT_STREQ("None", names.Get(0).GetText());
    EXPECT_STREQ("Wave", names.Get(5).GetText());
    KxStringArray kinds;
    world.app->GetVisualiserNames(kinds, false);
    EXPECT_EQ(5, kinds.GetCount());
    EXPECT_STREQ("Black", kinds.Get(0).GetText());
    KxStringArray shapes;
    world.app->GetParticleShapeNames(shapes);
    ASSERT_EQ(2, shapes.GetCount());
    EXPECT_STREQ("Rain", shapes.Get(1).GetText());

    struct Case
    {
        const char* name;
        bool opensMenu;
        const char* nameAfter;
        const char* running;  // class name, or null
    };
    // Names match by exact case, so "vortex" is as unknown as "Bogus": the setting falls back to
    // "Wave" and the menu opens, but nothing starts. "None" is a valid choice and stays. Shades
    // reports the base class name, so its row expects "KxVisualiser".
    const Case cases[] = {
        {"None", true, "None", nullptr},       {"Bogus", true, "Wave", nullptr},
        {"vortex", true, "Wave", nullptr},     {"Vortex", false, "Vortex", "KxVisualiser_Vortex"},
        {"Horizon", false, "Horizon", "KxVisualiser_Horizon"}, {"Shades", false, "Shades", "KxVisualiser"},
    };
    for (const Case& c : cases)
    {
        // Each name begins with no visualiser running, so what is found after the button comes
        // from this press alone.
        world.app->StopVisualiser();
        world.Settings().visualiser.Assign(c.name);
        EXPECT_EQ(c.opensMenu, world.app->OnVisualiserButton()) << c.name;
        EXPECT_STREQ(c.nameAfter, world.Settings().visualiser.GetText());
        KxVisualiser* vis = world.app->GetVisualiser();
        EXPECT_EQ(c.running != nullptr, vis != nullptr) << c.name;
        if (vis)
        {
            EXPECT_STREQ(c.running, vis->GetName());
        }
    }
}

TEST_F(Visualiser, ChoosingNoneLeavesTheGridAndAnUnknownNameStartsNothing)
{
    ASSERT_NE(nullptr, world.Start("Wave"));
    world.app->OnVisualiserChosen(0, "None");
    EXPECT_FALSE(world.app->IsVisualiserRunning());
    EXPECT_EQ(nullptr, world.app->GetVisualiser());
    // A running visualiser is a child of the application, so an empty list shows that it was taken
    // out as well as stopped.
    EXPECT_TRUE(world.app->GetChildren().empty());
    world.app->OnVisualiserChosen(2, "Shades");
    EXPECT_NE(nullptr, world.app->GetVisualiser());
    // A negative index marks a cancelled choice: the setting and the running visualiser stay as
    // they are.
    world.app->OnVisualiserChosen(-1, "");
    EXPECT_STREQ("Shades", world.Settings().visualiser.GetText()) << "a cancelled choice changes nothing";
    EXPECT_NE(nullptr, world.app->GetVisualiser());
    world.app->OnVisualiserChosen(3, "Elsewhere");
    // An unknown name starts nothing but still ends the visualiser that was running.
    EXPECT_EQ(nullptr, world.app->GetVisualiser());
    EXPECT_FALSE(world.app->IsVisualiserRunning());
}

TEST_F(Visualiser, AVisualiserThatCannotMakeItsBitmapsDoesNotRun)
{
    world.adaptor->noBitmaps = true;
    // A start that fails halfway must leave neither the running flag nor a child behind. The
    // second start shows that the failure does not block a later one.
    EXPECT_EQ(nullptr, world.Start("Vortex"));
    EXPECT_FALSE(world.app->IsVisualiserRunning());
    EXPECT_TRUE(world.app->GetChildren().empty());
    world.adaptor->noBitmaps = false;
    EXPECT_NE(nullptr, world.Start("Vortex"));
}

TEST_F(Visualiser, StartingOnAStoppedMixStartsTheMix)
{
    world.app->SetPlaying(false);
    KxVisualiser* vis = world.Start("Wave");
    ASSERT_NE(nullptr, vis);
    EXPECT_TRUE(world.app->GetMixerState().playing);
    EXPECT_NE(nullptr, world.app->GetMixerState().server);
    // The visualiser takes over the block format of the playback that its own start began.
    EXPECT_EQ(world.app->GetMixerState().blockFormat.samples, vis->GetBlockFormat().samples);
    // Stopping the mix stops the visualiser and lets the copy buffer go.
    world.app->StopPlayback(true);
    EXPECT_EQ(nullptr, world.app->GetVisualiser());
    EXPECT_EQ(nullptr, world.app->GetMixerState().mixCopy);
}

// ---- The render thread's hand-over

class FeedCounter : public KxVisualiser_Black
{
public:
    using KxVisualiser_Black::KxVisualiser_Black;
    // Only records what it is given, so the test can see the order of hand-over and copy. The
    // argument must arrive unchanged.
    int32_t OnAudioBlock(const int32_t* copy, void* argument) override
    {
        ++blocks;
        lastCopy = copy;
        lastArgument = argument;
        return 0;
    }
    int32_t blocks = 0;
    const int32_t* lastCopy = nullptr;
    void* lastArgument = nullptr;
};

TEST_F(Visualiser, TheFeedCopiesEachBlockWhileAVisualiserRunsAndNeverAfterTheStop)
{
    BrevlinMixerState& s = world.app->GetMixerState();
    // Put in place by hand, because starting by name makes only the built-in kinds. The test does
    // not release it; StopVisualiser below clears it from the state.
    auto* vis = new FeedCounter(world.app.get(), nullptr);
    ASSERT_TRUE(vis->IsReady());
    s.visualiser = vis;
    s.visualiserRunning = true;
    std::vector<int32_t> block(64);
    for (size_t i = 0; i < block.size(); ++i) block[i] = int32_t(i) * 1000;
    int tag = 0;
    world.app->FeedVisualiser(block.data(), 64, &tag);
    EXPECT_EQ(1, vis->blocks);
    // The visualiser is called before the block is copied, so the first call finds no buffer yet.
    // The buffer is then made with the size of that first block, 64 samples.
    EXPECT_EQ(nullptr, vis->lastCopy) << "handed over before the buffer exists";
    EXPECT_EQ(&tag, vis->lastArgument);
    ASSERT_NE(nullptr, s.mixCopy);
    EXPECT_EQ(64, s.mixCopySamples);
    EXPECT_EQ(0, std::memcmp(block.data(), s.mixCopy, 64 * sizeof(int32_t)));
    // A longer block than the buffer is cut to it; the wave reads only what is there.
    std::vector<int32_t> longer(128, 7);
    world.app->FeedVisualiser(longer.data(), 128, &tag);
    EXPECT_EQ(s.mixCopy, vis->lastCopy);
    // Index 63 is the last sample of the buffer: the 128-sample block filled it to the end and was
    // cut there.
    EXPECT_EQ(7, s.mixCopy[63]);
    BrevlinBlockFormat format;
    // The format claims 4096 samples while the buffer holds 64. GetMixCopy must report the smaller
    // number, or the wave would read past the end.
    format.samples = 4096;
    vis->SetBlockFormat(format);
    int32_t n = 0;
    // The wave draws from its own copy, made under the lock: the render
    // thread writes the buffer while a frame is drawn.
    const int32_t* copy = vis->GetMixCopy(&n);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(s.mixCopy, copy);
    EXPECT_EQ(64, n);
    EXPECT_EQ(0, std::memcmp(s.mixCopy, copy, 64 * sizeof(int32_t)));
    // An offline render hands nothing over.
    s.offlineRender = true;
    world.app->FeedVisualiser(block.data(), 64, &tag);
    // Still 2, from the two feeds above: the block fed during the offline render was not passed
    // on.
    EXPECT_EQ(2, vis->blocks);
    s.offlineRender = false;
    world.app->StopVisualiser();
    EXPECT_EQ(nullptr, s.visualiser);
    world.app->FeedVisualiser(block.data(), 64, &tag);
    // The buffer outlives the visualiser until ReleaseMixCopy. The block fed here begins with 0,
    // so a 7 at the front proves that it was not copied.
    EXPECT_EQ(7, s.mixCopy[0]) << "no copy once stopped";
    world.app->ReleaseMixCopy();
    EXPECT_EQ(nullptr, s.mixCopy);
}

// ---- Shades and drift

TEST_F(Visualiser, ShadesStepsAtMostEvery100msAndStaysAbove127)
{
    // The static cast relies on the kind started by name; GetName would not tell Shades from the
    // base class.
    auto* vis = static_cast<KxVisualiser_Shades*>(world.Start("Shades"));
    ASSERT_NE(nullptr, vis);
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    uint32_t colour = vis->GetColour();
    int32_t changes = 0;
    for (int32_t frame = 0; frame < 3000; ++frame)
    {
        // Steps of 40 ms against a period of 100: 40 and 80 are too early, 120 is due, so the
        // colour can change in one frame of three.
        g_now += 40;
        vis->DrawFrame(&ctx);
        const uint32_t now = vis->GetColour();
        if (now != colour) ++changes;
        for (uint32_t channel : {ColourRed(now), ColourGreen(now), ColourBlue(now)})
        {
            EXPECT_GE(channel, 127u);
            EXPECT_LE(channel, 255u);
        }
        colour = now;
    }
    // 3000 frames of 40 ms are 1200 periods of 100 ms: a change every third frame at most.
    EXPECT_LE(changes, 1000);
    // A step that leaves the colour as it was is not counted, so the lower bound is set below the
    // possible 1000.
    EXPECT_GE(changes, 900);
}

TEST_F(Visualiser, DriftBoundsNegateTheStep)
{
    KxVisualiser* vis = world.Start("Wave");
    ASSERT_NE(nullptr, vis);
    // A call moves each channel by twice its step. Red: 253 + 10 passes 255, is clamped and its
    // step turns to -5. Green: 1 - 8 falls below 0 and turns to +4. The next call gives 255 - 10 =
    // 245, 0 + 8 = 8 and, for blue, 106 + 6 = 112.
    vis->SetDriftColour(253, 1, 100, 5, -4, 3);
    vis->DriftColour();
    EXPECT_EQ(PackRgb(255, 0, 106), vis->GetDriftColour());
    vis->DriftColour();
    EXPECT_EQ(PackRgb(245, 8, 112), vis->GetDriftColour()) << "red and green turned back";
}

// ---- Particles

class OpenRain : public VisualNoteOnParticle_Rain
{
public:
    using VisualNoteOnParticle_Rain::VisualNoteOnParticle_Rain;
    // Gives the drop a known size and place and marks it as initialised, so that drawing keeps
    // these values instead of choosing its own. The lifetime tested below depends on the size.
    void ForceSize(int32_t w)
    {
        m_w = m_h = m_baseW = m_baseH = w;
        m_x = m_y = 100;
        m_initialised = true;
    }
};

TEST_F(Visualiser, ARainDropOfSize25DiesOnceOlderThan5040ms)
{
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    // Each drop is born at the same clock value; the clock goes forward by the age for the draw
    // and back again afterwards. 5040 is the last living millisecond.
    for (uint32_t age : {0u, 5040u, 5041u})
    {
        auto* drop = new OpenRain(nullptr, 60, 100);
        drop->ForceSize(25);
        g_now += age;
        world.surface->Clear();
        drop->Draw(&ctx, 640, 920);
        EXPECT_EQ(age > 5040, drop->IsDead()) << age;
        // At 5040 ms the ring is invisible: the inner circle and the core are drawn.
        EXPECT_EQ(age > 5040 ? 0u : 2u, world.surface->Calls("fillellipse").size());
        g_now -= age;
        drop->Release();
    }
}

TEST_F(Visualiser, BlobSizesDepthAndGrowth)
{
    // Velocity 1: a blob of 0 before clamping is 5; its rain drop 1 px.
    auto* blob = new VisualNoteOnParticle_Blob(nullptr, 1);
    // The first Update gives a particle its size, so widths are read only after it.
    blob->Update(640, 920);
    EXPECT_EQ(5, blob->GetWidth());
    blob->Release();
    auto* drop = new VisualNoteOnParticle_Rain(nullptr, 60, 1);
    drop->Update(640, 920);
    EXPECT_EQ(1, drop->GetWidth());
    drop->Release();

    // At depth 1 a random-placed particle is half its base size, halfway to the centre.
    auto* far = new VisualNoteOnParticle_Blob(nullptr, 127);
    far->Update(640, 920);
    const int32_t base = far->GetBaseWidth();
    // With a base this large, half of it is well apart from the full size, so the check with a
    // tolerance of 1 means something.
    ASSERT_GT(base, 20);
    for (int32_t i = 0; i < 200 && !far->IsDead(); ++i) far->Update(640, 920);
    EXPECT_NEAR(1.0f, far->GetDepth(), 0.001f);
    EXPECT_NEAR(base / 2, far->GetWidth(), 1);
    // Halfway between the start point and the window's centre at 320, 460.
    EXPECT_NEAR((far->GetStartX() + 320) / 2, far->GetX(), 1);
    EXPECT_NEAR((far->GetStartY() + 460) / 2, far->GetY(), 1);
    far->Release();

    // A touch's particle grows by 2 a frame to half the width and stays.
    auto* touch = new VisualNoteOnParticle_Blob(nullptr, 127);
    // A position set before the first Update marks a touch's particle: it stays where it was put
    // and grows instead of moving into the depth.
    touch->SetPosition(200, 300);
    touch->Update(640, 920);
    EXPECT_EQ(127, touch->GetWidth());
    touch->Update(640, 920);
    EXPECT_EQ(129, touch->GetWidth());
    for (int32_t i = 0; i < 500; ++i) touch->Update(640, 920);
    // Growth goes on while the width is below 320, half the window: 127 + 97 × 2 = 321. The
    // remaining updates change nothing, and those 97 steps are the ones taken off the transparency
    // below.
    EXPECT_EQ(321, touch->GetWidth());
    EXPECT_EQ(200, touch->GetX());
    EXPECT_FALSE(touch->IsDead());
    EXPECT_EQ(127u - 97u, ColourTransparency(touch->GetColour())) << "one step more opaque per growth";
    touch->Release();
}

TEST_F(Visualiser, ALyricWordTenUpdatesOldHasTransparency18)
{
    KxVisualiser* vis = world.Start("Black");
    ASSERT_NE(nullptr, vis);
    // This word is not added to the visualiser's list, so the test holds it and releases it
    // itself.
    auto* word = new VisualNoteOnParticle_LyricWord(vis, 60, 127, vis->GetWordFont(), "moon", 0x00FFFFFF);
    EXPECT_EQ(40, word->GetWordWidth()) << "four characters of the 10 px test font";
    for (int32_t i = 0; i < 10; ++i) word->Update(640, 920);
    EXPECT_EQ(18u, ColourTransparency(word->GetWordColour()));
    auto* font = static_cast<FakeFont*>(vis->GetWordFont());
    word->Release();
    ASSERT_NE(nullptr, font);
}

TEST_F(Visualiser, BrightColoursKeepOneChannelFull)
{
    // The colours are random, so many are drawn; each must have one channel at 255 and the others
    // at 127 or more, with the given transparency kept.
    for (int32_t i = 0; i < 500; ++i)
    {
        const uint32_t c = RandomBrightColour(33);
        EXPECT_EQ(33u, ColourTransparency(c));
        const uint32_t channels[] = {ColourRed(c), ColourGreen(c), ColourBlue(c)};
        int32_t full = 0;
        for (uint32_t v : channels)
        {
            EXPECT_GE(v, 127u);
            full += v == 255 ? 1 : 0;
        }
        EXPECT_GE(full, 1);
    }
}

// ---- Words

TEST_F(Visualiser, NotesMakeWordsEveryTwoSecondsAndRainBetween)
{
    KxVisualiser* vis = world.Start("Black");
    ASSERT_NE(nullptr, vis);
    world.Settings().values[4] = 1;  // randomise: words from the generated lyrics
    // The first note makes a word; notes within 2 s make drops.
    vis->OnNoteMessage(60 << 8 | 100);
    // The notes fall at 0, 1999 and 2000 ms after the first word. At 1999 the note makes a drop,
    // at exactly 2000 a word again.
    g_now += 1999;
    vis->OnNoteMessage(61 << 8 | 100);
    g_now += 1;
    vis->OnNoteMessage(62 << 8 | 100);
    const std::vector<VisualNoteOnParticle*> list = vis->GetParticles();
    ASSERT_EQ(3u, list.size());
    auto* first = dynamic_cast<VisualNoteOnParticle_LyricWord*>(list[0]);
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(first->GetWord().IsEmpty()) << "a word of the built-in pool";
    // Nothing has been drawn since the note, so the drift colour is still the one the word was
    // given.
    EXPECT_EQ(vis->GetDriftColour(), first->GetWordColour());
    EXPECT_NE(nullptr, dynamic_cast<VisualNoteOnParticle_Rain*>(list[1]));
    EXPECT_NE(nullptr, dynamic_cast<VisualNoteOnParticle_LyricWord*>(list[2]));
    // Within 2 s of the last word: music events off make nothing, and the
    // shape "None" makes no drop.
    world.Settings().values[kMusicEvents] = 0;
    g_now += 1;
    vis->OnNoteMessage(63 << 8 | 100);
    world.Settings().values[kMusicEvents] = 1;
    world.Settings().values[kTapEvents] = 1;
    world.Settings().particles.Assign("None");
    vis->OnNoteMessage(64 << 8 | 100);
    EXPECT_EQ(3, vis->GetParticleCount());
}

TEST_F(Visualiser, ATouchLeavesADropAndHoldsAWordKeptInsideTheVisualiser)
{
    KxVisualiser* vis = world.Start("Black");
    ASSERT_NE(nullptr, vis);
    world.Settings().values[4] = 1;
    KxMouseEvent down;
        // Close to the left edge but at half height, below the icon's 100 px, so this is a touch
        // and not an icon press.
        Place(down, 2, 460);
    vis->OnMouseDown(&down);
    // The drop joins the list at once, while the word is kept apart as the held particle until the
    // release.
    ASSERT_EQ(1, vis->GetParticleCount());
    EXPECT_NE(nullptr, dynamic_cast<VisualNoteOnParticle_Rain*>(vis->GetParticles()[0]));
    auto* word = dynamic_cast<VisualNoteOnParticle_LyricWord*>(vis->GetHeldParticle());
    ASSERT_NE(nullptr, word);
    // The word is centred on its x, so half its width is the smallest x that keeps its left end at
    // 0 or more.
    EXPECT_EQ(word->GetWordWidth() / 2, word->GetX()) << "moved right so that the word stays inside";
    KxMouseEvent up;
        Place(up, 2, 460);
    vis->OnMouseUp(&up);
    // The release moves the held word into the list next to the drop: 1 + 1 = 2.
    EXPECT_EQ(2, vis->GetParticleCount());
}
}  // namespace
}  // namespace visualiser_test
