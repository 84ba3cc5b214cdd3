// Edits while the document plays, as the editor makes them (undoable setters, between
// two blocks): with a fixed seed the piece must give the stored events, so an edit
// reaches the piece at the same block and draws what it always drew. The edits are
// made before the lock the render takes: a pattern is parsed outside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "StoredEvents.h"
#include "VoiceTestSupport.h"

namespace {

uint32_t g_seeds = 0;
uint32_t CountedSeed(const void*) { return 2654435761u * ++g_seeds; }

// A seeded self-seed hook for the generators of patterns and nodes, removed after.
class SeedHook
{
public:
    explicit SeedHook(KxRandomSelfSeedHook hook)
    {
        g_seeds = 0;
        KxRandomSetSelfSeedHook(hook);
    }
    ~SeedHook() { KxRandomSetSelfSeedHook(nullptr); }
};

std::string LongPattern(int notes)
{
    std::string text = "<100 B";
    for (int i = 0; i < notes; ++i)
        text += i % 3 ? " 30 2" : " 30.80-40 5";
    return text + ">";
}

std::string PlayWithEdits()
{
    ZnEngineRandom(); // made (and self-seeded) before the count starts
    SeedHook hook(CountedSeed);
    ZnValueChoiceSeed(7);
    VoiceTestDocument d;
    d.SetPiece("Tempo Range", "10");
    d.SetPiece("Piece Roots", "C D E F G A");
    Gemvane_File_ObjectInstance* lead = d.FirstVoice();
    VoiceTestDocument::Set(lead, "Chord Depth", "2");
    VoiceTestDocument::Set(lead, "Pitch", "48");
    Gemvane_File_ObjectInstance* fixed = d.AddVoice("Fixed");
    VoiceTestDocument::Set(fixed, "Voice Type", "Fixed Pattern");
    VoiceTestDocument::Set(fixed, "Patterns", "<100 B 60 1 60 3 60 5 60 3>");
    VoiceTestDocument::Set(fixed, "Mutate No. Bars", "1");
    VoiceTestDocument::Set(fixed, "Mutation factor", "300");
    Gemvane_File_ObjectInstance* echo = d.AddVoice("Echo");
    VoiceTestDocument::Set(echo, "Voice Type", "Follows");
    VoiceTestDocument::Set(echo, "Follow Named Voice", "Default");
    VoiceTestDocument::Set(echo, "Follow Delay Unit", "Beats (60ths of a)");
    VoiceTestDocument::Set(echo, "Follow Delay", "30");
    Gemvane_File_ObjectInstance* piece = d.First(kZnObjectPiece);
    Gemvane_File& doc = d.doc;
    const auto edit = [&doc](Gemvane_File_ObjectInstance* instance, const char* name, const std::string& text) {
        doc.SetParameterValueWithUndo(instance->GetParameterInstanceByName(name), text.c_str(), 0);
    };

    d.Start(4242);
    std::ostringstream out;
    const auto play = [&](int bars) {
        for (const VoiceTestEvent& e : d.Play(bars))
            out << e.time << ' ' << e.status << ' ' << e.data1 << ' ' << e.data2 << '\n';
    };
    play(2);
    edit(fixed, "Patterns", LongPattern(300)); // taken up at the next bar, mutated from then on
    edit(piece, "Piece Roots", "E A");         // a draw between the two roots
    edit(piece, "Tempo", "90");                // a draw of the tempo range
    play(2);
    edit(fixed, "Patterns", "<60 R 60 -60 30 30><40 F55 120 2 120 -1>");
    edit(lead, "Meter", "3:4");
    edit(lead, "Patch", "D036");
    edit(lead, "Volume", "0-50%=100 50-100%=60");
    doc.SetEnvelopePointWithUndo(lead->GetParameterInstanceByName("Volume"), 75, 20.0);
    edit(d.First(kZnObjectHarmonyRule), "Value", ".127 0 0 .1 0 0 0 .127 0 0 0 0");
    doc.SetRuleElementWithUndo(d.First(kZnObjectScaleRule)->GetParameterInstanceByName("Value"), 1, 1.0);
    play(2);
    edit(echo, "Follow Named Voice", "Fixed");
    edit(lead, "Rhythm Rules", "?");   // a random pick among the rhythm rules
    edit(fixed, "MIDI Channel", "5");
    edit(lead, "Voice Type", "Ambient");
    edit(echo, "Mute", "Yes");
    play(2);
    doc.Undo();                        // the mute back off
    edit(fixed, "Patterns", "<100 B 60 1 60 3 60 5 60 3>");
    play(2);
    return out.str();
}

TEST(EditWhilePlaying, EditsBetweenBlocksComposeTheStoredEvents)
{
    const std::string composed = PlayWithEdits();
    EXPECT_EQ(composed, PlayWithEdits()) << "one seed, one piece";

    ExpectStoredEvents(composed, "edit_while_playing_events.txt", "an edit while playing changed the music");
}

// The document's own lock, counting how deep the calling thread holds it.
class CountingLock : public IGemvaneDocumentLock
{
public:
    void Lock() override
    {
        m_mutex.Lock();
        ++t_depth;
    }
    void Unlock() override
    {
        --t_depth;
        m_mutex.Unlock();
    }
    static thread_local int t_depth;

private:
    KxMutex m_mutex;
};
thread_local int CountingLock::t_depth = 0;

int g_seedsTaken = 0;
int g_seedsUnderLock = 0;
uint32_t SeedNotingTheLock(const void*)
{
    ++g_seedsTaken;
    if (CountingLock::t_depth > 0)
        ++g_seedsUnderLock;
    return 1;
}

TEST(EditWhilePlaying, APatternIsParsedBeforeTheLockIsTaken)
{
    CountingLock lock;
    VoiceTestDocument d;
    d.doc.SetLock(&lock);
    Gemvane_File_ObjectInstance* fixed = d.FirstVoice();
    VoiceTestDocument::Set(fixed, "Voice Type", "Fixed Pattern");
    d.Start(1);
    d.Play(1);
    {
        // Every node a parse makes seeds its own generator.
        SeedHook hook(SeedNotingTheLock);
        g_seedsTaken = g_seedsUnderLock = 0;
        ASSERT_TRUE(d.doc.SetParameterValueWithUndo(fixed->GetParameterInstanceByName("Patterns"),
                                                     LongPattern(2000).c_str(), 0));
        EXPECT_GT(g_seedsTaken, 2000) << "the pattern was parsed";
        EXPECT_EQ(g_seedsUnderLock, 0) << "the pattern was parsed under the lock the render takes";
    }
    // Taken up at the next bar all the same.
    EXPECT_FALSE(d.Play(2).empty());
    d.Stop();
    d.doc.SetLock(nullptr);
}

} // namespace
