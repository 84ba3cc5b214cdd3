// Properties of composed music that must hold for every seed: harmony, scale and
// next-note rules, the drum channel, followers and chords, and pitch bounds.
#include <gtest/gtest.h>

#include <map>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "composer/runtime/MidiChannelPool.h"
#include "VoiceTestSupport.h"

namespace voice_rules_test
{

namespace {

// Seeds run from 1 to 24 in the harmony, scale, next-note and drum tests. The follower, chord and
// pitch tests build several documents per seed range and use shorter ranges of their own.
constexpr uint32_t kSeeds = 24;

// Spans are half-open, so a note that ends on the pulse where another starts does not overlap it:
// for 0..10 and 10..20 the test 10 < 10 fails. Without the strict comparison every legato change
// of note would count as a clash.
bool Overlap(const VoiceTestSpan& a, const VoiceTestSpan& b) { return a.on < b.off && b.on < a.off; }

// Keeps the input order and returns an empty list when the channel never sounded. A caller's loop
// over the result then runs zero times, so it needs its own check that notes were there.
std::vector<VoiceTestSpan> SpansOnChannel(const std::vector<VoiceTestSpan>& spans, int channel)
{
    std::vector<VoiceTestSpan> out;
    for (const VoiceTestSpan& s : spans)
        if (s.channel == channel)
            out.push_back(s);
    return out;
}

// Harmony weight 0 at interval 0: no harmonising voice ever sounds a pitch class that
// another harmonising voice is sounding at that moment.
TEST(VoiceHarmony, ZeroWeightIntervalIsNeverChosenAgainstASoundingNote)
{
    // Counted over all seeds together, so that the test cannot pass merely because the voices
    // never overlapped. A single seed may add few pairs.
    int pairs = 0;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed)
    {
        VoiceTestDocument d;
        // The twelve weights stand for the intervals 0 to 11 in semitones. Only the first is 0, so
        // unisons and octaves are ruled out while the other intervals stay equally likely.
        d.SetRule(kZnObjectHarmonyRule, "0 1 1 1 1 1 1 1 1 1 1 1");
        Gemvane_File_ObjectInstance* a = d.FirstVoice();
        Gemvane_File_ObjectInstance* b = d.AddVoice("B");
        Gemvane_File_ObjectInstance* c = d.AddVoice("C");
        // Voice C plays two notes at once. The pair loop below does not look at channels, so the
        // two notes of one chord must also differ in pitch class.
        VoiceTestDocument::Set(c, "Chord Depth", "2");
        d.Start(seed);
        const std::vector<VoiceTestSpan> spans = VoiceTestDocument::Spans(d.Play(8));
        for (size_t i = 0; i < spans.size(); ++i)
            for (size_t j = i + 1; j < spans.size(); ++j)
            {
                if (!Overlap(spans[i], spans[j]))
                    continue;
                ++pairs;
                // Pitches 60 and 72 both give 0 modulo 12 and would fail here, while 60 and 67
                // give 0 and 7 and pass. The assertion ends the whole test at the first clash, so
                // the message names the seed and both notes.
                ASSERT_NE(spans[i].pitch % 12, spans[j].pitch % 12)
                    << "seed " << seed << ": ch " << spans[i].channel << " pitch " << spans[i].pitch << " and ch "
                    << spans[j].channel << " pitch " << spans[j].pitch << " at " << spans[j].on;
            }
        (void)a;
        (void)b;
    }
    EXPECT_GT(pairs, 100) << "the voices must actually sound together";
}

// A scale rule of all zeros leaves nothing to choose: every note is a rest.
TEST(VoiceScale, AllZeroScaleOnlyRests)
{
    for (uint32_t seed = 1; seed <= kSeeds; ++seed)
    {
        VoiceTestDocument d;
        d.SetRule(kZnObjectScaleRule, "0 0 0 0 0 0 0 0 0 0 0 0");
        Gemvane_File_ObjectInstance* a = d.FirstVoice();
        d.AddVoice("B");
        d.Start(seed);
        // The mask drops the channel nibble, so 0x93 also counts as 0x90 and both voices are
        // covered. Velocity is not looked at: even a note-on with velocity 0 fails.
        for (const VoiceTestEvent& e : d.Play(4))
            ASSERT_NE(e.status & 0xF0, 0x90) << "seed " << seed << " note-on at " << e.time;
        const std::vector<VoiceComposedNote> notes = VoiceTestDocument::History(VoiceTestDocument::RuntimeOf(a));
        // Rests are kept in the history as entries that do not sound. A history with entries shows
        // that the voice did compose and that the silence is not just an idle voice.
        ASSERT_FALSE(notes.empty());
        for (const VoiceComposedNote& n : notes)
            EXPECT_FALSE(n.sounding);
    }
}

// A next-note rule whose only weight is interval 0 repeats the pitch class (octaves may
// move to stay in range).
TEST(VoiceNextNote, OnlyIntervalZeroRepeatsThePitchClass)
{
    for (uint32_t seed = 1; seed <= kSeeds; ++seed)
    {
        VoiceTestDocument d;
        d.SetRule(kZnObjectFrequencyJumpRule, "1 0 0 0 0 0 0 0 0 0 0 0");
        Gemvane_File_ObjectInstance* a = d.FirstVoice();
        // Takes the harmony rule out of the choice, so that it cannot forbid the very repetition
        // that the next-note rule asks for.
        VoiceTestDocument::Set(a, "Harmonize?", "No");
        d.Start(seed);
        std::set<int> classes;
        int notes = 0;
        // In MIDI a note-on with velocity 0 means note-off, so only a velocity above 0 counts as a
        // note.
        for (const VoiceTestEvent& e : d.Play(6))
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
            {
                classes.insert(e.data1 % 12);
                ++notes;
            }
        // A single note would already give a set of one class. Requiring at least four notes means
        // the rule was applied several times, and for each seed rather than on average.
        EXPECT_GT(notes, 3) << "seed " << seed;
        EXPECT_EQ(classes.size(), 1u) << "seed " << seed;
    }
}

// The drum channel neither harmonises nor counts: with a one-note scale and harmony that
// forbids unisons, a voice on channel index 9 sounds together with another voice on the
// same pitch class; on an ordinary channel one of them always rests instead.
TEST(VoiceHarmony, DrumChannelVoicesNeitherHarmoniseNorCount)
{
    // Both passes use the same rules and seeds and differ only in the channel of voice x. The
    // document counts channels from 1, so "10" becomes index 9 and "3" becomes index 2.
    for (const char* channel : {"10", "3"})
    {
        int together = 0;
        int drumNotes = 0;
        for (uint32_t seed = 1; seed <= kSeeds; ++seed)
        {
            VoiceTestDocument d;
            // With one pitch class in the scale both voices can only want the same one, and the
            // harmony rule gives that interval no weight. The next-note rule is left fully open so
            // that it cannot cause a rest of its own.
            d.SetRule(kZnObjectScaleRule, "1 0 0 0 0 0 0 0 0 0 0 0");
            d.SetRule(kZnObjectHarmonyRule, "0 1 1 1 1 1 1 1 1 1 1 1");
            d.SetRule(kZnObjectFrequencyJumpRule, "1 1 1 1 1 1 1 1 1 1 1 1");
            Gemvane_File_ObjectInstance* x = d.FirstVoice();
            Gemvane_File_ObjectInstance* y = d.AddVoice("Y");
            VoiceTestDocument::Set(x, "MIDI Channel", channel);
            d.Start(seed);
            const int xc = VoiceTestDocument::RuntimeOf(x)->m_channel;
            const int yc = VoiceTestDocument::RuntimeOf(y)->m_channel;
            // Spans are told apart by channel alone, so the two voices must not share one.
            // Otherwise a note of x would also be found among those of y and overlap itself.
            ASSERT_NE(xc, yc);
            const std::vector<VoiceTestSpan> spans = VoiceTestDocument::Spans(d.Play(6));
            for (const VoiceTestSpan& sx : SpansOnChannel(spans, xc))
            {
                ++drumNotes;
                for (const VoiceTestSpan& sy : SpansOnChannel(spans, yc))
                    if (Overlap(sx, sy))
                    {
                        EXPECT_EQ(sx.pitch % 12, sy.pitch % 12);
                        ++together;
                    }
            }
        }
        // In the "3" pass a count of zero shared moments would mean nothing if voice x had never
        // sounded, so its notes are counted in both passes.
        EXPECT_GT(drumNotes, 0) << "channel " << channel;
        // The std::string makes this a comparison of text. Comparing the two char pointers
        // directly would compare addresses.
        if (std::string(channel) == "10")
            EXPECT_GT(together, 10) << "the drum-channel voice is ignored by harmony";
        else
            EXPECT_EQ(together, 0) << "harmonising voices keep out of each other's pitch class";
    }
}

// One delay in the document's terms and the same delay in composer ticks. At 60 ticks a beat and
// 60 beats a minute a second is 60 ticks, so 500 thousandths give 500 * 60 / 1000 = 30.
struct FollowCase
{
    const char* unit;
    const char* delay;
    int64_t ticks;
};

// A Follows voice composes one note (or rest) for each note of its leader, at the
// leader's note time plus its delay.
TEST(VoiceFollows, OneNotePerLeaderNoteAtTheDelay)
{
    const FollowCase cases[] = {
        {"Beats (60ths of a)", "30", 30},
        {"Seconds (thousandths of a)", "500", 30}, // half a beat at 60 bpm
        {"Full seconds", "1", 60},
    };
    for (const FollowCase& c : cases)
        for (uint32_t seed = 1; seed <= 8; ++seed)
        {
            VoiceTestDocument d;
            Gemvane_File_ObjectInstance* leader = d.FirstVoice();
            VoiceTestDocument::Set(leader, "Repeat Bar History", "100"); // keep the whole history
            Gemvane_File_ObjectInstance* follower = d.AddVoice("F");
            VoiceTestDocument::Set(follower, "Voice Type", "Follows");
            // Leaders are found by name, and "Default" is the name of the document's first voice.
            VoiceTestDocument::Set(follower, "Follow Named Voice", "Default");
            VoiceTestDocument::Set(follower, "Follow Delay Unit", c.unit);
            VoiceTestDocument::Set(follower, "Follow Delay", c.delay);
            d.Start(seed);
            d.Play(6);
            const std::vector<VoiceComposedNote> lead = VoiceTestDocument::History(VoiceTestDocument::RuntimeOf(leader));
            const std::vector<VoiceComposedNote> follow =
                VoiceTestDocument::History(VoiceTestDocument::RuntimeOf(follower));
            ASSERT_GT(lead.size(), 4u);
            // Has to stop the test when the sizes differ, because the loop below reads the
            // follower's history with the leader's index.
            ASSERT_EQ(follow.size(), lead.size()) << c.unit << " seed " << seed;
            for (size_t i = 0; i < lead.size(); ++i)
            {
                // With a delay of 30 a leader note at tick 120 must give a follower note at tick
                // 150. Duration and rest or sound are taken over unchanged; pitch is deliberately
                // left out of the comparison, as the follower chooses its own.
                EXPECT_EQ(follow[i].time, lead[i].time + c.ticks) << c.unit << " seed " << seed << " note " << i;
                EXPECT_EQ(follow[i].duration, lead[i].duration);
                EXPECT_EQ(follow[i].sounding, lead[i].sounding);
            }
        }
}

TEST(VoiceFollows, WithoutALeaderNothingIsComposed)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* follower = d.AddVoice("F");
    VoiceTestDocument::Set(follower, "Voice Type", "Follows");
    d.Start(1);
    const int channel = VoiceTestDocument::RuntimeOf(follower)->m_channel;
    // The document's first voice plays on as usual, so a note-on only counts against the follower
    // when its low status nibble is the follower's channel.
    for (const VoiceTestEvent& e : d.Play(4))
        EXPECT_FALSE((e.status & 0xF0) == 0x90 && (e.status & 0x0F) == channel);
    // Not even rests may be recorded here. That differs from a follower with a leader and a
    // percentage of 0, whose history fills up with rests.
    EXPECT_TRUE(VoiceTestDocument::History(VoiceTestDocument::RuntimeOf(follower)).empty());
}

