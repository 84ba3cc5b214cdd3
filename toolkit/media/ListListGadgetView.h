#pragma once
#include "toolkit/media/ListListView.h"

class KxGadget_List;

// The list gadget as the media list model's list: holds a reference to the
// gadget while bound, so the model never reaches a freed one. JUCE message
// thread.
class ListListGadgetView : public IListListView
{
public:
    explicit ListListGadgetView(KxGadget_List* list);
    ~ListListGadgetView() override;
    ListListGadgetView(const ListListGadgetView&) = delete;
    ListListGadgetView& operator=(const ListListGadgetView&) = delete;

    KxGadget_List* GetList() const { return m_list; }

    void Clear() override;
    int32_t AddItem(const char* text) override;
    int32_t GetCount() override;
    int32_t GetSelectedIndex() override;
    int32_t SetSelectedIndex(int32_t index) override;
    void Refresh() override;
    void Repaint() override;
    void SuspendRepaint() override;
    void ResumeRepaint() override;
    void ShowAndFocus() override;
    void Hide() override;

private:
    KxGadget_List* m_list;
};
