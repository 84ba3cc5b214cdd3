// Trigger scripts come inside shared documents and run in the render step: every way a
// script could hold the thread or fill memory is stopped with a clear message.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "composer/document/GemvaneLimits.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/KxLuaBudget.h"
#include "composer/script/KxLuaEngine.h"

namespace script_bounds_test
{

namespace {

void Capture(void* context, const char* text) { static_cast<std::string*>(context)->append(text); }

class ScriptBoundsTest : public ::testing::Test
{
protected:
    void SetUp() override { Watch(engine); }
    void Watch(KxLuaEngine& e) { e.SetOutputHook(Capture, &out); }

    // Runs a chunk that must succeed and returns the global "r" as text.
    std::string Eval(const std::string& script)
    {
        out.clear();
        EXPECT_EQ(engine.RunText(script.c_str()), 0) << script << "\n" << out;
        lua_State* L = engine.GetState();
        lua_getglobal(L, "r");
        const char* s = lua_tostring(L, -1);
        std::string result = s ? s : "<nil>";
        lua_pop(L, 1);
        return result;
    }

    KxLuaEngine engine;
    std::string out;
};

// C library calls the instruction hook cannot see into are charged for their work and
// look at the clock, so a huge shift or a far position stops the run instead of holding
// the thread.
TEST_F(ScriptBoundsTest, CostlyLibraryCallsStopOnTheBudget)
{
    struct
    {
        const char* name;
        const char* script;
    } cases[] = {
        {"insert at the front", "local t = {} for i = 1, 900000 do table.insert(t, 1, i) end"},
        {"insert far below", "local t = {1, 2, 3} table.insert(t, -2000000000, 0)"},
        {"remove from the front", "local t = {} for i = 1, 60000 do t[i] = i end while true do table.remove(t, 1) t[#t + 1] = 0 end"},
        {"sort again and again", "local t = {} for i = 1, 60000 do t[i] = -i end while true do table.sort(t) end"},
        {"concat again and again", "local t = {} for i = 1, 60000 do t[i] = 'x' end while true do local s = table.concat(t) end"},
        {"plain find over a long string", "local s = string.rep('x', 1000000) while true do s:find('y', 1, true) end"},
        {"collect again and again", "local t = {} for i = 1, 60000 do t[i] = {} end while true do collectgarbage() end"},
    };
    engine.SetDeadlineMs(50);
    for (const auto& c : cases) {
        out.clear();
        EXPECT_EQ(engine.RunText(c.script), LUA_ERRRUN) << c.name;
        EXPECT_NE(out.find("script stopped"), std::string::npos) << c.name << ": " << out;
    }
}

TEST_F(ScriptBoundsTest, ChargedTableFunctionsKeepTheirResults)
{
    EXPECT_EQ(Eval("local t = {1, 2, 3} table.insert(t, 4) table.insert(t, 1, 0) table.insert(t, 9, 9) "
                   "r = table.concat(t, ',', 1, 5) .. '|' .. tostring(t[8]) .. tostring(t[9])"),
              "0,1,2,3,4|nil9");
    EXPECT_EQ(Eval("local t = {1, 2, 3, 4} local a = table.remove(t) local b = table.remove(t, 1) "
                   "local c = table.remove(t, 7) local d = table.remove({}) "
                   "r = a .. b .. tostring(c) .. tostring(d) .. table.concat(t, ',')"),
              "41nilnil2,3");
    EXPECT_EQ(Eval("local t = {5, 3, 9, 1} table.sort(t) local u = {5, 3, 9} table.sort(u, function(a, b) return a > b end) "
                   "r = table.concat(t, ' ') .. '|' .. table.concat(u, ' ')"),
              "1 3 5 9|9 5 3");
    EXPECT_EQ(Eval("r = tostring(collectgarbage('count') > 0) .. tostring(collectgarbage())"), "true0");
    out.clear();
    EXPECT_NE(engine.RunText("table.insert({}, 1, 2, 3)"), 0);
    EXPECT_NE(out.find("wrong number of arguments to 'insert'"), std::string::npos) << out;
}

// A run stops at its wall-clock deadline long before its instructions run out.
TEST_F(ScriptBoundsTest, DeadlineStopsARunWithItsOwnMessage)
{
    engine.SetInstructionLimit(INT64_MAX);
    engine.SetDeadlineMs(5);
    for (const char* script : {"while true do end", "while true do pcall(function() while true do end end) end",
                               "local s = string.rep('x', 100000) while true do s:find('y', 1, true) end"}) {
        out.clear();
        EXPECT_EQ(engine.RunText(script), LUA_ERRRUN) << script;
        EXPECT_NE(out.find("script stopped: more than 5 ms in one run"), std::string::npos) << out;
    }
    EXPECT_EQ(Eval("r = 1 + 1"), "2");
}

// load() with a reader hands the pieces to the parser as they come: a text of a
// hundred thousand small pieces loads well inside one run.
TEST_F(ScriptBoundsTest, LoadReadsPiecesInLinearTime)
{
    EXPECT_EQ(Eval("local n = 0 local f = load(function() n = n + 1 if n <= 100000 then return 'x = 1 ' end end) "
                   "f() r = tostring(x) .. ' ' .. n"),
              "1 100001");
}

// One block is at most 1 MB: strings and tables have a size limit within the cap.
TEST_F(ScriptBoundsTest, StringsAndTablesHaveASizeLimit)
{
    struct
    {
        const char* script;
        bool fits;
    } cases[] = {
        {"local s = string.rep('x', 1000000)", true},
        {"local s = string.rep('x', 1048577)", false},
        {"local s = string.rep('x', 600000) s = s .. s", false},
        {"local t = {} for i = 1, 65536 do t[i] = i end", true},
        {"local t = {} for i = 1, 65537 do t[i] = i end", false},
        {"local t = {} for i = 1, 40000 do t['k' .. i] = i end", false},
    };
    for (const auto& c : cases) {
        out.clear();
        EXPECT_EQ(engine.RunText(c.script) == 0, c.fits) << c.script << ": " << out;
        if (!c.fits)
            EXPECT_NE(out.find("not enough memory"), std::string::npos) << c.script << ": " << out;
    }
}

// The engines of one document share one memory cap: what one holds, another cannot take.
TEST_F(ScriptBoundsTest, EnginesOfADocumentShareOneMemoryCap)
{
    KxLuaBudget budget(12u << 20, 1000000000, 1);
    auto first = std::make_unique<KxLuaEngine>();
    KxLuaEngine second;
    Watch(*first);
    Watch(second);
    first->SetSharedBudget(&budget);
    second.SetSharedBudget(&budget);
    const char* fill = "held = {} for i = 1, 8 do held[i] = string.rep(tostring(i), 1000000) end";
    out.clear();
    ASSERT_EQ(first->RunText(fill), 0) << out;
    EXPECT_GT(budget.memoryInUse, 8u << 20);
    EXPECT_NE(second.RunText(fill), 0);
    EXPECT_NE(out.find("not enough memory"), std::string::npos) << out;
    EXPECT_LE(budget.memoryInUse, budget.memoryLimit);
    first.reset();
    out.clear();
    EXPECT_EQ(second.RunText(fill), 0) << out;
    EXPECT_EQ(budget.memoryInUse, second.GetMemoryInUse());
}

// Runs draw on the document's time: once it is spent, runs stop at once until playing
// earns more.
TEST_F(ScriptBoundsTest, EnginesOfADocumentShareItsScriptTime)
{
    KxLuaBudget budget(64u << 20, 2000000, 32); // 2 ms saved at most
    engine.SetSharedBudget(&budget);
    engine.SetDeadlineMs(1000);
    engine.SetInstructionLimit(INT64_MAX);
    out.clear();
    EXPECT_EQ(engine.RunText("while true do end"), LUA_ERRRUN);
    EXPECT_NE(out.find("script stopped: the document's scripts have used up their time"), std::string::npos) << out;
    EXPECT_LE(budget.creditNs, 0);
    // Cheap runs still finish; a loop stops at its first check.
    EXPECT_EQ(Eval("r = 3"), "3");
    out.clear();
    EXPECT_EQ(engine.RunText("for i = 1, 1000 do end"), LUA_ERRRUN);
    // A second of audio earns 1/32 of it, capped at the 2 ms.
    budget.EarnAudioTime(1000000000);
    EXPECT_EQ(budget.creditNs, 2000000);
    EXPECT_EQ(engine.RunText("for i = 1, 1000 do end"), 0);
    engine.SetSharedBudget(nullptr);
}

TEST(ScriptOutputTest, KeptOutputIsCappedToTheNewestLines)
{
    Gemvane_File doc(nullptr);
    SetScriptEchoEnabled(true);
    for (int i = 0; i < 3000; ++i)
        GemvaneScriptOutputSink(&doc, std::to_string(i).c_str());
    GemvaneScriptOutputSink(&doc, std::string(5000, 'w').c_str());
    SetScriptEchoEnabled(false);
    TKxElementList<KxString>& lines = doc.GetScriptOutput();
    ASSERT_EQ(lines.Count(), kGemvaneMaxScriptOutputLines);
    EXPECT_STREQ(KxElementListGetAt(lines, 0)->GetText(), "2001\n");
    EXPECT_EQ(std::string(KxElementListGetAt(lines, kGemvaneMaxScriptOutputLines - 1)->GetText()),
              std::string(kGemvaneMaxScriptOutputLineBytes, 'w') + "\n");
    lines.Clear();
}

} // namespace

}  // namespace script_bounds_test