TEST(VoiceFollows, PercentZeroNeverSounds)
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* follower = d.AddVoice("F");
    VoiceTestDocument::Set(follower, "Voice Type", "Follows");
    VoiceTestDocument::Set(follower, "Follow Named Voice", "Default");
    // The follower still answers each leader note, but every answer is a rest. The check for a
    // history with entries separates this from a follower that composed nothing.
    VoiceTestDocument::Set(follower, "Follow Percent", "0");
    d.Start(2);
    d.Play(4);
    const std::vector<VoiceComposedNote> notes = VoiceTestDocument::History(VoiceTestDocument::RuntimeOf(follower));
    ASSERT_FALSE(notes.empty());
    for (const VoiceComposedNote& n : notes)
        EXPECT_FALSE(n.sounding);
}

// Chord depth D plays D notes together: the main note and D - 1 chord slots.
TEST(VoiceChords, DepthDPlaysDNotes)
{
    for (const char* depth : {"1", "2", "3", "5", "500"})
        for (uint32_t seed = 1; seed <= 6; ++seed)
        {
            VoiceTestDocument d;
            // All three rules allow everything and the phrase gaps are 0, so no chord note can be
            // lost to a rest and the count depends on the depth alone.
            d.SetRule(kZnObjectScaleRule, "1 1 1 1 1 1 1 1 1 1 1 1");
            d.SetRule(kZnObjectHarmonyRule, "1 1 1 1 1 1 1 1 1 1 1 1");
            d.SetRule(kZnObjectFrequencyJumpRule, "1 1 1 1 1 1 1 1 1 1 1 1");
            Gemvane_File_ObjectInstance* v = d.FirstVoice();
            VoiceTestDocument::Set(v, "Chord Depth", depth);
            VoiceTestDocument::Set(v, "Phrase Gaps", "0");
            VoiceTestDocument::Set(v, "Phrase Gaps Range", "0");
            d.Start(seed);
            // Note-ons are grouped by their exact time, so a chord note that came even one pulse
            // late would form a group of its own and fail the count.
            std::map<int64_t, int> onsAt;
            for (const VoiceTestEvent& e : d.Play(3))
                if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
                    ++onsAt[e.time];
            // A depth of 500 is cut to kZnMaxChordDepth; the others are taken as written, so "3"
            // expects three note-ons at each time.
            const int want = std::string(depth) == "500" ? kZnMaxChordDepth : std::atoi(depth);
            ASSERT_FALSE(onsAt.empty());
            for (const auto& group : onsAt)
                EXPECT_EQ(group.second, want) << "depth " << depth << " seed " << seed << " at " << group.first;
            // Slots are numbered from 0, so kZnVoiceSlots - 1 is the last valid index. The bound
            // matters most for the depth of 500.
            EXPECT_LE(VoiceTestDocument::RuntimeOf(v)->m_highestChordSlot, kZnVoiceSlots - 1);
        }
}

