#pragma once
// What the cells of a parameter table ask of the table that holds them.
// Message thread.
class GemvaneDocumentModel;

class IGemvaneTableBase
{
public:
    virtual ~IGemvaneTableBase() = default;
    // Moves the selection by `delta` rows (wrapping); whether it moved.
    virtual bool MoveRow(int delta) = 0;
    virtual GemvaneDocumentModel* GetDocumentModel() = 0;
    // Rebuilds the cells that list instance names, then tells the model the structure changed.
    virtual void RefreshReferenceCells() = 0;
};
