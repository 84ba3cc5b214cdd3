#pragma once
// One Lua 5.1 state for trigger scripts (and the editor's console): only the base, table,
// string and math libraries plus the "gemvane" table. Scripts come inside shared
// documents, so the state is sandboxed: no dofile or loadfile, load and loadstring take
// text only, every run stops after an instruction budget and the state's memory is
// capped, every run stops at a wall-clock deadline checked from the instruction hook, and
// the engines of one document share one memory cap and one account of time (KxLuaBudget).
// The bounds come from composer/document/GemvaneLimits.h. Host objects (engine, document, runtime object, random generator, composed
// time) live on the C++ side; the "Unsafe..." globals scripts see are opaque tokens that
// nothing reads back. One thread at a time; allocates: not for a steady-state audio path.
#include <cstdint>
#include <memory>

#include "composer/document/GemvaneLimits.h"

struct lua_State;
class Gemvane_File;
class KxRandom;
struct KxLuaBudget;
class ZnRuntimeClass;

using KxLuaOutputHook = void (*)(void* context, const char* text);
using KxLuaFunction = int (*)(lua_State* state);

class KxLuaEngine
{
public:
    // Instructions one run (a text or one trigger call) may execute.
    static constexpr int64_t kDefaultInstructionLimit = kGemvaneScriptInstructionLimit;
    // Bytes the state may hold.
    static constexpr size_t kDefaultMemoryLimit = kGemvaneScriptMemoryPerEngine;
    // Wall-clock time one run may take; trigger engines use the shorter trigger deadline.
    static constexpr int32_t kDefaultDeadlineMs = kGemvaneScriptCommandDeadlineMs;

    KxLuaEngine();
    virtual ~KxLuaEngine();
    KxLuaEngine(const KxLuaEngine&) = delete;
    KxLuaEngine& operator=(const KxLuaEngine&) = delete;

    // Closes any state and opens a fresh one with the libraries and "UnsafeKxLuaEngine".
    // False when no state could be made (then no script runs).
    bool CreateState();
    lua_State* GetState() const { return m_state; }

    void SetOutputHook(KxLuaOutputHook hook, void* context);
    // Hands text to the hook, when one is set.
    void Output(const char* text);

    // Runs a script text as the chunk "?"; 0 on success, else the Lua status, with "lua",
    // the message and "\n" written to the output. A chunk starting with byte 27
    // (precompiled code) is refused.
    int RunText(const char* text);
    // Sets the global name to a host function; the function finds this engine with
    // FromFunction.
    void RegisterFunction(const char* name, KxLuaFunction function);
    // Binds the document and runtime object, sets the "Unsafe..." tokens and registers
    // the twenty trigger API functions.
    void RegisterTriggerApi(Gemvane_File* document, ZnRuntimeClass* runtime);

    // True when the global is a function.
    bool IsFunction(const char* name);
    // Protected call of a global function with integer/boolean arguments, no results.
    // Errors are dropped, except a run stopped by the sandbox (instructions, deadline,
    // the document's time or the memory cap), which is reported on the output like a
    // failed text. Returns the Lua status.
    int CallGlobal(const char* name, const int64_t* values, const bool* isBoolean, int count);
    // Integer global; "UnsafeKxZnTime" also becomes the time the API uses.
    void SetGlobalInteger(const char* name, int64_t value);

    // Argument at index (from 1) of the running host function as text or integer; the
    // default when absent or nil; a wrong type raises Lua's argument error. Integers are
    // truncated and saturated to 32 bits (so NaN or huge numbers stay defined).
    const char* OptString(int index, const char* fallback);
    int64_t OptInteger(int index, int64_t fallback);
    static const char* OptString(lua_State* state, int index, const char* fallback);
    static int64_t OptInteger(lua_State* state, int index, int64_t fallback);

    // The engine of a function registered with RegisterFunction (its upvalue).
    static KxLuaEngine* FromFunction(lua_State* state);

    // Run limits (tests and the console may change them).
    void SetInstructionLimit(int64_t limit) { m_instructionLimit = limit > 0 ? limit : 1; }
    void SetMemoryLimit(size_t bytes) { m_memoryLimit = bytes; }
    size_t GetMemoryInUse() const { return m_memoryInUse; }
    void SetDeadlineMs(int32_t ms) { m_deadlineNs = int64_t{ms > 0 ? ms : 1} * 1000000; }
    // Shares the document's memory cap and script time (null: none). The budget must
    // outlive the state; the state's present memory is counted in it at once.
    void SetSharedBudget(KxLuaBudget* budget);
    // Charges work a host function does for the script (pattern matching, table moves,
    // which run where the count hook never fires) to the current run's budget and checks
    // the deadline; raises the stop error when either runs out. No effect outside a run
    // or on a state not made by an engine.
    static void ChargeSteps(lua_State* state, int64_t steps);

    // Bound host objects (trigger engines only).
    Gemvane_File* GetDocument() const { return m_document; }
    ZnRuntimeClass* GetRuntime() const { return m_runtime; }
    int64_t GetComposedTime() const { return m_composedTime; }
    // The engine's generator, made (seeded with 0) and announced on first need.
    KxRandom& GetRandom();
    // Deletes the generator; "UnsafeKxRandom" becomes 0.
    void ReleaseRandom();

private:
    static void* Allocate(void* context, void* block, size_t oldSize, size_t newSize);
    static void CountHook(lua_State* state, struct lua_Debug* debug);
    static KxLuaEngine* FromState(lua_State* state);
    void CheckRun(lua_State* state);
    void StopRun(lua_State* state);
    void OpenLibraries();
    void SetToken(const char* name, double token);
    void BeginRun();
    void EndRun(bool outer);
    int ReportStatus(int status);

    lua_State* m_state = nullptr;
    KxLuaOutputHook m_hook = nullptr;
    void* m_hookContext = nullptr;

    Gemvane_File* m_document = nullptr;
    ZnRuntimeClass* m_runtime = nullptr;
    std::unique_ptr<KxRandom> m_random;
    int64_t m_composedTime = -1;
    double m_tokenBase = 0; // opaque tokens: a per-engine serial, never an address

    int64_t m_instructionLimit = kDefaultInstructionLimit;
    int64_t m_instructionsUsed = 0;
    bool m_stopped = false;     // the budget ran out in the current run
    bool m_limitActive = false; // script code is running inside a protected call
    size_t m_memoryLimit = kDefaultMemoryLimit;
    size_t m_memoryInUse = 0;
    bool m_memoryRefused = false;
    int64_t m_deadlineNs = int64_t{kDefaultDeadlineMs} * 1000000;
    int64_t m_runStartNs = 0;
    int64_t m_runDeadlineNs = 0;    // steady clock
    bool m_deadlineIsShared = false; // the document's time runs out before the run's own
    enum class Stop { None, Instructions, Deadline, SharedTime } m_stopReason = Stop::None;
    KxLuaBudget* m_budget = nullptr;
};

// Deletes the engine's random generator and sets "UnsafeKxRandom" to 0.
void ZnScriptReleaseRandom(KxLuaEngine* engine);

// Process-wide echo flag of script output (the editor's console switches it on).
void SetScriptEchoEnabled(bool on);
bool GetScriptEchoEnabled();
// Output hook of trigger engines (context = the document): with echo on appends text +
// "\n" as a new line of the document's script output; with it off clears those lines.
void GemvaneScriptOutputSink(void* document, const char* text);
