// Edits while the document plays, as the editor makes them (undoable setters, between
// two blocks): with a fixed seed the piece must give the stored events, so an edit
// reaches the piece at the same block and draws what it always drew, whether made on
// the render's thread or handed to the render by another. The edits are made before
// the lock the render takes: a pattern is parsed outside it, and an edit handed to the
// render takes no lock at all.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "StoredEvents.h"
#include "VoiceTestSupport.h"
#include "base/KxString.h"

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

// Runs the edits on the calling thread, or on a thread of their own (the editor's,
// while the calling thread renders).
void EditOn(bool otherThread, const std::function<void()>& edits)
{
    if (!otherThread)
        return edits();
    std::thread editor(edits);
    editor.join();
}

std::string PlayWithEdits(bool handedOver)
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
    d.takeEdits = handedOver;
    std::ostringstream out;
    const auto play = [&](int bars) {
        for (const VoiceTestEvent& e : d.Play(bars))
            out << e.time << ' ' << e.status << ' ' << e.data1 << ' ' << e.data2 << '\n';
    };
    play(2);
    EditOn(handedOver, [&] {
        edit(fixed, "Patterns", LongPattern(300)); // taken up at the next bar, mutated from then on
        edit(piece, "Piece Roots", "E A");         // a draw between the two roots
        edit(piece, "Tempo", "90");                // a draw of the tempo range
    });
    play(2);
    EditOn(handedOver, [&] {
        edit(fixed, "Patterns", "<60 R 60 -60 30 30><40 F55 120 2 120 -1>");
        edit(lead, "Meter", "3:4");
        edit(lead, "Patch", "D036");
        edit(lead, "Volume", "0-50%=100 50-100%=60");
        doc.SetEnvelopePointWithUndo(lead->GetParameterInstanceByName("Volume"), 75, 20.0);
        edit(d.First(kZnObjectHarmonyRule), "Value", ".127 0 0 .1 0 0 0 .127 0 0 0 0");
        doc.SetRuleElementWithUndo(d.First(kZnObjectScaleRule)->GetParameterInstanceByName("Value"), 1, 1.0);
    });
    play(2);
    EditOn(handedOver, [&] {
        edit(echo, "Follow Named Voice", "Fixed");
        edit(lead, "Rhythm Rules", "?");   // a random pick among the rhythm rules
        edit(fixed, "MIDI Channel", "5");
        edit(lead, "Voice Type", "Ambient");
        edit(echo, "Mute", "Yes");
    });
    play(2);
    EditOn(handedOver, [&] {
        doc.Undo();                        // the mute back off
        edit(fixed, "Patterns", "<100 B 60 1 60 3 60 5 60 3>");
    });
    play(2);
    return out.str();
}

TEST(EditWhilePlaying, EditsBetweenBlocksComposeTheStoredEvents)
{
    const std::string composed = PlayWithEdits(false);
    EXPECT_EQ(composed, PlayWithEdits(false)) << "one seed, one piece";

    ExpectStoredEvents(composed, "edit_while_playing_events.txt", "an edit while playing changed the music");
}

TEST(EditWhilePlaying, EditsHandedToTheRenderComposeTheStoredEventsToo)
{
    ExpectStoredEvents(PlayWithEdits(true), "edit_while_playing_events.txt",
                       "an edit handed to the render played otherwise than one made between blocks");
}

// The document's own lock, counting how deep the calling thread holds it.
class CountingLock : public IGemvaneDocumentLock
{
public:
    void Lock() override
    {
        m_mutex.Lock();
        ++t_depth;
        ++t_taken;
    }
    void Unlock() override
    {
        --t_depth;
        m_mutex.Unlock();
    }
    static thread_local int t_depth;
    static thread_local int t_taken;  // every Lock of the thread

private:
    KxMutex m_mutex;
};
thread_local int CountingLock::t_depth = 0;
thread_local int CountingLock::t_taken = 0;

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

// A document whose render (this thread) takes its edits, edited from another thread.
struct HandedOverCase
{
    CountingLock lock;
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* fixed = nullptr;

