/*
 * Checks the composing runtime: how long a piece lasts, which MIDI channel a voice gets, and what
 * happens while a document plays. Timing and playback tests fill a RuntimeTestDocument, call Start
 * to get a Composer, then move time on with Composer::Tick or PlayingFile::Advance and look at the
 * events and the composer's state. The channel pool tests need no composer and hand bare voices to
 * a MidiChannelPool. Random draws come from engine-wide generators, so tests that depend on a draw
 * seed them first, and the order of draws is part of what is checked. Document edits made during
 * playback happen between Lock and Unlock.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "base/KxMidiEventList.h"
#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"
#include "composer/document/GemvaneLimits.h"
#include "composer/runtime/BaseRule.h"
#include "composer/runtime/MidiChannelPool.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/VoiceComposedNote.h"
#include "RuntimeTestDocument.h"

namespace {

// The first four fields are setting texts passed to the document as they stand; ticks is the
// expected length, at 60 ticks per beat and rounded up to whole bars. With 90 beats a minute, 7
// seconds are 10.5 beats or 630 ticks, which 3:4 bars of 180 stretch to 720.
struct TimingCase
{
    const char* tempo;
    const char* meter;
    const char* length;
    const char* units;
    int64_t ticks;
};

TEST(ComposerTiming, PieceLengthInTicks)
{
    const TimingCase cases[] = {
        {"60", "4:4", "300", "Seconds", 18000}, // 75 bars exactly
        {"60", "7:8", "300", "Seconds", 18060}, // 128.6 bars of 140 rounded up to 129
        {"120", "4:4", "10", "Seconds", 1200},
        {"90", "3:4", "7", "Seconds", 720},     // 630 ticks rounded up to 4 bars of 180
        {"60", "4:4", "8", "Bars", 1920},
        {"60", "5", "3", "Bars", 300},
        {"0", "4:4", "60", "Seconds", 240},     // tempo 0 counts as 1: one beat, one bar
        {"60", "4:4", "0", "Bars", 240},        // a length below 1 counts as 1
        {"60", "4:4", "-3", "Seconds", 240},
        {"400", "6:8", "1", "Seconds", 480},    // 400 ticks rounded up to 4 bars of 120
    };
    for (const TimingCase& c : cases) {
        RuntimeTestDocument d;
        d.Steady(c.tempo, c.meter, c.length, c.units);
        Composer* composer = d.Start();
        ASSERT_NE(composer, nullptr);
        EXPECT_EQ(composer->GetPieceLengthTicks(), c.ticks) << c.tempo << " " << c.meter << " " << c.length << c.units;
        // A beat is 60 ticks or 960 pulses, so one tick is 16 pulses. Lengths are kept in ticks,
        // while positions such as the piece end are in pulses; mixing the two is off by a factor
        // of 16.
        EXPECT_EQ(composer->GetPieceEnd(), c.ticks * 16) << "pulses at 960 per beat";
        // No gap is set here, so the gap ends where the piece does.
        EXPECT_EQ(composer->GetGapEnd(), composer->GetPieceEnd());
    }
}

TEST(ComposerTiming, GapFollowsThePiece)
{
    RuntimeTestDocument d;
    d.Steady("60", "4:4", "2", "Bars");
    // Three bars of gap after two bars of piece: 480 + 720 = 1200 ticks. The end in milliseconds
    // leaves the gap out: 480 ticks are 8 beats, or 8000 ms at 60 beats a minute.
    d.SetPiece(17, "3");
    Composer* composer = d.Start();
    EXPECT_EQ(composer->GetPieceLengthTicks(), 480);
    EXPECT_EQ(composer->GetPiecePlusGapTicks(), 1200);
    EXPECT_EQ(composer->GetGapEnd(), 1200 * 16);
    EXPECT_EQ(composer->GetPieceEndMs(), 8000);
}

TEST(ComposerTiming, RangesDrawTwiceInOrder)
{
    RuntimeTestDocument d;
    d.Steady("60", "4:4", "10", "Bars");
    d.SetPiece(16, "5");
    d.SetPiece(18, "4");
    Composer* composer = d.Start();
    // Start has already worked out the timing once, so the seed is set afterwards and
    // ComputeTiming is run again. The shadow generator with the same seed then predicts the same
    // draws.
    ZnEngineRandom().SetSeed(99);
    KxRandom shadow;
    shadow.SetSeed(99);
    composer->ComputeTiming();
    // A range of 5 adds 0 to 5 bars, hence NextBelow(6). The length must be drawn before the gap,
    // because swapping the two would hand each the other's random number.
    const int64_t length = 10 + shadow.NextBelow(6);
    const int64_t gap = shadow.NextBelow(5);
    EXPECT_EQ(composer->GetPieceLengthTicks(), length * 240);
    EXPECT_EQ(composer->GetPiecePlusGapTicks(), (length + gap) * 240);
}

TEST(ComposerPosition, FormatsBarBeatPulse)
{
    RuntimeTestDocument d;
    d.Steady("60", "3:4", "10", "Bars");
    Composer* composer = d.Start();
    char text[32];
    // Bars and beats count from 1, pulses from 0. In 3:4 a bar is 2880 pulses, so 960 * 4 + 480 =
    // 4320 lies 1440 into bar 2, which is beat 2 plus 480 pulses.
    struct Case { int64_t pulses; const char* text; } cases[] = {
        {0, "1:01:000"}, {960, "1:02:000"}, {960 * 3, "2:01:000"}, {960 * 4 + 480, "2:02:480"},
    };
    for (const Case& c : cases) {
        composer->SetControllerStepTime(c.pulses);
        composer->FormatPosition(text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    composer->SetControllerStepTime(960);
    EXPECT_EQ(composer->GetElapsedMs(), 1000);
}

// ---- channel pool (voices made directly, outside any composer)

struct PoolVoice
{
    // The voice gets neither a composer nor a document instance; the pool tests set just the
    // sharing flag and the program, which decide whether two voices may use one channel.
    explicit PoolVoice(bool sharing = false, int program = 0) : voice(nullptr, nullptr)
    {
        voice.m_channelSharing = sharing;
        voice.m_program = program;
    }
    Voice voice;
};

TEST(MidiChannelPool, SixteenVoicesSkipTheDrumChannel)
{
    MidiChannelPool pool;
    // The pool keeps the address of a channel's owner. Holding the voices through unique_ptr keeps
    // those addresses fixed while the vector grows.
    std::vector<std::unique_ptr<PoolVoice>> voices;
    // Fifteen channels are free for ordinary voices, since 9 is passed over. The sixteenth voice
    // finds none left and doubles up on channel 0, where the count becomes 2 but the first voice
    // stays the owner.
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 0};
    for (int want : expected) {
        voices.push_back(std::make_unique<PoolVoice>());
        EXPECT_EQ(pool.Acquire(&voices.back()->voice, -1, 0), want);
    }
    EXPECT_EQ(pool.GetCount(0), 2);
    EXPECT_EQ(pool.GetCount(9), 0);
    EXPECT_EQ(pool.GetOwner(0), &voices[0]->voice);
}

TEST(MidiChannelPool, SharingNeedsBothSidesAndTheSameProgram)
{
    struct Case { const char* name; bool ownerShares, voiceShares; int ownerProgram, program; int channel; };
    // Each row after the first breaks one condition for sharing, and the second voice then gets
    // the next free channel, 1, instead of joining the owner on 0.
    const Case cases[] = {
        {"both share, same program", true, true, 5, 5, 0},
        {"owner does not share", false, true, 5, 5, 1},
        {"voice does not share", true, false, 5, 5, 1},
        {"programs differ", true, true, 5, 6, 1},
    };
    for (const Case& c : cases) {
        MidiChannelPool pool;
        PoolVoice owner(c.ownerShares, c.ownerProgram), voice(c.voiceShares, c.program);
        ASSERT_EQ(pool.Acquire(&owner.voice, -1, c.ownerProgram), 0);
        EXPECT_EQ(pool.Acquire(&voice.voice, -1, c.program), c.channel) << c.name;
    }
}

TEST(MidiChannelPool, SharingVoiceFallsBackToZeroWhenFull)
{
    MidiChannelPool pool;
    std::vector<std::unique_ptr<PoolVoice>> owners;
    // Fifteen different programs keep the owners from sharing with one another, so they fill the
    // channels 0 to 8 and 10 to 15. Program 3 therefore lands on channel 3, which the last check
    // relies on.
    for (int i = 0; i < 15; ++i) {
        owners.push_back(std::make_unique<PoolVoice>(true, i));
        pool.Acquire(&owners.back()->voice, -1, i);
    }
    // No owner has program 99, so willingness to share does not help and the voice ends up on
    // channel 0 even though the programs differ there.
    PoolVoice late(true, 99);
    EXPECT_EQ(pool.Acquire(&late.voice, -1, 99), 0);
    EXPECT_EQ(pool.GetCount(0), 2);
    PoolVoice matching(true, 3); // owner of channel 3 has program 3
    EXPECT_EQ(pool.Acquire(&matching.voice, -1, 3), 3);
}

TEST(MidiChannelPool, GivenChannelsAndOutOfRangeValues)
{
    MidiChannelPool pool;
    PoolVoice a, b;
    EXPECT_EQ(pool.Acquire(&a.voice, 9, 36), 9); // drums only when asked for
    EXPECT_EQ(pool.Acquire(&b.voice, 9, 38), 9);
    EXPECT_EQ(pool.GetCount(9), 2);
    EXPECT_EQ(pool.GetOwner(9), &a.voice);
    EXPECT_EQ(pool.Acquire(&b.voice, 16, 0), 0);  // out of range: any channel
    EXPECT_EQ(pool.Acquire(&b.voice, -5, 0), 1);
    // Releasing an out-of-range channel must leave the counts alone. The null composer means there
    // is no voice list to search for a new owner, so after the real release channel 9 keeps a
    // count of 1 but has no owner.
    pool.Release(nullptr, &a.voice, -1);           // nothing
    pool.Release(nullptr, &a.voice, 16);
    pool.Release(nullptr, &a.voice, 9);
    EXPECT_EQ(pool.GetCount(9), 1);
    EXPECT_EQ(pool.GetOwner(9), nullptr) << "no other voice of a composer uses it";
    pool.Release(nullptr, &b.voice, 9);
    EXPECT_EQ(pool.GetCount(9), 0);
    EXPECT_EQ(pool.GetOwner(9), nullptr);
}

// ---- a playing document

class PlayingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixes the engine's random numbers before a document is started, so that what gets
        // composed is the same on each run.
        ZnEngineRandom().SetSeed(777);
        d.Steady("60", "4:4", "1", "Bars"); // 240 ticks = 3840 pulses
    }

    // Events of a list, taken out (the caller owns them through the vector).
    struct Taken
    {
        explicit Taken(KxMidiEventList& list) : chain(list.TakeEventsUntil(-1))
        {
            for (kx_midi_event* e = chain; e; e = e->next)
                events.push_back(e);
        }
        ~Taken() { KxMidiEventList::DeleteChain(chain); }
        kx_midi_event* chain;
        std::vector<kx_midi_event*> events;
    };

    RuntimeTestDocument d;
};

TEST_F(PlayingTest, ReleasingTheLastUserEndsTheChannel)
{
    Composer* composer = d.Start();
    Voice* voice = KxElementListGetAt(composer->GetVoices(), 0);
    ASSERT_NE(voice, nullptr);
    // This voice is made by hand and has no document instance, so the test must delete it itself.
    // The note time of 500 in one slot stands for the last thing it played, from which the time of
    // the closing events is derived.
    Voice* other = new Voice(composer, nullptr);
    const int channel = composer->AcquireChannel(other, 12, 0);
    ASSERT_EQ(channel, 12);
    other->m_channel = channel;
    other->m_slots[3].noteTime = 500;
    // Drain what the build sent.
    { Taken drained(*d.playing->GetOutputList()); }
    const int voiceChannel = voice->m_channel;
    // Passing ownership on depends on finding another voice of the composer that uses the channel,
    // so both m_channel and the pool's count have to say 12. The voice's real channel is saved
    // first and put back later.
    voice->m_channel = 12; // a second user of channel 12, listed in the composer
    composer->AcquireChannel(voice, 12, 0);
    composer->ReleaseChannel(other, 12);
    {
        Taken none(*d.playing->GetOutputList());
        EXPECT_TRUE(none.events.empty()) << "channel still in use";
    }
    EXPECT_EQ(composer->GetChannelPool().GetOwner(12), voice) << "ownership passes on";
    composer->AcquireChannel(other, 12, 0);
    composer->ReleaseChannel(voice, 12);
    voice->m_channel = voiceChannel;
    composer->ReleaseChannel(other, 12);
    Taken ended(*d.playing->GetOutputList());
    ASSERT_EQ(ended.events.size(), 2u);
    // The closing events come one pulse after the last note time, 500 + 1, so they cannot cut in
    // before that note's own event. Controller 123 is All Notes Off and 121 is Reset All
    // Controllers, sent in that order.
    EXPECT_EQ(ended.events[0]->time, 501);
    EXPECT_EQ(ended.events[0]->message[0], 0xB0 | 12);
    EXPECT_EQ(ended.events[0]->message[1], 123);
    EXPECT_EQ(ended.events[1]->time, 501);
    EXPECT_EQ(ended.events[1]->message[1], 121);
    // Its use of channel 12 has already been given back, so the voice gives up the channel number
    // before it is deleted.
    other->m_channel = -1;
    delete other;
}

TEST_F(PlayingTest, MutedVoicePendingNoteOnsAreCancelledAtTheNextTick)
{
    Composer* composer = d.Start();
    KxMidiEventList events;
    kx_midi_event* on = events.AddShortEvent(100, 0x93, 60, 100, 3);
    kx_midi_event* silentOn = events.AddShortEvent(100, 0x93, 61, 0, 3);
    kx_midi_event* off = events.AddShortEvent(120, 0x83, 60, 127, 3);
    kx_midi_event* otherVoice = events.AddShortEvent(130, 0x93, 62, 100, 3);
    kx_midi_event* controller = events.AddShortEvent(140, 0xB3, 7, 100, 3);
    // The id ties an event to its voice. All five events are on MIDI channel 3, so the cancelling
    // has to go by id and not by channel: the note-on with id 4712 must survive.
    on->id = silentOn->id = off->id = controller->id = 4711;
    otherVoice->id = 4712;
    composer->QueueMutedVoice(4711);
    // The tick covers just pulse 0, yet the note-on at 100 is cancelled: the muting reaches events
    // already queued for later. Note-offs and controllers are left in place, so that notes already
    // sounding can still end.
    composer->Tick(0, 0, &events, false);
    EXPECT_TRUE(on->cancelled);
    EXPECT_FALSE(silentOn->cancelled) << "velocity 0 is a note-off";
    EXPECT_FALSE(off->cancelled);
    EXPECT_FALSE(otherVoice->cancelled);
    EXPECT_FALSE(controller->cancelled);
    // The queue is used up: a later note-on of the voice stays.
    kx_midi_event* later = events.AddShortEvent(200, 0x93, 64, 90, 3);
    later->id = 4711;
    composer->Tick(1, 1, &events, false);
    EXPECT_FALSE(later->cancelled);
}

TEST_F(PlayingTest, MuteSetterCancelsTheVoicesPendingNotes)
{
    Composer* composer = d.Start();
    Voice* voice = KxElementListGetAt(composer->GetVoices(), 0);
    ASSERT_NE(voice, nullptr);
    KxMidiEventList events;
    kx_midi_event* on = events.AddShortEvent(100, 0x90, 60, 100, 3);
    on->id = voice->GetVoiceId();
    d.doc.Lock();
    // Goes through the document's setter instead of calling QueueMutedVoice, which shows that
    // changing the setting on a playing voice queues the cancelling by itself.
    d.Set(d.First(kZnObjectVoice), 50, "Yes");
    d.doc.Unlock();
    composer->Tick(0, 0, &events, false);
    EXPECT_TRUE(on->cancelled);
}

// Note-ons and note-offs per key must balance once the piece has ended.
void ExpectEveryNoteEnded(const std::vector<kx_midi_event*>& events, int64_t end)
{
    std::map<std::pair<int, int>, int> sounding;
    for (kx_midi_event* e : events) {
        EXPECT_LE(e->time, end) << "event after the piece end";
        if (e->cancelled)
            continue;
        const int kind = e->message[0] & 0xF0;
        const auto key = std::make_pair(e->message[0] & 0x0F, static_cast<int>(e->message[1]));
        // A note-off sets the count to 0 instead of lowering it by one, so a single note-off ends
        // however many note-ons of that key came before. Two note-ons and one note-off pass; a
        // note-on after the last note-off fails. This relies on the events being in playing order.
        if (kind == 0x90 && e->message[2] > 0)
            ++sounding[key];
        else if (kind == 0x80 || kind == 0x90)
            sounding[key] = 0;
    }
    for (const auto& entry : sounding)
        EXPECT_EQ(entry.second, 0) << "channel " << entry.first.first << " key " << entry.first.second;
}

TEST_F(PlayingTest, BlockHoldingThePieceEndEndsEveryNote)
{
    d.Set(d.First(kZnObjectVoice), 68, "0-100%=100"); // loud enough to be heard
    Composer* composer = d.Start();
    const int64_t end = composer->GetPieceEnd();
    ASSERT_EQ(end, 3840);
    KxMidiEventList events;
    d.playing->Advance(0, 0, 2000, &events, true, false);
    EXPECT_EQ(d.playing->GetState(), PlayingFile::kPlaying);
    // The piece ends at 3840, inside this block of 2000 to 5000. Notes still sounding must be
    // closed at the piece end and not at the block end, which is why the helper gets 3840 as its
    // limit.
    d.playing->Advance(0, 2000, 5000, &events, true, false);
    EXPECT_EQ(d.playing->GetState(), PlayingFile::kEnded);
    Taken taken(events);
    int noteOns = 0;
    for (kx_midi_event* e : taken.events)
        if ((e->message[0] & 0xF0) == 0x90 && e->message[2] > 0 && !e->cancelled)
            ++noteOns;
    EXPECT_GT(noteOns, 0) << "the default voice composes";
    ExpectEveryNoteEnded(taken.events, end);

    // Ended: later blocks compose nothing.
    KxMidiEventList after;
    d.playing->Advance(0, 5000, 9000, &after, true, false);
    Taken none(after);
    for (kx_midi_event* e : none.events)
        EXPECT_FALSE((e->message[0] & 0xF0) == 0x90 && e->message[2] > 0 && !e->cancelled);
}

TEST_F(PlayingTest, AdvanceBackwardsRewindsOnlyWhenAllowed)
{
    d.Steady("60", "4:4", "20", "Bars");
    Composer* first = d.Start();
    const int32_t firstId = first->GetId();
    KxMidiEventList events;
    d.playing->Advance(0, 0, 4000, &events, true, false);
    // Time still moves forward here, so the new start of 3840 does not replace the composer; the
    // id check further down covers this call as well.
    d.playing->Advance(3840, 4000, 8000, &events, true, false);
    d.playing->Advance(3840, 3900, 5000, &events, false, false);
    EXPECT_EQ(d.playing->GetComposer()->GetId(), firstId) << "no rewind when not allowed";
    // Position 3800 lies before what has been played and rewinding is now allowed, so a new
    // composer is built. It takes its start from the first argument, and its end is 20 bars of
    // 3840 pulses later. The old composer pointer must not be used from here on.
    d.playing->Advance(3840, 3800, 5000, &events, true, false);
    Composer* rebuilt = d.playing->GetComposer();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt->GetId(), firstId);
    EXPECT_EQ(rebuilt->GetStart(), 3840);
    EXPECT_EQ(rebuilt->GetPieceEnd(), 3840 + 20 * 3840);
    EXPECT_EQ(d.playing->GetState(), PlayingFile::kPlaying);
}

TEST_F(PlayingTest, ControllerStepsFollowTheFiveTickGrid)
{
    Composer* composer = d.Start();
    KxMidiEventList events;
    // Both ends of a tick's range are included. Five ticks are 80 pulses, so 0 to 79 handles the
    // step at 0 and leaves 80 as the time of the next one.
    composer->Tick(0, 79, &events, false);
    EXPECT_EQ(composer->GetControllerStepTime(), 80);
    EXPECT_EQ(composer->GetBarNumber(), 1);
    composer->Tick(79, 79, &events, false); // no step boundary inside
    EXPECT_EQ(composer->GetControllerStepTime(), 80);
    composer->Tick(80, 3839, &events, false);
    EXPECT_EQ(composer->GetControllerStepTime(), 3840);
    EXPECT_EQ(composer->GetBarNumber(), 1);
    // 3760 pulses = 235 ticks of 240: 97.9 %.
    EXPECT_EQ(composer->GetElapsedPercent() >> 24, 97);
    composer->Tick(3840, 3840, &events, false);
    EXPECT_EQ(composer->GetBarNumber(), 2);
    EXPECT_EQ(composer->GetElapsedPercent(), 100 << 24) << "capped at 100 %";
    Taken drop(events);
}

TEST_F(PlayingTest, ValueInstancesFollowTheValueChoiceSequence)
{
    // With three values to choose from, a draw modulo 3 picks 50, 70 or 90, which is 50 + 20 * k.
    Gemvane_File_Parameter* tempo = d.First(kZnObjectPiece)->FindParameterById(10);
    tempo->GetFirstValue()->SetValue("50");
    tempo->AddValue("70");
    tempo->AddValue("90");
    // Values drawn before the tempo's: one per File parameter and one per rule instance.
    int before = 4;
    TKxElementListIterator<Gemvane_File_Parameter> fileParams(d.First(kZnObjectFile)->GetParameters());
    while (fileParams.Next())
        ++before;
    for (int burn : {0, 1, 2, 5}) {
        // A dry run finds the draw that will fall to the tempo: it skips the burnt draws and those
        // made ahead of the tempo. The sequence is then seeded again and only the burnt draws are
        // skipped, so Start makes the rest itself. A new draw ahead of the tempo would shift the
        // result and has to be added to the count.
        ZnValueChoiceSeed(1);
        for (int i = 0; i < burn + before; ++i)
            ZnValueChoiceNext();
        const int k = ZnValueChoiceNext() % 3;
        ZnValueChoiceSeed(1);
        for (int i = 0; i < burn; ++i)
            ZnValueChoiceNext();
        Composer* composer = d.Start();
        EXPECT_EQ(composer->GetPiece()->m_tempoSetting, 50 + 20 * k) << "burn " << burn;
        d.Stop();
    }
}

TEST_F(PlayingTest, DeletingAVoiceLeavesNoLinksToIt)
{
    Gemvane_File_ObjectInstance* lead = d.First(kZnObjectVoice);
    Gemvane_File_ObjectInstance* echo = d.Add(kZnObjectVoice, "Echo");
    d.Set(echo, 138, lead->GetName());   // Repeat Specific Voice
    d.Set(echo, 41, lead->GetName());    // Follow Named Voice
    Composer* composer = d.Start();
    Voice* echoVoice = static_cast<Voice*>(echo->GetRuntimeObject());
    Voice* leadVoice = static_cast<Voice*>(lead->GetRuntimeObject());
    ASSERT_NE(echoVoice, nullptr);
    // Both names were turned into direct pointers at Start. Deleting the lead voice must clear
    // them, or the next block would follow a pointer to a deleted voice.
    EXPECT_EQ(echoVoice->m_repeatVoice, leadVoice);
    EXPECT_EQ(echoVoice->m_leader, leadVoice);
    d.doc.Lock();
    d.doc.DeleteObjectInstance(lead);
    d.doc.Unlock();
    EXPECT_EQ(echoVoice->m_repeatVoice, nullptr);
    EXPECT_EQ(echoVoice->m_leader, nullptr);
    EXPECT_EQ(composer->GetVoices().Count(), 1);
    KxMidiEventList events;
    // Plays past the piece end with the remaining voice, to show that composing and ending still
    // work once the links are gone.
    d.playing->Advance(0, 0, 8000, &events, true, false);
    Taken drop(events);
}

TEST_F(PlayingTest, ListeningVoiceFollowsOneHeldInputNote)
{
    d.Set(d.First(kZnObjectVoice), 69, "Listening");
    Composer* composer = d.Start();
    Voice* voice = KxElementListGetAt(composer->GetVoices(), 0);
    ASSERT_NE(voice, nullptr);
    const int channel = voice->m_channel;
    ASSERT_TRUE(MidiChannelPool::IsChannel(channel));
    auto input = [voice](int pitch, bool on) {
        Voice::InsertComposedNote(voice->m_inputNotes,
                                  new VoiceComposedNote(0, 0, 0, 0, pitch, kZnHeldOpenDuration, on, on, 100, voice));
    };
    input(60, true);  // held: composed (silently, the document's own input)
    input(64, true);  // another key while one is held: passed through
    input(64, false); // not the held key: passed through as a note-off
    KxMidiEventList events;
    composer->Tick(1000, 1100, &events, false);
    EXPECT_EQ(voice->m_heldInputPitch, 60);
    EXPECT_EQ(voice->m_inputNotes.Count(), 0);
    {
        Taken taken(events);
        std::vector<std::vector<int>> notes;
        for (kx_midi_event* e : taken.events)
            if ((e->message[0] & 0xF0) == 0x90 || (e->message[0] & 0xF0) == 0x80)
                notes.push_back({static_cast<int>(e->time), e->message[0], e->message[1], e->message[2]});
        // The notes were entered at time 0 but come out at 1000, the start of the ticked block.
        // Key 60 is missing since the held note is silent, and the note-off carries velocity 127.
        const std::vector<std::vector<int>> expected = {{1000, 0x90 | channel, 64, 100}, {1000, 0x80 | channel, 64, 127}};
        EXPECT_EQ(notes, expected);
    }
    input(60, false); // the held key ends
    composer->Tick(1100, 1200, &events, false);
    EXPECT_EQ(voice->m_heldInputPitch, -1);
    Taken drop(events);
}

TEST_F(PlayingTest, StoppingDrawsNoRandomNumbers)
{
    // Teardown must not re-pick rules: a rewind would otherwise change the music.
    d.Add(kZnObjectHarmonyRule, "Second");
    d.Start();
    const uint32_t state = ZnEngineRandom().GetState();
    d.Stop();
    EXPECT_EQ(ZnEngineRandom().GetState(), state);
}

TEST_F(PlayingTest, DeletingARuleRelinksItsUsers)
{
    Gemvane_File_ObjectInstance* calm = d.Add(kZnObjectScaleRule, "Calm");
    d.SetPiece(27, "Calm");
    Composer* composer = d.Start();
    Piece* piece = composer->GetPiece();
    // The piece holds a direct pointer to the rule object. Once the rule is deleted, the pointer
    // has to move to another rule, here "Default", and must not become null.
    EXPECT_EQ(piece->m_scaleRule, static_cast<void*>(calm->GetRuntimeObject()));
    d.doc.Lock();
    d.doc.DeleteObjectInstance(calm);
    d.doc.Unlock();
    ASSERT_NE(piece->m_scaleRule, nullptr);
    EXPECT_STREQ(piece->m_scaleRule->GetInstance()->GetName(), "Default");
}

} // namespace

TEST(ComposerNoteLimit, NotesPastTheLimitPerSecondAreCountedAndEarnedBack)
{
    RuntimeTestDocument d;
    d.Steady("60", "4:4", "100", "Seconds");
    Composer* composer = d.Start();
    ASSERT_NE(composer, nullptr);
    // One second's worth to start with, then each note past it is refused and counted.
    int64_t allowed = 0;
    // Twice the limit is asked for without any time passing, so the first half is granted and the
    // second half is refused and counted as dropped.
    for (int64_t i = 0; i < 2 * kGemvaneMaxNotesPerSecond; ++i)
        allowed += composer->TakeNoteAllowance();
    EXPECT_EQ(allowed, kGemvaneMaxNotesPerSecond);
    EXPECT_EQ(composer->GetDroppedNotes(), kGemvaneMaxNotesPerSecond);
    // Half a second of music earns half the limit back.
    KxMidiEventList events;
    // A minute at 60 beats is 57600 pulses, so dividing by 120 gives the 480 pulses of half a
    // second.
    const int64_t halfSecond = composer->GetTempoPerMinute() / 120;
    composer->Tick(0, halfSecond, &events, false);
    allowed = 0;
    for (int64_t i = 0; i < kGemvaneMaxNotesPerSecond; ++i)
        allowed += composer->TakeNoteAllowance();
    // The bounds are loose because the tick also lets the voices compose, and their notes draw on
    // the same allowance; the upper bound leaves room for one note more than half the limit.
    EXPECT_GE(allowed, kGemvaneMaxNotesPerSecond / 2 - 64);  // less what the voices sounded
    EXPECT_LE(allowed, kGemvaneMaxNotesPerSecond / 2 + 1);
}
