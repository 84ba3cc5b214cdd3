// The runtime's side of the document model's link to a playing runtime.
#include "composer/document/GemvaneRuntimeLink.h"

#include "composer/document/Gemvane_File.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/ZnRuntimeClass.h"
#include "composer/runtime/ZnSetters.h"

// A null result covers three cases alike: no value, a value without a parameter row, and a row id
// for which ZnFindSetter finds no setter.
ZnPreparedValue* GemvaneRuntimePrepareValue(const Gemvane_File_ParameterInstance* value, const char* text)
{
    const ZnParameterRow* row = value ? value->GetRow() : nullptr;
    return row && ZnFindSetter(row->id) ? ZnPrepareValue(row->id, text) : nullptr;
}

void GemvaneRuntimeApplyValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value,
                              ZnPreparedValue* prepared)
{
    ZnApplyPreparedValue(object, value, prepared);
}

void GemvaneRuntimeReleasePrepared(ZnPreparedValue* prepared) { delete prepared; }

void GemvaneRuntimeCreateObject(PlayingFile* playing, Gemvane_File_ObjectInstance* instance,
                                ZnPreparedInstance* prepared)
{
    // An instance that already has a runtime object is left as it is, so a repeated call does not
    // build a second one.
    if (!playing || !playing->GetComposer() || !instance || instance->GetRuntimeObject())
        return;
    // CreateRuntimeObject has no parameter for the prepared data, so it is set aside beforehand
    // and cleared straight after; otherwise the creation of a later object could still find it.
    ZnUsePreparedInstance(prepared);
    playing->GetComposer()->CreateRuntimeObject(instance);
    ZnUsePreparedInstance(nullptr);
}

ZnPreparedInstance* GemvaneRuntimePrepareInstance(Gemvane_File_ObjectInstance* instance)
{
    return ZnPrepareInstance(instance);
}

void GemvaneRuntimeReleasePreparedInstance(ZnPreparedInstance* prepared) { delete prepared; }

void GemvaneRuntimeRemoveObject(PlayingFile* playing, Gemvane_File_ObjectInstance* instance)
{
    if (!instance)
        return;
    if (playing && playing->GetComposer()) {
        playing->OnInstanceDeleted(instance);
    } else {
        // Without a composer there are no runtime lists to take the object out of, so it is
        // deleted directly. The pointer is then cleared, because the instance lives on.
        delete instance->GetRuntimeObject();
        instance->SetRuntimeObject(nullptr);
    }
}

void GemvaneRuntimeDeletePlayingFile(PlayingFile* playing) { delete playing; }
