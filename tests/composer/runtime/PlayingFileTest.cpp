/*
 * Drives PlayingFile directly through starting, advancing, recording and stopping. Most tests
 * create one on the stack and register it with the document for as long as it plays; the last uses
 * the one that RuntimeTestDocument owns. Events taken out of a list come as a chain, which the
 * test frees with DeleteChain.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/KxMidiEventList.h"
#include "composer/runtime/PlayingFile.h"
#include "RuntimeTestDocument.h"

namespace {

struct Received
{
    int calls = 0;
    std::vector<uint8_t> bytes;
};

void Receive(void* data, const uint8_t* bytes, size_t length)
{
    auto* received = static_cast<Received*>(data);
    // The count shows whether the file arrives in one piece; each call replaces the bytes of the
    // one before.
    ++received->calls;
    received->bytes.assign(bytes, bytes + length);
}

class PlayingFileTest : public ::testing::Test
{
protected:
    void SetUp() override { d.Steady("60", "4:4", "2", "Bars"); }
    RuntimeTestDocument d;
};

TEST_F(PlayingFileTest, RecordingHandsOverAMidiFile)
{
    PlayingFile playing(&d.doc);
    d.doc.SetPlayingFile(&playing);
    Received received;
    playing.Start(true, Receive, &received);
    EXPECT_TRUE(playing.IsRecording());
    KxMidiEventList events;
    // Advance only fills the list. The events reach the recording through the RecordEvent calls
    // below, and the file is handed over by Stop.
    playing.Advance(0, 0, 4000, &events, true, false);
    kx_midi_event* chain = events.TakeEventsUntil(-1);
    for (kx_midi_event* e = chain; e; e = e->next)
        playing.RecordEvent(e);
    KxMidiEventList::DeleteChain(chain);
    playing.Stop(nullptr);
    // The document must let go of the object before it goes out of scope.
    d.doc.SetPlayingFile(nullptr);
    EXPECT_FALSE(playing.IsRecording());
    ASSERT_EQ(received.calls, 1);
    ASSERT_GT(received.bytes.size(), 14u);
    EXPECT_EQ(std::memcmp(received.bytes.data(), "MThd", 4), 0);
}

// Recording was asked for, but without a callback there is nobody to receive the file. Playing
// starts all the same.
TEST_F(PlayingFileTest, NoCallbackRecordsNothing)
{
    PlayingFile playing(&d.doc);
    d.doc.SetPlayingFile(&playing);
    playing.Start(true, nullptr, nullptr);
    EXPECT_FALSE(playing.IsRecording());
    EXPECT_EQ(playing.GetState(), PlayingFile::kPlaying);
    playing.Stop(nullptr);
    d.doc.SetPlayingFile(nullptr);
    EXPECT_EQ(playing.GetState(), PlayingFile::kIdle);
}

TEST_F(PlayingFileTest, StopHandsQueuedOutputToTheCaller)
{
    PlayingFile playing(&d.doc);
    d.doc.SetPlayingFile(&playing);
    playing.Start(false, nullptr, nullptr);
    ASSERT_NE(playing.EmitMidi(0, 0xB2, 300, 200, 3), nullptr);
    KxMidiEventList events;
    playing.Stop(&events);
    d.doc.SetPlayingFile(nullptr);
    kx_midi_event* chain = events.TakeEventsUntil(-1);
    ASSERT_NE(chain, nullptr);
    bool found = false;
    // The list is searched, as Stop may add events of its own. The data bytes are cut to 7 bits:
    // 300 becomes 44 and 200 becomes 72.
    for (kx_midi_event* e = chain; e; e = e->next)
        if (e->message[0] == 0xB2) {
            found = true;
            EXPECT_EQ(e->message[1], 300 & 0x7F) << "data bytes are 7 bits";
            EXPECT_EQ(e->message[2], 200 & 0x7F);
        }
    EXPECT_TRUE(found);
    KxMidiEventList::DeleteChain(chain);
    EXPECT_EQ(playing.EmitMidi(0, 0xB0, 1, 1, 3), nullptr) << "no output list after stop";
    EXPECT_EQ(playing.GetComposer(), nullptr);
}

TEST_F(PlayingFileTest, AdvanceWithoutAComposerDoesNothing)
{
    PlayingFile playing(&d.doc);
    KxMidiEventList events;
    playing.Advance(0, 0, 1000, &events, true, false);
    EXPECT_EQ(events.GetCount(), 0);
    EXPECT_FALSE(playing.HasListeningEmitter(-1));
    // Channel indexes run from 0 to 15, so -1 and 16 lie just outside and give false.
    EXPECT_FALSE(playing.HasListeningEmitter(16));
}

TEST_F(PlayingFileTest, EmptyBlockAtThePieceEndStops)
{
    // A zero-length block that reaches the end must neither loop nor tick past it.
    d.SetPiece(17, "1"); // a gap follows
    Composer* composer = d.Start();
    const int64_t end = composer->GetPieceEnd();
    KxMidiEventList events;
    // The block starts and ends at the piece end. The piece must be over afterwards, even with a
    // gap set, and no event may lie later than that end.
    d.playing->Advance(0, end, end, &events, true, false);
    EXPECT_EQ(d.playing->GetState(), PlayingFile::kEnded);
    kx_midi_event* chain = events.TakeEventsUntil(-1);
    for (kx_midi_event* e = chain; e; e = e->next)
        EXPECT_LE(e->time, end);
    KxMidiEventList::DeleteChain(chain);
}

} // namespace
