#pragma once
// Told when a parameter value of the shown document changed outside the
// parameter table (the network view, a sound editor). The document panel
// implements it. Message thread.

class Gemvane_File_ParameterInstance;

class IGemvaneParameterInstanceChangedListener
{
public:
    virtual ~IGemvaneParameterInstanceChangedListener() = default;
    // The value that changed, or null when several may have.
    virtual void OnParameterInstanceChanged(Gemvane_File_ParameterInstance* parameterInstance) = 0;
};
