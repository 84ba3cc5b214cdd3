// The runtime's side of the document model's link to a playing runtime.
#include "composer/document/GemvaneRuntimeLink.h"

#include "composer/document/Gemvane_File.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/ZnRuntimeClass.h"
#include "composer/runtime/ZnSetters.h"

void GemvaneRuntimeApplyValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    // An edit while playing: the render composes under the document's lock,
    // and the runtime's setters draw from the engine's shared generator.
    Gemvane_File* document = value && value->GetParameter() && value->GetParameter()->GetInstance()
                                 ? value->GetParameter()->GetInstance()->GetDocument()
                                 : nullptr;
    if (document)
        document->Lock();
    ZnApplyParameterValue(object, value);
    if (document)
        document->Unlock();
}

void GemvaneRuntimeCreateObject(PlayingFile* playing, Gemvane_File_ObjectInstance* instance)
{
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
        delete instance->GetRuntimeObject();
        instance->SetRuntimeObject(nullptr);
    }
}

void GemvaneRuntimeDeletePlayingFile(PlayingFile* playing) { delete playing; }
