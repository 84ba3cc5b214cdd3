/*
 * Lets Lua scripts open, save, close and list documents of an editor window and read or change the
 * objects in them. RegisterWindowApi binds an engine to a window and leaves a token in the
 * script's globals; BoundWindow checks both on a call and yields the window. From there a numeric
 * handle leads to a panel, its document, an instance and a value, so scripts hold numbers and not
 * pointers. UnregisterWindowApi has to run before the engine goes, because bindings are keyed by
 * the engine's address. Listing files needs no window.
 */
#include "editor/script/GemvaneWindowScriptApi.h"

#include <cmath>
#include <cstring>
#include <map>

#include <lua5.1/lua.hpp>

#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/Gemvane_File.h"
#include "composer/script/KxLuaEngine.h"
#include "editor/GemvaneEditorLimits.h"
#include "editor/cells/ObjectInstanceName_SingleLineTextEditor.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/window/Gemvane_Window.h"
#include "platform/KxUserFolders.h"

// Lua reports argument errors (and a refused allocation) with a long jump
// that skips C++ destructors. So each function reads its arguments and pushes
// its results with no C++ object alive; the work in between happens in helpers
// that hand back plain values or pointers into the document's own storage.
namespace gemvane_window_script_api
{
constexpr const char* kWindowToken = "UnsafeGemvaneWindow";
constexpr const char* kHandleProperty = "gemvaneScriptHandle";
// Marks a panel that is on its way out. Real handles count up from 1 and 0 stands for no handle,
// so -1 cannot clash with either.
constexpr int64_t kClosingHandle = -1;
// Registry slot that holds the path table only while it passes from the protected call to
// FindFilePaths.
constexpr const char* kFoundPathsKey = "gemvaneWindowFoundPaths";

// The window an engine's scripts act on and the token they must carry. The SafePointer turns null
// when the window is deleted, so a late script finds no window instead of a dead one.
struct Binding
{
    juce::Component::SafePointer<Gemvane_Window> window;
    double token = 0;
};

// The key is only compared, never followed. An entry left behind would be picked up by a new
// engine made at the same address. Neither this map nor the counters below have a lock, so all
// callers must share one thread.
std::map<const KxLuaEngine*, Binding>& Bindings()
{
    static std::map<const KxLuaEngine*, Binding> bindings;
    return bindings;
}

// Both counters are raised before use and never go back, so the first token and the first handle
// are 1 and neither is handed out twice. The token is a double because it is compared with a Lua
// number.
double g_nextToken = 0;
int64_t g_nextHandle = 0;

// The window the calling engine is bound to, when the script's token still matches.
Gemvane_Window* BoundWindow(lua_State* L)
{
    KxLuaEngine* engine = KxLuaEngine::FromFunction(L);
    const auto found = Bindings().find(engine);
    if (found == Bindings().end() || found->second.window == nullptr) return nullptr;
    lua_pushstring(L, kWindowToken);
    // A raw read, so a metatable that the script puts on its global table has no say in the
    // result.
    lua_rawget(L, LUA_GLOBALSINDEX);
    // The type is tested exactly because lua_tonumber also converts strings: the text "7" would
    // otherwise pass for token 7.
    const bool matches = lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == found->second.token;
    // Leaves the stack as it was, so argument positions still hold for the calling function.
    lua_pop(L, 1);
    return matches ? found->second.window.getComponent() : nullptr;
}

// 0 when the panel was never given a handle, kClosingHandle once CloseDocument has marked it.
int64_t StoredHandle(Gemvane_FileEditorComponent* panel)
{
    const juce::var* value = panel->getProperties().getVarPointer(kHandleProperty);
    return value != nullptr ? static_cast<int64_t>(static_cast<juce::int64>(*value)) : 0;
}

// The window's open document panels that are not closing, in panel order.
juce::Array<Gemvane_FileEditorComponent*> OpenPanels(Gemvane_Window* window)
{
    juce::Array<Gemvane_FileEditorComponent*> panels;
    Gemvane_MultiDocumentPanel* area = window != nullptr ? window->GetMultiDocumentPanel() : nullptr;
    for (int i = 0; area != nullptr && i < area->getNumDocuments(); ++i)
        if (Gemvane_FileEditorComponent* panel = window->FindDocumentPanel(area->getDocument(i)))
            if (StoredHandle(panel) != kClosingHandle) panels.add(panel);
    return panels;
}

Gemvane_File* DocumentOf(Gemvane_Window* window, int64_t handle)
{
    Gemvane_FileEditorComponent* panel = KxLuaWindowApi::FindPanelByHandle(window, handle);
    return panel != nullptr ? panel->GetGemvaneFile() : nullptr;
}

// The rule value parameter of a rule object; 0 for other objects.
int32_t RuleValueParameterId(const Gemvane_File_Object* object)
{
    switch (object->GetType())
    {
    case kZnObjectFrequencyJumpRule: return 6;
    case kZnObjectHarmonyRule: return 5;
    case kZnObjectRhythmRule: return 8;
    case kZnObjectScaleRule: return 7;
    default: return 0;
    }
}

// What a lookup by object and instance name found.
enum class Found
{
    kNoDocument,  // no window, handle 0 or unmatched
    kNoObject,    // object or instance missing or unknown
    kFound
};

// Tells a missing document from a missing object because some script functions answer them
// differently: nothing at all for the first, -1 for the second. The instance is null unless the
// result is kFound, so callers may pass it on to FirstValue unchecked.
Found FindNamedInstance(Gemvane_Window* window, int64_t handle, const char* objectName, const char* instanceName,
                        Gemvane_File_ObjectInstance*& instance)
{
    instance = nullptr;
    Gemvane_File* document = window != nullptr ? DocumentOf(window, handle) : nullptr;
    if (document == nullptr) return Found::kNoDocument;
    Gemvane_File_Object* object = objectName != nullptr ? document->FindObjectByName(objectName) : nullptr;
    instance = object != nullptr && instanceName != nullptr ? object->FindInstance(instanceName) : nullptr;
    return instance != nullptr ? Found::kFound : Found::kNoObject;
}

// Accepts a null window, so BoundWindow's result can go straight in. Positions start at 1, as
// usual in Lua.
Gemvane_File_ObjectInstance* FindInstanceAt(Gemvane_Window* window, int64_t handle, const char* objectName,
                                            int64_t position)
{
    Gemvane_File* document = window != nullptr ? DocumentOf(window, handle) : nullptr;
    Gemvane_File_Object* object =
        document != nullptr && objectName != nullptr ? document->FindObjectByName(objectName) : nullptr;
    // The upper limit is tested before the cast: 4294967297 cut to 32 bits would become 1 and pick
    // the first instance.
    if (object == nullptr || position < 1 || position > INT32_MAX) return nullptr;
    return object->GetInstance(static_cast<int32_t>(position));
}

// Passes a null instance or name through as null, so that lookups can be chained and tested once
// at the end.
Gemvane_File_ParameterInstance* FirstValue(Gemvane_File_ObjectInstance* instance, const char* parameterName)
{
    if (instance == nullptr || parameterName == nullptr) return nullptr;
    Gemvane_File_ParameterInstance* value = instance->GetParameterInstanceByName(parameterName);
    return value;
}

// The envelope functions rely on this test before they read or set a point. It also answers false
// for a null value.
bool IsEnvelope(const Gemvane_File_ParameterInstance* value)
{
    return value != nullptr && value->GetRow() != nullptr && value->GetRow()->kind == kZnKindEnvelope &&
           value->GetEnvelope() != nullptr;
}

// Clamps at full width before narrowing, so 300 gives 127, -5 gives 0 and a huge number cannot
// wrap into the range.
int Clamp127(int64_t value)
{
    return static_cast<int>(value < 0 ? 0 : value > 127 ? 127 : value);
}

// ---- helpers that may use C++ objects (no Lua calls inside)

int64_t NewDocument(Gemvane_Window* window)
{
    // GetPanelHandle turns a null panel into 0, so a script sees 0 when no document was made.
    return KxLuaWindowApi::GetPanelHandle(window->NewFromTemplateSelection(nullptr));
}

int64_t OpenDocument(Gemvane_Window* window, const char* path)
{
    if (path == nullptr) return KxLuaWindowApi::GetPanelHandle(window->Open());
    return KxLuaWindowApi::GetPanelHandle(window->OpenPath(juce::String(juce::CharPointer_UTF8(path))));
}

void CloseDocument(Gemvane_Window* window, int64_t handle)
{
    Gemvane_FileEditorComponent* panel = KxLuaWindowApi::FindPanelByHandle(window, handle);
    if (panel == nullptr) return;
    // Drops the mark without saving: a script that wants to keep its changes has to call the save
    // function first.
    panel->ClearUnsavedChanges();
    // The panel goes after this run; its handle names nothing from now on.
    panel->getProperties().set(kHandleProperty, juce::var(static_cast<juce::int64>(kClosingHandle)));
    // Since the mark above hides the panel from OpenPanels, counts and positions change at once:
    // with three documents open, closing the first makes the old second one position 1.
    window->Close(panel);
}

void SaveDocument(Gemvane_Window* window, int64_t handle, const char* path)
{
    Gemvane_FileEditorComponent* panel = KxLuaWindowApi::FindPanelByHandle(window, handle);
    if (panel == nullptr) return;
    // The panel may be deleted while the save runs, so it is tested again before it is touched.
    juce::Component::SafePointer<Gemvane_FileEditorComponent> alive(panel);
    // Must be paired with ResumeAlwaysOnTop, so do not return between the two.
    const bool wasOnTop = window->SuspendAlwaysOnTop();
    juce::FileBasedDocument::SaveResult result = juce::FileBasedDocument::failedToWriteToFile;
    // A relative path is resolved against the current working directory, an absolute one is taken
    // as it is. Without a path the document goes to the file it already has.
    if (path != nullptr)
        result = panel->SaveWholeDocument(
            juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(juce::CharPointer_UTF8(path))), true);
    else
        result = panel->SaveWholeDocument(panel->getFile(), false);
    // Only a save that worked makes the document unchanged: a failed one keeps its mark.
    if (alive != nullptr && result == juce::FileBasedDocument::savedOk)
    {
        panel->SetSavedToFile(true);
        panel->ClearUnsavedChanges();
    }
    window->ResumeAlwaysOnTop(wasOnTop);
}

