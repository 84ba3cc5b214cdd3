// Stand-in for the runtime's side of GemvaneRuntimeLink.h while no runtime is linked:
// nothing can be playing, so there is nothing to apply or build. Delete this file when
// the runtime defines the four functions.
#include "composer/GemvaneRuntimeLink.h"

#include "composer/Gemvane_File.h"
#include "composer/ZnRuntimeClass.h"

void GemvaneRuntimeApplyValue(ZnRuntimeClass*, Gemvane_File_ParameterInstance*) {}

void GemvaneRuntimeCreateObject(PlayingFile*, Gemvane_File_ObjectInstance*) {}

void GemvaneRuntimeRemoveObject(PlayingFile*, Gemvane_File_ObjectInstance* instance)
{
    delete instance->GetRuntimeObject();
    instance->SetRuntimeObject(nullptr);
}

void GemvaneRuntimeDeletePlayingFile(PlayingFile*) {}
