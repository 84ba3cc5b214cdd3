/*
 * Maps parameter ids to setters and carries values parsed in advance to them. ZnPrepareValue
 * parses text into a record without touching the runtime object; ZnApplyPreparedValue or
 * ZnUsePreparedInstance then publishes records through thread-local pointers, and a setter fetches
 * its own with ZnPreparedFor. The setter signature thus stays the same with or without a prepared
 * form. Preparing and applying may happen on different threads, but publishing and the setter's
 * lookup must share one.
 */
#include "composer/runtime/ZnSetters.h"

#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/GemvaneRuntimeLink.h"
#include "composer/document/ZnValueText.h"
#include "composer/patterns/VoiceHooks.h"
#include "composer/runtime/BaseRule.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/VoiceSetters.h"

namespace {

// The value ZnApplyPreparedValue is applying on this thread, and its prepared form.
thread_local const Gemvane_File_ParameterInstance* t_appliedValue = nullptr;
thread_local ZnPreparedValue* t_applied = nullptr;
// The prepared forms a build on this thread takes.
thread_local ZnPreparedInstance* t_instance = nullptr;

} // namespace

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
    // These ids still return a setter, so they count as handled and never reach the voice lookup.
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

// Deletes whatever the two pointers hold at the end, so a setter that keeps the pattern must take
// it out of the record.
ZnPreparedValue::~ZnPreparedValue()
{
    ZnVoicePatternDelete(pattern);
    ZnVoicePatternDelete(replaced);
}

ZnPreparedValue* ZnPrepareValue(int32_t parameterId, const char* text)
{
    if (!text)
        text = "";
    auto* prepared = new ZnPreparedValue();
    // The number is read for every id; the switch adds the parsed form only for rows that need
    // more.
    prepared->number = ZnReadInt(text);
    switch (parameterId) {
    case 14: // "Meter" of the piece and of a voice
    case 97: ZnParseMeter(text, prepared->meter); break;
    case 48: // "Patch"
        ParseNoteSpec(text, &prepared->program, &prepared->bank, &prepared->hasBank, &prepared->bank2,
                      &prepared->hasBank2, &prepared->drum);
        break;
    case 41: // "Follow Named Voice", "Repeat Specific Voice"
    case 138: prepared->name = text; break;
    case 51: prepared->pattern = ZnVoicePatternCreate(text); break; // "Patterns"
    case 19: ZnRootsOfWords(text, prepared->roots); break;         // "Piece Roots"
    default: break;
    }
    return prepared;
}

void ZnApplyPreparedValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value, ZnPreparedValue* prepared)
{
    // The outer pair is saved and put back, so a setter that applies another value finds its own
    // record again afterwards.
    const Gemvane_File_ParameterInstance* outerValue = t_appliedValue;
    ZnPreparedValue* outer = t_applied;
    // With no record the value is not published either, so ZnPreparedFor goes on to the instance's
    // records instead of stopping at a null one.
    t_appliedValue = prepared ? value : nullptr;
    t_applied = prepared;
    ZnApplyParameterValue(object, value);
    t_appliedValue = outerValue;
    t_applied = outer;
}

ZnPreparedValue* ZnPreparedFor(const Gemvane_File_ParameterInstance* value)
{
    if (!value)
        return nullptr;
    // Values match by address, not by id or text, and the value being applied wins over the
    // instance's records.
    if (value == t_appliedValue)
        return t_applied;
    if (t_instance) {
        for (const auto& entry : t_instance->values)
            if (entry.first == value)
                return entry.second;
    }
    return nullptr;
}

ZnPreparedInstance::~ZnPreparedInstance()
{
    for (const auto& entry : values)
        delete entry.second;
}

ZnPreparedInstance* ZnPrepareInstance(Gemvane_File_ObjectInstance* instance)
{
    auto* prepared = new ZnPreparedInstance();
    if (!instance)
        return prepared;
    TKxElementListIterator<Gemvane_File_Parameter> parameters(instance->GetParameters());
    while (Gemvane_File_Parameter* parameter = parameters.Next()) {
        // Skips rows without a setter, since nothing would ask for their records.
        if (!ZnFindSetter(parameter->GetId()))
            continue;
        TKxElementListIterator<Gemvane_File_ParameterInstance> values(parameter->GetValues());
        while (Gemvane_File_ParameterInstance* value = values.Next())
            prepared->values.emplace_back(value, ZnPrepareValue(parameter->GetId(), value->GetAppliedText()));
    }
    return prepared;
}

// Only the pointer is kept: the caller still owns the records and must reset this to null before
// deleting them.
void ZnUsePreparedInstance(ZnPreparedInstance* prepared) { t_instance = prepared; }
