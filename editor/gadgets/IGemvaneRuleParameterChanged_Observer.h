#pragma once
#include "base/KxString.h"

// Told the rule editor gadget's new rule text after every change made with
// the pointer (never for a text set by code). Message thread.
class IGemvaneRuleParameterChanged_Observer
{
public:
    virtual ~IGemvaneRuleParameterChanged_Observer() = default;
    virtual void OnRuleParameterChanged(const KxString& text) = 0;
};
