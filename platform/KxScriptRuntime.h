#pragma once
// Whether the script interpreter the program linked is the one its script
// calls reach. A plug-in is a guest: a host that carries another Lua in the
// process's global scope (Ardour does) shadows a shared Lua library's own
// internal calls, and the first script state would crash the host. An
// interpreter built into the caller's own object (the plug-in's) is bound at
// link time and always its own. `entry`: the address of an interpreter
// function as the caller's code reaches it. Any thread.
bool KxScriptRuntimeIsOwn(const void* entry);
