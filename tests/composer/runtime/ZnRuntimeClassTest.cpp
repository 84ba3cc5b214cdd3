/*
 * Checks when, in what order and with which arguments runtime objects run their script triggers,
 * using a fake script engine that only records calls. The fixture installs a factory for the fake,
 * and the tests write scripts into numbered parameters, then start or tick the composer. Recorded
 * calls reach the running test's list through a global pointer. Scripts, factory and the scripting
 * switch must be set before Start, since triggers are bound by the time it returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/KxMidiEventList.h"
#include "composer/core/ZnGlobals.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/ZnTriggerEngine.h"
#include "RuntimeTestDocument.h"

namespace zn_runtime_class_test
{

namespace {

struct Call
{
    std::string object; // instance name of the engine's owner
    std::string name;
    std::vector<int64_t> args;
};

// The factory is a plain function without room for a fixture, so engines reach the running test's
// list through this pointer. It is null between tests, and calls made then are dropped.
std::vector<Call>* g_calls = nullptr;
int g_enginesAlive = 0;

// Stands in for the script engine: a function counts as defined when the script holds
// "function <name>(" with exactly these letters.
class FakeEngine : public IZnTriggerEngine
{
public:
    // The owner's name is copied here, so recording a call later does not touch the owner again.
    explicit FakeEngine(ZnRuntimeClass* owner)
        : m_owner(owner->GetInstance() ? owner->GetInstance()->GetName() : "?")
    {
        ++g_enginesAlive;
    }
    ~FakeEngine() override { --g_enginesAlive; }
    int RunText(const char* text) override
    {
        // Text accumulates, so functions from earlier scripts stay defined when another script
        // runs in the same engine.
        m_text += text;
        return 0;
    }
    bool IsFunction(const char* name) override
    {
        return m_text.find(std::string("function ") + name + "(") != std::string::npos;
    }
    void Call(const char* name, const ZnTriggerArg* args, int count) override
    {
        // The word struct is needed because inside this class the plain name Call finds the
        // method.
        struct Call call{m_owner, name, {}};
        for (int i = 0; i < count; ++i)
            call.args.push_back(args[i].value);
        if (g_calls)
            g_calls->push_back(call);
    }
    void SetGlobalInteger(const char*, int64_t) override {}

private:
    std::string m_owner;
    std::string m_text;
};

// The caller owns the new engine. An engine it fails to delete shows up in the count checked by
// TearDown.
IZnTriggerEngine* MakeFake(Gemvane_File*, ZnRuntimeClass* owner) { return new FakeEngine(owner); }

class TriggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls = &calls;
        ZnSetTriggerEngineFactory(MakeFake);
        d.Steady("60", "4:4", "4", "Bars");
        voice = d.First(kZnObjectVoice);
        piece = d.First(kZnObjectPiece);
    }
    void TearDown() override
    {
        // Stop comes first: a stop trigger run here still needs the list, and the engines must be
        // gone before they are counted.
        d.Stop();
        ZnSetTriggerEngineFactory(nullptr);
        // The switch is global, so a test that turned scripting off would otherwise affect the
        // tests after it.
        ZnSetScriptingDisabled(false);
        g_calls = nullptr;
        EXPECT_EQ(g_enginesAlive, 0);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Call& c : calls)
            names.push_back(c.object + ":" + c.name);
        return names;
    }

    // Declared before the document, so the list is destroyed after it.
    std::vector<Call> calls;
    RuntimeTestDocument d;
    Gemvane_File_ObjectInstance* voice = nullptr;
    Gemvane_File_ObjectInstance* piece = nullptr;
};

TEST_F(TriggerTest, StartRunsAtBuildPieceBeforeVoices)
{
    // The voice's script is set first but the piece is expected first, so the order comes from
    // building and not from setting.
    d.Set(voice, 313, "function zn_trigger_start() end");
    d.Set(piece, 312, "function zn_trigger_start() end");
    d.Start();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Piece:zn_trigger_start", "Default:zn_trigger_start"}));
}

TEST_F(TriggerTest, MentionInACommentBindsNothing)
{
    // The name occurs without "function " before it and "(" after it, so the engine does not
    // report a function.
    d.Set(piece, 314, "-- zn_trigger_bar is not defined here");
    Composer* composer = d.Start();
    ZnRuntimeClass* object = piece->GetRuntimeObject();
    EXPECT_FALSE(object->m_triggerBar.bound);
    EXPECT_TRUE(object->m_triggerBar.name.empty());
    KxMidiEventList events;
    composer->Tick(0, 10, &events, false);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TriggerTest, NameIsFoundInOtherCaseAndUsedAsWritten)
{
    // The fake compares exact letters, so binding succeeds only if the spelling found in the
    // script is the one asked for.
    d.Set(piece, 314, "function ZN_Trigger_Bar(b) end");
    d.Start();
    ZnRuntimeClass* object = piece->GetRuntimeObject();
    EXPECT_TRUE(object->m_triggerBar.bound);
    EXPECT_EQ(object->m_triggerBar.name, "ZN_Trigger_Bar");
}

TEST_F(TriggerTest, BarTriggersRunEachBarPieceFirst)
{
    d.Set(piece, 314, "function zn_trigger_bar(b) end");
    d.Set(voice, 316, "function zn_trigger_bar(b) end");
    Composer* composer = d.Start();
    KxMidiEventList events;
    // A 4:4 bar has 4 x 960 = 3840 pulses, so the second tick starts exactly on bar 2. Bar numbers
    // passed to scripts start at 1.
    composer->Tick(0, 3839, &events, false); // bar 1 only
    composer->Tick(3840, 4000, &events, false);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Piece:zn_trigger_bar", "Default:zn_trigger_bar",
                                                 "Piece:zn_trigger_bar", "Default:zn_trigger_bar"}));
    EXPECT_EQ(calls[0].args, std::vector<int64_t>{1});
    EXPECT_EQ(calls[3].args, std::vector<int64_t>{2});
}

TEST_F(TriggerTest, StopRunsWhenTheComposerGoes)
{
    d.Set(voice, 321, "function zn_trigger_stop() end");
    d.Start();
    EXPECT_TRUE(calls.empty());
    d.Stop();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default:zn_trigger_stop"}));
}

TEST_F(TriggerTest, MidiInListenersAndListeningEmitters)
{
    d.Set(voice, 69, "Listening");
    d.Set(voice, 317, "function zn_trigger_midiin_cc(c, n, v) end");
    d.Set(voice, 319, "function zn_trigger_midiin_note(on, c, p, v) gemvane_Trigger_EmitListeningNote(on, p, v) end");
    Composer* composer = d.Start();
    Voice* v = static_cast<Voice*>(voice->GetRuntimeObject());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(d.playing->GetControllerListeners().Count(), 1);
    EXPECT_EQ(d.playing->GetNoteListeners().Count(), 1);
    ASSERT_TRUE(MidiChannelPool::IsChannel(v->m_channel));
    EXPECT_TRUE(d.playing->HasListeningEmitter(v->m_channel));
    // The modulo turns channel 15's neighbour into 0, keeping the index within the 16 channels.
    EXPECT_FALSE(d.playing->HasListeningEmitter((v->m_channel + 1) % 16));
    // The object leaves both lists when it goes.
    d.doc.Lock();
    composer->DetachRuntimeObject(voice, true);
    d.doc.Unlock();
    EXPECT_EQ(d.playing->GetControllerListeners().Count(), 0);
    EXPECT_EQ(d.playing->GetNoteListeners().Count(), 0);
}

TEST_F(TriggerTest, RhythmicVoiceDoesNotListen)
{
    // The script is able to emit listening notes, but the voice keeps its default type. It
    // therefore counts as a note listener and not as a listening emitter.
    d.Set(voice, 319, "function zn_trigger_midiin_note() gemvane_Trigger_EmitListeningNote(true, 60, 1) end");
    d.Start();
    Voice* v = static_cast<Voice*>(voice->GetRuntimeObject());
    EXPECT_FALSE(d.playing->HasListeningEmitter(v->m_channel));
    EXPECT_EQ(d.playing->GetNoteListeners().Count(), 1);
}

TEST_F(TriggerTest, VoicesComposeByTypeInFixedOrder)
{
    // Build order Rhythmic, Ambient, Repeat Bar, Fixed Pattern; compose order is
    // Fixed Pattern, Repeat Bar, Ambient, Rhythmic.
    const char* const script = "function zn_trigger_composed(s, c, p, v) end";
    d.Set(voice, 322, script);
    const struct { const char* name; const char* type; } others[] = {
        {"Amb", "Ambient"}, {"Rep", "Repeat Bar"}, {"Pat", "Fixed Pattern"}};
    for (const auto& o : others) {
        Gemvane_File_ObjectInstance* instance = d.Add(kZnObjectVoice, o.name);
        d.Set(instance, 69, o.type);
        d.Set(instance, 322, script);
    }
    Composer* composer = d.Start();
    KxMidiEventList events;
    composer->Tick(0, 10, &events, false);
    std::vector<std::string> order;
    // Successive calls from one voice collapse into one entry, so composing several notes is fine.
    // A voice that came back after another would add an entry and fail the comparison.
    for (const Call& c : calls)
        if (order.empty() || order.back() != c.object)
            order.push_back(c.object);
    EXPECT_EQ(order, (std::vector<std::string>{"Pat", "Rep", "Amb", "Default"}));
    for (const Call& c : calls)
        EXPECT_EQ(c.args.size(), 4u);
}

TEST_F(TriggerTest, NothingBindsWithScriptingOff)
{
    ZnSetScriptingDisabled(true);
    d.Set(piece, 312, "function zn_trigger_start() end");
    d.Set(piece, 314, "function zn_trigger_bar() end");
    d.Start();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(piece->GetRuntimeObject()->m_triggerBar.bound);
    EXPECT_EQ(piece->GetRuntimeObject()->GetExistingEngine(), nullptr);
}

TEST_F(TriggerTest, NoEngineWithoutAScriptThatNamesTheTrigger)
{
    // The parameter is filled but does not name its trigger, so no engine is created at all.
    d.Set(piece, 314, "function other() end");
    d.Start();
    EXPECT_EQ(piece->GetRuntimeObject()->GetExistingEngine(), nullptr);
    EXPECT_EQ(g_enginesAlive, 0);
}

} // namespace

}  // namespace zn_runtime_class_test
