#include "composer/runtime/ZnSetters.h"

#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneRuntimeLink.h"
#include "composer/runtime/BaseRule.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/VoiceSetters.h"

ZnParameterSetter ZnFindSetter(int32_t parameterId)
{
    switch (parameterId) {
    case 5: // rule values: harmony, next-note, scale, rhythm
    case 6:
    case 7:
    case 8: return ZnSetRuleValue;
    case 10: return ZnSetPieceTempo;
    case 11: return ZnSetPieceTempoRange;
    case 14: return ZnSetPieceMeter;
    case 15: return ZnSetPieceLength;
    case 16: return ZnSetPieceLengthRange;
    case 17: return ZnSetPieceGap;
    case 18: return ZnSetPieceGapRange;
    case 324: return ZnSetPieceLengthUnits;
    case 19: return ZnSetPieceRoots;
    case 25: return ZnSetPieceNextNoteRules;
    case 26: return ZnSetPieceHarmonyRules;
    case 27: return ZnSetPieceScaleRules;
    case 71: return ZnSetPieceTempoEnvelopeRange;
    case 72: return ZnSetPieceTempoEnvelope;
    case 73: return ZnSetPieceTempoChange;
    case 12:  // "Drum Set"
    case 291: // "Piece Auto Restart"
    case 312: case 314: case 315: case 318: case 320: return ZnSetNothing; // scripts bind at build
    default: break;
    }
    return ZnFindVoiceSetter(parameterId);
}

void ZnApplyParameterValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (!object || !value || !value->GetParameter())
        return;
    if (ZnParameterSetter setter = ZnFindSetter(value->GetParameter()->GetId()))
        setter(object, value);
}
