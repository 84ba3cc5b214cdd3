#pragma once

class Gemvane_File_ParameterInstance;

// Told which value an undo or redo of a document edit changed, so that the view showing
// it (cell, envelope or rule editor) can refresh. Implemented by the editor's document
// panels and registered with Gemvane_File::SetUndoChangeListener. User-interface thread.
class IGemvaneUndoManagerChangeListener
{
public:
    virtual ~IGemvaneUndoManagerChangeListener() = default;
    virtual void OnUndoManagerChange(Gemvane_File_ParameterInstance* value) = 0;
};
