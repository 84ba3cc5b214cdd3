#include "composer/script/KxLuaEngine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <lua5.1/lua.hpp>

#include "base/KxRandom.h"
#include "base/KxString.h"
#include "composer/script/GemvaneTriggerEngine.h"
#include "composer/document/KxLuaBudget.h"
#include "composer/script/KxLuaPatterns.h"
#include "composer/document/Gemvane_File.h"

namespace {

// The count hook fires every this many instructions and reads the clock each time; once a
// run is over budget it fires on every instruction, so a script that catches the error
// with pcall cannot go on.
constexpr int kHookEvery = 128;
// Host loops that move table entries charge the run and look at the clock this often.
constexpr int kMovesPerCharge = 4096;

std::atomic<bool> g_echo{false};
std::atomic<int64_t> g_engineSerial{0};

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sets t[name] = value on the globals without metamethods (a script may have given the
// globals table a metatable; host code must not run script code unprotected).
void RawSetGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

void RawGetGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// print: tostring on each argument, TAB between, LF at the end, all through the output.
int Print(lua_State* L)
{
    KxLuaEngine* engine = KxLuaEngine::FromFunction(L);
    if (!engine)
        return 0;
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* s = lua_tostring(L, -1);
        if (!s)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1)
            engine->Output("\t");
        engine->Output(s);
        lua_pop(L, 1);
    }
    engine->Output("\n");
    return 0;
}

