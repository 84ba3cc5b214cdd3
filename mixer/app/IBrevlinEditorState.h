#pragma once
// What the mixer asks of the synth editor dialog it opened (the dialog sits
// above the mixer and implements this): its part of the mixer's state text.
// Message thread.
class KxString;

class IBrevlinEditorState
{
public:
    virtual ~IBrevlinEditorState() = default;
    // Appends the editor's own attributes, each with a leading space.
    virtual void AppendStateText(KxString& out) const = 0;
};
