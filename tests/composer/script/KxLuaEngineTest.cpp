/*
 * Drives a KxLuaEngine through its host interface and checks what a script can reach, what it
 * prints and how it is stopped. Each test runs text with RunText or a global with CallGlobal, then
 * looks at the status, at globals read from the Lua state and at the output pieces. The hook set
 * in SetUp appends those pieces to a vector that grows until a test or Eval clears it, so a check
 * on output needs a clear just before its run. Limits set on the engine last for the rest of that
 * test and end with its fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "composer/script/GemvaneTriggerEngine.h"
#include "composer/script/KxLuaEngine.h"

namespace kx_lua_engine_test
{

namespace {

// Each call adds its own element, so tests can check where one output piece ends and the next
// begins.
void Capture(void* context, const char* text) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

class KxLuaEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { engine.SetOutputHook(Capture, &out); }

    // Runs a chunk that must succeed and returns the global "r" as text.
    std::string Eval(const std::string& script)
    {
        out.clear();
        EXPECT_EQ(engine.RunText(script.c_str()), 0) << script << "\n" << Joined();
        lua_State* L = engine.GetState();
        lua_getglobal(L, "r");
        const char* s = lua_tostring(L, -1);
        // lua_tostring gives null for a value that is neither string nor number, so a boolean also
        // reads as <nil> and scripts wrap such values in tostring. The text is copied before the
        // pop, since the pointer is only good while the value is on the stack.
        std::string result = s ? s : "<nil>";
        lua_pop(L, 1);
        return result;
    }
    std::string Joined() const
    {
        std::string all;
        for (const std::string& s : out)
            all += s;
        return all;
    }
    double Global(const char* name)
    {
        lua_State* L = engine.GetState();
        lua_getglobal(L, name);
        const double v = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -12345.0;
        lua_pop(L, 1);
        return v;
    }

    KxLuaEngine engine;
    std::vector<std::string> out;
};

// Comparing the whole vector checks the cuts between pieces as well as the text: print('a', 'b')
// must give four calls, with the tab and the newline each in a call of their own.
TEST_F(KxLuaEngineTest, PrintMakesOneOutputCallPerPiece)
{
    struct
    {
        const char* script;
        std::vector<std::string> calls;
    } cases[] = {
        {"print('a', 'b')", {"a", "\t", "b", "\n"}},
        {"print()", {"\n"}},
        {"print(1, nil, true)", {"1", "\t", "nil", "\t", "true", "\n"}},
        {"print(1.5)", {"1.5", "\n"}},
        // print survives an overwritten engine token: it never reads it.
        {"UnsafeKxLuaEngine = nil print('x')", {"x", "\n"}},
    };
    for (const auto& c : cases) {
        out.clear();
        EXPECT_EQ(engine.RunText(c.script), 0) << c.script;
        EXPECT_EQ(out, c.calls) << c.script;
    }
}

TEST_F(KxLuaEngineTest, PrintNeedsStringsFromTostring)
{
    out.clear();
    EXPECT_NE(engine.RunText("tostring = function() return {} end print('a')"), 0);
    // Exactly three pieces, all from the error report, show that print sent nothing before it
    // failed.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "lua");
    EXPECT_NE(out[1].find("'tostring' must return a string to 'print'"), std::string::npos) << out[1];
    EXPECT_EQ(out[2], "\n");
}

TEST_F(KxLuaEngineTest, ErrorsGoToTheOutputAsLuaMessageNewline)
{
    struct
    {
        const char* script;
        int status;
        const char* messageStart;
    } cases[] = {
        {"x = = 1", LUA_ERRSYNTAX, "[string \"?\"]:1:"},
        {"error('boom')", LUA_ERRRUN, "[string \"?\"]:1: boom"},
        {"error({})", LUA_ERRRUN, "(error object is not a string)"},
        {"local t = nil; t.x = 1", LUA_ERRRUN, "[string \"?\"]:1: attempt to index"},
    };
    for (const auto& c : cases) {
        out.clear();
        EXPECT_EQ(engine.RunText(c.script), c.status) << c.script;
        ASSERT_EQ(out.size(), 3u) << c.script;
        EXPECT_EQ(out[0], "lua");
        // rfind with position 0 can match only at the start, so 0 means the message begins with
        // messageStart; the end of the text is left open.
        EXPECT_EQ(out[1].rfind(c.messageStart, 0), 0u) << out[1];
        EXPECT_EQ(out[2], "\n");
    }
    // A nil error object: failure without output.
    out.clear();
    EXPECT_NE(engine.RunText("error(nil)"), 0);
    EXPECT_TRUE(out.empty());
    // The state is still usable, and the stack is balanced.
    const int top = lua_gettop(engine.GetState());
    EXPECT_EQ(Eval("r = 1 + 1"), "2");
    EXPECT_EQ(lua_gettop(engine.GetState()), top);
}

// A debug table exists only if a script makes one, and its traceback function then rewrites the
// message. Level 0 keeps the position off, so 'e' becomes exactly 'traced:e'.
TEST_F(KxLuaEngineTest, ScriptTracebackHandlerIsUsedWhenAScriptDefinesOne)
{
    out.clear();
    EXPECT_NE(engine.RunText("debug = {traceback = function(m, level) return 'traced:' .. m end} error('e', 0)"), 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], "traced:e");
}

TEST_F(KxLuaEngineTest, OnlyTheFourLibrariesAndGemvane)
{
    EXPECT_EQ(Eval("r = gemvane.objgetcount()"), "42");
    EXPECT_EQ(Eval("r = type(table.concat) .. type(string.format) .. type(math.floor) .. type(pairs)"),
              "functionfunctionfunctionfunction");
    for (const char* name :
         {"io", "os", "debug", "package", "require", "module", "dofile", "loadfile", "newproxy"}) {
        EXPECT_EQ(Eval(std::string("r = type(") + name + ")"), "nil") << name;
    }
    for (const char* script : {"os.time()", "io.write('x')", "dofile('/etc/passwd')", "loadfile('/etc/passwd')",
                               "require('io')"}) {
        out.clear();
        EXPECT_NE(engine.RunText(script), 0) << script;
        EXPECT_EQ(out.size(), 3u);
    }
}

TEST_F(KxLuaEngineTest, LoadTakesTextOnly)
{
    EXPECT_EQ(Eval("r = loadstring('return 6 * 7')()"), "42");
    EXPECT_EQ(Eval("local parts = {'return ', '1', '+1'} local i = 0 "
                   "r = load(function() i = i + 1 return parts[i] end)()"),
              "2");
    // Precompiled chunks: from string.dump, or forged bytes, through every door.
    EXPECT_EQ(Eval("local f, m = loadstring(string.dump(function() return 1 end)) r = tostring(f) .. ' ' .. m"),
              "nil binary chunks are not accepted; load takes text only");
    // The doubled backslash lets Lua decode \27, the escape byte that begins a precompiled chunk.
    // The inner parentheses keep only loadstring's first result.
    EXPECT_EQ(Eval("r = tostring((loadstring('\\27Lua\\81\\0\\1\\4\\8\\4\\8\\0')))"), "nil");
    EXPECT_EQ(Eval("local done = false r = tostring((load(function() if done then return nil end done = true "
                   "return '\\27Lua' end)))"),
              "nil");
    out.clear();
    EXPECT_EQ(engine.RunText("\x1bLua\x51"), LUA_ERRSYNTAX);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "lua");
    // A reader that returns something else fails the load, as in Lua.
    EXPECT_EQ(Eval("local f, m = load(function() return {} end) "
                   "r = tostring(f) .. ' ' .. tostring(m:find('reader function must return a string', 1, true) ~= nil)"),
              "nil true");
}

// One endless script per case. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct LoopCase
{
    const char* name;
    const char* script;
};

class KxLuaEngineLoopTest : public KxLuaEngineTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(KxLuaEngineLoopTest, EndlessScriptsAreStoppedWithAClearError)
{
    engine.SetInstructionLimit(200000);
    out.clear();
    EXPECT_EQ(engine.RunText(GetParam().script), LUA_ERRRUN);
    EXPECT_NE(Joined().find("script stopped: more than 200000 instructions"), std::string::npos) << Joined();
    // The next run has its budget back.
    EXPECT_EQ(Eval("local n = 0 for i = 1, 1000 do n = n + i end r = n"), "500500");
}

// The cases differ in who could swallow the stop: a pcall inside a loop, a coroutine whose resume
// returns false, an xpcall handler that itself never ends. In each one the error must still reach
// RunText.
INSTANTIATE_TEST_SUITE_P(
    Loops, KxLuaEngineLoopTest,
    ::testing::Values(LoopCase{"plain", "while true do end"}, LoopCase{"recursion", "local function f() return f() end f()"},
                      LoopCase{"pcall", "while true do pcall(function() while true do end end) end"},
                      LoopCase{"nested_pcall", "pcall(function() while true do pcall(function() while true do end end) end end) while true do end"},
                      LoopCase{"coroutine", "local co = coroutine.wrap(function() while true do end end) co()"},
                      LoopCase{"coroutines", "while true do coroutine.resume(coroutine.create(function() while true do end end)) end"},
                      LoopCase{"error_handler", "while true do xpcall(function() while true do end end, function() while true do end end) end"},
                      LoopCase{"metamethod", "local t = setmetatable({}, {__index = function() while true do end end}) local x = t[1]"},
                      LoopCase{"loaded_chunk", "loadstring('while true do end')()"}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

TEST_F(KxLuaEngineTest, ReplacedBaseFunctionsKeepTheirResults)
{
    EXPECT_EQ(Eval("local ok, m = xpcall(function() error('e', 0) end, function(m) return 'h:' .. m end) "
                   "r = tostring(ok) .. ' ' .. m"),
              "false h:e");
    EXPECT_EQ(Eval("local ok, a, b = xpcall(function() return 1, 2 end, print) r = tostring(ok) .. a .. b"), "true12");
    EXPECT_EQ(Eval("local ok, m = xpcall(function() error('e', 0) end, function() error('again', 0) end) "
                   "r = tostring(ok) .. ' ' .. m"),
              "false again");
    // string.rep: the same strings, but no endless loop over an empty string.
    EXPECT_EQ(Eval("r = string.rep('ab', 3) .. '|' .. ('x'):rep(0) .. '|' .. string.rep('', 1e15) .. '|' .. "
                   "string.rep('q', -1) .. '|' .. string.rep('z', 2.7)"),
              "ababab||||zz");
}

TEST_F(KxLuaEngineTest, MemoryIsCapped)
{
    engine.SetMemoryLimit(4u << 20);
    // The run's clock is not under test: on a loaded machine it could stop a script first.
    engine.SetDeadlineMs(60000);
    // Single huge requests, a growing table and doubling all have to hit the cap. Doubling one
    // byte reaches 4 MiB, 2 to the 22nd, in 22 steps, so very few instructions are needed.
    for (const char* script : {"local s = string.rep('x', 64 * 1024 * 1024)", "local s = string.rep('x', 1e300)",
                               "local t = {} for i = 1, 1e9 do t[i] = string.rep('y', 1000) .. i end",
                               "local s = 'x' while true do s = s .. s end"}) {
        out.clear();
        EXPECT_NE(engine.RunText(script), 0) << script;
        EXPECT_NE(Joined().find("not enough memory"), std::string::npos) << Joined();
        EXPECT_LT(engine.GetMemoryInUse(), 4u << 20);
    }
    EXPECT_EQ(Eval("r = #string.rep('z', 1000)"), "1000");
}

TEST_F(KxLuaEngineTest, HostCallsIgnoreAHostileGlobalsTable)
{
    // Host look-ups and stores are raw: a metatable on the globals cannot run script code
    // outside a protected call.
    ASSERT_EQ(engine.RunText("function f(a, b) print(a, b) end "
                             "setmetatable(_G, {__index = function() while true do end end, "
                             "__newindex = function() error('no') end})"),
              0);
    EXPECT_TRUE(engine.IsFunction("f"));
    EXPECT_FALSE(engine.IsFunction("missing"));
    // The arrays run in parallel, one slot per argument: 7 with false is passed as a number, 1
    // with true as the Lua boolean true.
    const int64_t values[2] = {7, 1};
    const bool booleans[2] = {false, true};
    out.clear();
    EXPECT_EQ(engine.CallGlobal("f", values, booleans, 2), 0);
    EXPECT_EQ(out, (std::vector<std::string>{"7", "\t", "true", "\n"}));
    EXPECT_NE(engine.CallGlobal("missing", nullptr, nullptr, 0), 0);
    engine.SetGlobalInteger("UnsafeKxZnTime", 480);
    EXPECT_EQ(engine.GetComposedTime(), 480);
    // The raw store left a real entry, so this ordinary look-up finds it and does not reach
    // __index.
    EXPECT_EQ(Global("UnsafeKxZnTime"), 480.0);
}

TEST_F(KxLuaEngineTest, TriggerCallErrorsAreDroppedButAStoppedRunIsReported)
{
    engine.SetInstructionLimit(100000);
    ASSERT_EQ(engine.RunText("function bad() error('dropped') end function spin() while true do end end"), 0);
    out.clear();
    // Unlike RunText, CallGlobal gives back the status of an ordinary error without sending the
    // message to the hook.
    EXPECT_EQ(engine.CallGlobal("bad", nullptr, nullptr, 0), LUA_ERRRUN);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(engine.CallGlobal("spin", nullptr, nullptr, 0), LUA_ERRRUN);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "lua");
    EXPECT_NE(out[1].find("script stopped"), std::string::npos);
}

TEST_F(KxLuaEngineTest, OptArguments)
{
    // Static, because a lambda that becomes a plain C function cannot capture locals.
    static int64_t seen[4];
    static const char* text;
    engine.RegisterFunction("probe", [](lua_State* L) {
        KxLuaEngine* e = KxLuaEngine::FromFunction(L);
        seen[0] = KxLuaEngine::OptInteger(L, 1, -7);
        seen[1] = KxLuaEngine::OptInteger(L, 2, -7);
        text = KxLuaEngine::OptString(L, 3, "default");
        seen[2] = e != nullptr;
        return 0;
    });
    // Fractions are cut toward zero (-3.9 gives -3), values beyond 32 bits stop at INT32_MAX or
    // INT32_MIN, and NaN gives 0. Absent and nil arguments take the default, while numeric strings
    // are converted.
    struct
    {
        const char* call;
        int64_t a, b;
        const char* text;
    } cases[] = {{"probe()", -7, -7, "default"},
                 {"probe(3.9, nil, 'x')", 3, -7, "x"},
                 {"probe(-3.9, 1e300, 12)", -3, INT32_MAX, "12"},
                 {"probe(0/0, -1e300)", 0, INT32_MIN, "default"},
                 {"probe('42', '-5')", 42, -5, "default"}};
    for (const auto& c : cases) {
        ASSERT_EQ(engine.RunText(c.call), 0) << c.call;
        EXPECT_EQ(seen[0], c.a) << c.call;
        EXPECT_EQ(seen[1], c.b) << c.call;
        EXPECT_STREQ(text, c.text) << c.call;
        EXPECT_EQ(seen[2], 1);
    }
    out.clear();
    // A table is neither absent nor convertible, so it raises an argument error instead of giving
    // the default.
    EXPECT_NE(engine.RunText("probe({})"), 0);
    EXPECT_NE(Joined().find("bad argument #1 to 'probe'"), std::string::npos) << Joined();
}

TEST_F(KxLuaEngineTest, CreateStateStartsAfresh)
{
    ASSERT_EQ(engine.RunText("x = 5"), 0);
    // The second state replaces the first. Eval asks the engine for its state on each call, so it
    // reads the new one.
    ASSERT_TRUE(engine.CreateState());
    EXPECT_EQ(Eval("r = tostring(x)"), "nil");
    EXPECT_EQ(Eval("r = type(UnsafeKxLuaEngine)"), "number");
    EXPECT_EQ(Eval("r = type(dofile)"), "nil");
}

} // namespace

}  // namespace kx_lua_engine_test