// The value's setter parses and builds before any lock and hands the result to a
// playing document's render: an outer lock here would make the render wait on the parse.
void SetValueText(Gemvane_File_ParameterInstance* value, const char* text) { value->SetValue(text); }

// The lock covers only the rename; changed() comes after the unlock, so whatever it sets off does
// not run under the document's lock. The panel must not be null.
void RenameAndMarkChanged(Gemvane_FileEditorComponent* panel, Gemvane_File_ObjectInstance* instance, const char* name)
{
    Gemvane_File* document = instance->GetDocument();
    if (document != nullptr) document->Lock();
    RenameInstanceIfValid(instance, name);
    if (document != nullptr) document->Unlock();
    panel->changed();
}

// ---- the seventeen functions

int New(lua_State* L)
{
    Gemvane_Window* window = BoundWindow(L);
    if (window == nullptr) return 0;
    const int64_t handle = NewDocument(window);
    // Handles travel as Lua numbers, which are doubles and hold whole numbers exactly up to 2^53.
    // lua_pushinteger could cut them on a 32-bit build.
    lua_pushnumber(L, static_cast<lua_Number>(handle));
    return 1;
}

int GetCount(lua_State* L)
{
    Gemvane_Window* window = BoundWindow(L);
    // The array is a temporary that is destroyed by the end of this statement, before the push
    // that may jump. Without a window the count is 0.
    const int count = window != nullptr ? OpenPanels(window).size() : 0;
    lua_pushinteger(L, count);
    return 1;
}

