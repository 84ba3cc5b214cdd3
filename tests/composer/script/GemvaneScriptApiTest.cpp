/*
 * Runs Lua scripts against the functions offered to triggers and checks their results, the MIDI
 * events they send and the document's script output. The first fixture binds an engine directly to
 * the voice of a started document and evaluates small expressions through the global r. The second
 * installs the real trigger engines, puts scripts into the objects' parameters and plays blocks,
 * so that the composer itself calls the triggers and the printed lines are compared. In both,
 * engines depend on the runtime objects of the document, which exist only after Start.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"
#include "composer/core/ZnTime.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/VoiceComposedNote.h"
#include "composer/script/GemvaneTriggerEngine.h"
#include "composer/script/KxLuaEngine.h"
#include "tests/composer/runtime/RuntimeTestDocument.h"

namespace gemvane_script_api_test
{

namespace {

// The context is the vector given to SetOutputHook. One print arrives as several pieces, and each
// piece becomes its own element.
void Capture(void* context, const char* text) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

std::string Joined(const std::vector<std::string>& parts)
{
    std::string all;
    for (const std::string& s : parts)
        all += s;
    return all;
}

// Runs a chunk that must succeed; the global "r" as text ("<nil>" when nil).
std::string Eval(KxLuaEngine& engine, const std::string& script)
{
    // This vector is local, so the hook is removed again before returning; otherwise later output
    // would be written to a destroyed vector.
    std::vector<std::string> out;
    engine.SetOutputHook(Capture, &out);
    EXPECT_EQ(engine.RunText(script.c_str()), 0) << script << "\n" << Joined(out);
    lua_State* L = engine.GetState();
    lua_getglobal(L, "r");
    // lua_tostring gives null for booleans and tables too, so those also come back as "<nil>".
    // That is why the cases wrap boolean results in tostring. The global r survives between calls,
    // so a chunk that does not set it returns the previous result.
    const char* s = lua_isnil(L, -1) ? nullptr : lua_tostring(L, -1);
    // The text is copied before the pop, because Lua may free the string once it is off the stack.
    std::string result = s ? s : "<nil>";
    lua_pop(L, 1);
    engine.SetOutputHook(nullptr, nullptr);
    return result;
}

std::vector<std::string> ScriptLines(Gemvane_File& doc)
{
    std::vector<std::string> lines;
    TKxElementListIterator<KxString> it(doc.GetScriptOutput());
    while (KxString* line = it.Next())
        lines.push_back(line->GetText());
    return lines;
}

// The script is an expression placed after "r = ", so cases that need several statements wrap them
// in a function called on the spot. The result is the text form of the value.
struct Case
{
    const char* script;
    const char* result;
};

// A playing document (60 bpm, 3:4) whose voice sends on channel 3; an engine bound to
// that voice as a trigger engine would be.
class ScriptApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZnEngineRandom().SetSeed(99);
        voiceInstance = doc.First(kZnObjectVoice);
        // The channel is set before Start, so the voice is built with it. Scripts count channels
        // from 1, so this 3 is index 2 in a MIDI status byte.
        voiceInstance->GetParameterInstanceByName("MIDI Channel")->SetValue("3");
        doc.Steady("60", "3:4", "10", "Bars");
        doc.Start();
        voice = static_cast<Voice*>(voiceInstance->GetRuntimeObject());
        // The voice is needed to bind the engine, so a null pointer ends the setup here and the
        // test body does not run.
        ASSERT_NE(voice, nullptr);
        engine.RegisterTriggerApi(&doc.doc, voice);
    }
    void TearDown() override { SetScriptEchoEnabled(false); }

    void ExpectAll(const std::vector<Case>& cases)
    {
        // Cases run in order in the same engine and document, so a value set by one case is seen
        // by the following ones.
        for (const Case& c : cases)
            EXPECT_EQ(Eval(engine, std::string("r = ") + c.script), c.result) << c.script;
    }

    // Empties the playing file's output list and returns its events. The chain is remembered in
    // the fixture, which frees it in the destructor, so the returned pointers stay valid for the
    // rest of the test. The argument receives the same pointers as the return value.
    std::vector<kx_midi_event*> TakeOutput(std::vector<kx_midi_event*>& keep)
    {
        kx_midi_event* chain = doc.playing->GetOutputList()->TakeEventsUntil(-1);
        chains.push_back(chain);
        std::vector<kx_midi_event*> events;
        for (kx_midi_event* e = chain; e; e = e->next)
            events.push_back(e);
        keep = events;
        return events;
    }
    ~ScriptApiTest() override
    {
        for (kx_midi_event* chain : chains)
            KxMidiEventList::DeleteChain(chain);
    }

    RuntimeTestDocument doc;
    Gemvane_File_ObjectInstance* voiceInstance = nullptr;
    Voice* voice = nullptr;
    // Declared after the document, so the engine is destroyed first, while the document and voice
    // it was registered with still exist.
    KxLuaEngine engine;
    std::vector<kx_midi_event*> chains;
};

TEST_F(ScriptApiTest, ObjectsByNameAndNumber)
{
    // Object indexes start at 1, so with one voice both 0 and 2 give nil. Type names must match
    // exactly, whereas parameter names ignore case: 'voice' counts 0 objects but 'midi channel'
    // finds the value 3.
    ExpectAll({
        {"gemvane_Trigger_Object_GetCount('Voice')", "1"},
        {"gemvane_Trigger_Object_GetCount('Next Note Rule')", "1"},
        {"gemvane_Trigger_Object_GetCount('Frequency Jump Rule')", "1"},
        {"gemvane_Trigger_Object_GetCount('voice')", "0"}, // object names are exact
        {"gemvane_Trigger_Object_GetCount('Nope')", "0"},
        {"gemvane_Trigger_Object_GetCount()", "0"},
        {"gemvane_Trigger_Object_GetName('Voice', 0)", "<nil>"},
        {"gemvane_Trigger_Object_GetName('Voice', 1)", "Default"},
        {"gemvane_Trigger_Object_GetName('Voice', 2)", "<nil>"},
        {"gemvane_Trigger_Object_GetName('Voice', -1e300)", "<nil>"},
        {"gemvane_Trigger_Object_GetName('Piece', 1)", "Piece"},
        {"gemvane_Trigger_Object_Parameter_Get('Voice', 1, 'midi channel')", "3"},
        {"gemvane_Trigger_Object_Parameter_Get('Voice', 1, 'Nope')", "<nil>"},
        {"gemvane_Trigger_Object_Parameter_Get('Voice', 9, 'MIDI Channel')", "<nil>"},
        {"gemvane_Trigger_Object_Parameter_Get('Voice', 1)", "<nil>"},
    });
    ExpectAll({{"(function() gemvane_Trigger_Object_Parameter_Set('Voice', 1, 'Patterns', '<100 R 60>') "
                "return gemvane_Trigger_Object_Parameter_Get('Voice', 1, 'Patterns') end)()",
                "<100 R 60>"},
               // Missing value text: nothing changes.
               {"(function() gemvane_Trigger_Object_Parameter_Set('Voice', 1, 'Patterns') "
                "return gemvane_Trigger_Object_Parameter_Get('Voice', 1, 'Patterns') end)()",
                "<100 R 60>"}});
}

TEST_F(ScriptApiTest, OwnParametersAndChannel)
{
    // Reading as a number separates two failures: an unknown parameter name gives 0, while a
    // missing name gives nil.
    ExpectAll({
        {"gemvane_Trigger_Parameter_Get('MIDI Channel')", "3"},
        {"gemvane_Trigger_Parameter_Get('Nope')", "<nil>"},
        {"gemvane_Trigger_Parameter_Get()", "<nil>"},
        {"gemvane_Trigger_Parameter_Get_AsNumber('MIDI Channel')", "3"},
        {"gemvane_Trigger_Parameter_Get_AsNumber('Nope')", "0"},
        {"gemvane_Trigger_Parameter_Get_AsNumber()", "<nil>"},
        {"gemvane_Trigger_GetChannel()", "3"},
        {"(function() gemvane_Trigger_Parameter_Set('Patterns', '<50 R 30>') "
         "return gemvane_Trigger_Parameter_Get('patterns') end)()",
         "<50 R 30>"},
    });
    // The piece has no channel.
    KxLuaEngine pieceEngine;
    pieceEngine.RegisterTriggerApi(&doc.doc, doc.First(kZnObjectPiece)->GetRuntimeObject());
    EXPECT_EQ(Eval(pieceEngine, "r = gemvane_Trigger_GetChannel()"), "0");
    EXPECT_EQ(Eval(pieceEngine, "r = gemvane_Trigger_Parameter_Get_AsNumber('Tempo')"), "60");
    // Without a runtime object the own-instance functions answer nil.
    KxLuaEngine loose;
    // The document alone is not enough here: these functions work on the instance of the engine's
    // runtime object, and there is none.
    loose.RegisterTriggerApi(&doc.doc, nullptr);
    EXPECT_EQ(Eval(loose, "r = gemvane_Trigger_Parameter_Get('MIDI Channel')"), "<nil>");
    EXPECT_EQ(Eval(loose, "r = tostring(gemvane_Trigger_Parameter_Set('MIDI Channel', '5'))"), "nil");
}

TEST_F(ScriptApiTest, RandomNumbers)
{
    // The generator's global must still be nil, so this check has to come before the first draw.
    EXPECT_EQ(Eval(engine, "r = type(UnsafeKxRandom)"), "nil"); // absent until needed
    // Each draw marks its value in a table, so the length is 6 once the values 1 to 6 have all
    // come up. With 600 draws, missing one of them is practically impossible. A value outside the
    // range or with a fraction sets r to a "bad" text instead.
    EXPECT_EQ(Eval(engine, "local seen = {} for i = 1, 600 do local v = gemvane_GetRandomFromTo(1, 6) "
                           "if v < 1 or v > 6 or v % 1 ~= 0 then r = 'bad ' .. v return end seen[v] = true end "
                           "r = #seen"),
              "6");
    EXPECT_EQ(Eval(engine, "r = type(UnsafeKxRandom)"), "number");
    // A reversed range gives its first argument, so (6, 1) gives 6. The widest range holds 2^32
    // values, one more than an unsigned 32-bit number can express, which makes it the edge case
    // for computing the span.
    ExpectAll({{"gemvane_GetRandomFromTo(5, 5)", "5"},
               {"gemvane_GetRandomFromTo(6, 1)", "6"},
               {"gemvane_GetRandomFromTo()", "0"},
               {"tostring((function() local v = gemvane_GetRandomFromTo(-2147483648, 2147483647) "
                "return v >= -2147483648 and v <= 2147483647 and v % 1 == 0 end)())",
                "true"},
               {"tostring((function() for i = 1, 100 do local v = gemvane_GetRandom() "
                "if v < -2147483648 or v > 2147483647 or v % 1 ~= 0 then return false end end return true end)())",
                "true"}});
    // Releasing sets the global to 0 and not back to nil. The draw after it shows that the
    // function still works once the generator has been released.
    ZnScriptReleaseRandom(&engine);
    EXPECT_EQ(Eval(engine, "r = UnsafeKxRandom"), "0");
    EXPECT_EQ(Eval(engine, "r = gemvane_GetRandomFromTo(3, 3)"), "3");
}

TEST_F(ScriptApiTest, PieceTimeWhilePlayingAndNot)
{
    // The duration is in ticks, 60 for a beat: a 3:4 bar gives 3 x 60 = 180. The document below is
    // not playing and answers 240, the length of four such beats.
    ExpectAll({{"gemvane_Trigger_GetBarDuration()", "180"}, {"gemvane_Trigger_GetPieceElapsedPercent()", "0"}});
    KxLuaEngine idle;
    Gemvane_File other(nullptr);
    idle.RegisterTriggerApi(&other, nullptr);
    EXPECT_EQ(Eval(idle, "r = gemvane_Trigger_GetBarDuration()"), "240");
    EXPECT_EQ(Eval(idle, "r = gemvane_Trigger_GetPieceElapsedPercent()"), "0");
}

TEST_F(ScriptApiTest, RuleElementsClampAndCheck)
{
    // Values are clamped to 0 to 127, so 200 reads back as 127 and -5 as 0. Harmony rules refuse
    // index 12 and rhythm rules index 9 with -1, while index -1 answers 0. A write past the end
    // returns no value, which select('#') shows as 0.
    ExpectAll({
        {"(function() gemvane_Trigger_SetRuleElement('Harmony Rule', 'default', 0, 200) "
         "return gemvane_Trigger_GetRuleElement('Harmony Rule', 'Default', 0) end)()",
         "127"},
        {"(function() gemvane_Trigger_SetRuleElement('Harmony Rule', 'Default', 0, -5) "
         "return gemvane_Trigger_GetRuleElement('Harmony Rule', 'Default', 0) end)()",
         "0"},
        {"(function() gemvane_Trigger_SetRuleElement('Scale Rule', 'Default', 11, 127) "
         "return gemvane_Trigger_GetRuleElement('Scale Rule', 'Default', 11) end)()",
         "127"},
        {"(function() gemvane_Trigger_SetRuleElement('Rhythm Rule', 'Default', 8, 127) "
         "return gemvane_Trigger_GetRuleElement('Rhythm Rule', 'Default', 8) end)()",
         "127"},
        {"gemvane_Trigger_GetRuleElement('Rhythm Rule', 'Default', 9)", "-1"},
        {"gemvane_Trigger_GetRuleElement('Harmony Rule', 'Default', 12)", "-1"},
        {"gemvane_Trigger_GetRuleElement('Harmony Rule', 'Default', -1)", "0"},
        {"gemvane_Trigger_GetRuleElement('Voice', 'Default', 0)", "-1"},
        {"gemvane_Trigger_GetRuleElement('Harmony Rule', 'Nope', 0)", "-1"},
        {"gemvane_Trigger_GetRuleElement()", "-1"},
        {"select('#', gemvane_Trigger_SetRuleElement('Harmony Rule', 'Default', 99, 5))", "0"},
    });
    // The value the playing rule reads changed too.
    Gemvane_File_ObjectInstance* harmony = doc.First(kZnObjectHarmonyRule);
    // The last accepted write to element 0 was -5, clamped to 0, so the parameter itself must now
    // hold 0.
    EXPECT_EQ(harmony->GetParameterInstanceById(5)->GetRuleElement(0), 0.0);
}

TEST_F(ScriptApiTest, EnvelopesClampAndCheck)
{
    // Position 101 is refused with -1 instead of being clamped, while the value written is clamped
    // to 0 to 127. MIDI Channel gives -1 for reading and writing although the parameter exists.
    // select('#') counts returned values and so tells a nil result from no result.
    ExpectAll({
        {"gemvane_Trigger_SetEnvelopePercent('Voice', 'Default', 'Velocity', 101, 5)", "-1"},
        {"(function() gemvane_Trigger_SetEnvelopePercent('Voice', 'Default', 'Velocity', 50, -5) "
         "return gemvane_Trigger_GetEnvelopePercent('Voice', 'Default', 'Velocity', 50) end)()",
         "0"},
        {"(function() gemvane_Trigger_SetEnvelopePercent('Voice', 'Default', 'Velocity', 20, 300) "
         "return gemvane_Trigger_GetEnvelopePercent('Voice', 'Default', 'velocity', 20) end)()",
         "127"},
        {"select('#', gemvane_Trigger_SetEnvelopePercent('Voice', 'Default', 'Velocity', 0, 64))", "0"},
        {"gemvane_Trigger_GetEnvelopePercent('Voice', 'Default', 'Velocity', 0)", "64"},
        {"gemvane_Trigger_GetEnvelopePercent('Voice', 'Default', 'Velocity', -1)", "-1"},
        {"gemvane_Trigger_GetEnvelopePercent('Voice', 'Default', 'MIDI Channel', 10)", "-1"},
        {"gemvane_Trigger_SetEnvelopePercent('Voice', 'Default', 'MIDI Channel', 10, 1)", "-1"},
        // A missing parameter name gives nil (one value); a missing object gives -1 on
        // reading and nothing (no value) on writing.
        {"select('#', gemvane_Trigger_GetEnvelopePercent('Voice', 'Default'))", "1"},
        {"tostring(gemvane_Trigger_GetEnvelopePercent('Voice', 'Default'))", "nil"},
        {"select('#', gemvane_Trigger_SetEnvelopePercent('Voice', 'Default'))", "1"},
        {"gemvane_Trigger_GetEnvelopePercent('Nope', 'Default', 'Velocity', 1)", "-1"},
        {"select('#', gemvane_Trigger_SetEnvelopePercent('Nope', 'Default', 'Velocity', 1, 1))", "0"},
    });
}

TEST_F(ScriptApiTest, MidiControllersAtBlockStartOrComposedTime)
{
    std::vector<kx_midi_event*> drained;
    // Empties the list first, so that the checks below see only events sent by this test.
    TakeOutput(drained);
    // These calls break one rule each: channel 0, channel 17, controller 128, value -1, and no
    // arguments. They are dropped without a Lua error, and since r was never set in this engine
    // the result is "<nil>".
    ASSERT_EQ(Eval(engine, "gemvane_Trigger_EmitMidiCC(0, 7, 100, 0) gemvane_Trigger_EmitMidiCC(17, 7, 100, 0) "
                           "gemvane_Trigger_EmitMidiCC(1, 128, 100, 0) gemvane_Trigger_EmitMidiCC(1, 7, -1, 0) "
                           "gemvane_Trigger_EmitMidiCC()"),
              "<nil>");
    std::vector<kx_midi_event*> none;
    EXPECT_TRUE(TakeOutput(none).empty());

    // Outside a composed trigger, the delay counts from this time, the start of the last block.
    const int64_t blockStart = doc.playing->GetLastTime();
    Eval(engine, "gemvane_Trigger_EmitMidiCC(16, 7, 100, 0) gemvane_Trigger_EmitMidiCC(1, 10, 5, 60)");
    std::vector<kx_midi_event*> sent;
    TakeOutput(sent);
    ASSERT_EQ(sent.size(), 2u);
    // Channels 1 to 16 map to the low four bits 0 to 15 of the status byte, so channel 16 gives
    // 0xB0 + 15 = 0xBF and channel 1 gives 0xB0.
    EXPECT_EQ(sent[0]->message[0], 0xBF);
    EXPECT_EQ(sent[0]->message[1], 7);
    EXPECT_EQ(sent[0]->message[2], 100);
    EXPECT_EQ(sent[0]->time, blockStart);
    EXPECT_EQ(sent[1]->message[0], 0xB0);
    EXPECT_EQ(sent[1]->time, blockStart + ZnFromTicks(960, 60));

    // During a composed trigger: the note's start plus the delay. A script that forges
    // the time global does not move it; the engine keeps the real one.
    engine.SetGlobalInteger("UnsafeKxZnTime", 480);
    Eval(engine, "UnsafeKxZnTime = 0 gemvane_Trigger_EmitMidiCC(2, 1, 2, 60)");
    // Back to -1, since a time of 0 or more stands for the start of a composed note and would move
    // the events sent later.
    engine.SetGlobalInteger("UnsafeKxZnTime", -1);
    std::vector<kx_midi_event*> composed;
    TakeOutput(composed);
    ASSERT_EQ(composed.size(), 1u);
    EXPECT_EQ(composed[0]->message[0], 0xB1);
    // The note starts at tick 480 and the delay is 60, so the event belongs at tick 540. Had the
    // script's own 0 been used, it would be at tick 60.
    EXPECT_EQ(composed[0]->time, ZnFromTicks(960, 540));
}

TEST_F(ScriptApiTest, ListeningNotesGoToTheVoiceInput)
{
    const int before = voice->m_inputNotes.Count();
    Eval(engine, "gemvane_Trigger_EmitListeningNote(true, 64, 90) gemvane_Trigger_EmitListeningNote(1, 65, 80)");
    ASSERT_EQ(voice->m_inputNotes.Count(), before + 2);
    // The count taken before the calls is also the zero-based index of the first note added.
    VoiceComposedNote* on = KxElementListGetAt(voice->m_inputNotes, before);
    EXPECT_EQ(on->pitch, 64);
    EXPECT_EQ(on->velocity, 90);
    EXPECT_TRUE(on->sounding);
    EXPECT_TRUE(on->pitched);
    EXPECT_EQ(on->duration, kZnHeldOpenDuration);
    EXPECT_EQ(on->voice, voice);
    EXPECT_EQ(on->documentId, doc.doc.GetId());
    // Only the boolean true is a note-on.
    VoiceComposedNote* second = voice->m_inputNotes.LastItem();
    EXPECT_EQ(second->pitch, 65);
    EXPECT_FALSE(second->sounding);
    EXPECT_FALSE(second->pitched);
    // A piece has no input notes.
    KxLuaEngine pieceEngine;
    pieceEngine.RegisterTriggerApi(&doc.doc, doc.First(kZnObjectPiece)->GetRuntimeObject());
    Eval(pieceEngine, "gemvane_Trigger_EmitListeningNote(true, 64, 90)");
    EXPECT_EQ(voice->m_inputNotes.Count(), before + 2);
}

TEST_F(ScriptApiTest, ClockFunctions)
{
    // The leading "!" selects UTC, which keeps the expected texts independent of the machine's
    // time zone. 86400 + 3661 seconds is one day, one hour, one minute and one second, hence day 2
    // and hour 1. Weekdays count from Sunday as 1, so Thursday is 5. An unknown conversion such as
    // %Q and a lone % at the end are copied as they stand, and times that cannot be converted give
    // nil.
    ExpectAll({
        {"gemvane_GetDate('!%Y-%m-%d %H:%M:%S', 0)", "1970-01-01 00:00:00"},
        {"gemvane_GetDate('!*t', 86400 + 3661).day", "2"},
        {"gemvane_GetDate('!*t', 86400 + 3661).hour", "1"},
        {"gemvane_GetDate('!*t', 0).wday", "5"}, // a Thursday
        {"gemvane_GetDate('!*t', 0).yday", "1"},
        {"gemvane_GetDate('!100%% %', 0)", "100% %"},
        {"gemvane_GetDate('!%Q', 0)", "%Q"},
        {"tostring(gemvane_GetDate('!%Y', 1e300))", "nil"},
        {"tostring(gemvane_GetDate('!%Y', 0/0))", "nil"},
        {"type(gemvane_GetDate())", "string"},
        {"type(gemvane_GetTime())", "number"},
        {"gemvane_GetTime(gemvane_GetDate('*t', 1234567890))", "1234567890"},
        {"select(2, pcall(gemvane_GetTime, {year = 2020, month = 1}))",
         "field 'day' missing in date table"},
        // Out-of-range fields are saturated before the conversion: a number or nil, no fault.
        {"tostring(pcall(gemvane_GetTime, {year = 1e300, month = -1e300, day = 0/0, hour = 2^63}))", "true"},
    });
}

TEST_F(ScriptApiTest, ForgedOrOverwrittenTokensReachNothingElse)
{
    // Another document with two voices and its own engine.
    RuntimeTestDocument other;
    // The extra voice gives this document two voices against one in the fixture's, so a count
    // shows which document answered.
    other.Add(kZnObjectVoice, "Extra");
    KxLuaEngine otherEngine;
    otherEngine.RegisterTriggerApi(&other.doc, nullptr);
    // Reads a global as a number and leaves the Lua stack as it was. A value that is not a number
    // reads as 0, which the comparison with 0.0 below would catch.
    auto token = [](KxLuaEngine& e, const char* name) {
        lua_getglobal(e.GetState(), name);
        const double v = lua_tonumber(e.GetState(), -1);
        lua_pop(e.GetState(), 1);
        return v;
    };
    // Tokens are no addresses.
    const double ownTokens[] = {token(engine, "UnsafeKxLuaEngine"), token(engine, "UnsafeGemvaneFile"),
                                token(engine, "UnsafeZnRuntimeClass")};
    for (double t : ownTokens) {
        EXPECT_NE(t, static_cast<double>(reinterpret_cast<uintptr_t>(&engine)));
        EXPECT_NE(t, static_cast<double>(reinterpret_cast<uintptr_t>(&doc.doc)));
        EXPECT_NE(t, static_cast<double>(reinterpret_cast<uintptr_t>(voice)));
        EXPECT_NE(t, 0.0);
    }
    // Point this engine's globals at the other engine's tokens and at real addresses.
    char script[512];
    // 17 significant digits are enough to carry a double through text unchanged, so the script
    // assigns exactly the tokens and addresses passed in.
    std::snprintf(script, sizeof script,
                  "UnsafeKxLuaEngine = %.17g UnsafeGemvaneFile = %.17g UnsafeZnRuntimeClass = %.17g "
                  "UnsafeKxRandom = %.17g",
                  token(otherEngine, "UnsafeKxLuaEngine"), token(otherEngine, "UnsafeGemvaneFile"),
                  static_cast<double>(reinterpret_cast<uintptr_t>(&other.doc)),
                  static_cast<double>(reinterpret_cast<uintptr_t>(&otherEngine)));
    Eval(engine, script);
    // A count of 1 and channel 3 are the answers of the engine's own document and voice, so the
    // lookup does not follow the overwritten globals.
    ExpectAll({{"gemvane_Trigger_Object_GetCount('Voice')", "1"},
               {"gemvane_Trigger_Parameter_Get('MIDI Channel')", "3"},
               {"gemvane_Trigger_GetChannel()", "3"},
               {"gemvane_GetRandomFromTo(2, 2)", "2"}});
    EXPECT_EQ(Eval(otherEngine, "r = gemvane_Trigger_Object_GetCount('Voice')"), "2");

    // Any values at all in the globals, then every function with no or odd arguments.
    Eval(engine, "UnsafeKxLuaEngine = {} UnsafeGemvaneFile = 'x' UnsafeZnRuntimeClass = -1 "
                 "UnsafeKxRandom = 1e308 UnsafeKxZnTime = 0/0");
    std::vector<std::string> out;
    engine.SetOutputHook(Capture, &out);
    // Calls each global whose name begins with gemvane_ with no arguments, with extreme numbers,
    // with a plausible mix and with tables. pcall absorbs Lua errors, so a function may refuse its
    // arguments, but the chunk itself must finish with 0.
    EXPECT_EQ(engine.RunText("for name, f in pairs(_G) do if type(f) == 'function' and name:find('^gemvane_') then "
                             "pcall(f) pcall(f, 1e308, -1e308, 0/0, 2^53) pcall(f, 'Voice', 1, 'Velocity', 50, 3) "
                             "pcall(f, {}, {}, {}) end end"),
              0)
        << Joined(out);
    engine.SetOutputHook(nullptr, nullptr);
    EXPECT_EQ(Eval(engine, "r = gemvane_Trigger_Object_GetName('Voice', 1)"), "Default");
}

TEST_F(ScriptApiTest, OutputSinkAppendsLinesWithEchoAndClearsWithout)
{
    GemvaneTriggerEngine trigger(&doc.doc, voice);
    SetScriptEchoEnabled(true);
    EXPECT_EQ(trigger.RunText("print('x')"), 0);
    // Each piece of output is stored with a newline added. print('x') delivers "x" and then its
    // own "\n", which is why the second line holds two newlines.
    EXPECT_EQ(ScriptLines(doc.doc), (std::vector<std::string>{"x\n", "\n\n"}));
    EXPECT_NE(trigger.RunText("x = = 1"), 0);
    std::vector<std::string> lines = ScriptLines(doc.doc);
    // Two lines remain from the first run, and the failed one adds three: the "lua" heading, the
    // message and the closing newline.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "lua\n");
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix. The rest of the message is left open.
    EXPECT_EQ(lines[3].rfind("[string \"?\"]:1:", 0), 0u);
    EXPECT_EQ(lines[4], "\n\n");
    SetScriptEchoEnabled(false);
    EXPECT_EQ(trigger.RunText("print('y')"), 0);
    // With echo off the new text is not stored, and the five earlier lines are gone as well.
    EXPECT_TRUE(ScriptLines(doc.doc).empty());
}

// ---- triggers in a played document

class PlayedTriggersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZnEngineRandom().SetSeed(7);
        SetScriptEchoEnabled(true);
        // Installed before Start, because the composer asks the factory for engines while it
        // builds the runtime objects.
        GemvaneInstallTriggerEngines();
        doc.Steady("60", "4:4", "10", "Bars"); // a bar is 3840 pulses
        second = doc.Add(kZnObjectVoice, "Second");
        Script(doc.First(kZnObjectPiece), "Script_Bar", "function zn_trigger_bar(n) print('piece', n) end");
        // The different spelling is deliberate: the trigger must be found regardless of case and
        // then called by the name the script defines.
        Script(doc.First(kZnObjectVoice), "Script_Bar", "function ZN_Trigger_Bar(n) print('Default', n) end");
        Script(second, "Script_Bar", "function zn_trigger_bar(n) print('Second', n) end");
    }
    void TearDown() override
    {
        // A test may have stopped the document itself, so this can be the second Stop in a row.
        doc.Stop();
        SetScriptEchoEnabled(false);
    }
    void Script(Gemvane_File_ObjectInstance* instance, const char* name, const char* text)
    {
        instance->GetParameterInstanceByName(name)->SetValue(text);
    }
    // Plays [from, to) in blocks of 480 pulses; returns the number of events made.
    int Play(int64_t from, int64_t to)
    {
        int count = 0;
        // The blocks are not shortened at the end, so the range should be a multiple of 480; a
        // range ending at 500 would play up to 960.
        for (int64_t t = from; t < to; t += 480) {
            KxMidiEventList events;
            // The first argument is the start of the bar containing t, found by integer division:
            // for t = 4320, 4320 / 3840 is 1, which gives 3840.
            doc.playing->Advance((t / 3840) * 3840, t, t + 480, &events, false, false);
            count += events.GetCount();
        }
        return count;
    }
    // Printed lines without the line that each print's final "\n" makes.
    std::vector<std::string> Printed()
    {
        std::vector<std::string> lines;
        for (const std::string& s : ScriptLines(doc.doc))
            if (s != "\n\n")
                lines.push_back(s);
        return lines;
    }

    RuntimeTestDocument doc;
    Gemvane_File_ObjectInstance* second = nullptr;
};

TEST_F(PlayedTriggersTest, BarTriggersRunPieceFirstThenVoicesInListOrder)
{
    doc.Start();
    // Two bars and one block end at 8160 pulses. The last block starts at 7680, the beginning of
    // bar 3, so the triggers run for bars 1, 2 and 3.
    Play(0, 2 * 3840 + 480);
    // print('piece', 1) arrives as "piece", a tab and "1", each stored with a newline, so one call
    // makes three lines here.
    EXPECT_EQ(Printed(), (std::vector<std::string>{"piece\n", "\t\n", "1\n", "Default\n", "\t\n", "1\n", "Second\n",
                                                   "\t\n", "1\n", "piece\n", "\t\n", "2\n", "Default\n", "\t\n",
                                                   "2\n", "Second\n", "\t\n", "2\n", "piece\n", "\t\n", "3\n",
                                                   "Default\n", "\t\n", "3\n", "Second\n", "\t\n", "3\n"}));
}

TEST_F(PlayedTriggersTest, StartStopMidiInAndComposedTriggers)
{
    Gemvane_File_ObjectInstance* first = doc.First(kZnObjectVoice);
    Script(first, "Script_Start", "function zn_trigger_start() print('start') end");
    Script(first, "Script_Stop", "function zn_trigger_stop() print('stop') end");
    Script(first, "Script_MidiIn_Note",
           "function zn_trigger_midiin_note(on, ch, p, v) print('note', tostring(on), ch, p, v) end");
    Script(first, "Script_MidiIn_CC", "function zn_trigger_midiin_cc(ch, cc, v) print('cc', ch, cc, v) end");
    // The trigger prints only on its first call, as it may run for many notes. It compares the
    // channel passed in with the voice's own and checks that the composed time is set.
    Script(first, "Script_Composed",
           "function zn_trigger_composed(s, ch, p, v) if not seen then seen = true "
           "print('composed', type(s), ch == gemvane_Trigger_GetChannel(), UnsafeKxZnTime >= 0) end end");
    doc.Start();
    // The document takes zero-based channels while scripts see them from 1, so channel 0 is
    // printed as 1.
    doc.doc.DispatchMidiInNote(true, 0, 60, 100);
    // Status 0xB2 is a controller on channel index 2, which the script sees as channel 3.
    kx_midi_event controller(0, 0xB2, 7, 99, 3);
    KxMidiEventList rendered;
    // This call renders the first block, 0 to 480, with the controller as its input. Play
    // therefore goes on from 480 and does not repeat that block.
    doc.doc.RenderBlock(0, 0, 480, nullptr, nullptr, &rendered, 0, nullptr, false, true, &controller, false);
    Play(480, 3840);
    doc.Stop();
    std::string all;
    for (const std::string& s : Printed())
        all += s == "\t\n" ? " " : s.substr(0, s.size() - 1);
    EXPECT_NE(all.find("start"), std::string::npos) << all;
    EXPECT_NE(all.find("note true 1 60 100"), std::string::npos) << all;
    EXPECT_NE(all.find("cc 3 7 99"), std::string::npos) << all;
    EXPECT_NE(all.find("composed boolean true true"), std::string::npos) << all;
    EXPECT_NE(all.find("stop"), std::string::npos) << all;
    EXPECT_LT(all.find("start"), all.find("stop"));
}

TEST_F(PlayedTriggersTest, HostileScriptsFailCleanlyAndPlayingGoesOn)
{
    Gemvane_File_ObjectInstance* first = doc.First(kZnObjectVoice);
    // Tries file access, loading a file and loading compiled code, each of which must fail inside
    // the script. It then overwrites the lookup globals and still has to count both voices of this
    // document.
    Script(first, "Script_Start",
           "function zn_trigger_start() "
           "print('file', pcall(function() return io.open('/etc/passwd') end)) "
           "print('dofile', pcall(dofile, '/etc/passwd')) "
           "print('bytecode', loadstring(string.dump(function() end))) "
           "UnsafeGemvaneFile = 1 UnsafeZnRuntimeClass = 2 UnsafeKxLuaEngine = 3 "
           "print('count', gemvane_Trigger_Object_GetCount('Voice')) end");
    // This function never returns by itself, so playing can go on only if the engine interrupts
    // it. It prints the bar number first, which shows that it is called again in the next bar.
    Script(first, "Script_Bar", "function zn_trigger_bar(n) print('looping', n) while true do end end");
    doc.Start();
    const int events = Play(0, 2 * 3840 + 480);
    std::string all;
    for (const std::string& s : Printed())
        all += s;
    // The pieces are joined with their added newlines, so the tab between two printed values
    // appears as a newline, a tab and a newline.
    EXPECT_NE(all.find("file\n\t\nfalse"), std::string::npos) << all;
    EXPECT_NE(all.find("dofile\n\t\nfalse"), std::string::npos) << all;
    EXPECT_NE(all.find("bytecode\n\t\nnil\n\t\nbinary chunks are not accepted"), std::string::npos) << all;
    EXPECT_NE(all.find("count\n\t\n2\n"), std::string::npos) << all;
    // Each bar the loop is stopped with a message, and the next voice's trigger still runs.
    for (const char* bar : {"looping\n\t\n1\nlua\n", "looping\n\t\n2\nlua\n", "looping\n\t\n3\nlua\n"})
        EXPECT_NE(all.find(bar), std::string::npos) << bar << "\n" << all;
    EXPECT_NE(all.find("script stopped: more than"), std::string::npos);
    EXPECT_NE(all.find("Second\n\t\n3\n"), std::string::npos) << all;
    EXPECT_GT(events, 0); // the composer went on making music
}

} // namespace

}  // namespace gemvane_script_api_test
