#pragma once
// Where parameter tables keep the widths the user gave their columns, per
// view (0..50) and column (0 the name column, k the k-th parameter column).
// Message thread.
class IGemvaneTableColumnWidthPreferenceSupplier
{
public:
    virtual ~IGemvaneTableColumnWidthPreferenceSupplier() = default;
    // The stored width; 0 when none is stored or the indexes are outside the table.
    virtual int GetColumnWidth(int view, int column) = 0;
    // Stores a width above 0 for indexes inside the table; anything else changes nothing.
    virtual void SetColumnWidth(int view, int column, int width) = 0;
};