// With two panels open, positions 1 and 2 give handles and 3 gives 0. A panel that had no handle
// yet gets one here.
int64_t HandleAt(Gemvane_Window* window, int64_t position)
{
    const juce::Array<Gemvane_FileEditorComponent*> panels = OpenPanels(window);
    if (position < 1 || position > panels.size()) return 0;
    return KxLuaWindowApi::GetPanelHandle(panels[static_cast<int>(position - 1)]);
}

int GetWindow(lua_State* L)
{
    // Read before anything else because a wrong argument type jumps out of the function. Without
    // an argument the first document is meant.
    const int64_t position = KxLuaEngine::OptInteger(L, 1, 1);
    Gemvane_Window* window = BoundWindow(L);
    const int64_t handle = window != nullptr ? HandleAt(window, position) : 0;
    lua_pushnumber(L, static_cast<lua_Number>(handle));
    return 1;
}

int GetPath(lua_State* L)
{
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    Gemvane_Window* window = BoundWindow(L);
    Gemvane_FileEditorComponent* panel = window != nullptr ? KxLuaWindowApi::FindPanelByHandle(window, handle) : nullptr;
    if (panel == nullptr)
    {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, panel->GetDocumentPath().GetText());
    return 1;
}

int OpenPath(lua_State* L)
{
    // The text belongs to Lua and stays valid while the argument is on the stack, which it is
    // until this function returns.
    const char* path = KxLuaEngine::OptString(L, 1, nullptr);
    Gemvane_Window* window = BoundWindow(L);
    if (window == nullptr) return 0;
    const int64_t handle = OpenDocument(window, path);
    lua_pushnumber(L, static_cast<lua_Number>(handle));
    return 1;
}