// No note leaves 0..127 whatever the document asks for, and a range reaching past 127
// folds back by octaves (never wraps into the low notes).
TEST(VoicePitchBounds, DocumentValuesNeverLeaveTheMidiRange)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> values;
        int lowest; // every note-on at or above this
    };
    // In the first row the range reaches up to 200. Folding by octaves takes 128 to 116 and 200 to
    // 116, both still at or above 100, whereas wrapping at 128 would turn 128 into 0. Rows with a
    // lowest value of 0 rely on the history check further down.
    const Case cases[] = {
        {{{"Pitch", "100"}, {"Pitch Range", "100"}}, 100},
        {{{"Pitch", "127"}, {"Pitch Range", "127"}, {"Chord Depth", "4"}, {"Chord Strategy", "Semitone Shift"},
          {"Chord Shift/Interval", "60"}, {"Chord Pitch Offset", "60"}},
         0},
        {{{"Pitch", "0"}, {"Pitch Range", "0"}, {"Chord Depth", "3"}, {"Chord Strategy", "Semitone Shift"},
          {"Chord Shift/Interval", "-60"}, {"Chord Shift/Interval Range", "-60"}},
         0},
        {{{"Pitch", "5"}, {"Pitch Range", "3"}, {"Chord Depth", "3"},
          {"Chord Strategy", "Interval Within Scale Rule"}, {"Chord Shift/Interval", "-40"}},
         0},
        {{{"Pitch", "300"}, {"Pitch Range", "-40"}}, 100},
    };
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 8; ++seed)
        {
            VoiceTestDocument d;
            Gemvane_File_ObjectInstance* v = d.FirstVoice();
            for (const auto& value : c.values)
                VoiceTestDocument::Set(v, value.first, value.second);
            d.Start(seed);
            int notes = 0;
            for (const VoiceTestEvent& e : d.Play(3))
                if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
                {
                    ++notes;
                    EXPECT_GE(e.data1, c.lowest) << c.values[0].second << " seed " << seed;
                }
            EXPECT_GT(notes, 0);
            // The composed pitches are checked as well as the MIDI bytes, since the loop above
            // tests no upper limit. Rests are included, so their stored pitch must also stay
            // within 0..127.
            for (const VoiceComposedNote& n : VoiceTestDocument::History(VoiceTestDocument::RuntimeOf(v)))
            {
                EXPECT_GE(n.pitch, 0);
                EXPECT_LE(n.pitch, 127);
            }
        }
}

} // namespace

}  // namespace voice_rules_test
