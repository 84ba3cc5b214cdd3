/*
 * Holds the share-text constants and two helpers for the stored-form writers: one settles which
 * text is stored for a value, the other picks out the instances to be skipped.
 */
#include "composer/storedforms/GemvaneStoredForms.h"

#include "base/KxStr.h"
#include "composer/document/Gemvane_File.h"

const char kGemvaneShareTextPrefix[] = "http://gemvane.org/?gmv2";
const char kGemvaneShareTextMember[] = "n.gemvane";
static_assert(sizeof(kGemvaneShareTextPrefix) - 1 == kGemvaneShareTextPrefixLength, "prefix is 24 bytes");

const char* GemvaneStoredValueText(const Gemvane_File_ParameterInstance* value, char* buffer, size_t size)
{
    const ZnParameterRow* row = value->GetRow();
    const char* text = value->GetValueText(buffer, size);
    // A null text becomes an empty string, so writers can compare and escape the result without a
    // check.
    if (!text)
        return "";
    if (row && row->kind == kZnKindChoice && KxStrCmp(text, "Seconds (thousands of a)") == 0)
        return "Seconds (thousandths of a)";
    return text;
}

bool GemvaneIsLiveRuleInstance(const Gemvane_File_ObjectInstance* instance)
{
    return instance && KxStrCmp(instance->GetName(), kGemvaneLiveRuleName) == 0;
}