// Compiles text only: a chunk that starts with byte 27 is precompiled code, which can
// break the virtual machine's invariants, so it is refused.
int LoadText(lua_State* L, const char* s, size_t length, const char* chunkName)
{
    if (length > 0 && static_cast<unsigned char>(s[0]) == 27) {
        lua_pushnil(L);
        lua_pushliteral(L, "binary chunks are not accepted; load takes text only");
        return 2;
    }
    if (luaL_loadbuffer(L, s, length, chunkName) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int SafeLoadString(lua_State* L)
{
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const char* chunkName = luaL_optstring(L, 2, s);
    return LoadText(L, s, length, chunkName);
}

// Reader of load(): hands each piece straight to the parser (linear in the text), kept
// alive in stack slot 3, and refuses a chunk whose first byte is 27 (precompiled code).
const char* ReadPiece(lua_State* L, void* data, size_t* size)
{
    bool* first = static_cast<bool*>(data);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    const char* piece = lua_tolstring(L, 3, size);
    if (*first && *size > 0) {
        *first = false;
        if (static_cast<unsigned char>(piece[0]) == 27)
            luaL_error(L, "binary chunks are not accepted; load takes text only");
    }
    return piece;
}

// load(reader [, name]).
int SafeLoad(lua_State* L)
{
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3);
    bool first = true;
    if (lua_load(L, ReadPiece, &first, chunkName) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int ObjGetCount(lua_State* L)
{
    lua_pushnumber(L, 42);
    return 1;
}

int OpenGemvane(lua_State* L)
{
    static const luaL_Reg functions[] = {{"objgetcount", ObjGetCount}, {nullptr, nullptr}};
    luaL_register(L, "gemvane", functions);
    return 1;
}

// A script's debug.traceback(message, 2) replaces the message of a failed text. It runs
// after the failed call has unwound, never as the error handler: Lua runs error handlers
// with hooks off, so a handler written by a script could loop beyond the budget.
int TracebackMessage(lua_State* L)
{
    lua_settop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    if (lua_istable(L, -1))
        lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, 1);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    lua_replace(L, 1);
    lua_settop(L, 1);
    return 1;
}

// xpcall(f, handler): f in a protected call, then handler(message) in another, with the
// budget running; results as xpcall gives them.
int SafeXpcall(lua_State* L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_insert(L, 1); // handler, f
    if (lua_pcall(L, 0, LUA_MULTRET, 0) == 0) {
        lua_pushboolean(L, 1);
        lua_insert(L, 2);
        return lua_gettop(L) - 1;
    }
    lua_pushvalue(L, 1);
    lua_insert(L, -2);
    lua_pcall(L, 1, 1, 0); // a failing handler leaves its own error as the message
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

// string.rep without the unbounded loop over an empty string and without building a
// result the memory cap would refuse anyway.
int SafeRep(lua_State* L)
{
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const lua_Number n = luaL_checknumber(L, 2);
    if (!(n >= 1) || length == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (n * static_cast<lua_Number>(length) > static_cast<lua_Number>(kGemvaneScriptMaxBlockBytes))
        return luaL_error(L, "not enough memory");
    const size_t count = static_cast<size_t>(n);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < count; ++i)
        luaL_addlstring(&b, s, length);
    luaL_pushresult(&b);
    return 1;
}

int64_t Saturate32(lua_Number n);

int32_t CheckPosition(lua_State* L, int index)
{
    return static_cast<int32_t>(Saturate32(luaL_checknumber(L, index)));
}

// t[to] = t[from] for count entries, upwards (step -1) or downwards (step 1), charging
// the run as it goes: a shift over a huge table or to a far position stops on the
// budget or the deadline instead of holding the thread.
void MoveEntries(lua_State* L, int64_t from, int64_t to, int64_t count, int step)
{
    for (int64_t done = 0; done < count; ++done) {
        if (done % kMovesPerCharge == 0)
            KxLuaEngine::ChargeSteps(L, std::min<int64_t>(kMovesPerCharge, count - done));
        lua_rawgeti(L, 1, static_cast<int>(from + done * step));
        lua_rawseti(L, 1, static_cast<int>(to + done * step));
    }
}

// table.insert as Lua 5.1 has it, with the moves charged.
int SafeInsert(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    int64_t e = static_cast<int64_t>(lua_objlen(L, 1)) + 1;
    int64_t pos;
    switch (lua_gettop(L)) {
    case 2:
        pos = e;
        break;
    case 3:
        pos = CheckPosition(L, 2);
        if (pos > e)
            e = pos;
        MoveEntries(L, e - 1, e, e - pos, -1); // t[i] = t[i-1] for i = e down to pos+1
        break;
    default:
        return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_rawseti(L, 1, static_cast<int>(pos));
    return 0;
}

// table.remove as Lua 5.1 has it, with the moves charged.
int SafeRemove(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int64_t e = static_cast<int64_t>(lua_objlen(L, 1));
    const int64_t pos = lua_isnoneornil(L, 2) ? e : CheckPosition(L, 2);
    if (!(1 <= pos && pos <= e))
        return 0;
    lua_rawgeti(L, 1, static_cast<int>(pos));
    lua_insert(L, 2);
    lua_settop(L, 2);
    MoveEntries(L, pos + 1, pos, e - pos, 1); // t[i] = t[i+1] for i = pos up to e-1
    lua_pushnil(L);
    lua_rawseti(L, 1, static_cast<int>(e));
    return 1;
}

// table.sort, table.concat and collectgarbage run in C without the hook: each is charged
// what it may cost before it starts (n log n comparisons, n pieces, a walk of the whole
// heap), then the library's own function (upvalue 1) runs. Sizes are bounded by the
// largest block a script may allocate.
int ChargedSort(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const double n = static_cast<double>(lua_objlen(L, 1));
    KxLuaEngine::ChargeSteps(L, static_cast<int64_t>(n * std::log2(n + 2)));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int ChargedConcat(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int64_t i = lua_isnoneornil(L, 3) ? 1 : Saturate32(luaL_checknumber(L, 3));
    const int64_t j = lua_isnoneornil(L, 4) ? static_cast<int64_t>(lua_objlen(L, 1)) : Saturate32(luaL_checknumber(L, 4));
    if (j >= i)
        KxLuaEngine::ChargeSteps(L, j - i + 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int ChargedCollect(lua_State* L)
{
    const char* option = luaL_optstring(L, 1, "collect");
    if (std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0)
        KxLuaEngine::ChargeSteps(L, static_cast<int64_t>(lua_gc(L, LUA_GCCOUNT, 0)) / 4 + 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces table[name] (the table on top) by a closure of function over the old value.
void WrapField(lua_State* L, const char* name, lua_CFunction function)
{
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, name);
}

int64_t Saturate32(lua_Number n)
{
    if (!(n == n))
        return 0;
    if (n >= 2147483647.0)
        return INT32_MAX;
    if (n <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int64_t>(n);
}

} // namespace

// The memory cap and the instruction budget hold only while script code runs inside a
// protected call; host code in between must never see an allocation refused, since an
// error outside a protected call ends the process.
struct KxLuaRunScope
{
    explicit KxLuaRunScope(bool* active) : m_active(active), m_was(*active) { *active = true; }
    ~KxLuaRunScope() { *m_active = m_was; }
    bool* m_active;
    bool m_was;
};

KxLuaEngine::KxLuaEngine()
{
    m_tokenBase = static_cast<double>(++g_engineSerial * 16);
    CreateState();
}

KxLuaEngine::~KxLuaEngine()
{
    if (m_state)
        lua_close(m_state);
    m_state = nullptr;
}

void* KxLuaEngine::Allocate(void* context, void* block, size_t oldSize, size_t newSize)
{
    KxLuaEngine* engine = static_cast<KxLuaEngine*>(context);
    if (newSize == 0) {
        std::free(block);
        engine->m_memoryInUse -= oldSize;
        if (engine->m_budget)
            engine->m_budget->memoryInUse -= oldSize;
        return nullptr;
    }
    KxLuaBudget* shared = engine->m_budget;
    if (newSize > oldSize && engine->m_limitActive) {
        const size_t grow = newSize - oldSize;
        if (newSize > kGemvaneScriptMaxBlockBytes || engine->m_memoryInUse + grow > engine->m_memoryLimit ||
            (shared && shared->memoryInUse + grow > shared->memoryLimit)) {
            engine->m_memoryRefused = true;
            return nullptr;
        }
    }
    void* grown = std::realloc(block, newSize);
    if (!grown)
        return nullptr;
    engine->m_memoryInUse = engine->m_memoryInUse - oldSize + newSize;
    if (shared)
        shared->memoryInUse = shared->memoryInUse - oldSize + newSize;
    return grown;
}

KxLuaEngine* KxLuaEngine::FromState(lua_State* state)
{
    void* context = nullptr;
    if (lua_getallocf(state, &context) != Allocate)
        return nullptr;
    return static_cast<KxLuaEngine*>(context);
}

void KxLuaEngine::StopRun(lua_State* state)
{
    m_stopped = true;
    lua_sethook(state, CountHook, LUA_MASKCOUNT, 1);
    switch (m_stopReason) {
    case Stop::SharedTime:
        luaL_error(state, "script stopped: the document's scripts have used up their time");
        break;
    case Stop::Deadline:
        luaL_error(state, "script stopped: more than %d ms in one run", static_cast<int>(m_deadlineNs / 1000000));
        break;
    default:
        luaL_error(state, "script stopped: more than %d instructions in one run",
                   static_cast<int>(m_instructionLimit > INT32_MAX ? INT32_MAX : m_instructionLimit));
        break;
    }
}

// Stops the run (raising the error) once it is over its instructions or its deadline;
// a stopped run stays stopped.
void KxLuaEngine::CheckRun(lua_State* state)
{
    if (!m_stopped) {
        if (m_instructionsUsed > m_instructionLimit)
            m_stopReason = Stop::Instructions;
        else if (NowNs() > m_runDeadlineNs)
            m_stopReason = m_deadlineIsShared ? Stop::SharedTime : Stop::Deadline;
        else
            return;
    }
    StopRun(state);
}

void KxLuaEngine::CountHook(lua_State* state, lua_Debug*)
{
    KxLuaEngine* engine = FromState(state);
    if (!engine || !engine->m_limitActive)
        return;
    engine->m_instructionsUsed += lua_gethookcount(state);
    engine->CheckRun(state);
}

void KxLuaEngine::ChargeSteps(lua_State* state, int64_t steps)
{
    KxLuaEngine* engine = FromState(state);
    if (!engine || !engine->m_limitActive)
        return;
    engine->m_instructionsUsed += steps;
    engine->CheckRun(state);
}

void KxLuaEngine::SetSharedBudget(KxLuaBudget* budget)
{
    if (m_budget)
        m_budget->memoryInUse -= std::min(m_budget->memoryInUse, m_memoryInUse);
    m_budget = budget;
    if (m_budget)
        m_budget->memoryInUse += m_memoryInUse;
}

bool KxLuaEngine::CreateState()
{
    if (m_state)
        lua_close(m_state);
    m_memoryInUse = 0;
    m_state = lua_newstate(Allocate, this);
    if (!m_state)
        return false;
    OpenLibraries();
    lua_sethook(m_state, CountHook, LUA_MASKCOUNT, kHookEvery);
    SetToken("UnsafeKxLuaEngine", m_tokenBase + 1);
    return true;
}

void KxLuaEngine::OpenLibraries()
{
    lua_State* L = m_state;
    static const luaL_Reg libraries[] = {{"", luaopen_base},
                                         {LUA_TABLIBNAME, luaopen_table},
                                         {LUA_STRLIBNAME, luaopen_string},
                                         {LUA_MATHLIBNAME, luaopen_math},
                                         {"gemvane", OpenGemvane},
                                         {nullptr, nullptr}};
    for (const luaL_Reg* lib = libraries; lib->func; ++lib) {
        lua_pushcfunction(L, lib->func);
        lua_pushstring(L, lib->name);
        lua_call(L, 1, 0);
    }
    // Nothing reaches the file system; compiled chunks only from text.
    lua_pushnil(L);
    RawSetGlobal(L, "dofile");
    lua_pushnil(L);
    RawSetGlobal(L, "loadfile");
    lua_pushcfunction(L, SafeLoad);
    RawSetGlobal(L, "load");
    lua_pushcfunction(L, SafeLoadString);
    RawSetGlobal(L, "loadstring");
    // newproxy makes userdata whose __gc Lua runs with hooks off: an unbounded loop.
    lua_pushnil(L);
    RawSetGlobal(L, "newproxy");
    lua_pushcfunction(L, SafeXpcall);
    RawSetGlobal(L, "xpcall");
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, SafeRep);
        lua_setfield(L, -2, "rep");
        KxLuaInstallPatternFunctions(L);
    }
    lua_pop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, SafeInsert);
        lua_setfield(L, -2, "insert");
        lua_pushcfunction(L, SafeRemove);
        lua_setfield(L, -2, "remove");
        WrapField(L, "sort", ChargedSort);
        WrapField(L, "concat", ChargedConcat);
    }
    lua_pop(L, 1);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    WrapField(L, "collectgarbage", ChargedCollect);
    lua_pop(L, 1);
    RegisterFunction("print", Print);
}

void KxLuaEngine::SetToken(const char* name, double token)
{
    if (!m_state)
        return;
    lua_pushnumber(m_state, token);
    RawSetGlobal(m_state, name);
}

void KxLuaEngine::SetOutputHook(KxLuaOutputHook hook, void* context)
{
    m_hook = hook;
    m_hookContext = context;
}

void KxLuaEngine::Output(const char* text)
{
    if (m_hook)
        m_hook(m_hookContext, text ? text : "");
}

void KxLuaEngine::BeginRun()
{
    // Nested runs (a host function that runs script again) share the outer budget.
    if (m_limitActive)
        return;
    m_instructionsUsed = 0;
    m_stopped = false;
    m_stopReason = Stop::None;
    m_memoryRefused = false;
    m_runStartNs = NowNs();
    m_runDeadlineNs = m_runStartNs + m_deadlineNs;
    m_deadlineIsShared = false;
    if (m_budget && m_budget->creditNs < m_deadlineNs) {
        m_runDeadlineNs = m_runStartNs + std::max<int64_t>(m_budget->creditNs, 0);
        m_deadlineIsShared = true;
    }
    lua_sethook(m_state, CountHook, LUA_MASKCOUNT, kHookEvery);
}

void KxLuaEngine::EndRun(bool outer)
{
    if (!outer)
        return;
    if (m_budget)
        m_budget->Spend(NowNs() - m_runStartNs);
    lua_sethook(m_state, CountHook, LUA_MASKCOUNT, kHookEvery);
}

int KxLuaEngine::ReportStatus(int status)
{
    lua_State* L = m_state;
    if (status != 0 && !lua_isnil(L, -1)) {
        const char* message = lua_tostring(L, -1);
        if (!message)
            message = "(error object is not a string)";
        Output("lua");
        Output(message);
        Output("\n");
        lua_pop(L, 1);
    } else if (status != 0) {
        lua_pop(L, 1);
    }
    return status;
}

int KxLuaEngine::RunText(const char* text)
{
    if (!m_state)
        return LUA_ERRRUN;
    lua_State* L = m_state;
    if (!text)
        text = "";
    const size_t length = std::strlen(text);
    const int top = lua_gettop(L);
    const bool outer = !m_limitActive;
    BeginRun();
    // Host pushes happen outside the run scope, where no allocation is refused.
    int status;
    if (length > 0 && static_cast<unsigned char>(text[0]) == 27) {
        lua_pushliteral(L, "binary chunks are not accepted; scripts are text");
        status = LUA_ERRSYNTAX;
    } else {
        KxLuaRunScope scope(&m_limitActive);
        status = luaL_loadbuffer(L, text, length, "?");
        if (status == 0)
            status = lua_pcall(L, 0, 0, 0);
    }
    if (status != 0 && !lua_isnil(L, -1)) {
        lua_pushcfunction(L, TracebackMessage);
        lua_pushvalue(L, -2);
        KxLuaRunScope scope(&m_limitActive);
        // The message stays as it is when the script's traceback fails.
        if (lua_pcall(L, 1, 1, 0) == 0)
            lua_replace(L, -2);
        else
            lua_pop(L, 1);
    }
    if (status != 0)
        lua_gc(L, LUA_GCCOLLECT, 0);
    status = ReportStatus(status);
    lua_settop(L, top);
    EndRun(outer);
    return status;
}

void KxLuaEngine::RegisterFunction(const char* name, KxLuaFunction function)
{
    if (!m_state || !name || !function)
        return;
    lua_pushlightuserdata(m_state, this);
    lua_pushcclosure(m_state, function, 1);
    RawSetGlobal(m_state, name);
}

KxLuaEngine* KxLuaEngine::FromFunction(lua_State* state)
{
    return static_cast<KxLuaEngine*>(lua_touserdata(state, lua_upvalueindex(1)));
}

bool KxLuaEngine::IsFunction(const char* name)
{
    if (!m_state || !name)
        return false;
    RawGetGlobal(m_state, name);
    const bool isFunction = lua_isfunction(m_state, -1);
    lua_pop(m_state, 1);
    return isFunction;
}

int KxLuaEngine::CallGlobal(const char* name, const int64_t* values, const bool* isBoolean, int count)
{
    if (!m_state || !name || count < 0)
        return LUA_ERRRUN;
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, count + 2))
        return LUA_ERRMEM;
    RawGetGlobal(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return LUA_ERRRUN;
    }
    for (int i = 0; i < count; ++i) {
        if (isBoolean && isBoolean[i])
            lua_pushboolean(L, values[i] != 0);
        else
            lua_pushnumber(L, static_cast<lua_Number>(values[i]));
    }
    const bool outer = !m_limitActive;
    BeginRun();
    int status;
    {
        KxLuaRunScope scope(&m_limitActive);
        status = lua_pcall(L, count, 0, 0);
    }
    if (status != 0) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        // Errors of a trigger are dropped; a run the sandbox had to stop is said aloud.
        if (m_stopped || status == LUA_ERRMEM)
            ReportStatus(status);
    }
    lua_settop(L, top);
    EndRun(outer);
    return status;
}

void KxLuaEngine::SetGlobalInteger(const char* name, int64_t value)
{
    if (!m_state || !name)
        return;
    if (std::strcmp(name, "UnsafeKxZnTime") == 0)
        m_composedTime = value;
    lua_pushnumber(m_state, static_cast<lua_Number>(value));
    RawSetGlobal(m_state, name);
}

const char* KxLuaEngine::OptString(lua_State* state, int index, const char* fallback)
{
    return luaL_optlstring(state, index, fallback, nullptr);
}

int64_t KxLuaEngine::OptInteger(lua_State* state, int index, int64_t fallback)
{
    if (lua_isnoneornil(state, index))
        return fallback;
    return Saturate32(luaL_checknumber(state, index));
}

const char* KxLuaEngine::OptString(int index, const char* fallback) { return OptString(m_state, index, fallback); }

int64_t KxLuaEngine::OptInteger(int index, int64_t fallback) { return OptInteger(m_state, index, fallback); }

KxRandom& KxLuaEngine::GetRandom()
{
    if (!m_random) {
        m_random = std::make_unique<KxRandom>();
        m_random->SetSeed(0);
        SetToken("UnsafeKxRandom", m_tokenBase + 4);
    }
    return *m_random;
}

void KxLuaEngine::ReleaseRandom()
{
    m_random.reset();
    SetToken("UnsafeKxRandom", 0);
}

void ZnScriptReleaseRandom(KxLuaEngine* engine)
{
    if (engine)
        engine->ReleaseRandom();
}

void SetScriptEchoEnabled(bool on) { g_echo = on; }

bool GetScriptEchoEnabled() { return g_echo; }

void GemvaneScriptOutputSink(void* context, const char* text)
{
    Gemvane_File* document = static_cast<Gemvane_File*>(context);
    if (!document)
        return;
    TKxElementList<KxString>& lines = document->GetScriptOutput();
    if (!g_echo) {
        lines.Clear();
        return;
    }
    // The newest lines are kept, each cut short: a printing loop must not fill memory.
    KxString* line =
        new KxString(text, GemvaneCutNameLength(text, static_cast<int32_t>(kGemvaneMaxScriptOutputLineBytes)));
    line->Append("\n");
    lines.Lock();
    for (int count = lines.Count(); count >= kGemvaneMaxScriptOutputLines; --count) {
        KxString* oldest = KxElementListGetAt(lines, 0);
        lines.Remove(oldest);
        delete oldest;
    }
    if (lines.Insert(line) != 0)
        delete line;
    lines.Unlock();
}
