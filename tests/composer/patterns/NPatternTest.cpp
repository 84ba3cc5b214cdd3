/*
 * Tests patterns written as groups in angle brackets, from their text to the notes a voice plays.
 * Parse turns a group into a rhythm or sequence sub-pattern with a list of nodes;
 * SelectNextSubPattern picks a rhythm, through a usable sequence or else by weight, and NextNode
 * walks its nodes. ReplaceNode writes composed notes back into the sub-pattern being walked.
 * Selecting has to come before walking, and a new Parse drops the earlier state. Where chance
 * matters, the tests seed the pattern's own generator after parsing. The last part plays whole
 * bars through a started document.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composer/document/GemvanePatternCount.h"
#include "composer/patterns/NPattern.h"

namespace {

std::vector<int> Durations(SubPattern* sub)
{
    std::vector<int> out;
    for (SubPatternNode* n = sub->nodes.First(); n; n = sub->nodes.After(n))
        out.push_back(n->first.number);
    return out;
}

// The index counts from 0, while sequence nodes name rhythms from 1. It is -1 while nothing is
// chosen.
int RhythmIndex(NPattern& p)
{
    for (int i = 0; i < p.GetRhythmSubPatternCount(); ++i)
        if (p.GetRhythmSubPattern(i) == p.GetCurrentSubPattern())
            return i;
    return -1;
}

// ---- value tokens

struct ValueCase
{
    const char* token;
    // A token has the form number-range.amount-range, with the parts after the number optional:
    // "1-2.3-4" gives 1, 2, 3 and 4.
    int number, numberRange, amount, amountRange;
};

class SubPatternValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SubPatternValueTest, ReadsTheFourNumbers)
{
    const ValueCase& c = GetParam();
    SubPatternValue v;
    v.Parse(c.token, static_cast<int32_t>(std::string(c.token).size()));
    EXPECT_EQ(v.number, c.number);
    EXPECT_EQ(v.numberRange, c.numberRange);
    EXPECT_EQ(v.amount, c.amount);
    EXPECT_EQ(v.amountRange, c.amountRange);
}

// The amount stays 100 when there is no "."; "1." has an empty amount and reads 0. A number too
// large for 32 bits saturates, and the range next to INT32_MIN is INT32_MAX because the magnitude
// does not fit.
INSTANTIATE_TEST_SUITE_P(Tokens, SubPatternValueTest,
                         ::testing::Values(ValueCase{"60", 60, 0, 100, 0},
                                           // The sign is the first "-": the range is the magnitude.
                                           ValueCase{"-120", -120, 120, 100, 0},
                                           ValueCase{"1-1.2", 1, 1, 2, 0}, ValueCase{"1.1", 1, 0, 1, 0},
                                           ValueCase{"60.80-20", 60, 0, 80, 20},
                                           ValueCase{"1-2.3-4", 1, 2, 3, 4},
                                           // A "-" after the "." is no number range.
                                           ValueCase{"5.-3", 5, 0, -3, 3}, ValueCase{"abc", 0, 0, 100, 0},
                                           ValueCase{"", 0, 0, 100, 0}, ValueCase{"1.", 1, 0, 0, 0},
                                           ValueCase{"99999999999", INT32_MAX, 0, 100, 0},
                                           ValueCase{"-99999999999", INT32_MIN, INT32_MAX, 100, 0}));

// ---- whole texts

struct ParseCase
{
    const char* text;
    // What Parse returns. It does not follow from the counts: "<-5 R 60>" is refused but still
    // holds its one rhythm.
    bool valid;
    int rhythm;
    int sequence;
};

class NPatternParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(NPatternParseTest, ValidityAndCounts)
{
    const ParseCase& c = GetParam();
    NPattern p;
    EXPECT_EQ(p.Parse(c.text), c.valid) << c.text;
    EXPECT_EQ(p.GetRhythmSubPatternCount(), c.rhythm) << c.text;
    EXPECT_EQ(p.GetSequenceSubPatternCount(), c.sequence) << c.text;
    EXPECT_EQ(p.GetSubPatternCount(), c.rhythm + c.sequence);
    // The document's pattern bound counts what the parse made, without parsing.
    int64_t made = p.GetSubPatternCount();
    // Each sub-pattern counts as one and so does each node: "<100 B 240 0>" makes 1 + 1 = 2, as
    // mode B takes two tokens per node.
    for (int i = 0; i < c.rhythm; ++i)
        made += p.GetRhythmSubPattern(i)->nodes.Count();
    for (int i = 0; i < c.sequence; ++i)
        made += p.GetSequenceSubPattern(i)->nodes.Count();
    // This holds for refused texts as well, so the count has to match the parser in the groups it
    // drops and the tokens it pairs.
    EXPECT_EQ(GemvanePatternElementCount(c.text), made) << c.text;
}

// A text is valid when at least one rhythm is left and no kept weight is negative; a weight of 0
// is allowed. A group with an unknown mode is dropped without making the others invalid.
INSTANTIATE_TEST_SUITE_P(
    Texts, NPatternParseTest,
    ::testing::Values(ParseCase{"<100 B 240 0>", true, 1, 0}, ParseCase{"", false, 0, 0},
                      ParseCase{"no group at all", false, 0, 0}, ParseCase{"<100 R 60", false, 0, 0},
                      ParseCase{"100 R 60>", false, 0, 0}, ParseCase{"<>", false, 0, 0},
                      ParseCase{"<100>", false, 0, 0},                   // head alone
                      ParseCase{"<100 X 60>", false, 0, 0},              // unknown mode
                      ParseCase{"<100 X 60><100 R 60>", true, 1, 0},     // the bad group is gone
                      ParseCase{"<100 R>", true, 1, 0},                  // no nodes is fine
                      ParseCase{"<S100 R 1.1 2.1>", false, 0, 1},        // a sequence needs rhythm
                      ParseCase{"<S100 B 1.1><100 R 60>", true, 1, 0},   // sequences take only R
                      ParseCase{"<S100.m R 1.1><100 R 60>", true, 1, 1}, // ".m" suffix read over
                      ParseCase{"<s5 r 1><100 r 60>", true, 1, 1},       // letters in either case
                      ParseCase{"<-5 R 60>", false, 1, 0},               // negative weight
                      ParseCase{"<S-5 R 1><100 R 60>", false, 1, 1},
                      ParseCase{"<0 R 60>", true, 1, 0},
                      ParseCase{"<100\tR 60>", false, 0, 0},             // a tab does not separate
                      ParseCase{"<100\tB R 60>", true, 1, 0},            // ... so "R" is the mode
                      ParseCase{"<<100 R 60>", true, 1, 0},              // head "<100": weight 0
                      ParseCase{"<100 R 60> text <50 r 30 30> >>", true, 2, 0},
                      ParseCase{"<100 F48 60 1 60 -1 60 3 60 -1>", true, 1, 0},
                      ParseCase{"<S100 R 1.1 2.0><100 R 60><100 R 30>", true, 2, 1},
                      ParseCase{"<100 R 60 >< 100 R 30>", true, 2, 0}, ParseCase{"<<<<>>>>", false, 0, 0},
                      ParseCase{"<   >", false, 0, 0},
                      ParseCase{"<100 B 60 1  60>", true, 1, 0},         // a last token without a partner
                      ParseCase{"<100 f 60 1 60 -1 30><S2 R 1 2.0  1-1.2>", true, 1, 1}));

TEST(NPatternParse, NodesOfTheModes)
{
    // The same pattern is parsed again for each mode, so a sub-pattern pointer is used only up to
    // the next Parse, which replaces what it points to.
    NPattern p;
    ASSERT_TRUE(p.Parse("<100 B 240 0>"));
    SubPattern* b = p.GetRhythmSubPattern(0);
    EXPECT_EQ(b->mode, SubPattern::kModeB);
    EXPECT_EQ(b->kind, SubPattern::kRhythm);
    EXPECT_EQ(b->weight, 100);
    ASSERT_EQ(b->nodes.Count(), 1);
    SubPatternNode* n = b->nodes.At(0);
    EXPECT_EQ(n->first.number, 240);
    // In mode B the second number decides: 0 is a rest, so this node is a silence of 240 ticks.
    EXPECT_EQ(n->second.number, 0);
    EXPECT_FALSE(n->IsSounding());

    // Mode R: a negative token is a rest of its magnitude.
    ASSERT_TRUE(p.Parse("<100 R -120 60>"));
    SubPattern* r = p.GetRhythmSubPattern(0);
    EXPECT_EQ(Durations(r), (std::vector<int>{120, 60}));
    EXPECT_FALSE(r->nodes.At(0)->IsSounding());
    EXPECT_TRUE(r->nodes.At(1)->IsSounding());

    // Mode B: the pair -120, 3 sounds with its duration as written.
    ASSERT_TRUE(p.Parse("<100 B -120 3 60>"));
    SubPattern* b2 = p.GetRhythmSubPattern(0);
    ASSERT_EQ(b2->nodes.Count(), 2);
    SubPatternNode* pair = b2->nodes.At(0);
    EXPECT_TRUE(pair->IsSounding());
    // Unlike in mode R, the sign stays in the number, and sounding follows from the 3. Code that
    // reads durations in mode B can meet a negative one.
    EXPECT_EQ(pair->first.number, -120);
    EXPECT_EQ(pair->second.number, 3);
    // A last token without partner: second value all 0, still sounding.
    SubPatternNode* lone = b2->nodes.At(1);
    EXPECT_TRUE(lone->IsSounding());
    EXPECT_EQ(lone->second.number, 0);
    // With no token to read, the amount is 0 and not the 100 of a token without a ".".
    EXPECT_EQ(lone->second.amount, 0);

    // Mode F: base note after the letter; offsets of 0 or less are rests.
    ASSERT_TRUE(p.Parse("<100 F48 60 1 60 -1>"));
    SubPattern* f = p.GetRhythmSubPattern(0);
    EXPECT_EQ(f->mode, SubPattern::kModeF);
    EXPECT_EQ(f->baseNote, 48);
    EXPECT_TRUE(f->nodes.At(0)->IsSounding());
    EXPECT_FALSE(f->nodes.At(1)->IsSounding());

    // Sequence: head weight after the S; the node's first value names the sub-pattern.
    ASSERT_TRUE(p.Parse("<S7 R 1-2.3-4><100 R 60>"));
    // Sequences are numbered apart from rhythms, so this is index 0 of its own list. The rhythm in
    // the text is there because a sequence alone is not valid.
    SubPattern* s = p.GetSequenceSubPattern(0);
    EXPECT_EQ(s->weight, 7);
    EXPECT_EQ(s->mode, SubPattern::kModeSequence);
    SubPatternNode* sn = s->nodes.At(0);
    EXPECT_EQ(sn->first.number, 1);
    EXPECT_EQ(sn->first.numberRange, 2);
    EXPECT_EQ(sn->first.amount, 3);
    EXPECT_EQ(sn->first.amountRange, 4);
}

TEST(NPatternParse, ReparseReplacesEverythingAndTextsAreTrimmed)
{
    NPattern p;
    ASSERT_TRUE(p.Parse("<S1 R 1.1><100 R 60><50 R 30>"));
    // Leaves a chosen sub-pattern and a taken node behind, so that the next Parse has state to
    // clear.
    p.SelectNextSubPattern();
    p.NextNode();
    EXPECT_TRUE(p.HasTakenNode());
    ASSERT_TRUE(p.Parse("  <  100   R   60   60 >  "));
    EXPECT_FALSE(p.HasTakenNode());
    // The chosen sub-pattern came from the old text, so a pointer kept here would refer to
    // something already replaced.
    EXPECT_EQ(p.GetCurrentSubPattern(), nullptr);
    EXPECT_EQ(p.GetSubPatternCount(), 1);
    KxString text("kept");
    ASSERT_TRUE(p.GetRhythmSubPatternText(0, text));
    EXPECT_STREQ(text.GetText(), "<100   R   60   60>");
    EXPECT_EQ(Durations(p.GetRhythmSubPattern(0)), (std::vector<int>{60, 60}));

    KxString untouched("kept");
    // A bad index gives false and leaves the string alone, so a caller has to check the result
    // before using the text.
    EXPECT_FALSE(p.GetRhythmSubPatternText(1, untouched));
    EXPECT_FALSE(p.GetRhythmSubPatternText(-1, untouched));
    EXPECT_FALSE(p.GetSequenceSubPatternText(0, untouched));
    EXPECT_STREQ(untouched.GetText(), "kept");
}

// ---- choosing and walking

TEST(NPatternPlay, WithoutRhythmNothingIsChosen)
{
    NPattern p;
    EXPECT_FALSE(p.Parse("<S100 R 1.1>"));
    // The sequence was kept although the text was refused, but there is no rhythm it could name. 0
    // means that no mode was chosen.
    EXPECT_EQ(p.SelectNextSubPattern(), 0);
    EXPECT_EQ(p.NextNode(), nullptr);
    EXPECT_FALSE(p.HasTakenNode());
    EXPECT_EQ(p.GetCurrentMode(), 0);
    EXPECT_EQ(p.GetBaseNote(), 60);
}

TEST(NPatternPlay, NodesInOrderThenNone)
{
    NPattern p;
    ASSERT_TRUE(p.Parse("<100 F50 60 1 30 2>"));
    // Returns the mode of the chosen sub-pattern and puts the walk in front of its first node, so
    // no node is taken yet.
    EXPECT_EQ(p.SelectNextSubPattern(), SubPattern::kModeF);
    EXPECT_FALSE(p.HasTakenNode());
    EXPECT_EQ(p.GetBaseNote(), 50);
    SubPatternNode* a = p.NextNode();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(p.HasTakenNode());
    EXPECT_EQ(a->first.number, 60);
    EXPECT_EQ(p.NextNode()->first.number, 30);
    // A finished walk does not start over by itself; the caller has to select again.
    EXPECT_EQ(p.NextNode(), nullptr);
    // Choosing again rewinds and clears node taken.
    p.SelectNextSubPattern();
    EXPECT_FALSE(p.HasTakenNode());
    EXPECT_EQ(p.NextNode(), a);
}

TEST(NPatternPlay, EmptySubPatternEndsAtOnce)
{
    NPattern p;
    ASSERT_TRUE(p.Parse("<100 R>"));
    // A mode other than 0 does not promise a node, so even the first NextNode result can be null.
    EXPECT_EQ(p.SelectNextSubPattern(), SubPattern::kModeR);
    EXPECT_EQ(p.NextNode(), nullptr);
}

struct SequenceCase
{
    const char* text;
    std::vector<int> order; // rhythm index chosen by each SelectNextSubPattern
};

class NPatternSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

// Three seeds must give the same order, which shows that chance plays no part when one sequence is
// usable and its ranges leave no choice.
TEST_P(NPatternSequenceTest, PlaysNodesInOrderAndTimes)
{
    const SequenceCase& c = GetParam();
    for (uint32_t seed : {1u, 77u, 123456u}) {
        NPattern p;
        p.Parse(c.text);
        p.GetRandom().SetSeed(seed);
        std::vector<int> got;
        for (size_t i = 0; i < c.order.size(); ++i) {
            p.SelectNextSubPattern();
            got.push_back(RhythmIndex(p));
        }
        EXPECT_EQ(got, c.order) << c.text << " seed " << seed;
    }
}

// In a node the number names a rhythm, counted from 1, and the amount says how often it plays,
// with 0 for no end. The expected indices count from 0, so "2.1 1.1" gives 1, 0, 1, 0.
INSTANTIATE_TEST_SUITE_P(
    Sequences, NPatternSequenceTest,
    ::testing::Values(
        // 1 once, then 2 for good.
        SequenceCase{"<S100 R 1.1 2.0><100 R 60><100 R 30>", {0, 1, 1, 1, 1, 1}},
        // 1 twice, 2 once, then the sequence starts again.
        SequenceCase{"<S100 R 1.2 2.1><100 R 60><100 R 30>", {0, 0, 1, 0, 0, 1, 0}},
        // A range of 1 draws below 1: always sub-pattern 1, twice per node.
        SequenceCase{"<S100 R 1-1.2 1-1.2><100 R 60><100 R 30>", {0, 0, 0, 0, 0, 0}},
        // No plays wanted beyond the first: each node plays once.
        SequenceCase{"<S100 R 2.1 1.1><100 R 60><100 R 30>", {1, 0, 1, 0}},
        // Only sequence sub-patterns with nodes are candidates.
        SequenceCase{"<S100 R><S1 R 2.1><100 R 60><100 R 30>", {1, 1, 1}}));

TEST(NPatternPlay, SequenceRangeNamesOneOfTwo)
{
    NPattern p;
    // 1-2 means 1 plus a draw below 2, so positions 1 and 2 can come up but 3 cannot.
    ASSERT_TRUE(p.Parse("<S100 R 1-2.1><100 R 60><100 R 30><100 R 15>"));
    p.GetRandom().SetSeed(99);
    int seen[3] = {};
    for (int i = 0; i < 400; ++i) {
        p.SelectNextSubPattern();
        const int index = RhythmIndex(p);
        ASSERT_GE(index, 0);
        ++seen[index];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_EQ(seen[2], 0);
}

TEST(NPatternPlay, OutOfRangeSequencePositionFallsBackToChance)
{
    NPattern p;
    // Position 9 does not exist with one rhythm, so the choice by weight takes over and finds the
    // only candidate.
    ASSERT_TRUE(p.Parse("<S100 R 9.2><100 R 60>"));
    p.GetRandom().SetSeed(5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.SelectNextSubPattern(), SubPattern::kModeR);
        EXPECT_EQ(RhythmIndex(p), 0);
    }
}

TEST(NPatternPlay, WeightZeroStillWinsOnADrawOfZero)
{
    // r <= weight: a draw of 0 picks the first candidate even at weight 0.
    auto firstDraw = [](uint32_t seed) {
        // Repeats the pattern's first draw: the weights 0 and 100 add up to 100, so it lies in 0
        // to 99.
        KxRandom r;
        r.SetSeed(seed);
        return r.NextBelow(100);
    };
    // Searching for the seeds keeps the test independent of the numbers the generator produces. A
    // draw of 0 takes the first sub-pattern; any other draw is above its weight and goes on to the
    // second.
    uint32_t zeroSeed = 1, otherSeed = 1;
    while (firstDraw(zeroSeed) != 0)
        ++zeroSeed;
    while (firstDraw(otherSeed) == 0)
        ++otherSeed;
    for (auto [seed, expected] : {std::pair<uint32_t, int>{zeroSeed, 0}, {otherSeed, 1}}) {
        NPattern p;
        ASSERT_TRUE(p.Parse("<0 R 60><100 R 30>"));
        p.GetRandom().SetSeed(seed);
        p.SelectNextSubPattern();
        EXPECT_EQ(RhythmIndex(p), expected) << seed;
    }
}

TEST(NPatternPlay, WeightedChoiceFollowsTheWeights)
{
    NPattern p;
    ASSERT_TRUE(p.Parse("<30 R 60><70 R 30>"));
    p.GetRandom().SetSeed(2024);
    int first = 0;
    // At 31 % the standard deviation over 10000 rounds is about 0.005, so the tolerance of 0.02 is
    // some four times that.
    const int rounds = 10000;
    for (int i = 0; i < rounds; ++i) {
        p.SelectNextSubPattern();
        first += RhythmIndex(p) == 0;
    }
    // r in 0..99, the first wins for r <= 30: 31 %.
    EXPECT_NEAR(first / static_cast<double>(rounds), 0.31, 0.02);
}

TEST(NPatternPlay, SameSeedSameChoices)
{
    // Two sequences compete by weight, and their nodes have ranges for the position and for the
    // number of plays, so several kinds of draw shape the order. 3-2 names rhythm 3 or 4.
    const char* text = "<S10 R 1.1-2 2.2><S20 R 3-2.1><10 R 60><20 R 30><30 R 15><40 R 5>";
    std::vector<int> runs[2];
    for (auto& run : runs) {
        // Each run needs a fresh pattern, since the place in a sequence would carry over from the
        // run before.
        NPattern p;
        ASSERT_TRUE(p.Parse(text));
        p.GetRandom().SetSeed(31337);
        for (int i = 0; i < 200; ++i) {
            p.SelectNextSubPattern();
            run.push_back(RhythmIndex(p));
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// ---- velocity

TEST(NPatternNode, ScaleVelocity)
{
    // The percentage is 80 plus a draw below 20, so velocity 100 gives 80 to 99.
    SubPatternNode node;
    node.first.amount = 80;
    node.first.amountRange = 20;
    for (int i = 0; i < 200; ++i) {
        const int v = node.ScaleVelocity(100);
        EXPECT_GE(v, 80);
        EXPECT_LE(v, 99);
    }
    // The result is held between 1 and 127; in MIDI a note-on with velocity 0 would mean note-off.
    // 50 % of 3 is 1.5 and is cut to 1, and the last product needs more than 32 bits.
    struct
    {
        int amount;
        int v;
        int expected;
    } cases[] = {{100, 64, 64}, {200, 100, 127}, {0, 100, 1}, {50, 3, 1}, {-50, 100, 1}, {INT32_MAX, INT32_MAX, 127}};
    for (const auto& c : cases) {
        SubPatternNode n;
        n.first.amount = c.amount;
        EXPECT_EQ(n.ScaleVelocity(c.v), c.expected) << c.amount << " " << c.v;
    }
    SubPatternNode rest;
    rest.sounding = false;
    rest.first.amount = 0;
    // A rest keeps the velocity it is given; a sounding node with amount 0 would return 1.
    EXPECT_EQ(rest.ScaleVelocity(90), 90);
}

// ---- mutation write-back

struct ReplaceCase
{
    int nodeIndex;
    int64_t duration;
    std::vector<int> after;
    int nextDuration; // duration of the node NextNode gives afterwards; -1 none
};

class NPatternReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(NPatternReplaceTest, DurationsAfterWriteBack)
{
    const ReplaceCase& c = GetParam();
    NPattern p;
    ASSERT_TRUE(p.Parse("<100 R 60 50 40 30>"));
    p.SelectNextSubPattern();
    SubPatternNode* node = nullptr;
    for (int i = 0; i <= c.nodeIndex; ++i)
        node = p.NextNode();
    p.ReplaceNode(node, 64, c.duration, true, 0);
    EXPECT_EQ(Durations(p.GetCurrentSubPattern()), c.after);
    // The walk goes on in the changed list: after cutting 50 to 20 the next node is the new
    // remainder of 30, and after stretching it to 100 the 40 is gone and 20 of the last 30 is
    // left.
    SubPatternNode* next = p.NextNode();
    EXPECT_EQ(next ? next->first.number : -1, c.nextDuration);
}

// The pattern lasts 180 in all. A positive duration that fits into what follows keeps that sum, as
// in 60 + 100 + 20, while a stretch past the end makes it longer, as in 60 + 500.
INSTANTIATE_TEST_SUITE_P(Cases, NPatternReplaceTest,
                         ::testing::Values(ReplaceCase{1, 50, {60, 50, 40, 30}, 40},
                                           // Shorter: the remainder follows as a copy.
                                           ReplaceCase{1, 20, {60, 20, 30, 40, 30}, 30},
                                           // Longer: taken from the next node...
                                           ReplaceCase{1, 70, {60, 70, 20, 30}, 20},
                                           // ... which goes when it is used up exactly,
                                           ReplaceCase{1, 90, {60, 90, 30}, 30},
                                           // ... or with the next ones in turn.
                                           ReplaceCase{1, 100, {60, 100, 20}, 20},
                                           // Past the end the sub-pattern grows.
                                           ReplaceCase{1, 500, {60, 500}, -1}, ReplaceCase{3, 45, {60, 50, 40, 45}, -1},
                                           // A negative duration below the old one: abs for the node.
                                           ReplaceCase{0, -30, {30, 90, 50, 40, 30}, 90}));

TEST(NPatternReplace, ModeSetsPitchFields)
{
    NPattern p;
    ASSERT_TRUE(p.Parse("<100 B 60 1 60 2>"));
    p.SelectNextSubPattern();
    SubPatternNode* n = p.NextNode();
    // Mode B stores the last argument, the degree, and not the pitch 67. A note that does not
    // sound writes 0, which mode B reads as a rest.
    p.ReplaceNode(n, 67, 60, true, 5);
    EXPECT_EQ(n->second.number, 5);
    EXPECT_TRUE(n->IsSounding());
    p.ReplaceNode(n, 67, 60, false, 5);
    EXPECT_EQ(n->second.number, 0);
    EXPECT_FALSE(n->IsSounding());

    ASSERT_TRUE(p.Parse("<100 F48 60 1>"));
    p.SelectNextSubPattern();
    n = p.NextNode();
    p.ReplaceNode(n, -55, 60, true, 0);
    EXPECT_EQ(n->second.number, 7); // |pitch| - base

    ASSERT_TRUE(p.Parse("<100 R 60>"));
    p.SelectNextSubPattern();
    n = p.NextNode();
    // Mode R has no pitch to store, so 70 and 3 leave no trace and the sounding flag is what
    // changes.
    p.ReplaceNode(n, 70, 60, false, 3);
    EXPECT_FALSE(n->IsSounding());
    EXPECT_EQ(n->second.number, 0);
}

TEST(NPatternReplace, ForeignNodeOrNoCurrentChangesNothing)
{
    NPattern p;
    ASSERT_TRUE(p.Parse("<100 R 60 60>"));
    // ReplaceNode may change a node only if it belongs to the current sub-pattern; a node from
    // elsewhere or null must alter neither the list nor the node itself.
    SubPatternNode stranger;
    p.ReplaceNode(&stranger, 60, 10, true, 0); // no current sub-pattern
    p.SelectNextSubPattern();
    p.ReplaceNode(&stranger, 60, 10, true, 0);
    p.ReplaceNode(nullptr, 60, 10, true, 0);
    EXPECT_EQ(Durations(p.GetCurrentSubPattern()), (std::vector<int>{60, 60}));
    EXPECT_EQ(stranger.first.number, 0);
}

} // namespace

// ---- a Fixed Pattern voice playing its pattern

#include "base/KxMidiEventList.h"
#include "composer/core/ZnRandom.h"
#include "composer/runtime/Voice.h"
#include "tests/composer/runtime/RuntimeTestDocument.h"

namespace {

// Plays the document's first voice in the Fixed Pattern type. Parameters have to be set before
// PlayedPitches, which starts the document.
class FixedPatternVoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Seeds the engine's shared generator, so draws made while playing do not depend on the
        // tests run before.
        ZnEngineRandom().SetSeed(11);
        doc.Steady("60", "4:4", "100", "Bars"); // a bar: 3840 pulses
        voice = doc.First(kZnObjectVoice);
        Set("MIDI Channel", "1");
        Set("Voice Type", "Fixed Pattern");
    }
    void Set(const char* name, const char* value) { voice->GetParameterInstanceByName(name)->SetValue(value); }

    // Note-on pitches of the voice over the first bars.
    std::vector<int> PlayedPitches(int bars)
    {
        doc.Start();
        std::vector<int> pitches;
        // A bar is played in 8 steps of 480 pulses. Advance also gets the start of the bar, found
        // by rounding down: t = 4320 gives 3840.
        for (int64_t t = 0; t < bars * 3840; t += 480) {
            KxMidiEventList events;
            doc.playing->Advance((t / 3840) * 3840, t, t + 480, &events, false, false);
            kx_midi_event* chain = events.TakeEventsUntil(-1);
            // The mask drops the channel from the status byte. A note-on with velocity 0 is a
            // note-off in MIDI, so it is left out.
            for (kx_midi_event* e = chain; e; e = e->next)
                if ((e->message[0] & 0xF0) == 0x90 && e->message[2] != 0)
                    pitches.push_back(e->message[1]);
            KxMidiEventList::DeleteChain(chain);
        }
        return pitches;
    }

    RuntimeTestDocument doc;
    Gemvane_File_ObjectInstance* voice = nullptr;
};

TEST_F(FixedPatternVoiceTest, PlaysTheFixedNotesOfItsPattern)
{
    // Four nodes of 60 ticks fill a 4:4 bar of 240. The offsets add to the base note 60, giving
    // 61, 63 and 67 with the -1 as a rest, and the next bar starts over.
    Set("Patterns", "<100 F60 60 1 60 3 60 -1 60 7>");
    std::vector<int> pitches = PlayedPitches(2);
    // If fewer than six notes came, resize fills up with zeros and the comparison fails.
    pitches.resize(6); // the voice composes a little ahead
    EXPECT_EQ(pitches, (std::vector<int>{61, 63, 67, 61, 63, 67}));
}

TEST_F(FixedPatternVoiceTest, SequenceChoosesSubPatternsInOrder)
{
    // Sub-pattern 1 once, then sub-pattern 2 for good.
    Set("Patterns", "<S100 R 1.1 2.0><100 F40 240 1><100 F50 120 1 120 2>");
    // The first bar holds one note, 40 + 1, and the next two hold 51 and 52 each, which makes the
    // five compared.
    std::vector<int> pitches = PlayedPitches(3);
    pitches.resize(5);
    EXPECT_EQ(pitches, (std::vector<int>{41, 51, 52, 51, 52}));
}

TEST_F(FixedPatternVoiceTest, MutationWritesBackIntoThePlayingPattern)
{
    Set("Patterns", "<100 B 60 1 60 2 60 3 60 4>");
    Set("Mutation factor", "1000");
    Set("Mutate No. Bars", "1");
    // With rhythm mutation off, the write-back may change degrees but must leave the four
    // durations alone.
    Set("Mutation of Rhythm", "No");
    PlayedPitches(4);
    Voice* runtime = static_cast<Voice*>(voice->GetRuntimeObject());
    ASSERT_NE(runtime, nullptr);
    ASSERT_NE(runtime->m_pattern, nullptr);
    // The runtime voice has a parsed pattern of its own; mutation changes that one and not the
    // parameter text, as the last check shows.
    SubPattern* sub = runtime->m_pattern->GetRhythmSubPattern(0);
    ASSERT_NE(sub, nullptr);
    // Every node was rewritten from a composed note: the rhythm is kept, the degrees are
    // what the rules chose (a rest writes degree 0).
    EXPECT_EQ(Durations(sub), (std::vector<int>{60, 60, 60, 60}));
    std::vector<int> degrees;
    for (SubPatternNode* n = sub->nodes.First(); n; n = sub->nodes.After(n))
        degrees.push_back(n->IsSounding() ? n->second.number : 0);
    // The new degrees depend on chance and on the rules, so the test asks only that they differ;
    // the seed from SetUp keeps the draws repeatable.
    EXPECT_NE(degrees, (std::vector<int>{1, 2, 3, 4})) << "no mutation reached the pattern";
    // The document's text is the one the user wrote.
    EXPECT_STREQ(voice->GetParameterInstanceByName("Patterns")->GetValueText(), "<100 B 60 1 60 2 60 3 60 4>");
}

} // namespace
