/*
 * Checks how a document's piece and rule values arrive in the objects the composer plays from.
 * Most tests write parameter values as text, start the document, and read the Piece or BaseRule
 * back from the composer. One changes a value during play instead. The FindRule tests set up a
 * known order of harmony rules and check both the lookup by name and the random choice made for an
 * unknown name.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"
#include "composer/runtime/BaseRule.h"
#include "RuntimeTestDocument.h"

namespace {

class PieceTest : public ::testing::Test
{
protected:
    // Seeding the engine's random source makes the draws the same on each run.
    void SetUp() override { ZnEngineRandom().SetSeed(4242); }
    RuntimeTestDocument d;
};

TEST_F(PieceTest, SettersFillThePiece)
{
    d.Steady("90", "7:8", "12", "Bars");
    // Single values are set after Steady, because Steady writes some of the same parameters; a gap
    // set earlier in 17 would be back at 0.
    d.SetPiece(19, "F#");
    d.SetPiece(73, "yes");
    d.SetPiece(17, "2");
    Composer* composer = d.Start();
    ASSERT_NE(composer, nullptr);
    Piece* piece = composer->GetPiece();
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetRuntimeKind(), 1);
    EXPECT_DOUBLE_EQ(piece->GetTempo(), 90.0);
    // 90 * 960 = 86400.
    EXPECT_EQ(piece->GetTempoPerMinute(), 90 * 960);
    EXPECT_EQ(piece->GetMeter().barLength, 140);
    // F# is six semitones above 60.
    EXPECT_EQ(piece->GetRoot(), 66);
    EXPECT_TRUE(piece->m_tempoChange);
    EXPECT_TRUE(piece->m_lengthInBars);
    EXPECT_EQ(piece->m_length, 12);
    EXPECT_EQ(piece->m_gap, 2);
    ASSERT_NE(piece->m_tempoEnvelope, nullptr);
}

// Zero, negative and unreadable tempos all end up as 1, which keeps the tempo per minute and the
// length of the piece above zero.
TEST_F(PieceTest, TempoStaysAtLeastOne)
{
    for (const char* tempo : {"0", "-40", "abc"}) {
        d.Steady(tempo, "4:4", "1", "Bars");
        Composer* composer = d.Start();
        EXPECT_DOUBLE_EQ(composer->GetPiece()->GetTempo(), 1.0) << tempo;
        EXPECT_GE(composer->GetTempoPerMinute(), 1) << tempo;
        EXPECT_GT(composer->GetPieceEndMs(), 0) << tempo;
        d.Stop();
    }
}

TEST_F(PieceTest, TempoRangeDrawsWithinRange)
{
    d.Steady("100", "4:4", "1", "Bars");
    // Steady sets this range to 0, so it is widened afterwards. A tempo of 100 with a range of 20
    // has to stay within 100 to 120, both ends included.
    d.SetPiece(11, "20");
    for (int i = 0; i < 20; ++i) {
        Composer* composer = d.Start();
        const double tempo = composer->GetPiece()->GetTempo();
        EXPECT_GE(tempo, 100.0);
        EXPECT_LE(tempo, 120.0);
        d.Stop();
    }
}

TEST_F(PieceTest, DefaultRootsGiveOneOfTwelve)
{
    d.Steady("60", "4:4", "1", "Bars");
    for (int i = 0; i < 30; ++i) {
        Composer* composer = d.Start();
        // 56 to 67 are twelve neighbouring pitches, so each pitch class occurs once.
        EXPECT_GE(composer->GetPiece()->GetRoot(), 56);
        EXPECT_LE(composer->GetPiece()->GetRoot(), 67);
        d.Stop();
    }
    d.SetPiece(19, "");
    EXPECT_EQ(d.Start()->GetPiece()->GetRoot(), 60);
}

TEST_F(PieceTest, RulesHoldTheirWeightsAndKind)
{
    d.Set(d.First(kZnObjectScaleRule), 7, "2 1 0");
    Composer* composer = d.Start();
    BaseRule* scale = KxElementListGetAt(composer->GetRules(5), 0);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->GetRuntimeKind(), 0);
    EXPECT_EQ(scale->GetRuleType(), 5);
    EXPECT_EQ(scale->GetElementCount(), 12);
    // Weights are scaled so that the largest becomes 0x1000000: from "2 1 0", the 2 gives that
    // value, the 1 gives half of it, and 0 stays 0. Indexes outside the twelve elements weigh 0.
    EXPECT_EQ(scale->GetWeight(0), 0x1000000);
    EXPECT_EQ(scale->GetWeight(1), 0x800000);
    EXPECT_EQ(scale->GetWeight(2), 0);
    EXPECT_EQ(scale->GetWeight(12), 0);
    EXPECT_EQ(scale->GetWeight(-1), 0);
    BaseRule* rhythm = KxElementListGetAt(composer->GetRules(4), 0);
    ASSERT_NE(rhythm, nullptr);
    EXPECT_EQ(rhythm->GetElementCount(), 9);
}

// The rule pointer is fetched before the change and still shows the new weights, so no restart is
// needed. The value is set while the document is locked.
TEST_F(PieceTest, RuleValueChangesWhilePlayingReachTheRule)
{
    Composer* composer = d.Start();
    BaseRule* harmony = KxElementListGetAt(composer->GetRules(3), 0);
    d.doc.Lock();
    d.Set(d.First(kZnObjectHarmonyRule), 5, "0 1");
    d.doc.Unlock();
    EXPECT_EQ(harmony->GetWeight(0), 0);
    EXPECT_EQ(harmony->GetWeight(1), 0x1000000);
}

class FindRuleTest : public PieceTest
{
protected:
    void SetUp() override
    {
        PieceTest::SetUp();
        // The order of these calls matters. Clearing first leaves Calm, Bright, the live rule and
        // After, in that order, and After must come behind the live rule for the random choice
        // test. The composer starts last so that it plays with this list.
        d.doc.GetInstanceList(kZnObjectHarmonyRule)->Clear();
        d.Add(kZnObjectHarmonyRule, "Calm");
        d.Add(kZnObjectHarmonyRule, "Bright");
        d.doc.SetLiveHarmonyRule(true, "1");
        d.Add(kZnObjectHarmonyRule, "After");
        composer = d.Start();
    }
    const char* NameOf(BaseRule* rule) { return rule ? rule->GetInstance()->GetName() : "(none)"; }
    Composer* composer = nullptr;
};

TEST_F(FindRuleTest, NamesMatchIgnoringCase)
{
    EXPECT_STREQ(NameOf(composer->FindRule("calm", 3)), "Calm");
    EXPECT_STREQ(NameOf(composer->FindRule("BRIGHT", 3)), "Bright");
    EXPECT_STREQ(NameOf(composer->FindRule("After", 3)), "After");
    EXPECT_STREQ(NameOf(composer->FindRule(kGemvaneLiveRuleName, 3)), kGemvaneLiveRuleName);
}

TEST_F(FindRuleTest, UnknownNamePicksARuleBeforeTheLiveRule)
{
    for (int i = 0; i < 40; ++i) {
        KxRandom shadow;
        // The shadow takes over the state before FindRule draws, so it predicts the same number.
        // NextBelow(2) covers Calm and Bright only; the live rule and After are never candidates.
        shadow.SetSeed(ZnEngineRandom().GetState());
        const uint32_t k = shadow.NextBelow(2);
        BaseRule* rule = composer->FindRule("?", 3);
        ASSERT_NE(rule, nullptr);
        EXPECT_STREQ(NameOf(rule), k == 0 ? "Calm" : "Bright");
    }
}

TEST_F(FindRuleTest, OtherKindsAndEmptyLists)
{
    EXPECT_EQ(composer->FindRule("Calm", 7), nullptr);
    EXPECT_EQ(composer->FindRule("Calm", 1), nullptr);
    // Kind 2 has only its Default rule.
    EXPECT_STREQ(NameOf(composer->FindRule("nothing", 2)), "Default");
}

TEST(FindRuleEmpty, NoRulesOfAKindGiveNone)
{
    RuntimeTestDocument d;
    // The list is emptied before Start, so the piece also finds no rule of this kind.
    d.doc.GetInstanceList(kZnObjectFrequencyJumpRule)->Clear();
    Composer* composer = d.Start();
    EXPECT_EQ(composer->FindRule("?", 2), nullptr);
    EXPECT_EQ(composer->GetPiece()->m_nextNoteRule, nullptr);
}

} // namespace
