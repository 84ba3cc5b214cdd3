#pragma once

class Gemvane_File_ParameterInstance;

// Told the edited value after the envelope editor gadget has changed its
// points (once per pointer event). Message thread.
class IGemvaneEnvelopeParameterChanged_Observer
{
public:
    virtual ~IGemvaneEnvelopeParameterChanged_Observer() = default;
    virtual void OnEnvelopeParameterChanged(Gemvane_File_ParameterInstance* value) = 0;
};
