/*
 * Runs the same pattern expressions through the Lua 5.1 string library and through KxLuaEngine and
 * requires equal text back. Chunk wraps an expression with shared helpers and a pcall, Reference
 * and Sandboxed run that chunk on the two sides, and ReadR fetches the global r it leaves. Further
 * tests cover behaviour the engine has on its own: numbers that saturate, matching steps that
 * count against the instruction limit, and a refusal of deep nesting. Tests that set no limit rely
 * on the default, which is why the message they look for names 2000000.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "composer/script/KxLuaEngine.h"
#include "composer/script/KxLuaPatterns.h"

namespace kx_lua_patterns_test
{

namespace {

void Capture(void* context, const char* text) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

// Helpers both states get: S serialises values (strings quoted, so NULs and bytes show),
// G gathers what a gmatch iterator gives, ALL holds every byte.
const char kPrelude[] = R"(
local function S(...)
  local t = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    t[#t + 1] = type(v) == 'string' and string.format('%q', v) or type(v) .. ':' .. tostring(v)
  end
  return table.concat(t, '|')
end
local function G(it)
  local out = {}
  for a, b, c in it do out[#out + 1] = S(a, b, c) end
  return table.concat(out, ';')
end
local ALL = {}
for i = 0, 255 do ALL[#ALL + 1] = string.char(i) end
ALL = table.concat(ALL)
)";

// Runs expr (inside a function, not as a tail call, so argument errors name the
// function) and returns "true|results" or "false|message" as text.
std::string Chunk(const std::string& expr)
{
    // The prelude's locals are visible only inside their own chunk, so it is put in front of every
    // expression. The inner S turns the results into one string and the outer S quotes it again:
    // string.find("hello world", "o w") ends up as boolean:true|"number:5|number:7". An error
    // caught by pcall becomes boolean:false and the quoted message, so failures compare like
    // results. The expression is pasted in as source and has to fit into an argument list.
    return std::string(kPrelude) + "r = S(pcall(function() return S(" + expr + ") end))";
}

// Reads r as text, converting a number on the stack and leaving the global as it is. A chunk that
// fails early does not touch r, so the status has to be checked first, or the value of an earlier
// run shows up.
std::string ReadR(lua_State* L)
{
    lua_getglobal(L, "r");
    size_t length = 0;
    const char* s = lua_tolstring(L, -1, &length);
    std::string result = s ? std::string(s, length) : "<no result>";
    lua_pop(L, 1);
    return result;
}

// The stock library in a plain state gives the expected results.
std::string Reference(const std::string& expr)
{
    // A new state for every expression keeps globals from leaking into the next one, unlike the
    // sandboxed side, where one engine serves the whole test.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const std::string chunk = Chunk(expr);
    std::string result;
    // Messages can carry the chunk name and line, so the chunk is loaded under the name "?", the
    // one in the engine's own messages. The || runs the chunk only if it loaded, and either
    // failure leaves its message on top of the stack.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "?") != 0 || lua_pcall(L, 0, 0, 0) != 0)
        result = std::string("<chunk failed> ") + lua_tostring(L, -1);
    else
        result = ReadR(L);
    lua_close(L);
    return result;
}

class KxLuaPatternsTest : public ::testing::Test
{
protected:
    void SetUp() override { engine.SetOutputHook(Capture, &out); }

    // Counterpart of Reference: same chunk, same reader, but run by the engine. The chunk goes in
    // as a C string, so expressions must write a zero byte as the Lua escape \0 and not as a raw
    // byte.
    std::string Sandboxed(const std::string& expr)
    {
        out.clear();
        // Returning here keeps a stale r out of the comparison and puts the engine's message into
        // the failure.
        if (engine.RunText(Chunk(expr).c_str()) != 0)
            return "<chunk failed> " + Joined();
        return ReadR(engine.GetState());
    }
    std::string Joined() const
    {
        std::string all;
        for (const std::string& s : out)
            all += s;
        return all;
    }

    KxLuaEngine engine;
    std::vector<std::string> out;
};

// Expressions whose results (or error messages) must equal the stock library's.
const char* const kSameAsStock[] = {
    // find: plain text, init, plain flag, embedded NULs
    R"~(string.find("hello world", "o w"))~",
    R"~(string.find("hello world", "o", 6))~",
    R"~(string.find("hello", "l", -2))~",
    R"~(string.find("hello", "l", -100))~",
    R"~(string.find("hello", "l", 0))~",
    R"~(string.find("hello", "", 10))~",
    R"~(string.find("hello", "", 6))~",
    R"~(string.find("hello", "xyz"))~",
    R"~(string.find("hello", "l", 2.9))~",
    R"~(string.find("hello", "l", "3"))~",
    R"~(string.find("a.b", ".", 1, true))~",
    R"~(string.find("a+b", "+", 1, true))~",
    R"~(string.find("a%b", "%", 1, true))~",
    R"~(string.find("aaa", "aa", 2, true))~",
    R"~(string.find("", "", 1, true))~",
    R"~(string.find("abc", "c", 10, true))~",
    R"~(string.find("abcabc", "ca", -4, 1))~",
    R"~(string.find("a\0b", "%z"))~",
    R"~(string.find("a\0b", "\0", 1, true))~",
    R"~(string.find("a\0b", "b\0x"))~",
    R"~(string.find("ab\0c", "[b]\0c"))~",
    R"~(string.find("hello", "l+"))~",
    R"~(string.find("hello", "(l)(l)"))~",
    R"~(string.find("hello", "()ll()"))~",
    R"~(string.match("hello", "()ll()"))~",
    R"~(("abc"):find("b"))~",
    R"~(string.match(12345, 3))~",
    // anchors
    R"~(string.find("hello", "^h"))~",
    R"~(string.find("hello", "^e"))~",
    R"~(string.find("hello", "o$"))~",
    R"~(string.find("hel$lo", "l$l"))~",
    R"~(string.find("hello", "^hello$"))~",
    R"~(string.find("hello", "^l", 3))~",
    R"~(string.find("hello", "^l", 4))~",
    R"~(string.match("x^y", "%^y"))~",
    R"~(string.match("a^b", "a^b"))~",
    R"~(string.match("a$", "a$$"))~",
    R"~(string.match("", "^$"))~",
    // quantifiers
    R"~(string.match("aaab", "a*"))~",
    R"~(string.match("aaab", "a-b"))~",
    R"~(string.match("aaab", "a+b"))~",
    R"~(string.match("b", "a+b"))~",
    R"~(string.match("ab", "a?b"))~",
    R"~(string.match("b", "a?b"))~",
    R"~(string.match("aaa", "a-"))~",
    R"~(string.match("aaa", "a-$"))~",
    R"~(string.match("  x y  ", "^%s*(.-)%s*$"))~",
    R"~(string.match("key = value", "(%w+)%s*=%s*(%w+)"))~",
    R"~(string.match("[[x]]", "%[(.*)%]"))~",
    R"~(string.match("abcbc", "a.-c"))~",
    R"~(string.match("abcbc", "a.*c"))~",
    R"~(string.match("ac", "ab*c"))~",
    R"~(string.match("a*", "a%*"))~",
    R"~(string.match("aaa", "a?a?a?a?a"))~",
    R"~(string.match("x", "*x"))~",
    R"~(string.match("+x", "+x"))~",
    R"~(string.match("-x", "-x"))~",
    R"~(string.match("?", "?"))~",
    // sets
    R"~(string.match("hello123", "[%a]+"))~",
    R"~(string.match("x-y", "[x-]+"))~",
    R"~(string.match("a-z", "[a%-z]+"))~",
    R"~(string.match("]]a", "[]]+"))~",
    R"~(string.match("^a", "[%^a]+"))~",
    R"~(string.match("abc^", "[^^]+"))~",
    R"~(string.match("Hello World", "[A-Z]"))~",
    R"~(string.match("0x1Fg", "[%x]+", 3))~",
    R"~(string.match("abc", "[^a-b]"))~",
    R"~(string.match("-", "[-a]"))~",
    R"~(string.match("a]", "[^]]"))~",
    R"~(string.match("z", "[a-]"))~",
    R"~(string.match("m", "[z-a]"))~",
    R"~(string.match("x\200\255y", "[\128-\255]+"))~",
    R"~(string.match("a1 b2", "[%d%s]+"))~",
    R"~(string.match("a.b", "[.]"))~",
    R"~(string.match("%", "[%%]"))~",
    R"~(string.match("a]b", "[%]]"))~",
    R"~(string.match("abc", "[a-c-e]+"))~",
    R"~(string.match("-", "[a-c-e]"))~",
    // %b, %f
    R"~(string.match("f(a(b)c) d", "%b()"))~",
    R"~(string.match("((", "%b()"))~",
    R"~(string.match("x''y", "%b''"))~",
    R"~(string.gsub("a[b]c[d[e]]", "%b[]", ""))~",
    R"~(G(string.gmatch("THE (quick) fox", "%f[%a]%a+")))~",
    R"~(string.find("hello", "%f[%l]"))~",
    R"~(string.gsub("THE (quick) fox", "%f[%a]%a+%f[%A]", "X"))~",
    R"~(string.find("abc", "%f[%z]"))~",
    R"~(string.find("abc", "%f[^%z]"))~",
    // back-references and captures
    R"~(string.match('say "hi" ok', "([\"'])(.-)%1"))~",
    R"~(string.match("abab", "(ab)%1"))~",
    R"~(string.match("aXbXc", "(X).-%1"))~",
    R"~(string.match("aa", "()a%1"))~",
    R"~(string.match("2024-01-02", "(%d+)-(%d+)-(%d+)"))~",
    R"~(string.match("abc", "((a)(b))"))~",
    R"~(string.find("abc", "(b)()"))~",
    R"~(string.match("abc", "(a(b(c)))"))~",
    R"~(string.match(string.rep("a", 40), string.rep("(a)", 32)))~",
    R"~(string.match("aaa", "(a)%1(a)%2"))~",
    // gmatch
    R"~(G(string.gmatch("one two three", "%a+")))~",
    R"~(G(string.gmatch("k1=v1, k2=v2", "(%w+)=(%w+)")))~",
    R"~(G(string.gmatch("abc", "")))~",
    R"~(G(string.gmatch("abc", "()")))~",
    R"~(G(string.gmatch("a,b,,c", "([^,]*)")))~",
    R"~(G(string.gmatch("^a^b", "^%a")))~",
    R"~(G(string.gmatch("ab", "(a)(b)()")))~",
    R"~(G(string.gfind("ab", ".")))~",
    R"~(G(("x y"):gmatch("%S")))~",
    // gsub replacement forms and limits
    R"~(string.gsub("hello world", "o", "0"))~",
    R"~(string.gsub("hello world", "o", "0", 1))~",
    R"~(string.gsub("hello world", "o", "0", 0))~",
    R"~(string.gsub("hello world", "o", "0", -1))~",
    R"~(string.gsub("hello world", "o", "0", 1.7))~",
    R"~(string.gsub("hello", "", "-"))~",
    R"~(string.gsub("hello", "", "-", 2))~",
    R"~(string.gsub("hello world", "(%w+)", "<%1>"))~",
    R"~(string.gsub("hello world", "%w+", "%0%0"))~",
    R"~(string.gsub("hello", "l", "%%"))~",
    R"~(string.gsub("hello", "l", "%a"))~",
    R"~(string.gsub("hello", "l", "x%"))~",
    R"~(string.gsub("abc", "%w", "%1"))~",
    R"~(string.gsub("abc", "(%w)", "%2"))~",
    R"~(string.gsub("abc", "%w", 5))~",
    R"~(string.gsub("abc", 98, 1.5))~",
    R"~(string.gsub("$a $b $c $d", "%$(%w+)", {a = "1", b = 2, c = false}))~",
    R"~(string.gsub("a b", "%w", function(c) return c:upper() .. "!" end))~",
    R"~(string.gsub("a b", "%w", function(c) end))~",
    R"~(string.gsub("abc", "()", function(p) return p end))~",
    R"~(string.gsub("k=v", "(%w)=(%w)", function(a, b) return b .. "=" .. a end))~",
    R"~(string.gsub("a", "a", function() return {} end))~",
    R"~(string.gsub("a", "a", {a = {}}))~",
    R"~(string.gsub("a", "a", function() return true end))~",
    R"~(string.gsub("abc", "b", true))~",
    R"~(string.gsub("abc", "b"))~",
    R"~(string.gsub("aaa", "^a", "b"))~",
    R"~(string.gsub("hello", "l*", "x"))~",
    R"~(string.gsub("", "x*", "y"))~",
    R"~(string.gsub("abc", "b", "x", "z"))~",
    R"~(("abc"):gsub("b", "x"))~",
    R"~(string.gsub("a(b", "(", "x"))~",
    // every class and its complement over every byte
    R"~(ALL:gsub("%a+", "<%0>"))~",
    R"~(ALL:gsub("%A+", "<%0>"))~",
    R"~(ALL:gsub("%c+", "<%0>"))~",
    R"~(ALL:gsub("%C+", "<%0>"))~",
    R"~(ALL:gsub("%d+", "<%0>"))~",
    R"~(ALL:gsub("%D+", "<%0>"))~",
    R"~(ALL:gsub("%l+", "<%0>"))~",
    R"~(ALL:gsub("%L+", "<%0>"))~",
    R"~(ALL:gsub("%p+", "<%0>"))~",
    R"~(ALL:gsub("%P+", "<%0>"))~",
    R"~(ALL:gsub("%s+", "<%0>"))~",
    R"~(ALL:gsub("%S+", "<%0>"))~",
    R"~(ALL:gsub("%u+", "<%0>"))~",
    R"~(ALL:gsub("%U+", "<%0>"))~",
    R"~(ALL:gsub("%w+", "<%0>"))~",
    R"~(ALL:gsub("%W+", "<%0>"))~",
    R"~(ALL:gsub("%x+", "<%0>"))~",
    R"~(ALL:gsub("%X+", "<%0>"))~",
    R"~(ALL:gsub("%z+", "<%0>"))~",
    R"~(ALL:gsub("%Z+", "<%0>"))~",
    R"~(ALL:gsub("[%a%d]+", "<%0>"))~",
    R"~(ALL:gsub("[^%a%d]+", "<%0>"))~",
    R"~(ALL:gsub("[%W%s]+", "<%0>"))~",
    R"~(ALL:gsub("%B+", "<%0>"))~",
    R"~(ALL:gsub("%.+", "<%0>"))~",
    R"~(ALL:gsub(".", "%0", 3))~",
    // malformed patterns and bad arguments: the same messages
    R"~(string.find("a", "%"))~",
    R"~(string.find("a", "[a"))~",
    R"~(string.find("a", "["))~",
    R"~(string.find("a", "[^"))~",
    R"~(string.find("a", "[%"))~",
    R"~(string.find("a", "[]"))~",
    R"~(string.find("a", "a%"))~",
    R"~(string.find("", "x%"))~",
    R"~(string.find("a", "(a"))~",
    R"~(string.match("a", "(a"))~",
    R"~(string.match("a", "(()"))~",
    R"~(string.gsub("a", "(a", "x"))~",
    R"~(string.gsub("a", "(a", "%1"))~",
    R"~(G(string.gmatch("a", "(a")))~",
    R"~(string.find("a", "a)"))~",
    R"~(string.find("a", ")"))~",
    R"~(string.find("a", "%1"))~",
    R"~(string.find("aa", "(a%1)"))~",
    R"~(string.find("a", "(a)%2"))~",
    R"~(string.find("a", "%0"))~",
    R"~(string.find("a", "%b"))~",
    R"~(string.find("a", "%ba"))~",
    R"~(string.find("a", "%f"))~",
    R"~(string.find("a", "%fa"))~",
    R"~(string.find("a", "%f[a"))~",
    R"~(string.find("a", string.rep("()", 33)))~",
    R"~(string.find(string.rep("a", 40), string.rep("(a)", 33)))~",
    R"~(string.find(nil, "a"))~",
    R"~(string.find("a", {}))~",
    R"~(string.find("a", "a", "x"))~",
    R"~(string.match("a"))~",
    R"~(string.gmatch("a"))~",
    R"~(string.gsub({}, "a", "b"))~",
};

// Covers errors as well as results: both sides catch them inside the chunk and the message is part
// of the compared text. To add a case, append an expression; the expected value comes from the Lua
// library at run time.
TEST_F(KxLuaPatternsTest, ResultsAndErrorsMatchTheStockLibrary)
{
    for (const char* expr : kSameAsStock) {
        const std::string expected = Reference(expr);
        // A reference chunk that does not load or run points to a mistake in the table entry,
        // since errors of the expression itself are caught by the inner pcall.
        EXPECT_EQ(expected.rfind("<chunk failed>", 0), std::string::npos) << expr << ": " << expected;
        EXPECT_EQ(Sandboxed(expr), expected) << expr;
    }
}

TEST_F(KxLuaPatternsTest, MalformedPatternsGiveClearMessages)
{
    struct
    {
        const char* expr;
        // Searched for in text that S has quoted with %q, so a double quote or backslash would
        // have to be written in its escaped form.
        const char* message;
    } cases[] = {
        {R"~(string.find("a", "a%"))~", "malformed pattern (ends with '%')"},
        {R"~(string.match("a", "[a"))~", "malformed pattern (missing ']')"},
        {R"~(string.gsub("a", "%2", ""))~", "invalid capture index"},
        {R"~(string.find("aa", "(a%1)"))~", "invalid capture index"},
        {R"~(string.match("a", "(a"))~", "unfinished capture"},
        {R"~(string.match("a", "a)"))~", "invalid pattern capture"},
        {R"~(string.find("a", "%b"))~", "unbalanced pattern"},
        {R"~(string.find("a", "%fa"))~", "missing '[' after '%f' in pattern"},
        {R"~(string.find("a", string.rep("()", 33)))~", "too many captures"},
        {R"~(string.gsub("a", "a", function() return {} end))~", "invalid replacement value (a table)"},
    };
    for (const auto& c : cases) {
        const std::string result = Sandboxed(c.expr);
        EXPECT_EQ(result.rfind("boolean:false|", 0), 0u) << c.expr << ": " << result;
        EXPECT_NE(result.find(c.message), std::string::npos) << c.expr << ": " << result;
    }
}

// A limit of 1e300 acts as no limit, so both o's are replaced. The expected text shows the double
// quoting from Chunk: the inner quotes are escaped because the string passed through S twice.
TEST_F(KxLuaPatternsTest, HugeNumbersSaturate)
{
    // The stock library converts these with an undefined cast (a huge limit became 0).
    EXPECT_EQ(Sandboxed(R"~(string.gsub("hello world", "o", "0", 1e300))~"), R"~(boolean:true|"\"hell0 w0rld\"|number:2")~");
    // 0/0 is NaN and counts as a limit of 0: the subject comes back unchanged with a count of 0.
    EXPECT_EQ(Sandboxed(R"~(string.gsub("hello world", "o", "0", 0/0))~"), R"~(boolean:true|"\"hello world\"|number:0")~");
    EXPECT_EQ(Sandboxed(R"~(string.find("hello", "l", 1e300))~"), R"~(boolean:true|"nil:nil")~");
    // A start far before the beginning moves to the first character, so the first l, at 3, is
    // found.
    EXPECT_EQ(Sandboxed(R"~(string.find("hello", "l", -1e300))~"), R"~(boolean:true|"number:3|number:3")~");
    // The start is held at one past the end, 5 + 1 = 6, where the empty pattern matches; an empty
    // match ends one before it starts, hence 6 and 5.
    EXPECT_EQ(Sandboxed(R"~(string.find("hello", "", 1e300))~"), R"~(boolean:true|"number:6|number:5")~");
}

// Patterns that take the stock matcher a very long time (or the stack) on long subjects.
struct PathologicalCase
{
    const char* name;
    // Sets after = 1 as its last step, which must not be reached.
    const char* script;
};

class KxLuaPatternsStopTest : public KxLuaPatternsTest, public ::testing::WithParamInterface<PathologicalCase> {};

TEST_P(KxLuaPatternsStopTest, StoppedByTheBudgetAndPlayingGoesOn)
{
    out.clear();
    EXPECT_EQ(engine.RunText(GetParam().script), LUA_ERRRUN);
    EXPECT_NE(Joined().find("script stopped: more than 2000000 instructions in one run"), std::string::npos)
        << Joined();
    lua_State* L = engine.GetState();
    // No script may reach its last statement, so the global must still be unset. A pcall that
    // swallowed the stop would let the script go on and leave 1 here.
    lua_getglobal(L, "after");
    EXPECT_TRUE(lua_isnil(L, -1)) << "script code went on after the stop";
    lua_pop(L, 1);
    // The next run has its budget back, matching included.
    out.clear();
    // 1000 copies of 'ab' hold 1000 b's; select(2, ...) takes that count. L is still the engine's
    // state, since a stop does not replace it.
    EXPECT_EQ(engine.RunText("r = select(2, string.gsub(string.rep('ab', 1000), 'b', 'c'))"), 0) << Joined();
    EXPECT_EQ(ReadR(L), "1000");
}

// Each pattern fails only after a great many attempts, because the character it needs at the end
// never occurs in the subject. The plain case shows the scale: 100000 a's give 50000 starting
// points for a needle of 50001 characters, and comparing 50000 a's at each before the b fails
// makes 2.5 billion steps against a budget of 2 million. The later cases place the match where a
// script could hide the stop, inside pcall, a coroutine or a replacement function, and the code
// around it must not go on either.
INSTANTIATE_TEST_SUITE_P(
    Patterns, KxLuaPatternsStopTest,
    ::testing::Values(
        PathologicalCase{"find_stars", "local s = string.rep('a', 20000) string.find(s, string.rep('a*', 30) .. 'b') after = 1"},
        PathologicalCase{"match_lazy", "string.match(string.rep('a', 20000), '.-.-.-.-.-b') after = 1"},
        PathologicalCase{"gmatch", "for w in string.gmatch(string.rep('a', 20000), string.rep('a*', 30) .. 'b') do end after = 1"},
        PathologicalCase{"gsub", "string.gsub(string.rep('a', 20000), '.-.-.-b', '') after = 1"},
        PathologicalCase{"gfind", "for w in string.gfind(string.rep('a', 20000), '.-.-.-b') do end after = 1"},
        PathologicalCase{"method", "local s = string.rep('a', 20000) s:find('.-.-.-b') after = 1"},
        PathologicalCase{"back_reference", "string.find(string.rep('a', 20000), '(a*)%1%1b') after = 1"},
        PathologicalCase{"balanced", "string.find(string.rep('(', 20000), '%b()') after = 1"},
        PathologicalCase{"plain", "local s = string.rep('a', 100000) string.find(s, string.rep('a', 50000) .. 'b', 1, true) after = 1"},
        PathologicalCase{"caught_by_pcall",
                         "pcall(string.find, string.rep('a', 20000), string.rep('a*', 30) .. 'b') after = 1"},
        PathologicalCase{"caught_in_loop",
                         "while true do pcall(string.match, string.rep('a', 5000), '.-.-.-b') end after = 1"},
        PathologicalCase{"coroutine",
                         "coroutine.resume(coroutine.create(function() string.match(string.rep('a', 20000), '.-.-.-b') end)) "
                         "string.match(string.rep('a', 20000), '.-.-.-b') after = 1"},
        PathologicalCase{"in_replacement_function",
                         "string.gsub('abc', '%w', function(c) return string.match(string.rep('a', 20000), '.-.-.-b') end) "
                         "after = 1"}),
    [](const ::testing::TestParamInfo<PathologicalCase>& info) { return std::string(info.param.name); });

// calls goes up before the match starts, so it counts entries into the function, finished or not:
// 2 after a stopped call and a good one. Only n == 1 takes the slow path, which lets the same
// function serve both.
TEST_F(KxLuaPatternsTest, AStoppedTriggerIsReportedAndTheNextCallRuns)
{
    ASSERT_EQ(engine.RunText("calls = 0 function zn_trigger_bar(n) calls = calls + 1 "
                             "if n == 1 then string.find(string.rep('a', 20000), string.rep('a*', 30) .. 'b') end end"),
              0);
    const int64_t one = 1;
    const int64_t two = 2;
    out.clear();
    EXPECT_EQ(engine.CallGlobal("zn_trigger_bar", &one, nullptr, 1), LUA_ERRRUN);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "lua");
    EXPECT_NE(out[1].find("script stopped: more than 2000000 instructions in one run"), std::string::npos) << out[1];
    out.clear();
    // Status 0 here means each CallGlobal starts with a full budget; the first call used up its
    // own.
    EXPECT_EQ(engine.CallGlobal("zn_trigger_bar", &two, nullptr, 1), 0);
    EXPECT_TRUE(out.empty());
    lua_State* L = engine.GetState();
    lua_getglobal(L, "calls");
    EXPECT_EQ(lua_tonumber(L, -1), 2.0);
    lua_pop(L, 1);
}

TEST_F(KxLuaPatternsTest, MatchingStepsCountAgainstTheBudget)
{
    // The same work fits a large budget and not a small one: the steps are counted.
    const char* script = "r = select(2, string.gsub(string.rep('a', 50000), 'a', 'b'))";
    // 50000 one-character matches take only a few instructions of script code, so without counted
    // matching steps both limits would pass.
    engine.SetInstructionLimit(1000000);
    out.clear();
    EXPECT_EQ(engine.RunText(script), 0) << Joined();
    EXPECT_EQ(ReadR(engine.GetState()), "50000");
    // The new limit applies to the next run in the same state. 20000 is below the 50000 matches,
    // so the run must stop.
    engine.SetInstructionLimit(20000);
    out.clear();
    EXPECT_EQ(engine.RunText(script), LUA_ERRRUN);
    EXPECT_NE(Joined().find("script stopped: more than 20000 instructions in one run"), std::string::npos) << Joined();
}

// Nesting follows the items in the pattern, not the length of the subject: 250 repeated items are
// refused even on the single character x.
TEST_F(KxLuaPatternsTest, DeepBacktrackingIsRefusedWithAClearError)
{
    // In the passing case each of the 150 optional items takes one a, so the match ends at 150,
    // the second result of find. The refused cases go through pcall and return normally, which
    // makes this an ordinary error a script can catch, unlike a budget stop.
    struct
    {
        const char* script;
        const char* expected;
    } cases[] = {
        // Each optional or repeated item nests one level: 300 of them are refused ...
        {"local ok, m = pcall(string.find, string.rep('a', 300), string.rep('a?', 300)) r = m",
         "pattern too complex (more than 200 nested items)"},
        {"local ok, m = pcall(string.match, string.rep('a', 300), string.rep('a-', 300) .. 'b') r = m",
         "pattern too complex (more than 200 nested items)"},
        {"local ok, m = pcall(string.gsub, 'x', string.rep('x*', 250), '') r = m",
         "pattern too complex (more than 200 nested items)"},
        // ... while 150 still match as they always did.
        {"r = select(2, string.find(string.rep('a', 150), string.rep('a?', 150)))", "150"},
    };
    for (const auto& c : cases) {
        out.clear();
        // An ASSERT, because r would still hold the previous case's value after a failed run.
        ASSERT_EQ(engine.RunText(c.script), 0) << c.script << "\n" << Joined();
        // Compares the whole message: pcall, a C function, calls the matcher directly, so no
        // script line stands in front.
        EXPECT_EQ(ReadR(engine.GetState()), c.expected) << c.script;
    }
}

TEST_F(KxLuaPatternsTest, OrdinaryWorkOnLongTextFitsTheDefaultBudget)
{
    out.clear();
    // 5000 copies of an 18-character phrase make 90000 characters and 15000 words. Joining them
    // takes 14999 commas, and the last word has none after it, so gsub replaces 14999. In
    // lorem;ipsum;dolor;lorem the first dolor starts at 5 + 1 + 5 + 1 + 1 = 13, which is what find
    // reports.
    ASSERT_EQ(engine.RunText("local words = {} for w in string.gmatch(string.rep('lorem ipsum dolor ', 5000), '%a+') do "
                             "words[#words + 1] = w end "
                             "local s, n = string.gsub(table.concat(words, ','), '(%a+),', '%1;') "
                             "r = #words .. ' ' .. n .. ' ' .. tostring(string.find(s, 'dolor;lorem', 1, true))"),
              0)
        << Joined();
    EXPECT_EQ(ReadR(engine.GetState()), "15000 14999 13");
}

} // namespace

}  // namespace kx_lua_patterns_test
