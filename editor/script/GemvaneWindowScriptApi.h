#pragma once
// The "gemvane_Window_" script functions, which let a script of the editor
// window's console (or a script editor's test) open, save and close
// documents, list document files and read and change the open documents.
// They live here rather than in the engine's library because the engine
// comes before the editor. The binding of an engine to its window stays on
// the C++ side; the script global "UnsafeGemvaneWindow" is only a token
// compared with it, and document handles are numbers looked up among the
// open panels, never turned into pointers. Message thread.
#include <juce_core/juce_core.h>

class Gemvane_FileEditorComponent;
class Gemvane_Window;
class KxLuaEngine;

namespace KxLuaWindowApi
{
// Binds the engine to the window, registers the seventeen functions and then the
// trigger API with no document; false when the engine has no state.
bool RegisterWindowApi(KxLuaEngine& engine, Gemvane_Window* window);
// Releases the engine's script generator and drops the binding; the token becomes 0.
void UnregisterWindowApi(KxLuaEngine& engine);

// The handle a script sees for an open panel (made on first use; 0 for null).
int64_t GetPanelHandle(Gemvane_FileEditorComponent* panel);
// The open document panel of the window with this handle, else null.
Gemvane_FileEditorComponent* FindPanelByHandle(Gemvane_Window* window, int64_t handle);

// The files (".gemvane" or ".txt", any case) directly inside
// <documents>/quenvar/gemvane[/first][/second], at most
// kGemvaneScriptListedFilesMax of them; nothing when a part is absolute or
// holds "..".
juce::StringArray FindFilePaths(const char* first, const char* second);
}  // namespace KxLuaWindowApi
