#pragma once
// Lua 5.1 pattern matching for sandboxed states: string.find, match, gmatch (and its old
// name gfind) and gsub with the standard syntax and results, but every matching step is
// charged to the engine's per-run instruction budget (the stock matcher runs in C where
// the count hook never fires) and backtracking deeper than kMaxPatternDepth is refused
// with "pattern too complex" instead of running the C stack out.
struct lua_State;

constexpr int kMaxPatternDepth = 200;

// Replaces the matching functions in the table at the top of the stack (the string
// library table).
void KxLuaInstallPatternFunctions(lua_State* state);