    HandedOverCase()
    {
        d.doc.SetLock(&lock);
        fixed = d.FirstVoice();
        VoiceTestDocument::Set(fixed, "Voice Type", "Fixed Pattern");
        d.Start(1);
        d.takeEdits = true;
        d.Play(1);
    }
    ~HandedOverCase()
    {
        d.Stop();
        d.doc.SetLock(nullptr);
    }
    Gemvane_File_ParameterInstance* Value(const char* name) { return fixed->GetParameterInstanceByName(name); }
};

TEST(EditWhilePlaying, AnEditHandedToTheRenderTakesNoLockAndReadsAsSetAtOnce)
{
    HandedOverCase c;
    Gemvane_File_ParameterInstance* patterns = c.Value("Patterns");
    Gemvane_File_ParameterInstance* volume = c.Value("Volume");
    const std::string before = patterns->GetAppliedText();
    const double pointBefore = volume->GetEnvelopePoint(50);
    const std::string pattern = LongPattern(2000);
    int locks = -1;
    EditOn(true, [&] {
        CountingLock::t_taken = 0;
        ASSERT_TRUE(c.d.doc.SetParameterValueWithUndo(patterns, pattern.c_str(), 0));
        c.d.doc.SetEnvelopePointWithUndo(volume, 50, 33.0);
        locks = CountingLock::t_taken;
        // The editing thread reads what it set.
        EXPECT_EQ(patterns->GetValueText(), pattern);
        EXPECT_GT(patterns->GetPatternElements(), 2000);
        EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(50), 33.0);
    });
    EXPECT_EQ(locks, 0) << "an edit handed to the render took the lock it waits on";
    // The render reads what it plays until it takes the edits at its next block.
    EXPECT_EQ(patterns->GetAppliedText(), before);
    EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(50), pointBefore);
    c.d.Play(1);
    EXPECT_EQ(patterns->GetAppliedText(), pattern);
    EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(50), 33.0);
    // Undone from the editing thread: the render plays the old values again.
    EditOn(true, [&] {
        c.d.doc.Undo();
        c.d.doc.Undo();
        EXPECT_EQ(patterns->GetValueText(), before);
    });
    c.d.Play(1);
    EXPECT_EQ(patterns->GetAppliedText(), before);
    EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(50), pointBefore);
}

TEST(EditWhilePlaying, EditsFasterThanTheRenderSwapInTheLastOfEach)
{
    HandedOverCase c;
    Gemvane_File_ParameterInstance* pitch = c.Value("Pitch");
    Gemvane_File_ParameterInstance* volume = c.Value("Volume");
    Gemvane_File_ParameterInstance* weights = c.d.First(kZnObjectScaleRule)->GetParameterInstanceByName("Value");
    EditOn(true, [&] {
        for (int i = 0; i < 500; ++i)
        {
            pitch->SetValue(std::to_string(30 + i % 60).c_str());
            volume->SetEnvelopePoint(i % 101, i % 127);
            weights->SetRuleWeight(i % 12, (i % 10) / 10.0);
        }
        // A new text, then a point of it before the render took either.
        volume->SetValue("0-100%=90");
        volume->SetEnvelopePoint(10, 5.0);
    });
    c.d.Play(1);
    EXPECT_STREQ(pitch->GetAppliedText(), std::to_string(30 + 499 % 60).c_str());
    EXPECT_EQ(VoiceTestDocument::RuntimeOf(c.fixed)->m_pitch, 30 + 499 % 60);
    EXPECT_STREQ(volume->GetAppliedText(), "0-100%=90");
    EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(10), 5.0);
    EXPECT_DOUBLE_EQ(volume->GetEnvelopePoint(50), 90.0);
    EXPECT_EQ(VoiceTestDocument::RuntimeOf(c.fixed)->m_volumeEnvelope, volume->GetEnvelope());
    for (int i = 488; i < 500; ++i)
        EXPECT_NEAR(weights->GetRuleElement(i % 12), (i % 10) / 10.0, 1e-6);
}

