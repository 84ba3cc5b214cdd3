#pragma once
// Told when the user chooses an item of the parameter-group list (the
// document panel). Message thread.
#include "base/KxString.h"

class IGemvaneParameterGroupPanelDialog_Observer
{
public:
    virtual ~IGemvaneParameterGroupPanelDialog_Observer() = default;
    // The chosen item's text ("Voice - Chords", "File").
    virtual void OnParameterGroupChosen(const KxString& text) = 0;
};
