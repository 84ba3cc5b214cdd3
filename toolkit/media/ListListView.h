#pragma once
#include <cstdint>

// The list that a media list model fills: what ListList asks of the list
// gadget it is bound to. Row texts are copied by the list. User-interface
// thread, like the model.
class IListListView
{
public:
    virtual ~IListListView() = default;

    virtual void Clear() = 0;
    // Appends a copy of the text; the new row's index, or a value in
    // -1024..-1 when it cannot be added. The first row becomes the selected one.
    virtual int32_t AddItem(const char* text) = 0;
    virtual int32_t GetCount() = 0;
    // -1 when no row is selected.
    virtual int32_t GetSelectedIndex() = 0;
    // Selects the row and scrolls it into view; -999 for an absent row.
    virtual int32_t SetSelectedIndex(int32_t index) = 0;
    // The list's refresh setting (option 1024 of the list gadget).
    virtual void Refresh() = 0;
    virtual void Repaint() = 0;
    virtual void SuspendRepaint() = 0;
    // Resumes and repaints.
    virtual void ResumeRepaint() = 0;
    virtual void ShowAndFocus() = 0;
    virtual void Hide() = 0;
};