TEST(EditWhilePlaying, EditsInATightLoopBesideARenderingThreadReadAsSetAndEndAsTheLast)
{
    HandedOverCase c;
    Gemvane_File_ParameterInstance* pitch = c.Value("Pitch");
    Gemvane_File_ParameterInstance* volume = c.Value("Volume");
    std::atomic<bool> editing{true};
    // The render on its own thread from here on, as a device's, holding the lock.
    const auto block = [&c] {
        c.d.doc.Lock();
        c.d.Play(1);
        c.d.doc.Unlock();
    };
    std::thread render([&] {
        while (editing.load())
            block();
        block();
    });
    // Edits are handed to it once it took them at a block.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!c.d.doc.HandsEditsToRender() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_TRUE(c.d.doc.HandsEditsToRender());
    int mismatches = 0;
    std::string last;
    for (int i = 0; i < 20000; ++i)
    {
        last = std::to_string(30 + i % 61);
        pitch->SetValue(last.c_str());
        volume->SetEnvelopePoint(i % 101, i % 127);
        if (last != pitch->GetValueText() || volume->GetEnvelopePoint(i % 101) != i % 127)
            ++mismatches;
    }
    editing = false;
    render.join();
    EXPECT_EQ(mismatches, 0) << "an editing thread read a value otherwise than it set it";
    EXPECT_EQ(last, pitch->GetAppliedText());
    EXPECT_EQ(VoiceTestDocument::RuntimeOf(c.fixed)->m_pitch, 30 + 19999 % 61);
    c.d.doc.FreeTakenEdits();
}

TEST(EditWhilePlaying, EditsWaitingForTheRenderGoInBeforeAnInstanceIsDeletedOrThePieceStops)
{
    HandedOverCase c;
    Gemvane_File_ObjectInstance* other = c.d.AddVoice("Other");
    EditOn(true, [&] {
        other->GetParameterInstanceByName("Patterns")->SetValue(LongPattern(100).c_str());
        c.Value("Pitch")->SetValue("40");
    });
    // Deleted with an edit waiting: the edit is no longer the render's to take.
    c.d.doc.DeleteObjectInstance(other);
    EXPECT_FALSE(c.d.doc.HasEditsWaiting());
    EXPECT_STREQ(c.Value("Pitch")->GetAppliedText(), "40");
    EditOn(true, [&] { c.Value("Pitch")->SetValue("41"); });
    EXPECT_TRUE(c.d.doc.HasEditsWaiting());
    c.d.playing.release();  // the document's stop deletes its playing state
    c.d.doc.StopPlaying(nullptr);
    EXPECT_STREQ(c.Value("Pitch")->GetAppliedText(), "41");
    // Stopped: no render takes edits, they are set at once.
    EditOn(true, [&] { c.Value("Pitch")->SetValue("42"); });
    EXPECT_FALSE(c.d.doc.HasEditsWaiting());
    EXPECT_STREQ(c.Value("Pitch")->GetAppliedText(), "42");
}

TEST(EditWhilePlaying, APastedVoicesPatternIsParsedBeforeTheLockIsTaken)
{
    HandedOverCase c;
    KxString clipboard;
    {
        VoiceTestDocument source;
        Gemvane_File_ObjectInstance* voice = source.FirstVoice();
        VoiceTestDocument::Set(voice, "Voice Type", "Fixed Pattern");
        VoiceTestDocument::Set(voice, "Patterns", LongPattern(2000).c_str());
        ASSERT_TRUE(source.doc.CopyObjectInstanceToClipboard(voice, &clipboard));
    }
    Gemvane_File_ObjectInstance* pasted = nullptr;
    {
        SeedHook hook(SeedNotingTheLock);
        g_seedsTaken = g_seedsUnderLock = 0;
        EditOn(true, [&] { pasted = c.d.doc.PasteObjectInstance(clipboard.GetText(), nullptr); });
        ASSERT_NE(pasted, nullptr);
        EXPECT_GT(g_seedsTaken, 2000) << "the pattern was parsed";
        EXPECT_EQ(g_seedsUnderLock, 0) << "the pasted pattern was parsed under the lock the render takes";
    }
    ASSERT_NE(pasted->GetRuntimeObject(), nullptr);
    EXPECT_FALSE(c.d.Play(2).empty());
}

} // namespace
