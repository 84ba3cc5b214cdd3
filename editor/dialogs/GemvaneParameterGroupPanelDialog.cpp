/*
 * A panel dialog offers a fixed list of parameter groups and tells its observer which one was
 * chosen. Create builds it on a parent widget; Build loads the layout, finds the list and fills
 * it, and a failure there makes Create return null. While rows are painted, the list calls
 * RowText, which shortens long names through GemvaneFitGroupName without changing the items
 * themselves. OnGadgetGone clears the gadget pointers, so later calls find null instead of a
 * destroyed list.
 */
#include "editor/dialogs/GemvaneParameterGroupPanelDialog.h"

#include <cstring>
#include <vector>

#include "editor/dialogs/GemvanePanelDialogCreate.h"
#include "editor/dialogs/IGemvaneParameterGroupPanelDialog_Observer.h"
#include "editor/views/GemvaneParameterGroupView.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace
{
constexpr const char* kGroupEllipsis = "...";
// What the list's row painter keeps free of text: 5 pixels each side.
constexpr int32_t kRowTextInset = 10;
}  // namespace

// Shortens a name in its middle until it fits the room. Without a font, a text or any room, the
// name comes back whole.
std::string GemvaneFitGroupName(KxFont* font, const char* text, int32_t room)
{
    const std::string whole = text ? text : "";
    if (!font || whole.empty() || room <= 0 || font->TextWidth(whole.c_str()) <= room) return whole;
    // Where each character starts, and the end.
    std::vector<size_t> starts;
    // UTF-8 continuation bytes are skipped, so a cut never falls inside a character.
    for (size_t i = 0; i < whole.size(); ++i)
        if ((static_cast<unsigned char>(whole[i]) & 0xC0) != 0x80) starts.push_back(i);
    const size_t count = starts.size();
    // The extra entry lets starts[count - tail] work for a tail of 0, where the tail is empty.
    starts.push_back(whole.size());
    // Fewer characters kept each round, the start's half first.
    for (size_t keep = count - 1; keep > 0; --keep)
    {
        // An odd count gives the extra character to the start: for "ABCDEF", keep 5 gives
        // "ABC...EF", keep 4 "AB...EF" and keep 1 "A...".
        const size_t head = (keep + 1) / 2, tail = keep / 2;
        const std::string shown =
            whole.substr(0, starts[head]) + kGroupEllipsis + whole.substr(starts[count - tail]);
        if (font->TextWidth(shown.c_str()) <= room) return shown;
    }
    // Returned even when the dots themselves are wider than the room.
    return kGroupEllipsis;
}

const char* GemvaneParameterGroupPanelDialog::RowText(KxListPaintInfo* info, void* dialog)
{
    auto* self = static_cast<GemvaneParameterGroupPanelDialog*>(dialog);
    if (!info || !self || !info->text || info->w <= 0 || !info->list) return info ? info->text : nullptr;
    // The text is kept in the dialog because the caller receives a bare pointer, which a local
    // string would leave dangling. It holds until the next row is fitted. A row 150 wide leaves
    // 140 for the name.
    self->m_rowText = GemvaneFitGroupName(info->list->GetRowFont(), info->text, info->w - kRowTextInset);
    return self->m_rowText.c_str();
}

GemvaneParameterGroupPanelDialog::GemvaneParameterGroupPanelDialog(KxHostSurface* surface, KxWidget* parent)
    : KxDialog(surface), parentWidget(parent)
{
}

GemvaneParameterGroupPanelDialog* GemvaneParameterGroupPanelDialog::Create(KxWidget* parent)
{
    return GemvaneCreatePanelDialog<GemvaneParameterGroupPanelDialog>(parent);
}

bool GemvaneParameterGroupPanelDialog::Build()
{
    if (!GemvaneBuildPanelLayout(this, parentWidget, kLayoutPath)) return false;

    groupLabel = FindText("parametergrouplabel");
    groupList = static_cast<KxGadget_List*>(FindList("parametergrouplist"));
    // The dialog cannot work without its list, whereas a missing label is tolerated.
    if (!groupList) return false;

    groupList->BeginUpdate();
    for (const char* item : kGemvaneParameterGroupItems) groupList->AddItem(item, KxGadget_List::kAppend);
    groupList->EndUpdate();
    groupList->SetFixedFontSize(true);
    // Too wide for the list ("Voice - Micro User Envelope 1" and "... 2"):
    // the start and the end, which tells them apart, show.
    groupList->SetItemCallback(&RowText, this);
    return true;
}

void GemvaneParameterGroupPanelDialog::OnListNotify(KxWidget* gadget, uint64_t, int32_t code)
{
    // The observer is optional: without one, a choice is dropped here.
    if (code != KX_NOTIFY_LIST_CHOSEN || !gadget || gadget != groupList || !observer) return;
    const char* text = groupList->GetSelectedText();
    if (text) observer->OnParameterGroupChosen(KxString(text));
}

bool GemvaneParameterGroupPanelDialog::OnKey(KxKeyEvent* event)
{
    // Escape is reported as handled and does nothing, so the base dialog never sees it.
    if (event && event->code == KX_KEY_ESCAPE) return true;
    return KxDialog::OnKey(event);
}

void GemvaneParameterGroupPanelDialog::OnGadgetGone(KxWidget* gadget)
{
    KxDialog::OnGadgetGone(gadget);
    if (gadget == groupList) groupList = nullptr;
    if (gadget == groupLabel) groupLabel = nullptr;
}

const char* GemvaneParameterGroupPanelDialog::GetSelectedText() const
{
    return groupList ? groupList->GetSelectedText() : nullptr;
}

int32_t GemvaneParameterGroupPanelDialog::SelectText(const char* text)
{
    // The match is exact and case-sensitive, and the first equal item wins. On -1 the selection
    // stays as it was.
    if (!groupList || !text) return -1;
    for (int32_t i = 0; i < groupList->GetCount(); ++i)
    {
        const char* item = groupList->GetItemText(i);
        if (item && std::strcmp(item, text) == 0)
        {
            groupList->SetSelectedIndex(i);
            return i;
        }
    }
    return -1;
}
