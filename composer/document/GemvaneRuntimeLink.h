#pragma once
// What the document model needs of the playing runtime: the one header through which
// composer/document reaches composer/runtime (the runtime defines these four, in
// GemvaneRuntimeLink.cpp). Callers hold the document lock, except as said.

class Gemvane_File_ObjectInstance;
class Gemvane_File_ParameterInstance;
class PlayingFile;
class ZnRuntimeClass;

struct ZnPreparedInstance;
struct ZnPreparedValue;

// An edit of a playing document's value reaches the runtime in three steps, so that
// the lock the render takes is held only for a swap: what the row's setter derives
// from the new text (a parsed pattern, the roots...) is prepared before the lock (any
// thread, no lock), applied under it, and released after it together with what it
// replaced.
ZnPreparedValue* GemvaneRuntimePrepareValue(const Gemvane_File_ParameterInstance* value, const char* text);
// Applies a changed value to the runtime object built from its instance (the row's
// setter), from `prepared` when given.
void GemvaneRuntimeApplyValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value,
                              ZnPreparedValue* prepared);
// Null is allowed.
void GemvaneRuntimeReleasePrepared(ZnPreparedValue* prepared);
// Has the playing composer build the runtime object of an instance added while playing,
// its setters taking `prepared` (from GemvaneRuntimePrepareInstance) when given.
void GemvaneRuntimeCreateObject(PlayingFile* playing, Gemvane_File_ObjectInstance* instance,
                                ZnPreparedInstance* prepared = nullptr);
// What the setters derive from every value of an instance (patterns parsed...), made
// before the lock under which its runtime object is built. Any thread, no lock.
ZnPreparedInstance* GemvaneRuntimePrepareInstance(Gemvane_File_ObjectInstance* instance);
// Null is allowed.
void GemvaneRuntimeReleasePreparedInstance(ZnPreparedInstance* prepared);
// An instance with a runtime object is being deleted: the composer forgets the object,
// the playing file re-resolves links that named the instance, the object is deleted and
// the instance's runtime pointer cleared.
void GemvaneRuntimeRemoveObject(PlayingFile* playing, Gemvane_File_ObjectInstance* instance);
// Deletes a playing runtime (the document's destructor; callers stopped playing first).
void GemvaneRuntimeDeletePlayingFile(PlayingFile* playing);
