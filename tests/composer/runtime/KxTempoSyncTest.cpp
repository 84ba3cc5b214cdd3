#include <gtest/gtest.h>

#include <vector>

#include "base/KxContext.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/KxTempoSync.h"

namespace kx_tempo_sync_test
{

namespace {

VoiceComposedNote Note(int64_t time, int64_t duration, int pitch = 60, bool pitched = true, bool sounding = true)
{
    return VoiceComposedNote(7, time, 0, 0, pitch, duration, pitched, sounding, 100, nullptr);
}

std::vector<int> Pitches(const KxTempoSync& sync)
{
    std::vector<int> pitches;
    for (const VoiceComposedNote& n : sync.GetBoard())
        pitches.push_back(n.pitch);
    return pitches;
}

// Counts lock calls so tests can see that the board changes under the sound lock.
struct CountingLock : IGemvaneDocumentLock
{
    void Lock() override { ++depth, ++locks; }
    void Unlock() override { --depth; }
    int depth = 0;
    int locks = 0;
};

TEST(KxTempoSync, RegistersInItsContext)
{
    KxContext context("Gemvane", false);
    {
        KxTempoSync sync(&context);
        EXPECT_EQ(context.GetTempoSync(), &sync);
        EXPECT_FALSE(sync.IsActive());
        EXPECT_EQ(sync.GetTempo(), 60);
        EXPECT_EQ(sync.GetTime(), 0);
        Gemvane_File doc(&context);
        EXPECT_EQ(doc.GetTempoSync(), &sync);
    }
    EXPECT_EQ(context.GetTempoSync(), nullptr);
}

TEST(KxTempoSync, PublishIsIgnoredWhileLocked)
{
    KxTempoSync sync(nullptr);
    sync.Publish(480, 120);
    EXPECT_EQ(sync.GetTime(), 480);
    EXPECT_EQ(sync.GetTempo(), 120);
    sync.Begin(true);
    EXPECT_TRUE(sync.IsActive());
    EXPECT_TRUE(sync.IsLocked());
    sync.Publish(960, 90);
    EXPECT_EQ(sync.GetTime(), 480);
    sync.Reset();
    EXPECT_FALSE(sync.IsActive());
    EXPECT_FALSE(sync.IsLocked());
    sync.Publish(960, 90);
    EXPECT_EQ(sync.GetTempo(), 90);
}

TEST(KxTempoSync, BoardKeepsEndOrder)
{
    KxTempoSync sync(nullptr);
    sync.Begin(false);
    EXPECT_TRUE(sync.PublishNote(Note(0, 240, 60), 10000, 0));  // ends 240
    EXPECT_TRUE(sync.PublishNote(Note(0, 60, 62), 10000, 0));   // ends 60: goes first
    EXPECT_TRUE(sync.PublishNote(Note(100, 140, 64), 10000, 0)); // ends 240: before the equal end
    EXPECT_TRUE(sync.PublishNote(Note(200, 400, 65), 10000, 0)); // ends 600: last
    EXPECT_EQ(Pitches(sync), (std::vector<int>{62, 64, 60, 65}));
}

TEST(KxTempoSync, OnlySoundingPitchedNotesBeforeTheEnd)
{
    KxTempoSync sync(nullptr);
    EXPECT_FALSE(sync.PublishNote(Note(0, 60, 60, false, true), 1000, 0));
    EXPECT_FALSE(sync.PublishNote(Note(0, 60, 60, true, false), 1000, 0));
    EXPECT_FALSE(sync.PublishNote(Note(1000, 60), 1000, 0));
    EXPECT_TRUE(sync.PublishNote(Note(900, 300), 1000, 5000));
    ASSERT_EQ(sync.GetBoard().size(), 1u);
    EXPECT_EQ(sync.GetBoard().front().time, 5900) << "shifted by the offset";
    EXPECT_EQ(sync.GetBoard().front().duration, 100) << "cut at the piece length";
    EXPECT_EQ(sync.GetBoard().front().documentId, 7);
}

TEST(KxTempoSync, HeldOpenNotesEndEachOther)
{
    KxTempoSync sync(nullptr);
    sync.PublishNote(Note(0, kZnHeldOpenDuration, 60), 1000, 0);
    sync.PublishNote(Note(10, 50, 61), 1000, 0);
    sync.PublishNote(Note(100, kZnHeldOpenDuration, 62), 1000, 0);
    ASSERT_EQ(Pitches(sync), (std::vector<int>{61, 60, 62}));
    EXPECT_EQ(sync.GetBoard()[1].duration, 100) << "ended at the next held-open note";
    EXPECT_TRUE(sync.GetBoard()[2].IsHeldOpen());
    // A held-open note is never cut at the piece length.
    sync.PublishNote(Note(900, kZnHeldOpenDuration, 63), 1000, 0);
    EXPECT_TRUE(sync.GetBoard().back().IsHeldOpen());
    EXPECT_EQ(sync.GetBoard()[2].duration, 800);
}

TEST(KxTempoSync, ExpireStopsAtTheFirstLaterEnd)
{
    KxTempoSync sync(nullptr);
    sync.PublishNote(Note(0, 100, 60), 10000, 0);
    sync.PublishNote(Note(0, 200, 61), 10000, 0);
    sync.PublishNote(Note(0, 300, 62), 10000, 0);
    sync.ExpireBefore(99);
    EXPECT_EQ(sync.GetBoard().size(), 3u);
    sync.ExpireBefore(200);
    EXPECT_EQ(Pitches(sync), (std::vector<int>{62}));
    sync.ExpireBefore(100000);
    EXPECT_TRUE(sync.GetBoard().empty());
}

TEST(KxTempoSync, BeginResetAndExpireChangeTheBoardUnderTheSoundLock)
{
    KxTempoSync sync(nullptr);
    CountingLock lock;
    sync.SetSoundLock(&lock);
    sync.Begin(false);
    sync.PublishNote(Note(0, 100), 1000, 0);
    sync.Begin(false); // active: resets first
    EXPECT_TRUE(sync.GetBoard().empty());
    sync.PublishNote(Note(0, 100), 1000, 0);
    sync.ExpireBefore(1000);
    sync.Reset();
    EXPECT_TRUE(sync.GetBoard().empty());
    EXPECT_EQ(lock.locks, 4);
    EXPECT_EQ(lock.depth, 0);
}

} // namespace

}  // namespace kx_tempo_sync_test
