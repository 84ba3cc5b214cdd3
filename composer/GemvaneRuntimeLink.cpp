// The runtime's side of the document model's link to a playing runtime.
#include "composer/GemvaneRuntimeLink.h"

#include "composer/Composer.h"
#include "composer/Gemvane_File.h"
#include "composer/PlayingFile.h"
#include "composer/ZnRuntimeClass.h"
#include "composer/ZnSetters.h"

// The object and its value are handed over as they come; the check for a missing playing file or
// instance belongs to the two functions below.
void GemvaneRuntimeApplyValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    ZnApplyParameterValue(object, value);
}

void GemvaneRuntimeCreateObject(PlayingFile* playing, Gemvane_File_ObjectInstance* instance)
{
    // An instance that already has a runtime object is left alone, so a repeated call cannot build
    // a second one over it.
    if (playing && playing->GetComposer() && instance && !instance->GetRuntimeObject())
        playing->GetComposer()->CreateRuntimeObject(instance);
}

void GemvaneRuntimeRemoveObject(PlayingFile* playing, Gemvane_File_ObjectInstance* instance)
{
    if (!instance)
        return;
    if (playing && playing->GetComposer()) {
        playing->OnInstanceDeleted(instance);
    } else {
        // Clearing the pointer makes a repeated call delete null, which does nothing, and lets
        // GemvaneRuntimeCreateObject build anew.
        delete instance->GetRuntimeObject();
        instance->SetRuntimeObject(nullptr);
    }
}

void GemvaneRuntimeDeletePlayingFile(PlayingFile* playing) { delete playing; }
