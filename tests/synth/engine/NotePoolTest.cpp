/*
 * Tests which voice slot the note pool hands out, and which sounding notes it stops to make room.
 * Most tests run on fake voices: the fixture swaps the factory's "tg" constructor before a pool is
 * built, so the pool fills its slots with objects whose flags and call counts the tests can read.
 * Stealing cases are data, lists of steps replayed against a fresh pool and compared after each
 * allocation. The remaining tests cover construction limits, owner bookkeeping and wrap-around of
 * the release counter. The last one leaves the factory alone and builds a pool of real tone
 * generators.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "synth/engine/HvSynthDlsNotePool.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/tonegen/VosFxPTg.h"

namespace note_pool_test
{

namespace {

// A tone generator reduced to the flags the pool reads.
class FakeVoice : public VosFxP
{
public:
    // Has the signature the factory's constructor table expects; the init record is ignored
    // because the fake needs no set-up.
    static VosFxP* Construct(const VosFxInitRecord*) { return new FakeVoice(); }
    int32_t SetFormat(const VosFxFormat* format) override
    {
        frames = format->framesPerBlock;
        channels = format->channels;
        return VosFxP::SetFormat(format);
    }
    int32_t SetParameter(int32_t id, int64_t value) override
    {
        // Counted per parameter id, so a test can tell how often the pool sent a stop or a reset,
        // not just that the flag ended up set.
        ++calls[id];
        switch (id)
        {
            // Only recorded; VoicesAreMadeOnceWithTheTickFormat expects the pool to have set it to
            // 1 on each voice.
            case 13: addMode = static_cast<int32_t>(value); break;
            // Clears finished as well, so a stopped voice whose slot is handed on counts as
            // sounding again.
            case kVosFxParamNoteOn: held = 1; started = 1; released = finished = 0; break;
            case kVosFxParamNoteOff: held = 0; released = 1; break;
            case kVosFxParamReset: held = released = started = finished = 0; break;
            // The fake finishes at once, with no fade. A stolen voice therefore answers 515
            // immediately and stops counting as active, yet stays in its slot until FreeVoice.
            case kVosFxParamRelease: finished = 1; break;
            default: break;
        }
        return 0;
    }
    intptr_t GetInfo(int32_t selector) override
    {
        switch (selector)
        {
            case 515: return finished;
            case 516: return released;
            case 519: return started;
            case 520: return held;
            default: return 0;
        }
    }
    std::map<int32_t, int32_t> calls;
    int32_t frames = 0, channels = 0, addMode = 0;
    int32_t held = 0, released = 0, started = 0, finished = 0;
};

// The pool asks its owner for the allotment and priority used in SP-MIDI mode. The priority stored
// in a slot is a separate argument of AllocateVoice, so tests must pass it themselves.
class Owner : public IHvSynthVoiceOwner
{
public:
    Owner(int32_t allotment, int32_t priority) : allotment_(allotment), priority_(priority) {}
    int32_t GetMipVoiceAllotment() const override { return allotment_; }
    int32_t GetMipPriority() const override { return priority_; }
    int32_t allotment_, priority_;
};

// The pool over fake voices: the "tg" row answers with FakeVoice meanwhile.
class NotePool : public ::testing::Test
{
protected:
    // Must run before a pool is constructed, since the voices are created along with the pool and
    // not at the first note.
    void SetUp() override
    {
        saved_ = VosFxGetConstructor("tg");
        VosFxRegisterClass("tg", FakeVoice::Construct);
    }
    // Puts the real constructor back; otherwise NotePoolWavetable, run later in the same process,
    // would get fakes and fail its cast.
    void TearDown() override { VosFxRegisterClass("tg", saved_); }
    static FakeVoice* Voice(const HvSynthDlsNotePool& pool, int32_t slot)
    {
        // The unchecked cast holds only for pools built while FakeVoice is registered.
        return static_cast<FakeVoice*>(pool.GetSlot(slot).voice);
    }
    VosFxConstructor saved_ = nullptr;
};

// One step of a stealing case.
struct Step
{
    char action;      // 'a' allocate for owner `arg`, 'r' note off of slot `arg`,
                      // 'o' all-notes-off release of slot `arg` (no stamp), 'f' finish and free slot `arg`,
                      // 'l' limit `arg`, 'm' SP-MIDI mode `arg`
    int32_t arg;
    int32_t slot;     // 'a': slot that gets the note, -1 none
    std::vector<int32_t> stolen;  // 'a': slots stopped for it
};

// One stealing scenario: the polyphony the pool is built with and the steps played on it in order.
// The name appears only in failure messages.
struct StealCase
{
    const char* name;
    int32_t polyphony;
    std::vector<Step> steps;
};

class NotePoolStealing : public NotePool, public ::testing::WithParamInterface<StealCase>
{
};

// Allocates n notes that should land in slots 0 to n-1 without stopping anything. That holds only
// at the start of a case and with n no larger than the polyphony.
std::vector<Step> Fill(int32_t n, int32_t owner = 0)
{
    std::vector<Step> steps;
    for (int32_t i = 0; i < n; ++i)
        steps.push_back({'a', owner, i, {}});
    return steps;
}

// Lets a case be written as a filled pool followed by its own steps; the left side is taken by
// value, so appending changes only the copy.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_P(NotePoolStealing, Order)
{
    const StealCase& c = GetParam();
    // Owner 0: channel of priority 1 allotted 2 voices; owner 1: priority 3,
    // allotted 1; owner 2: priority 3, allotted 8.
    Owner owners[] = {Owner(2, 1), Owner(1, 3), Owner(8, 3)};
    HvSynthDlsNotePool pool(c.polyphony, 44100, 441, nullptr);
    int n = 0;
    for (const Step& s : c.steps)
    {
        switch (s.action)
        {
            case 'a':
            {
                // Stop counts before the allocation. Counts accumulate over the whole case, so
                // only the difference shows what this step stole.
                std::vector<int32_t> stops;
                for (int32_t i = 0; i < pool.GetSlotCount(); ++i)
                    stops.push_back(Voice(pool, i)->calls[kVosFxParamRelease]);
                VosFxP* voice = pool.AllocateVoice(&owners[s.arg], s.arg, owners[s.arg].priority_);
                // A refused note gives a null voice, for which FindSlot returns -1, matching the
                // -1 written in the step.
                EXPECT_EQ(s.slot, pool.FindSlot(voice)) << c.name << " step " << n;
                // The pool only resets and hands out the voice; starting the note is left to the
                // caller.
                if (voice)
                    voice->SetParameter(kVosFxParamNoteOn, 0);
                // Checks all slots, not just the listed ones: a listed slot must get exactly one
                // more stop and the others none.
                for (int32_t i = 0; i < pool.GetSlotCount(); ++i)
                    EXPECT_EQ(stops[i] + std::count(s.stolen.begin(), s.stolen.end(), i),
                              Voice(pool, i)->calls[kVosFxParamRelease])
                        << c.name << " step " << n << " slot " << i;
                break;
            }
            case 'r':
                // Both calls are needed: the first sets the voice's released flag, the second
                // gives the slot its place in the release order. Step 'o' leaves out the second.
                Voice(pool, s.arg)->SetParameter(kVosFxParamNoteOff, 0);
                pool.MarkReleased(Voice(pool, s.arg));
                break;
            case 'o': Voice(pool, s.arg)->SetParameter(kVosFxParamNoteOff, 0); break;
            case 'f':
                Voice(pool, s.arg)->finished = 1;
                pool.FreeVoice(Voice(pool, s.arg));
                break;
            case 'l': pool.SetLimit(s.arg); break;
            case 'm': pool.SetMipMode(s.arg != 0); break;
        }
        ++n;
    }
}

// With polyphony 8 there are 12 slots. Notes 9 to 12 take slots 8 to 11 and stop 0 to 3; the next
// finds no free slot, so it stops 4 and reuses slot 0, whose voice was stopped first. With four
// notes sounding and the limit lowered to 2, a new note stops three, leaving one plus itself. In
// the SP-MIDI priority case slot 0 was released before slot 4, yet 4 goes, because its owner's
// number is 3 against 1. Tests are named by index because the descriptions contain characters
// gtest does not allow in names.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotePoolStealing,
    ::testing::Values(
        StealCase{"ninth held note steals the oldest", 8, Fill(8) + std::vector<Step>{{'a', 0, 8, {0}}, {'a', 0, 9, {1}}}},
        StealCase{"a released voice goes first, even a newer one", 8,
                  Fill(8) + std::vector<Step>{{'r', 6, 0, {}}, {'a', 0, 8, {6}}, {'a', 0, 9, {0}}}},
        StealCase{"the earliest released first", 8,
                  Fill(8) + std::vector<Step>{{'r', 3, 0, {}}, {'r', 1, 0, {}}, {'a', 0, 8, {3}}, {'a', 0, 9, {1}}}},
        StealCase{"released by all-notes-off (no stamp) comes before stamped ones", 8,
                  Fill(8) + std::vector<Step>{{'r', 2, 0, {}}, {'o', 5, 0, {}}, {'a', 0, 8, {5}}, {'a', 0, 9, {2}}}},
        StealCase{"freed slots are reused from the lowest", 8,
                  Fill(8) + std::vector<Step>{{'f', 4, 0, {}}, {'f', 2, 0, {}}, {'a', 0, 2, {}}, {'a', 0, 4, {}},
                                              {'a', 0, 8, {0}}}},
        StealCase{"stolen voices keep their slots until freed; past the four spare the oldest stopped one is handed on",
                  8,
                  Fill(8) + std::vector<Step>{{'a', 0, 8, {0}}, {'a', 0, 9, {1}}, {'a', 0, 10, {2}}, {'a', 0, 11, {3}},
                                              {'a', 0, 0, {4}}, {'a', 0, 1, {5}}, {'f', 0, 0, {}}, {'a', 0, 0, {}}}},
        StealCase{"limit 0: no note sounds", 8, std::vector<Step>{{'l', 0, 0, {}}, {'a', 0, -1, {}}, {'a', 0, -1, {}}}},
        StealCase{"polyphony 0", 0, std::vector<Step>{{'a', 0, -1, {}}}},
        StealCase{"a lower limit steals down to it", 8,
                  Fill(4) + std::vector<Step>{{'l', 2, 0, {}}, {'a', 0, 4, {0, 1, 2}}, {'a', 0, 5, {3}}}},
        StealCase{"a limit above the polyphony is held at it", 2,
                  Fill(2) + std::vector<Step>{{'l', 50, 0, {}}, {'a', 0, 2, {0}}}},
        StealCase{"SP-MIDI: nobody above the allotment, the note is dropped", 4,
                  std::vector<Step>{{'m', 1, 0, {}}, {'a', 2, 0, {}}, {'a', 2, 1, {}}, {'a', 2, 2, {}}, {'a', 2, 3, {}},
                                    {'r', 0, 0, {}}, {'a', 2, -1, {}}}},
        StealCase{"SP-MIDI: only released voices of channels over their allotment", 4,
                  std::vector<Step>{{'m', 1, 0, {}}, {'a', 0, 0, {}}, {'a', 0, 1, {}}, {'a', 0, 2, {}}, {'a', 2, 3, {}},
                                    {'r', 3, 0, {}}, {'a', 2, -1, {}}, {'r', 1, 0, {}}, {'a', 2, 4, {1}}}},
        StealCase{"SP-MIDI: the higher priority number loses first", 5,
                  std::vector<Step>{{'m', 1, 0, {}}, {'a', 0, 0, {}}, {'a', 0, 1, {}}, {'a', 0, 2, {}}, {'a', 1, 3, {}},
                                    {'a', 1, 4, {}}, {'r', 0, 0, {}}, {'r', 4, 0, {}}, {'a', 2, 5, {4}}}},
        StealCase{"SP-MIDI: equal numbers, the earliest released", 5,
                  std::vector<Step>{{'m', 1, 0, {}}, {'a', 1, 0, {}}, {'a', 1, 1, {}}, {'a', 1, 2, {}},
                                    {'a', 0, 3, {}}, {'a', 0, 4, {}}, {'r', 2, 0, {}}, {'r', 0, 0, {}}, {'r', 1, 0, {}},
                                    {'a', 2, 5, {2}}, {'a', 2, 6, {0}}}}),
    [](const ::testing::TestParamInfo<StealCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(NotePool, VoicesAreMadeOnceWithTheTickFormat)
{
    HvSynthDlsNotePool pool(8, 48000, 480, nullptr);
    EXPECT_EQ(8, pool.GetPolyphony());
    // Four slots beyond the polyphony, where new notes can start while stolen voices still occupy
    // theirs.
    EXPECT_EQ(12, pool.GetSlotCount());
    EXPECT_EQ(8, pool.GetLimit());
    for (int32_t i = 0; i < 12; ++i)
    {
        FakeVoice* v = Voice(pool, i);
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(480, v->frames);
        EXPECT_EQ(1, v->channels);
        EXPECT_EQ(1, v->addMode);
        EXPECT_EQ(nullptr, pool.GetSlot(i).owner);
        EXPECT_EQ(-1, pool.GetSlot(i).allocationStamp);
    }
    // Out-of-range polyphony is clamped: a huge request to the maximum, a negative one to 0, which
    // still leaves the four spare slots.
    HvSynthDlsNotePool huge(1 << 30, 44100, 441, nullptr);
    EXPECT_EQ(kHvSynthMaxPoolPolyphony, huge.GetPolyphony());
    HvSynthDlsNotePool negative(-5, 44100, 441, nullptr);
    EXPECT_EQ(4, negative.GetSlotCount());
}

TEST_F(NotePool, BookkeepingOfOwners)
{
    Owner a(8, 1), b(8, 1);
    HvSynthDlsNotePool pool(4, 44100, 441, nullptr);
    EXPECT_EQ(nullptr, pool.AllocateVoice(nullptr, 0, 0));
    VosFxP* a0 = pool.AllocateVoice(&a, 3, 7);
    VosFxP* b0 = pool.AllocateVoice(&b, 5, 2);
    VosFxP* a1 = pool.AllocateVoice(&a, 3, 7);
    ASSERT_TRUE(a0 && b0 && a1);
    // Exactly one reset per allocation, so nothing from a previous note carries over.
    EXPECT_EQ(1, static_cast<FakeVoice*>(a0)->calls[kVosFxParamReset]);
    EXPECT_EQ(3, pool.GetAssignedCount());
    EXPECT_EQ(3, pool.GetSlot(0).channel);
    EXPECT_EQ(2, pool.GetSlot(1).priority);
    // Allocation stamps count up from 0 across all owners: a0 has 0, b0 has 1 and a1 has 2.
    EXPECT_EQ(2, pool.GetSlot(2).allocationStamp);

    VosFxP* voices[8];
    ASSERT_EQ(2, pool.CollectVoices(&a, voices, 8));
    EXPECT_EQ(a0, voices[0]);
    EXPECT_EQ(a1, voices[1]);
    // The array size caps the result, although this owner has two voices.
    EXPECT_EQ(1, pool.CollectVoices(&a, voices, 1));

    a0->SetParameter(kVosFxParamNoteOn, 0);
    b0->SetParameter(kVosFxParamNoteOn, 0);
    EXPECT_EQ(2, pool.CountVoicesAnswering(520));
    // Three, though only two notes were started: an allocated voice counts as active until it
    // reports finished.
    EXPECT_EQ(3, pool.CountActiveVoices());
    a1->SetParameter(kVosFxParamRelease, 0);
    EXPECT_EQ(2, pool.CountActiveVoices());

    pool.FreeVoice(b0);
    EXPECT_EQ(2, pool.GetAssignedCount());
    EXPECT_EQ(nullptr, pool.GetSlot(1).owner);
    EXPECT_EQ(0, pool.GetSlot(1).channel);
    pool.FreeVoice(b0);  // twice: nothing more
    // A voice that is not in the pool must be ignored by both calls, leaving the assigned count at
    // 2.
    FakeVoice stranger;
    pool.FreeVoice(&stranger);
    pool.MarkReleased(&stranger);
    EXPECT_EQ(2, pool.GetAssignedCount());
    EXPECT_EQ(-1, pool.FindSlot(&stranger));
    EXPECT_EQ(-1, pool.FindSlot(nullptr));
}

TEST_F(NotePool, ReleaseCounterNeverHandsOutMinusOne)
{
    Owner a(8, 1);
    HvSynthDlsNotePool pool(4, 44100, 441, nullptr);
    VosFxP* v0 = pool.AllocateVoice(&a, 0, 0);
    VosFxP* v1 = pool.AllocateVoice(&a, 0, 0);
    VosFxP* v2 = pool.AllocateVoice(&a, 0, 0);
    // The first release takes -2; the next value would be -1, which is skipped, so the second
    // takes 0 and the counter moves on to 1.
    pool.SetReleaseCounter(-2);
    pool.MarkReleased(v0);
    pool.MarkReleased(v1);
    EXPECT_EQ(-2, pool.GetSlot(0).releaseStamp);
    EXPECT_EQ(0, pool.GetSlot(1).releaseStamp);
    EXPECT_EQ(1, pool.GetReleaseCounter());
    // At the top of the range the stamp is still handed out, and the counter then wraps to
    // INT32_MIN.
    pool.SetReleaseCounter(INT32_MAX);
    pool.MarkReleased(v2);
    EXPECT_EQ(INT32_MAX, pool.GetSlot(2).releaseStamp);
    EXPECT_EQ(INT32_MIN, pool.GetReleaseCounter());
}

TEST(NotePoolWavetable, PoolOfRealToneGenerators)
{
    HvSynthDlsNotePool pool(2, 44100, 441, nullptr);
    ASSERT_EQ(6, pool.GetSlotCount());
    Owner a(8, 1);
    // The cast gives null for a missing voice as well as for one of another class, so this covers
    // both.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_NE(nullptr, dynamic_cast<VosFxPTg*>(pool.GetSlot(i).voice));
    VosFxP* v = pool.AllocateVoice(&a, 0, 0);
    ASSERT_NE(nullptr, v);
    // A reset voice with no note has not started.
    EXPECT_EQ(0, v->GetInfo(519));
    // The one allocated voice may count as active or as finished, but the total must be one, so it
    // cannot be both or neither.
    EXPECT_EQ(1, pool.CountActiveVoices() + pool.CountVoicesAnswering(515));
}

}  // namespace note_pool_test
