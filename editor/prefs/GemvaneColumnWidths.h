#pragma once
// The stored column widths of the parameter tables and their text form in the
// preferences file: "view,column,width:" per stored width. Message thread.
#include <string>

#include "editor/GemvaneEditorLimits.h"
#include "editor/prefs/IGemvaneTableColumnWidthPreferenceSupplier.h"

class GemvaneColumnWidths : public IGemvaneTableColumnWidthPreferenceSupplier
{
public:
    GemvaneColumnWidths() { Clear(); }

    int GetColumnWidth(int view, int column) override;
    void SetColumnWidth(int view, int column, int width) override;
    void Clear();

    // Clears, then stores every entry of the text that the table takes;
    // reading stops at the first entry without its two commas and its colon.
    void Parse(const char* text);
    // Every stored width, views then columns in order.
    std::string Format() const;

private:
    int m_widths[kGemvaneColumnWidthViews][kGemvaneColumnWidthColumns];
};
