#pragma once
// Whether the script interpreter the program linked is the one its script
// calls reach. A plug-in is a guest: a host that carries another Lua in the
// process's global scope (Ardour does) shadows the shared Lua library's own
// internal calls, and the first script state would crash the host. Any thread.
bool KxScriptRuntimeIsOwn();