int Close(lua_State* L)
{
    // A missing argument reads as handle 0, which names no panel, so nothing is closed.
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    if (Gemvane_Window* window = BoundWindow(L)) CloseDocument(window, handle);
    return 0;
}

int SaveToPath(lua_State* L)
{
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    const char* path = KxLuaEngine::OptString(L, 2, nullptr);
    if (Gemvane_Window* window = BoundWindow(L)) SaveDocument(window, handle, path);
    return 0;
}

// Moves the listed paths into a table kept under a registry key (run protected).
int PushFoundPaths(lua_State* L)
{
    // lua_cpcall passes the caller's pointer as a light userdata, the only item on this function's
    // stack.
    const juce::StringArray& paths = *static_cast<const juce::StringArray*>(lua_touserdata(L, 1));
    lua_createtable(L, paths.size(), 0);
    for (int i = 0; i < paths.size(); ++i)
    {
        lua_pushstring(L, paths[i].toRawUTF8());
        lua_rawseti(L, -2, i + 1);
    }
    // lua_cpcall discards what its function returns, so the table is handed over through the
    // registry.
    lua_setfield(L, LUA_REGISTRYINDEX, kFoundPathsKey);
    return 0;
}

// Here a C++ array has to live while Lua allocates, so the Lua calls run protected. An error comes
// back as a status with its message on the stack, and the array is destroyed in the normal way.
int ListFoundPaths(lua_State* L, const char* first, const char* second)
{
    juce::StringArray paths = KxLuaWindowApi::FindFilePaths(first, second);
    return lua_cpcall(L, PushFoundPaths, &paths);
}

