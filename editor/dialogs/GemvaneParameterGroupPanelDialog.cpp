#include "editor/dialogs/GemvaneParameterGroupPanelDialog.h"

#include <cstring>

#include "editor/dialogs/GemvanePanelDialogCreate.h"
#include "editor/dialogs/IGemvaneParameterGroupPanelDialog_Observer.h"
#include "editor/views/GemvaneParameterGroupView.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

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
    if (!groupList) return false;

    groupList->BeginUpdate();
    for (const char* item : kGemvaneParameterGroupItems) groupList->AddItem(item, KxGadget_List::kAppend);
    groupList->EndUpdate();
    groupList->SetFixedFontSize(true);
    // Too wide for the list ("Voice - Micro User Envelope 1" and "... 2"): the end, which tells them apart, shows.
    groupList->SetShowTextEnd(true);
    return true;
}

void GemvaneParameterGroupPanelDialog::OnListNotify(KxWidget* gadget, uint64_t, int32_t code)
{
    if (code != KX_NOTIFY_LIST_CHOSEN || !gadget || gadget != groupList || !observer) return;
    const char* text = groupList->GetSelectedText();
    if (text) observer->OnParameterGroupChosen(KxString(text));
}

bool GemvaneParameterGroupPanelDialog::OnKey(KxKeyEvent* event)
{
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
