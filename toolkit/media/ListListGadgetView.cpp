/*
 * Passes each call of the media list model on to one list gadget. The forwarding calls use m_list
 * directly and so need a gadget that exists; ListList makes a view only for a non-null one.
 */
#include "toolkit/media/ListListGadgetView.h"

#include "toolkit/gadgets/display/KxGadget_List.h"

ListListGadgetView::ListListGadgetView(KxGadget_List* list) : m_list(list)
{
    if (m_list) m_list->AddRef();
}

ListListGadgetView::~ListListGadgetView()
{
    if (m_list) m_list->Release();
}

void ListListGadgetView::Clear() { m_list->Clear(); }

// The large position puts the row last, so gadget indexes follow the order in which Push adds the
// rows.
int32_t ListListGadgetView::AddItem(const char* text) { return m_list->AddItem(text, 0x7FFFFFFF); }

int32_t ListListGadgetView::GetCount() { return m_list->GetCount(); }

int32_t ListListGadgetView::GetSelectedIndex() { return m_list->GetSelectedIndex(); }

int32_t ListListGadgetView::SetSelectedIndex(int32_t index) { return m_list->SetSelectedIndex(index); }

void ListListGadgetView::Refresh() { m_list->SetOption(1024, 1); }

void ListListGadgetView::Repaint() { m_list->Repaint(); }

void ListListGadgetView::SuspendRepaint() { m_list->BeginUpdate(); }

void ListListGadgetView::ResumeRepaint() { m_list->EndUpdate(); }

void ListListGadgetView::ShowAndFocus()
{
    m_list->Show();
    m_list->GrabFocus();
}

void ListListGadgetView::Hide() { m_list->Hide(); }