int FindFilePaths(lua_State* L)
{
    const char* first = KxLuaEngine::OptString(L, 1, nullptr);
    const char* second = KxLuaEngine::OptString(L, 2, nullptr);
    const int status = ListFoundPaths(L, first, second);
    // Raised only now, when the array is gone. lua_error takes the message that the protected call
    // left on top.
    if (status != 0) return lua_error(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kFoundPathsKey);
    // Empties the slot, so the script's own reference decides how long the table lives.
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kFoundPathsKey);
    return 1;
}

int ObjectGetCount(lua_State* L)
{
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    const char* objectName = KxLuaEngine::OptString(L, 2, nullptr);
    Gemvane_Window* window = BoundWindow(L);
    // Without a bound window the script gets no value at all, while an unknown handle or object
    // gives a count of 0.
    if (window == nullptr) return 0;
    Gemvane_File* document = DocumentOf(window, handle);
    Gemvane_File_Object* object =
        document != nullptr && objectName != nullptr ? document->FindObjectByName(objectName) : nullptr;
    lua_pushinteger(L, object != nullptr ? object->GetInstances().Count() : 0);
    return 1;
}

int ObjectParameterGet(lua_State* L)
{
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    const char* objectName = KxLuaEngine::OptString(L, 2, nullptr);
    const int64_t position = KxLuaEngine::OptInteger(L, 3, 0);
    const char* parameterName = KxLuaEngine::OptString(L, 4, nullptr);
    // Each step accepts null from the one before, so a miss anywhere ends in a single nil.
    Gemvane_File_ParameterInstance* value =
        FirstValue(FindInstanceAt(BoundWindow(L), handle, objectName, position), parameterName);
    // Points into the document's storage. lua_pushstring copies the text, so later edits do not
    // reach the script's string.
    const char* text = value != nullptr ? value->GetValueText() : nullptr;
    if (text == nullptr)
        lua_pushnil(L);
    else
        lua_pushstring(L, text);
    return 1;
}

int ObjectParameterSet(lua_State* L)
{
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    const char* objectName = KxLuaEngine::OptString(L, 2, nullptr);
    const int64_t position = KxLuaEngine::OptInteger(L, 3, 0);
    const char* parameterName = KxLuaEngine::OptString(L, 4, nullptr);
    const char* text = KxLuaEngine::OptString(L, 5, nullptr);
    Gemvane_File_ParameterInstance* value =
        FirstValue(FindInstanceAt(BoundWindow(L), handle, objectName, position), parameterName);
    // If any part of the lookup fails nothing is changed, and the script is not told.
    if (value != nullptr && text != nullptr) SetValueText(value, text);
    return 0;
}

int ObjectGetName(lua_State* L)
{
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    const char* objectName = KxLuaEngine::OptString(L, 2, nullptr);
    const int64_t position = KxLuaEngine::OptInteger(L, 3, 0);
    Gemvane_File_ObjectInstance* instance = FindInstanceAt(BoundWindow(L), handle, objectName, position);
    if (instance == nullptr)
        lua_pushnil(L);
    else
        lua_pushstring(L, instance->GetName());
    return 1;
}

int ObjectSetName(lua_State* L)
{
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    const char* objectName = KxLuaEngine::OptString(L, 2, nullptr);
    const int64_t position = KxLuaEngine::OptInteger(L, 3, 0);
    const char* name = KxLuaEngine::OptString(L, 4, nullptr);
    Gemvane_Window* window = BoundWindow(L);
    Gemvane_File_ObjectInstance* instance = FindInstanceAt(window, handle, objectName, position);
    // The instance was found through this same handle, so the panel lookup succeeds and its result
    // is passed on unchecked.
    if (instance != nullptr && name != nullptr)
        RenameAndMarkChanged(KxLuaWindowApi::FindPanelByHandle(window, handle), instance, name);
    return 0;
}

