#pragma once
#include <cstdint>

#include "base/KxString.h"

// Told every rule change the rule editor dialog makes: the rule kind, the
// weights text and the preset index (1 "Custom" for a drawn rule). Message thread.
class IGemvaneRuleEditorParameterChanged_Observer
{
public:
    virtual ~IGemvaneRuleEditorParameterChanged_Observer() = default;
    virtual void OnRuleEditorParameterChanged(int32_t kind, const KxString& text, int32_t index) = 0;
};
