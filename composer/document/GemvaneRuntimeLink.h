#pragma once
// What the document model needs of the playing runtime: the one header through which
// composer/document reaches composer/runtime (the runtime defines these four, in
// GemvaneRuntimeLink.cpp). Callers hold the document lock.

class Gemvane_File_ObjectInstance;
class Gemvane_File_ParameterInstance;
class PlayingFile;
class ZnRuntimeClass;

// Applies a changed value to the runtime object built from its instance (the row's setter).
void GemvaneRuntimeApplyValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
// Has the playing composer build the runtime object of an instance added while playing.
void GemvaneRuntimeCreateObject(PlayingFile* playing, Gemvane_File_ObjectInstance* instance);
// An instance with a runtime object is being deleted: the composer forgets the object,
// the playing file re-resolves links that named the instance, the object is deleted and
// the instance's runtime pointer cleared.
void GemvaneRuntimeRemoveObject(PlayingFile* playing, Gemvane_File_ObjectInstance* instance);
// Deletes a playing runtime (the document's destructor; callers stopped playing first).
void GemvaneRuntimeDeletePlayingFile(PlayingFile* playing);