// The rule value of a named rule instance; -1 in `result` when there is none.
Gemvane_File_ParameterInstance* RuleValue(Gemvane_Window* window, int64_t handle, const char* objectName,
                                          const char* instanceName, Found& found)
{
    Gemvane_File_ObjectInstance* instance = nullptr;
    found = FindNamedInstance(window, handle, objectName, instanceName, instance);
    if (found != Found::kFound) return nullptr;
    // An object that is not a rule gives id 0, which ends as kNoObject below. Scripts then see the
    // same -1 as for a missing instance.
    const int32_t id = RuleValueParameterId(instance->GetObject());
    Gemvane_File_ParameterInstance* value = id != 0 ? instance->GetParameterInstanceById(id) : nullptr;
    if (value == nullptr) found = Found::kNoObject;
    return value;
}

int GetRuleElement(lua_State* L)
{
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    const char* objectName = KxLuaEngine::OptString(L, 2, nullptr);
    const char* instanceName = KxLuaEngine::OptString(L, 3, nullptr);
    const int64_t index = KxLuaEngine::OptInteger(L, 4, 0);
    Found found = Found::kNoDocument;
    Gemvane_File_ParameterInstance* value = RuleValue(BoundWindow(L), handle, objectName, instanceName, found);
    if (found == Found::kNoDocument) return 0;
    // Indexes count from 0: a rule with 12 weights has 0 to 11, and 12 gives -1. A stored weight
    // is scaled to 0..127 and its fraction cut off, so 0.4961 becomes 63.0047 and is returned as
    // 63.
    if (value == nullptr || index >= value->GetElementCount())
    {
        lua_pushinteger(L, -1);
        return 1;
    }
    // A negative index reads as 0, as the document's reader answers.
    lua_pushinteger(L, static_cast<int>(value->GetRuleElement(static_cast<int32_t>(index)) * 127.0));
    return 1;
}

int SetRuleElement(lua_State* L)
{
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    const char* objectName = KxLuaEngine::OptString(L, 2, nullptr);
    const char* instanceName = KxLuaEngine::OptString(L, 3, nullptr);
    const int64_t index = KxLuaEngine::OptInteger(L, 4, 0);
    const int64_t level = KxLuaEngine::OptInteger(L, 5, 0);
    Found found = Found::kNoDocument;
    Gemvane_File_ParameterInstance* value = RuleValue(BoundWindow(L), handle, objectName, instanceName, found);
    // The level is the reverse of the reader's scale, clamped first: 64 is stored as about 0.504
    // and 200 as 1.0. The script gets no value back whether or not anything changed.
    if (value != nullptr && index < value->GetElementCount())
        if (Gemvane_File* document = value->GetChangeListenerHolder())
            document->SetRuleElementWithUndo(value, static_cast<int32_t>(index), Clamp127(level) / 127.0);
    return 0;
}

int GetEnvelopePercent(lua_State* L)
{
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    const char* objectName = KxLuaEngine::OptString(L, 2, nullptr);
    const char* instanceName = KxLuaEngine::OptString(L, 3, nullptr);
    const char* parameterName = KxLuaEngine::OptString(L, 4, nullptr);
    const int64_t percent = KxLuaEngine::OptInteger(L, 5, 0);
    Gemvane_File_ObjectInstance* instance = nullptr;
    const Found found = FindNamedInstance(BoundWindow(L), handle, objectName, instanceName, instance);
    if (found == Found::kNoDocument) return 0;
    // The nil answer needs an instance that was found. If the instance and the parameter name are
    // both missing, the result is the -1 below.
    if (found == Found::kFound && parameterName == nullptr)
    {
        lua_pushnil(L);
        return 1;
    }
    Gemvane_File_ParameterInstance* value = FirstValue(instance, parameterName);
    // A missing instance arrives here as a null value and fails the envelope test. Both ends of
    // the percent range are valid, and the test comes before the cast to 32 bits.
    if (!IsEnvelope(value) || percent < 0 || percent > 100)
    {
        lua_pushinteger(L, -1);
        return 1;
    }
    lua_pushinteger(L, static_cast<int>(value->GetEnvelopePoint(static_cast<int32_t>(percent))));
    return 1;
}

