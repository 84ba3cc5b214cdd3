/*
 * Gives the default answers of a handler without texts: the three getters empty the caller's
 * string, if given, and only the document getter answers true.
 */
#include "sound/modules/VosMomMidifileMeta.h"

bool VosMomMidifileMeta::Init(VosMom*, VosMomMetaAnalyse*)
{
    return KxBase::Init();
}

bool VosMomMidifileMeta::GetVoiceNetworksText(KxString* text)
{
    if (text)
        text->Assign("");
    return false;
}

bool VosMomMidifileMeta::GetEffectsText(KxString* text)
{
    if (text)
        text->Assign("");
    return false;
}

bool VosMomMidifileMeta::GetDocumentText(KxString* text)
{
    if (text)
        text->Assign("");
    return true;
}
