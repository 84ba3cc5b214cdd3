#pragma once
// Told of every user action on the transport strip (the document panel,
// which owns all behaviour). Names are the gadgets' layout names. Message thread.
#include "base/KxString.h"

class IGemvaneTransportPanelDialog_Observer
{
public:
    virtual ~IGemvaneTransportPanelDialog_Observer() = default;
    // "playbutton" or "stopbutton" was pressed.
    virtual void OnTransportButton(const char* name) = 0;
    // An item was chosen in "midioutputlist" or "midiinputlist".
    virtual void OnTransportList(const char* name, const KxString& text) = 0;
    // A check box was toggled to its new state.
    virtual void OnTransportCheckbox(const char* name, bool checked) = 0;
};