int SetEnvelopePercent(lua_State* L)
{
    const int64_t handle = KxLuaEngine::OptInteger(L, 1, 0);
    const char* objectName = KxLuaEngine::OptString(L, 2, nullptr);
    const char* instanceName = KxLuaEngine::OptString(L, 3, nullptr);
    const char* parameterName = KxLuaEngine::OptString(L, 4, nullptr);
    const int64_t percent = KxLuaEngine::OptInteger(L, 5, 0);
    const int64_t level = KxLuaEngine::OptInteger(L, 6, 0);
    Gemvane_File_ObjectInstance* instance = nullptr;
    // Unlike the reader, a missing object or instance is answered with nothing, just like a
    // missing document.
    if (FindNamedInstance(BoundWindow(L), handle, objectName, instanceName, instance) != Found::kFound) return 0;
    if (parameterName == nullptr)
    {
        lua_pushnil(L);
        return 1;
    }
    Gemvane_File_ParameterInstance* value = FirstValue(instance, parameterName);
    // -1 is given only here, for a parameter that is missing or no envelope, or for a percent
    // outside 0..100. A successful change returns nothing.
    if (!IsEnvelope(value) || percent < 0 || percent > 100)
    {
        lua_pushinteger(L, -1);
        return 1;
    }
    if (Gemvane_File* document = value->GetChangeListenerHolder())
        document->SetEnvelopePointWithUndo(value, static_cast<int32_t>(percent), Clamp127(level));
    return 0;
}

// A folder argument stays below the listing's root: relative, no "..", no drive.
bool IsSafeSubFolder(const char* part)
{
    // Null means that the argument was left out, which adds no folder.
    if (part == nullptr) return true;
    if (part[0] == '/' || part[0] == '\\' || std::strchr(part, ':') != nullptr) return false;
    // Splits at both kinds of slash, so ".." is found in either spelling. Only a whole piece
    // counts: "..old" is accepted, "a/../b" is not.
    const juce::StringArray pieces = juce::StringArray::fromTokens(juce::String(juce::CharPointer_UTF8(part)), "/\\", "");
    for (const juce::String& piece : pieces)
        if (piece == "..") return false;
    return true;
}

juce::String Utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}
}  // namespace gemvane_window_script_api

