/*
 * Points a rule at the weight array of the value instance chosen for it and keeps the count within
 * what the voices index.
 */
#include "composer/runtime/BaseRule.h"

#include "composer/document/Gemvane_File.h"

BaseRule::BaseRule(Gemvane_File_ObjectInstance* instance, PlayingFile* playingFile)
    : ZnRuntimeClass(instance, playingFile)
{
}

void BaseRule::SetElements(const int32_t* elements, int32_t count)
{
    if (!elements || count < 0)
        count = 0;
    // The voices index scale, harmony and next-note weights 0..11 and rhythm weights 0..8.
    if (count > 12)
        count = 12;
    m_elements = count > 0 ? elements : nullptr;
    m_elementCount = count;
}

void ZnSetRuleValue(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    // An object that is not a rule is left alone; a rule given no value drops its old weights.
    BaseRule* rule = dynamic_cast<BaseRule*>(object);
    if (!rule)
        return;
    if (!value) {
        rule->SetElements(nullptr, 0);
        return;
    }
    rule->SetElements(value->GetElements(), value->GetElementCount());
}