namespace KxLuaWindowApi
{
bool RegisterWindowApi(KxLuaEngine& engine, Gemvane_Window* window)
{
    namespace api = gemvane_window_script_api;
    lua_State* L = engine.GetState();
    // Tested before the map is touched, so an engine without a state leaves no binding behind.
    if (L == nullptr) return false;
    // Registering an engine again reuses its entry with the new window.
    api::Binding& binding = api::Bindings()[&engine];
    binding.window = window;
    // A fresh number for each registration, so a token left from an earlier binding no longer
    // matches.
    binding.token = ++api::g_nextToken;
    lua_pushnumber(L, binding.token);
    lua_setfield(L, LUA_GLOBALSINDEX, api::kWindowToken);
    static const struct
    {
        const char* name;
        KxLuaFunction function;
    } functions[] = {
        {"gemvane_Window_New", api::New},
        {"gemvane_Window_GetCount", api::GetCount},
        {"gemvane_Window_GetWindow", api::GetWindow},
        {"gemvane_Window_GetPath", api::GetPath},
        {"gemvane_Window_OpenPath", api::OpenPath},
        {"gemvane_Window_Close", api::Close},
        {"gemvane_Window_SaveToPath", api::SaveToPath},
        {"gemvane_Window_FindFilePaths", api::FindFilePaths},
        {"gemvane_Window_Object_GetCount", api::ObjectGetCount},
        {"gemvane_Window_Object_Parameter_Get", api::ObjectParameterGet},
        {"gemvane_Window_Object_Parameter_Set", api::ObjectParameterSet},
        {"gemvane_Window_Object_GetName", api::ObjectGetName},
        {"gemvane_Window_Object_SetName", api::ObjectSetName},
        {"gemvane_Window_GetRuleElement", api::GetRuleElement},
        {"gemvane_Window_SetRuleElement", api::SetRuleElement},
        {"gemvane_Window_GetEnvelopePercent", api::GetEnvelopePercent},
        {"gemvane_Window_SetEnvelopePercent", api::SetEnvelopePercent},
    };
    for (const auto& f : functions) engine.RegisterFunction(f.name, f.function);
    engine.RegisterTriggerApi(nullptr, nullptr);
    return true;
}

void UnregisterWindowApi(KxLuaEngine& engine)
{
    namespace api = gemvane_window_script_api;
    engine.ReleaseRandom();
    // From here on BoundWindow finds no entry for this engine, so functions the script still holds
    // get no window.
    api::Bindings().erase(&engine);
    if (lua_State* L = engine.GetState())
    {
        // Tokens start at 1, so 0 matches no binding.
        lua_pushnumber(L, 0);
        lua_setfield(L, LUA_GLOBALSINDEX, api::kWindowToken);
    }
}

// Gives a panel its handle on first request and the same one on later calls. A closing panel
// answers 0, as a null panel does.
int64_t GetPanelHandle(Gemvane_FileEditorComponent* panel)
{
    namespace api = gemvane_window_script_api;
    if (panel == nullptr) return 0;
    const int64_t stored = api::StoredHandle(panel);
    if (stored != 0) return stored == api::kClosingHandle ? 0 : stored;
    const int64_t handle = ++api::g_nextHandle;
    panel->getProperties().set(api::kHandleProperty, juce::var(static_cast<juce::int64>(handle)));
    return handle;
}

Gemvane_FileEditorComponent* FindPanelByHandle(Gemvane_Window* window, int64_t handle)
{
    // Turning 0 away is needed because panels that were never asked for a handle also store 0 and
    // would match.
    if (window == nullptr || handle <= 0) return nullptr;
    for (Gemvane_FileEditorComponent* panel : gemvane_window_script_api::OpenPanels(window))
        if (gemvane_window_script_api::StoredHandle(panel) == handle) return panel;
    return nullptr;
}

// Lists matching files directly inside one folder, in the order the iterator delivers them and
// without sorting. A refused argument or a missing folder gives an empty list.
juce::StringArray FindFilePaths(const char* first, const char* second)
{
    namespace api = gemvane_window_script_api;
    juce::StringArray paths;
    if (!api::IsSafeSubFolder(first) || !api::IsSafeSubFolder(second)) return paths;
    juce::File folder = juce::File(api::Utf8(KxPlatformDocumentsFolder().c_str())).getChildFile("quenvar").getChildFile("gemvane");
    // The second folder is taken below the first: "songs" and "old" lead to
    // quenvar/gemvane/songs/old under the documents folder.
    if (first != nullptr) folder = folder.getChildFile(api::Utf8(first).replaceCharacter('\\', '/'));
    if (second != nullptr) folder = folder.getChildFile(api::Utf8(second).replaceCharacter('\\', '/'));
    if (!folder.isDirectory()) return paths;
    int examined = 0;
    for (const juce::DirectoryEntry& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
    {
        // Counts every file looked at, not only the matching ones, so a large folder of other
        // files also comes to an end.
        if (++examined > kGemvaneScriptDirectoryEntriesMax) break;
        // The extension includes its dot, and case is ignored, so "A.TXT" is listed too.
        const juce::String extension = entry.getFile().getFileExtension();
        if (!extension.equalsIgnoreCase(".gemvane") && !extension.equalsIgnoreCase(".txt")) continue;
        paths.add(entry.getFile().getFullPathName());
        if (paths.size() >= kGemvaneScriptListedFilesMax) break;
    }
    return paths;
}
}  // namespace KxLuaWindowApi
